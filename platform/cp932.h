// Windows code page 932 (Shift_JIS with the NEC and IBM extensions) at the program's boundaries.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rendo {

class ECodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// UTF-8 to CP932 bytes; a character CP932 cannot hold raises ECodecError naming it.
std::string ToCp932(std::string_view utf8);
// The same for logs: a character CP932 lacks becomes "?".
std::string ToCp932Lossy(std::string_view utf8);
// CP932 bytes to UTF-8; a byte sequence that is not CP932 raises ECodecError.
std::string FromCp932(std::string_view bytes);
// Number of CP932 bytes the text takes.
size_t Cp932Length(std::string_view utf8);
// True when a byte starts a two-byte CP932 character.
inline bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace rendo
