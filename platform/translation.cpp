#include "platform/translation.h"

#include <QString>
#include <QTranslator>
#include <cstdlib>
#include <vector>

namespace rendo {

bool JapaneseMessages() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    std::string_view v(value);
    return v.substr(0, 2) == "ja" && (v.size() == 2 || v[2] == '_' || v[2] == '.' || v[2] == '@');
  }
  return false;
}

namespace {

// The catalogue of the locale, or none; loaded once, then only read (from any thread).
const QTranslator* Catalogue() {
  static const QTranslator* catalogue = []() -> const QTranslator* {
    if (!JapaneseMessages()) return nullptr;
    // Kept to the end of the process: texts may be asked for until then.
    auto* translator = new QTranslator;
    if (translator->load(QStringLiteral(":/i18n/rendo_ja.qm"))) return translator;
    delete translator;
    return nullptr;
  }();
  return catalogue;
}

}  // namespace

std::string Tr(const char* context, const char* text) {
  if (const QTranslator* catalogue = Catalogue()) {
    QString translated = catalogue->translate(context, text);
    if (!translated.isEmpty()) return translated.toStdString();
  }
  return text;
}

std::string Arg(std::string_view text, std::initializer_list<std::string_view> values) {
  std::vector<std::string_view> v(values);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        static_cast<size_t>(text[i + 1] - '1') < v.size()) {
      out += v[static_cast<size_t>(text[i + 1] - '1')];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace rendo
