// The maker's protection library and the data password's own scrambling.
#pragma once

#include <cstddef>
#include <string>

namespace rendo {

// The protection library's file in the application folder.
inline constexpr const char* kProtectLibraryName = "QxProtect.so";

// P_Check1 of the protection library with mode "161": its output when it answers 1, else an empty
// text (also when the library cannot be loaded).
std::string ProtectCheck(const std::string& libraryPath, const std::string& text);

// The running substitution over the 62-symbol alphabet keyed by the key word. Unscrambling stops at
// the first character outside the alphabet and after `limit` characters; an empty key word gives an
// empty text.
std::string UnscramblePassword(const std::string& stored, const std::string& keyWord, std::size_t limit);
// The counterpart; raises std::invalid_argument for a character outside the alphabet or an empty key.
std::string ScramblePassword(const std::string& plain, const std::string& keyWord);

}  // namespace rendo
