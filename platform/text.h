// Small text helpers shared by every layer. Strings are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

std::string Trim(std::string_view s);            // blanks and control characters at both ends
bool IsBlank(std::string_view s);
std::string TrimWide(std::string_view s);        // also full-width spaces (U+3000)
std::string AsciiUpper(std::string_view s);      // only a-z change
std::string AsciiLower(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);
bool StartsWith(std::string_view s, std::string_view prefix);
bool Contains(std::string_view s, std::string_view part);
std::string ReplaceAll(std::string s, std::string_view from, std::string_view to);

// Decimal 32-bit integer with optional sign and surrounding blanks; nullopt when not a number.
std::optional<int32_t> ParseInt32(std::string_view s);
std::optional<int64_t> ParseInt64(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def);

// Lines of a text split at CR, LF or CR LF; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// The n-th (1-based) item of a text whose separators are taken as line breaks; missing items are empty.
std::string GetDelimitedItem(std::string_view text, char separator, int n);

// Items of a delimited text as a string list reads them: blanks also separate, a quote groups text.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter, char quote = '"');

// printf-style "%s" substitution of one argument (first occurrence).
std::string FormatS(std::string_view pattern, std::string_view arg);

bool IsValidUtf8(std::string_view s);
// Appends the code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);
// The code points of a UTF-8 text (a broken sequence gives its lead byte's value).
std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);

// The columns a text takes on a terminal: East Asian wide and full-width characters count 2,
// combining marks 0, other printable characters 1, control characters 0.
size_t DisplayWidth(std::string_view s);
// The text filled with blanks to the columns, on its right or, with alignRight, on its left.
std::string PadToWidth(std::string_view s, size_t columns, bool alignRight = false);
// The longest start of the text that takes at most the columns.
std::string TruncateToWidth(std::string_view s, size_t columns);
// The longest start of the text of at most the bytes that ends on a character boundary.
std::string TruncateUtf8Bytes(std::string_view s, size_t bytes);

// The text for HTML content or a quoted attribute (& < > " ' escaped).
std::string HtmlEscaped(std::string_view s);

}  // namespace rendo
