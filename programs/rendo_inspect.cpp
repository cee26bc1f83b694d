// rendo-inspect: checks a linkage file and prints it, compares two (--diff) or prints one into a PDF
// (--pdf, --pdf-combined); see --help.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "linkage/diff.h"
#include "linkage/inspect_command.h"
#include "print/statement_print.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto has = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
  if (has("--diff")) return rendo::RunDiff(args, std::cout, std::cerr);
  if (has("--pdf-font")) return rendo::wizard::RunInspectPdfFont(args, std::cout, std::cerr);
  if (has("--pdf") || has("--pdf-combined")) return rendo::wizard::RunInspectPdf(args, std::cout, std::cerr);
  return rendo::RunInspect(args, std::cout, std::cerr);
}
