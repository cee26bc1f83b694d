// rendo-inspect's own part: reading the file named on the command line, the options, the exit status.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace rendo {

// Reads a file named on the command line; false after "rendo-inspect: cannot read <path>: <why>" on err.
bool ReadCommandFile(const std::string& path, std::string& bytes, std::ostream& err);

// The help of rendo-inspect, in the user's language.
std::string InspectUsage();
// The command: 0 every check passed, 1 a check failed (faults on err), 2 wrong usage or unreadable file.
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rendo
