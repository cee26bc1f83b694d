// The commands' own texts (usage, summaries, errors of the command line) in the user's language.
// The source texts are English; the Japanese catalogue (platform/translations/rendo_ja.ts, built into
// the programs) is used when the locale is Japanese. A text is marked where it is used with
//   Tr("rendo-export", "text")
// or, where it is defined apart from its use, with RENDO_TR_NOOP("rendo-export", "text") and then
// translated with Tr("rendo-export", kText). lupdate finds both forms (see platform/CMakeLists.txt).
// The Japanese texts of the system's own boxes are not translated: they are the system's.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogue without translating it; the text itself.
#define RENDO_TR_NOOP(context, text) text

namespace rendo {

// True when the messages' locale is Japanese: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty names the language "ja" (ja, ja_JP, ja_JP.UTF-8 ...).
bool JapaneseMessages();

// The text in the user's language (UTF-8): the catalogue's translation under a Japanese locale, the
// source text otherwise or when the catalogue has none. The catalogue is loaded at the first call.
std::string Tr(const char* context, const char* text);

// The text with %1 ... %9 replaced by the values (a translation may put them in another order).
std::string Arg(std::string_view text, std::initializer_list<std::string_view> values);

}  // namespace rendo
