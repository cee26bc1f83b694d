/*
 * Checks GetIBErrorText, which turns an error code and an SQL code into a Japanese message wrapped
 * in full-width parentheses, or into a single space when it has no text. Every code from kFirst to
 * kLast must give its own non-blank wrapped text, whatever the SQL code. A few codes outside that
 * range give text only for one SQL code. Some give text for any SQL code. All other codes give the
 * blank.
 */
#include "db/ib_error_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

using rendo::db::GetIBErrorText;

// The range is inclusive: 335544701 − 335544321 + 1 = 381 codes, each expected to have a text.
constexpr int64_t kFirst = 335544321;
constexpr int64_t kLast = 335544701;
// Each full-width bracket takes three bytes in UTF-8, so every size check here counts bytes, not
// characters.
const std::string kOpen = "（";
const std::string kClose = "）";

bool StartsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}

bool EndsWith(const std::string& s, const std::string& p) {
  return s.size() >= p.size() &&
         s.compare(s.size() - p.size(), p.size(), p) == 0;
}

TEST(IbErrorText, EveryCodeInRangeHasWrappedText) {
  for (int64_t code = kFirst; code <= kLast; ++code) {
    const std::string text = GetIBErrorText(code, 0);
    SCOPED_TRACE(code);
    EXPECT_NE(text, " ");
    // Text must be longer than the two brackets alone (6 bytes), so an empty "（）" fails.
    EXPECT_GT(text.size(), kOpen.size() + kClose.size());
    EXPECT_TRUE(StartsWith(text, kOpen));
    EXPECT_TRUE(EndsWith(text, kClose));
    const std::string inner =
        text.substr(kOpen.size(), text.size() - kOpen.size() - kClose.size());
    // After the brackets are stripped, at least one character must be neither a space nor a tab.
    EXPECT_NE(inner.find_first_not_of(" \t"), std::string::npos);
  }
}

TEST(IbErrorText, TextsInRangeAreDistinct) {
  std::set<std::string> seen;
  for (int64_t code = kFirst; code <= kLast; ++code) {
    // insert reports false on a duplicate text, and the message names the code that repeated it.
    EXPECT_TRUE(seen.insert(GetIBErrorText(code, 0)).second) << code;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kLast - kFirst + 1));
}

TEST(IbErrorText, SqlCodeDoesNotMatterInRange) {
  EXPECT_EQ(GetIBErrorText(335544321, -802), GetIBErrorText(335544321, 0));
}

TEST(IbErrorText, FixedEntries) {
  EXPECT_EQ(GetIBErrorText(335544344, -902),
            "（ファイルの入出力エラーが発生しました）");
  EXPECT_EQ(GetIBErrorText(335544345, -901),
            "（NO WAIT トランザクションのロックが衝突しています）");
  EXPECT_EQ(GetIBErrorText(335544333, -902),
            "（isc 内部のソフトウェア一貫性チェック）");
}

TEST(IbErrorText, NotOwnerNeedsSqlCode901) {
  EXPECT_EQ(GetIBErrorText(335544788, -901),
            "（操作を実行することができません。データベースのSYSDBAか所有者のどちらかでなければなりません。）");
  // With any SQL code other than -901 this code falls back to the blank.
  EXPECT_EQ(GetIBErrorText(335544788, -902), " ");
  EXPECT_EQ(GetIBErrorText(335544788, 0), " ");
}

TEST(IbErrorText, OverwriteIgnoresSqlCode) {
  const std::string expected = "（データベースの上書きはできません。）";
  EXPECT_EQ(GetIBErrorText(336330766, -901), expected);
  EXPECT_EQ(GetIBErrorText(336330766, -902), expected);
  EXPECT_EQ(GetIBErrorText(336330766, 0), expected);
}

TEST(IbErrorText, WideCharPathNeedsSqlCode902) {
  EXPECT_EQ(GetIBErrorText(336330817, -902),
            "（ディレクトリ名・データーベスに全角文字は使用できません。）");
  EXPECT_EQ(GetIBErrorText(336330817, -901), " ");
  EXPECT_EQ(GetIBErrorText(336330817, 0), " ");
}

TEST(IbErrorText, UnknownCodesGiveBlank) {
  EXPECT_EQ(GetIBErrorText(0, 0), " ");
  // Codes just outside the range, and codes without an entry, give the blank even with an SQL code
  // that other entries accept.
  EXPECT_EQ(GetIBErrorText(kFirst - 1, -901), " ");
  EXPECT_EQ(GetIBErrorText(kLast + 1, -901), " ");
  EXPECT_EQ(GetIBErrorText(335544789, -901), " ");
  EXPECT_EQ(GetIBErrorText(-1, -902), " ");
}

}  // namespace
