#pragma once

#include <string_view>

namespace rendo::app {

// True when the dotted version is set (above 0) and not below the minimum ("10.0" passes "10.0.0").
bool CheckVersion(std::string_view version, std::string_view minimum);
// The comparable number of a dotted version: "10.0.0" -> 100000, "9.9.9" -> 90909.
int VersionNumber(std::string_view version);

}  // namespace rendo::app
