/*
 * Byte-level helpers over UTF-8 strings: trimming, ASCII case, searching, number parsing, line and
 * delimited splitting, UTF-8 checking and conversion, terminal column widths and HTML escaping.
 * Trimming treats every byte up to the space as blank, so it never cuts into a multibyte sequence;
 * TrimWide and the splitting helpers build on Trim and SplitLines. The width functions decode to
 * code points with the lenient DecodeUtf8 and ask wcwidth under a C.UTF-8 locale created once for
 * the process.
 */
#include "platform/text.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace rendo {

namespace {
// Tab, CR, LF and NUL all count, while bytes from 0x80 up, which are parts of UTF-8 sequences,
// stay.
bool IsSpaceOrControl(unsigned char c) { return c <= ' '; }
}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpaceOrControl(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsSpaceOrControl(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

std::string TrimWide(std::string_view s) {
  constexpr std::string_view kWide = "\u3000";
  // Trim first, then ideographic spaces at both ends, again while anything was cut, so blank,
  // U+3000, blank, x ends as x.
  std::string t = Trim(s);
  std::string_view v = t;
  bool cut = false;
  for (; v.starts_with(kWide); cut = true) v.remove_prefix(kWide.size());
  for (; v.ends_with(kWide); cut = true) v.remove_suffix(kWide.size());
  return cut ? TrimWide(v) : t;  // blanks may lie inside the full-width ones
}

std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// "Abc" equals "aBC", but letters outside ASCII must match byte for byte.
bool SameTextAscii(std::string_view a, std::string_view b) { return AsciiUpper(a) == AsciiUpper(b); }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string ReplaceAll(std::string s, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position forever, so the text comes back unchanged.
  if (from.empty()) return s;
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    // Stepping past the inserted text keeps it from being scanned again: ReplaceAll("aa", "a",
    // "aa") gives "aaaa" and stops.
    pos += to.size();
  }
  return s;
}

std::optional<int64_t> ParseInt64(std::string_view s) {
  std::string t = Trim(s);
  std::string_view v = t;
  // from_chars takes a minus sign but not a plus, so a leading plus is removed here.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return std::nullopt;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // The whole text must be read and fit in int64: "12a", "1 2" and "9223372036854775808" all give
  // nullopt.
  if (ec != std::errc() || ptr != v.data() + v.size()) return std::nullopt;
  return value;
}

std::optional<int32_t> ParseInt32(std::string_view s) {
  auto v = ParseInt64(s);
  // Parsed as 64-bit first, so 2147483648 is refused rather than wrapped.
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(*v);
}

int32_t StrToIntDef(std::string_view s, int32_t def) { return ParseInt32(s).value_or(def); }

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF is one break: "a\r\nb\n" gives "a" and "b", while "a\n\nb" keeps an empty middle
      // line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string GetDelimitedItem(std::string_view text, char separator, int n) {
  std::string joined(text);
  // Line breaks already in the text also separate items: "a,b," with ',' has two items, and n = 3
  // gives empty.
  std::replace(joined.begin(), joined.end(), separator, '\n');
  auto lines = SplitLines(joined);
  if (n < 1 || static_cast<size_t>(n) > lines.size()) return {};
  return lines[static_cast<size_t>(n - 1)];
}

std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter, char quote) {
  std::vector<std::string> items;
  size_t p = 0;
  auto blank = [&](size_t i) { return i < text.size() && static_cast<unsigned char>(text[i]) <= ' '; };
  while (blank(p)) ++p;
  while (p < text.size()) {
    std::string item;
    if (text[p] == quote) {
      // Quoted item: a doubled quote stands for one quote.
      ++p;
      while (p < text.size()) {
        if (text[p] == quote) {
          if (p + 1 < text.size() && text[p + 1] == quote) {
            item += quote;
            p += 2;
            continue;
          }
          // The closing quote ends the item; text right after it forms a new item.
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      // At a second delimiter this branch makes an empty item, so "a,,b" gives "a", "", "b"; a
      // blank also ends an unquoted item.
      size_t b = p;
      while (p < text.size() && static_cast<unsigned char>(text[p]) > ' ' && text[p] != delimiter) ++p;
      item.assign(text.substr(b, p - b));
    }
    items.push_back(item);
    while (blank(p)) ++p;
    if (p < text.size() && text[p] == delimiter) {
      // Only a delimiter that is the very last byte adds a trailing empty item: "a," gives "a" and
      // "".
      if (p + 1 == text.size()) items.emplace_back();
      do {
        ++p;
      } while (blank(p));
    }
  }
  return items;
}

std::string FormatS(std::string_view pattern, std::string_view arg) {
  std::string r(pattern);
  auto pos = r.find("%s");
  // arg is inserted as it is, so a "%s" inside it stays.
  if (pos != std::string::npos) r.replace(pos, 2, arg);
  return r;
}

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Length from the lead byte's top bits; a continuation byte or 0xF8 and up as lead gives 0 and
    // fails.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are refused: C0 80 decodes to 0 in two
    // bytes and fails, C3 A9 gives U+E9 and passes.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += static_cast<size_t>(len);
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+3000 takes three bytes: E3 80 80.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A byte that starts no sequence counts as a one-byte character of its own value.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    // A sequence cut short by the end uses the bytes there are; i then passes the end, which ends
    // the loop.
    for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t cp : s) AppendUtf8(out, cp);
  return out;
}

namespace {
// wcwidth under a UTF-8 character type, whatever the process's locale is.
size_t CharWidth(char32_t c) {
  static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  // Without a C.UTF-8 locale the rough rule gives 1 below U+1100 and 2 from there.
  if (!utf8) return c < 0x1100 ? 1 : 2;
  // uselocale switches only the calling thread, and its previous locale is put back right after.
  locale_t previous = ::uselocale(utf8);
  int w = ::wcwidth(static_cast<wchar_t>(c));
  ::uselocale(previous);
  // A character wcwidth cannot print counts as one column.
  return w < 0 ? 1 : static_cast<size_t>(w);
}
}  // namespace

size_t DisplayWidth(std::string_view s) {
  size_t width = 0;
  for (char32_t c : DecodeUtf8(s)) width += CharWidth(c);
  return width;
}

std::string PadToWidth(std::string_view s, size_t columns, bool alignRight) {
  size_t width = DisplayWidth(s);
  // A text already at the width gets no fill and is not cut; "日本" (4 columns) padded to 6 gets two
  // blanks.
  std::string fill(columns > width ? columns - width : 0, ' ');
  return alignRight ? fill + std::string(s) : std::string(s) + fill;
}

std::string TruncateToWidth(std::string_view s, size_t columns) {
  std::string out;
  size_t width = 0;
  for (char32_t c : DecodeUtf8(s)) {
    width += CharWidth(c);
    // "ab日" in 3 columns gives "ab", since 日 would make 4.
    if (width > columns) break;
    AppendUtf8(out, c);
  }
  return out;
}

std::string TruncateUtf8Bytes(std::string_view s, size_t bytes) {
  if (s.size() <= bytes) return std::string(s);
  // s[bytes] exists because s is longer; "aé" (61 C3 A9) cut to 2 bytes lands on A9, backs up to 1
  // and gives "a".
  size_t end = bytes;
  // Back to the lead byte of the character that would be cut.
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return std::string(s.substr(0, end));
}

std::string HtmlEscaped(std::string_view s) {
  std::string out;
  // One pass per character, so the & of an inserted entity is never escaped again.
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace rendo
