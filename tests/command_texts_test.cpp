// The commands' own texts in the user's language: the locale's choice, the Japanese catalogue's
// fidelity to its source texts, and the real commands under a Japanese and an English locale.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cstdlib>
#include <optional>

#include "platform/translation.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

// Sets (or with nullopt removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(CommandTexts, TheFirstLocaleVariableSetChoosesTheLanguage) {
  using V = std::optional<std::string>;
  struct Case {
    V all, messages, lang;
    bool japanese;
  } cases[] = {
      {std::nullopt, std::nullopt, "ja_JP.UTF-8", true},
      {std::nullopt, std::nullopt, "ja", true},
      {std::nullopt, std::nullopt, "ja_JP.eucJP", true},
      {std::nullopt, std::nullopt, "C.UTF-8", false},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {std::nullopt, std::nullopt, "jam_JM.UTF-8", false},  // another language that starts so
      {"C", std::nullopt, "ja_JP.UTF-8", false},            // LC_ALL wins
      {"", std::nullopt, "ja_JP.UTF-8", true},              // an empty one counts as unset
      {std::nullopt, "ja_JP.UTF-8", "en_US.UTF-8", true},   // LC_MESSAGES before LANG
      {std::nullopt, "C.UTF-8", "ja_JP.UTF-8", false},
      {"ja_JP.UTF-8", "C", "C", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.all.value_or("-") + " " + c.messages.value_or("-") + " " + c.lang.value_or("-"));
    ScopedEnv all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
    EXPECT_EQ(JapaneseMessages(), c.japanese);
  }
  EXPECT_EQ(Arg("%2 件中 %1 件%%3", {"5", "50"}), "50 件中 5 件%%3") << "unknown numbers stay as they are";
}

// Every message of the catalogue is translated and keeps its source's placeholders, its line breaks
// at the end and, for a help, the usage line the help's own parts are cut at.
TEST(CommandTexts, TheCatalogueTranslatesEveryTextFaithfully) {
  QFile file(QStringLiteral(RENDO_CATALOGUE));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << RENDO_CATALOGUE;
  QXmlStreamReader xml(&file);
  QString context, source;
  int messages = 0;
  static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
  auto placeholders = [](const QString& text) {
    QList<QString> found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) found.append(it.next().captured());
    std::sort(found.begin(), found.end());
    return found;
  };
  auto trailingBreaks = [](const QString& text) {
    int n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == QLatin1Char('\n')) ++n;
    return n;
  };
  while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) context = xml.readElementText();
    else if (xml.name() == QLatin1String("source")) source = xml.readElementText();
    else if (xml.name() == QLatin1String("translation")) {
      ++messages;
      SCOPED_TRACE((context + QStringLiteral(": ") + source.left(60)).toStdString());
      QString type = xml.attributes().value(QLatin1String("type")).toString();
      QString translation = xml.readElementText();
      EXPECT_TRUE(type.isEmpty()) << "a translation that is " << type.toStdString();
      EXPECT_FALSE(translation.isEmpty());
      EXPECT_EQ(placeholders(translation), placeholders(source)) << translation.toStdString();
      EXPECT_EQ(trailingBreaks(translation), trailingBreaks(source)) << translation.toStdString();
      if (source.startsWith(QLatin1String("usage: ")))
        EXPECT_TRUE(translation.startsWith(QStringLiteral("使い方: ") + source.section(QLatin1Char(' '), 1, 1)))
            << translation.toStdString();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(messages, 0);
}

// The real commands: their help, a wrong command line and a filter the batch refuses, each under a
// Japanese locale and an English one.
TEST(CommandTexts, TheCommandsSpeakJapaneseUnderAJapaneseLocaleAndEnglishOtherwise) {
  test::TempDir scratch;
  struct Case {
    std::string command;
    int status;
    bool onError;              // the text is on standard error (else standard output)
    std::string english, japanese;
  } cases[] = {
      {std::string(RENDO_INSPECT_BINARY) + " --help", 0, false, "Exit status: 0 equal, 1 different",
       "終了ステータス: 0 一致、1 差異あり"},
      {std::string(RENDO_INSPECT_BINARY) + " --bogus x.xml", 2, true, "unknown option --bogus", "不明なオプションです: --bogus"},
      {std::string(RENDO_EXPORT_BINARY) + " --help", 0, false, "usage: rendo-export --operator CODE",
       "使い方: rendo-export --operator CODE"},
      {std::string(RENDO_EXPORT_BINARY) + " --operator 10 --batch --kind individual --output-dir " +
           test::ShellQuoted(scratch / "out"),
       2, true, "rendo-export: --kind takes corporation or medical (see rendo-export --help)",
       "rendo-export: --kind には corporation または medical を指定してください（rendo-export --help を参照）"},
      {std::string(RENDO_STANDIN_BINARY) + " --many 0", 2, true, "--many needs a positive number",
       "--many には正の数を指定してください"},
  };
  for (const auto& c : cases) {
    for (bool japanese : {true, false}) {
      SCOPED_TRACE(c.command + (japanese ? " (ja)" : " (C)"));
      test::CommandRun r = test::RunShell(std::string("env -u LC_ALL -u LC_MESSAGES LANG=") +
                                          (japanese ? "ja_JP.UTF-8 " : "C.UTF-8 ") + c.command);
      EXPECT_EQ(r.status, c.status) << r.err;
      const std::string& text = c.onError ? r.err : r.out;
      EXPECT_NE(text.find(japanese ? c.japanese : c.english), std::string::npos) << text;
      EXPECT_EQ(text.find(japanese ? c.english : c.japanese), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace rendo
