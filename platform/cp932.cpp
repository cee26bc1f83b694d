/*
 * Converts between UTF-8 and CP932 through iconv, with one converter per direction per thread,
 * since an iconv descriptor carries shift state between calls. The strict conversions report the
 * first failing character or bytes in a Japanese ECodecError. The lossy one first tries the whole
 * text, then retries it character by character and puts "?" for each character that fails.
 */
#include "platform/cp932.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>

namespace rendo {

namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    // iconv_open signals failure with (iconv_t)-1, not null, and such a descriptor cannot be used,
    // so construction raises.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw ECodecError(std::string("iconv cannot convert to ") + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts the whole input; on failure returns false and sets the offset of the failing input byte.
  bool Run(std::string_view in, std::string& out, size_t& failedAt) {
    // Resets any shift state left on this shared per-thread descriptor by an earlier, possibly
    // failed, run.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      // E2BIG only means the 4096-byte buffer filled; its output is already appended and the loop
      // goes on with the rest. Any other error stops with inPtr at the offending input byte.
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
        failedAt = static_cast<size_t>(inPtr - in.data());
        return false;
      }
    }
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& ToCp932Converter() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}
Converter& FromCp932Converter() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

std::string Hex(std::string_view bytes, size_t at, size_t count) {
  std::string r;
  for (size_t i = at; i < bytes.size() && i < at + count; ++i) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(bytes[i]));
    if (!r.empty()) r += ' ';
    r += b;
  }
  return r;
}

}  // namespace

std::string ToCp932(std::string_view utf8) {
  std::string out;
  size_t failedAt = 0;
  if (!ToCp932Converter().Run(utf8, out, failedAt)) {
    size_t end = failedAt + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    throw ECodecError("文字「" + std::string(utf8.substr(failedAt, end - failedAt)) +
                      "」はShift_JIS(CP932)に変換できません。");
  }
  return out;
}

std::string ToCp932Lossy(std::string_view utf8) {
  std::string out;
  size_t failedAt = 0;
  if (ToCp932Converter().Run(utf8, out, failedAt)) return out;
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Sequence length from the lead byte: below 0x80 one byte, 110xxxxx two, 1110xxxx three,
    // otherwise four; a length past the end is cut short by substr.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    std::string one;
    out += ToCp932Converter().Run(utf8.substr(i, len), one, failedAt) ? one : "?";
    i += len;
  }
  return out;
}

std::string FromCp932(std::string_view bytes) {
  std::string out;
  size_t failedAt = 0;
  if (!FromCp932Converter().Run(bytes, out, failedAt))
    throw ECodecError("Shift_JIS(CP932)として読めないバイト列があります(位置 " + std::to_string(failedAt) +
                      ": " + Hex(bytes, failedAt, 2) + ")。");
  return out;
}

// Goes through the strict conversion, so a character CP932 lacks raises rather than being counted.
size_t Cp932Length(std::string_view utf8) { return ToCp932(utf8).size(); }

}  // namespace rendo
