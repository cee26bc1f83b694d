// rendo-inspect: checks a linkage file and prints it, compares two (--diff) or prints one to a PDF
// (--pdf); see --help.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "export/linkage_diff.h"
#include "export/linkage_inspect.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (std::find(args.begin(), args.end(), "--diff") != args.end()) return rendo::RunDiff(args, std::cout, std::cerr);
  return rendo::RunInspect(args, std::cout, std::cerr);
}
