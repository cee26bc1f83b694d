// rendo-inspect: checks a linkage file and prints it, compares two (--diff) or prints one into a PDF
// (--pdf, --pdf-combined); see --help.
#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "linkage/diff.h"
#include "linkage/inspect_command.h"
#include "platform/translation.h"
#include "print/statement_print.h"

namespace {

// A help without its usage lines (the first and those indented below it).
std::string WithoutUsage(const std::string& help) {
  std::istringstream in(help);
  std::string line, body;
  bool usage = true;
  for (int n = 0; std::getline(in, line); ++n) {
    if (usage && (n == 0 || (!line.empty() && line[0] == ' '))) continue;
    usage = false;
    body += line + "\n";
  }
  return body;
}

// The whole help: the check's, then the comparison's and the PDF's (their own --help without the
// usage lines, which the first part has).
std::string WholeHelp() {
  return rendo::InspectUsage() + "\n" + rendo::Tr("rendo-inspect", "Comparing two files or two folders (--diff):") + "\n\n" +
         WithoutUsage(rendo::DiffUsage()) + "\n" + rendo::Tr("rendo-inspect", "Printing into a PDF (--pdf, --pdf-combined):") +
         "\n\n" + WithoutUsage(rendo::wizard::InspectPdfUsage());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto has = [&](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
  if (has("--diff")) return rendo::RunDiff(args, std::cout, std::cerr);
  if (has("--pdf-font")) return rendo::wizard::RunInspectPdfFont(args, std::cout, std::cerr);
  if (has("--pdf") || has("--pdf-combined")) return rendo::wizard::RunInspectPdf(args, std::cout, std::cerr);
  if (has("--help") || has("-h")) {
    std::cout << WholeHelp();
    return 0;
  }
  return rendo::RunInspect(args, std::cout, std::cerr);
}
