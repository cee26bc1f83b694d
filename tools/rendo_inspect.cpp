// rendo-inspect: checks a linkage file and prints it (see --help).
#include <iostream>
#include <string>
#include <vector>

#include "export/linkage_inspect.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return rendo::RunInspect(args, std::cout, std::cerr);
}
