// rendo-inspect on the files the headless command writes for the demo's corporation and medical
// corporation, and on hand-edited variants of them.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "linkage/inspect_checks.h"
#include "linkage/inspect_command.h"
#include "platform/cp932.h"
#include "platform/text.h"
#include "tests/standin_session.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

using test::TempDir;

// Exit status plus captured stdout and stderr of one run. The tests expect 0 when nothing is
// wrong, 1 when faults are found, and 2 for usage errors and files that are not read.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the command in-process on string streams, so tests can compare its output byte for byte.
Outcome Command(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = RunInspect(args, out, err);
  return {status, out.str(), err.str()};
}

// Re-encodes text from UTF-8 to EUC-JP-MS with iconv, to build a file in an encoding the inspector
// must reject.
std::string Eucjp(const std::string& utf8) {
  iconv_t cd = iconv_open("EUC-JP-MS", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8, out(utf8.size() * 2, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
  iconv_close(cd);
  // The output buffer was sized at twice the input. ol is the part iconv left unused, so trimming
  // it leaves only the converted bytes.
  out.resize(out.size() - ol);
  return out;
}

// The first element of that name at or after from, start to end tag.
std::pair<size_t, size_t> Element(const std::string& text, const std::string& name, size_t from = 0) {
  // The search starts one past from, so a tag that starts exactly at from is skipped. A match
  // counts only if '>', space or '/' follows the name directly. For example, searching "Item"
  // skips "<ItemX>" because its first '>' is two characters past the name.
  size_t begin = from;
  do begin = text.find("<" + name, begin + 1);
  while (begin != std::string::npos && text.find_first_of("> /", begin) != begin + name.size() + 1);
  size_t end = text.find("</" + name + ">", begin);
  EXPECT_NE(begin, std::string::npos) << name;
  EXPECT_NE(end, std::string::npos) << name;
  // end points at "</name>", which is name.size() + 3 bytes long. The pair is therefore [start of
  // the start tag, one past the end tag).
  return {begin, end + name.size() + 3};
}

class Inspector : public ::testing::Test {
 protected:
  // The demo files are exported once for the whole suite. Every test decodes and edits its own
  // copy of files_, so the cases do not affect each other.
  static void SetUpTestSuite() { files_ = test::ExportDemoLinkageFiles(installation_, RENDO_EXPORT_BINARY); }
  static void TearDownTestSuite() { installation_.Remove(); }

  static test::SuiteInstallation installation_;
  static std::map<int, std::string> files_;  // the written files' bytes by data-list number
};
test::SuiteInstallation Inspector::installation_;
std::map<int, std::string> Inspector::files_;

TEST_F(Inspector, AcceptsTheWrittenFilesAndPrintsThemAligned) {
  // Record 1 is the corporation, with notes and an equity statement. Record 2 is the one the later
  // cases call medical, with an appropriation statement.
  for (int rec : {1, 2}) {
    SCOPED_TRACE(rec);
    const std::string& bytes = files_[rec];
    LinkageInspection r = InspectLinkage(bytes);
    EXPECT_TRUE(r.WellFormed);
    EXPECT_TRUE(r.Faults.empty()) << ::testing::PrintToString(r.Faults);
    const LinkageElement* data = r.Root.Child("DATA");
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->Child(rec == 1 ? "ListNotesNonConsolidated" : "StatementAppropriationRetainedEarnings"), nullptr);
    if (rec == 1) {
      EXPECT_NE(data->Child("StatementChangesNetAssets"), nullptr);
    }

    TempDir dir;
    std::string file = dir / "in.xml";
    test::WriteBytes(file, bytes);
    Outcome text = Command({file});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "");
    for (const char* label : {"顧問先名", "貸借対照表", "損益計算書", rec == 1 ? "個別注記表" : "利益処分計算書"})
      EXPECT_NE(text.out.find(label), std::string::npos) << label;
    // The company name read by the parser must appear verbatim in the text report.
    EXPECT_NE(text.out.find(r.Root.Child("BASIC")->Child("KOMONSAKINAME")->Text), std::string::npos);
    // Amounts with separators, dates and codes as they stand, the verdict last.
    EXPECT_NE(text.out.find(rec == 1 ? " 79,626,532 | CurrentAssets" : " 175,052,765 | CurrentAssets"), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find(" 20240401 | JIGYOUNENDOFROM"), std::string::npos);
    EXPECT_TRUE(text.out.ends_with("\n検査の結果: 問題はありません。\n")) << text.out.substr(text.out.size() - 200);
    // In each table the column separators stand at the same display column on every line.
    std::istringstream lines(text.out);
    std::string line;
    std::vector<size_t> columns;
    int tables = 0;
    while (std::getline(lines, line)) {
      // A rule line ("-+-") fixes two column positions: the display width before its first and its
      // second separator. A data line's " | " must then sit at the same widths. The '+' and the
      // '|' are both the middle of their three characters, so equal prefixes mean aligned columns.
      // An empty line ends the table.
      size_t first = line.find(" | "), rule = line.find("-+-");
      if (rule != std::string::npos) {
        columns = {DisplayWidth(line.substr(0, rule)), DisplayWidth(line.substr(0, line.find("-+-", rule + 3)))};
        ++tables;
      } else if (first != std::string::npos && !columns.empty()) {
        EXPECT_EQ(DisplayWidth(line.substr(0, first)), columns[0]) << line;
        EXPECT_EQ(DisplayWidth(line.substr(0, line.find(" | ", first + 3))), columns[1]) << line;
      } else if (line.empty()) {
        columns.clear();
      }
    }
    // The report is expected to print one table more than DATA has children.
    EXPECT_EQ(tables, 1 + static_cast<int>(data->Children.size()));
  }
  // Half-width katakana count 1 and kanji count 2: ｶ(1) ﾅ(1) 貸(2) 借(2) A(1) gives 7.
  EXPECT_EQ(DisplayWidth("ｶﾅ貸借A"), 7u);

  // A company name with markup characters: decoded from the double escaping, escaped once in HTML.
  std::string text = FromCp932(files_[1]);
  auto [begin, end] = Element(text, "KOMONSAKINAME");
  // XML decoding turns "A&amp;amp;B" into "A&amp;B", and the inspector decodes that again to
  // "A&B". HTML output then escapes it once to "A&amp;B".
  text.replace(begin, end - begin, "<KOMONSAKINAME>A&amp;amp;B&amp;lt;i&amp;gt;</KOMONSAKINAME>");
  TempDir dir;
  test::WriteBytes(dir / "amp.xml", ToCp932(text));
  Outcome html = Command({"--html", dir / "amp.xml"});
  EXPECT_EQ(html.status, 0) << html.err;
  EXPECT_NE(html.out.find("<html lang=\"ja\">"), std::string::npos);
  EXPECT_NE(html.out.find("<meta charset=\"UTF-8\">"), std::string::npos);
  EXPECT_NE(html.out.find("A&amp;B&lt;i&gt;"), std::string::npos);
  EXPECT_NE(html.out.find("<title>中間ファイル: A&amp;B&lt;i&gt; (amp.xml)</title>"), std::string::npos) << html.out.substr(0, 400);
  EXPECT_NE(html.out.find("<p class=\"verdict\">検査の結果: 問題はありません。</p>"), std::string::npos);
  EXPECT_NE(html.out.find("<td class=\"n\">79,626,532</td>"), std::string::npos);
  // The "<i>" hidden in the name must never reach the HTML as a real tag.
  EXPECT_EQ(html.out.find("<i>"), std::string::npos);

  // Usage and unreadable files.
  EXPECT_EQ(Command({"--help"}).status, 0);
  // No arguments and an unknown option both exit with 2, the same as a missing file.
  EXPECT_EQ(Command({}).status, 2);
  EXPECT_EQ(Command({"--bogus", dir / "amp.xml"}).status, 2);
  Outcome missing = Command({dir / "missing.xml"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.xml"), std::string::npos);
}

TEST_F(Inspector, RejectsBrokenFilesNamingTheFault) {
  using Edit = std::function<std::string(std::string)>;  // the decoded text to the file's bytes
  // Replaces the whole first element of that name found after the first "<name" tag. An empty
  // replacement deletes the element.
  auto replace = [](const std::string& name, const std::string& element, const std::string& by) -> Edit {
    return [=](std::string t) {
      auto [begin, end] = Element(t, element, t.find("<" + name));
      t.replace(begin, end - begin, by);
      return ToCp932(t);
    };
  };
  struct Case {
    const char* what;
    int rec;
    Edit edit;
    std::string fault;
  };
  // Each case edits one record and gives a fragment that the joined fault list must contain.
  const std::vector<Case> cases = {
      {"broken balance", 1,
       [](std::string t) {
         // +8 skips `Amount="` on the first group of the balance sheet. Adding 1000 turns
         // 79,626,532 into 79,627,532, so the group no longer equals its items.
         size_t at = t.find("Amount=\"", t.find("<BalanceSheet")) + 8;
         size_t end = t.find('"', at);
         t.replace(at, end - at, std::to_string(std::stoll(t.substr(at, end - at)) + 1000));
         return ToCp932(t);
       },
       "貸借対照表: 「流動資産」の金額 79,627,532 と その科目の合計 79,626,532 が一致しません（差額 1,000）。"},
      {"UTF-8 bytes", 1, [](std::string t) { return t; }, "エンコーディング: Shift_JIS ではなく UTF-8 です"},
      {"EUC-JP bytes", 2, [](std::string t) { return Eucjp(t); }, "エンコーディング: Shift_JIS ではなく EUC-JP です"},
      {"missing SYSTEM element", 1, replace("SYSTEM", "PROGRAMVER", ""), "REPORT/SYSTEM/PROGRAMVER: 要素がありません"},
      {"missing BASIC element", 2, replace("BASIC", "JIGYOUNENDOTO", ""),
       "REPORT/BASIC/JIGYOUNENDOTO: 要素がありません"},
      {"unknown prefix", 1, replace("SYSTEM", "GYOUMUPREFIX", "<GYOUMUPREFIX>XX99</GYOUMUPREFIX>"),
       "REPORT/SYSTEM/GYOUMUPREFIX: 未知の業務プレフィックス \"XX99\""},
      {"DATA out of order", 2,
       [](std::string t) {
         auto [begin, end] = Element(t, "IncomeStatement");
         std::string income = t.substr(begin, end - begin);
         t.erase(begin, end - begin);
         // Moves the income statement in front of the balance sheet, so DATA lists its statements
         // out of order.
         t.insert(t.find("<BalanceSheet"), income);
         return ToCp932(t);
       },
       "REPORT/DATA: 帳表の順序が違うか、未知の帳表があります: IncomeStatement, "
       "BalanceSheet,"},
      {"amount with a leading zero", 1,
       [](std::string t) {
         size_t at = t.find("<Item", t.find("<IncomeStatement"));
         // Puts a "0" directly after the start tag of the income statement's first item, so the
         // amount gains a leading zero.
         t.insert(t.find('>', at) + 1, "0");
         return ToCp932(t);
       },
       ": 金額が「#」の形ではありません: \"0"},
      {"equity amount with separators", 1,
       replace("StatementChangesNetAssets", "BalanceEndCurrentPeriod",
               "<BalanceEndCurrentPeriod>1,000</BalanceEndCurrentPeriod>"),
       "/BalanceEndCurrentPeriod: 金額が「#」の形ではありません: \"1,000\""},
      {"notes amount ending in LF alone", 1,
       [](std::string t) {
         // Erases the CR of the first CR LF after TransactionAmount, leaving a bare LF.
         size_t at = t.find("\r\n", t.find("<TransactionAmount>"));
         t.erase(at, 1);
         return ToCp932(t);
       },
       "/TransactionAmount/Line: 改行が CR LF ではありません"},
      {"notes amount with separators", 1,
       replace("ListNotesNonConsolidated", "TransactionAmount",
               "<TransactionAmount><Line>1,000\r\n</Line></TransactionAmount>"),
       "/TransactionAmount/Line: 金額が「###0」と CR LF の形ではありません: "
       "\"1,000\\r\\n\""},
      {"not well-formed", 2, replace("REPORT", "DATA", "<DATA>"), "well-formed:"},
      {"bytes that Shift_JIS cannot read, the file read in pieces", 1,
       [](std::string t) {
         std::string bytes = ToCp932(t);
         // The two bytes are inserted after conversion to CP932, so they reach the file raw and
         // are not converted again.
         bytes.insert(bytes.find("</KOMONSAKINAME>"), "\x87\xE7");
         return bytes;
       },
       "well-formed: "},
      {"a document type declaring an entity, referred to in the company name", 1,
       [](std::string t) {
         // Adds a DOCTYPE with an internal entity right after the XML declaration, then refers to
         // the entity inside the company name.
         t.insert(t.find("?>") + 2, "\r\n<!DOCTYPE REPORT [<!ENTITY who \"株式会社ダミー\">]>");
         t.insert(t.find("</KOMONSAKINAME>"), "&who;");
         return ToCp932(t);
       },
       "DOCTYPE: 形式にない文書型宣言（\"REPORT\"）があります。実体 \"who\" を宣言しています\n"
       "REPORT/BASIC/KOMONSAKINAME: 形式にない実体参照 \"&who;\" があります（展開していません）\n"},
      {"an attribute the statements do not have", 1,
       [](std::string t) {
         // +5 lands just after "<Item", so the new attribute becomes that item's first attribute.
         t.insert(t.find("<Item", t.find("<BalanceSheet")) + 5, " Colour=\"red\"");
         return ToCp932(t);
       },
       "]/Item[現金]: 形式にない属性 \"Colour\" があります\n"},
      {"an attribute in the envelope", 2, replace("SYSTEM", "VERSION", "<VERSION Label=\"形式\">2</VERSION>"),
       "REPORT/SYSTEM/VERSION[形式]: 形式にない属性 \"Label\" があります\n"},
  };
  // Both the library and the command are checked: stderr must equal the inspector's faults, one
  // per line, and the status must be 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = c.edit(FromCp932(files_[c.rec]));
    LinkageInspection r = InspectLinkage(bytes);
    std::string all;
    for (const auto& f : r.Faults) all += f + "\n";
    EXPECT_NE(all.find(c.fault), std::string::npos) << all;
    TempDir dir;
    test::WriteBytes(dir / "bad.xml", bytes);
    Outcome run = Command({dir / "bad.xml"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, all);
  }
}

// Adds delta to the amount that starts at pos (an item's text or an Amount attribute's value).
void AddTo(std::string& t, size_t pos, long long delta) {
  // An amount ends at '<' for element text or '"' for an attribute. An empty amount counts as 0,
  // and a result of 0 is written as empty. For example, "" + 1000 gives "1000", and "-1000" + 1000
  // gives "".
  size_t end = t.find_first_of("<\"", pos);
  long long v = (end == pos ? 0 : std::stoll(t.substr(pos, end - pos))) + delta;
  t.replace(pos, end - pos, v == 0 ? "" : std::to_string(v));
}
// Where the amount of the element's Amount attribute, of its n-th Item, or of its text starts.
size_t AmountOf(const std::string& t, const std::string& element) {
  // The name is followed by a space, so only a start tag with attributes matches. +8 then skips
  // `Amount="`.
  return t.find("Amount=\"", t.find("<" + element + " ")) + 8;
}
// Walks to the n-th "<Item" after the element's start tag and returns where that item's text
// begins.
size_t ItemOf(const std::string& t, const std::string& element, int n = 1) {
  size_t at = t.find("<" + element);
  while (n-- > 0) at = t.find("<Item", at + 1);
  return t.find('>', at) + 1;
}
// Finds the n-th "<element>" counted from the start of the document. The +2 covers '<' and '>', so
// the result is where its text begins.
size_t TextOf(const std::string& t, const std::string& element, int n = 1) {
  size_t at = 0;
  while (n-- > 0) at = t.find("<" + element + ">", at + 1);
  return at + element.size() + 2;
}

// Copies of the written files with one figure changed the way a hand edit or a broken build would:
// each breaks an identity of the statements that an accountant checks, and exactly the faults of that
// identity are told.
TEST_F(Inspector, TellsEveryStatementIdentityThatDoesNotHold) {
  using Edit = std::function<void(std::string&)>;
  struct Case {
    const char* what;
    int rec;
    Edit edit;
    std::vector<std::string> faults;
  };
  // stderr must equal the listed faults exactly and in order. So each case proves both that the
  // broken identities are reported and that nothing else is.
  const std::vector<Case> cases = {
      {"assets +10,000, the groups adding up", 1,
       [](std::string& t) {
         // The group and one of its items both grow by 10,000, so the group still adds up. Only
         // assets against liabilities plus net assets breaks: 126,230,532 against 126,220,532.
         AddTo(t, AmountOf(t, "CurrentAssets"), 10000);
         AddTo(t, ItemOf(t, "CurrentAssets"), 10000);
       },
       {"貸借対照表: 資産合計 126,230,532 と 負債純資産合計 126,220,532（負債合計 43,306,290、純資産合計 "
        "82,914,242）が一致しません（差額 10,000）。"}},
      {"a net-asset subtotal 1,000 off", 1,
       [](std::string& t) { AddTo(t, t.find(">", t.find("<Item Label=\"利益剰余金合計\"")) + 1, 1000); },
       {"貸借対照表: 「利益剰余金合計」 61,925,242 と その上の科目の合計 61,924,242 が一致しません（差額 1,000）。"}},
      {"gross profit one yen off", 1, [](std::string& t) { AddTo(t, AmountOf(t, "GrossProfit"), 1); },
       {"損益計算書: 売上総利益 70,267,207 と 売上高 − 売上原価 70,267,206 が一致しません（差額 1）。",
        "損益計算書: 営業利益 8,440,300 と 売上総利益 − 販売費及び一般管理費 8,440,301 が一致しません（差額 1）。"}},
      {"a 販管費 line +1,000", 1,
       [](std::string& t) { AddTo(t, ItemOf(t, "SellingGeneralAndAdministrativeExpenses", 3), 1000); },
       {"損益計算書: 「販売費及び一般管理費」 61,826,906 と その科目の合計 61,827,906 が一致しません（差額 1,000）。"}},
      {"a sales line +1,000 (the group holds a deduction)", 1,
       [](std::string& t) { AddTo(t, ItemOf(t, "NetSales"), 1000); },
       {"損益計算書: 「売上高」 171,568,751 は、その科目（控除の科目は差し引いて）から合計できません（科目の合計 "
        "172,193,751）。"}},
      {"ordinary income, income before taxes and net income each off", 1,
       [](std::string& t) {
         AddTo(t, AmountOf(t, "OrdinaryIncome"), 5);
         AddTo(t, AmountOf(t, "IncomeBeforeIncomeTaxes"), 5);
         // Ordinary income and income before taxes both move +5, so the identity between them
         // holds. Net income moves −7, so its identity is off by 5 + 7 = 12.
         AddTo(t, AmountOf(t, "NetIncome"), -7);
       },
       {"損益計算書: 経常利益 8,109,457 と 営業利益 + 営業外収益 − 営業外費用 8,109,452 が一致しません（差額 5）。",
        "損益計算書: 当期純利益 5,676,645 と 税引前当期利益 − 法人税等 5,676,657 が一致しません（差額 12）。"}},
      {"the product cost +1,000, not carried into the cost of sales", 1,
       [](std::string& t) { AddTo(t, t.find(">", t.find("<Item Label=\"当期製品製造原価\"")) + 1, 1000); },
       {"製造原価報告書: 当期製品製造原価 43,046,175 と 材料費 + 労務費 + 外注費 + 経費 + 期首仕掛品たな卸高 − "
        "期末仕掛品たな卸高 43,045,175 が一致しません（差額 1,000）。",
        "損益計算書: 「売上原価」 101,301,545 は、その科目（控除の科目は差し引いて）と製造原価報告書の当期製品製造原価 "
        "43,046,175 から合計できません（科目の合計 66,336,370）。"}},
      {"a labour cost line +1,000", 1, [](std::string& t) { AddTo(t, ItemOf(t, "LaborCost"), 1000); },
       {"製造原価報告書: 「労務費」 16,711,800 と その科目の合計 16,712,800 が一致しません（差額 1,000）。"}},
      {"equity year-end not opening + changes", 1,
       [](std::string& t) { AddTo(t, TextOf(t, "BalanceEndCurrentPeriod", 4), 1000); },
       {"株主資本等変動計算書: 「利益準備金」の当期末残高 1,251,000 と 前期末残高 + 当期変動額合計 1,250,000 "
        "が一致しません（差額 1,000）。",
        "株主資本等変動計算書: 「利益準備金」の当期末残高 1,251,000 と 貸借対照表の「利益準備金」 1,250,000 "
        "が一致しません（差額 1,000）。"}},
      {"an equity change line +1,000", 1, [](std::string& t) { AddTo(t, TextOf(t, "Amount", 1), 1000); },
       {"株主資本等変動計算書: 「資本金」の当期変動額合計 5,000,000 と 変動事由の金額の合計 5,001,000 "
        "が一致しません（差額 1,000）。"}},
      {"medical: an expense line +1,000", 2,
       [](std::string& t) { AddTo(t, ItemOf(t, "SellingGeneralAndAdministrativeExpenses", 5), 1000); },
       {"損益計算書: 営業利益 38,606,932 と 売上高 − 販売費及び一般管理費の科目の合計 38,605,932 "
        "が一致しません（差額 1,000）。"}},
      {"medical: an appropriation line +100,000", 2, [](std::string& t) { AddTo(t, ItemOf(t, "Appropriations"), 100000); },
       {"利益処分計算書: 「利益処分額」 10,400,000 と その科目の合計 10,500,000 が一致しません（差額 100,000）。"}},
      {"medical: the unappropriated profit not the balance sheet's", 2,
       [](std::string& t) {
         // The group and its item both grow by 1,000, so the appropriation statement adds up
         // internally but no longer matches the balance sheet.
         AddTo(t, AmountOf(t, "UnappropriatedRetainedEarningsEndYear"), 1000);
         AddTo(t, ItemOf(t, "UnappropriatedRetainedEarningsEndYear"), 1000);
       },
       {"利益処分計算書: 「当期未処分利益」 123,998,893 と 貸借対照表の「当期未処分利益」 123,997,893 "
        "が一致しません（差額 1,000）。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = FromCp932(files_[c.rec]);
    c.edit(text);
    TempDir dir;
    // The edited text is re-encoded to CP932, so the only faults come from the changed figure.
    test::WriteBytes(dir / "changed.xml", ToCp932(text));
    Outcome run = Command({dir / "changed.xml"});
    EXPECT_EQ(run.status, 1);
    std::string expected;
    for (const auto& f : c.faults) expected += f + "\n";
    EXPECT_EQ(run.err, expected);
  }
}

TEST_F(Inspector, AmountsOutOfRangeAreFaultsAtTheirPlace) {
  // The first group of the balance sheet with its Amount and the first two items set to the values.
  auto group = [](const std::string& amount, const std::string& first, const std::string& second) {
    return [=](std::string t) {
      // The first Amount attribute after "<BalanceSheet" belongs to the first group.
      size_t g = t.find("Amount=\"", t.find("<BalanceSheet")) + 8;
      t.replace(g, t.find('"', g) - g, amount);
      size_t at = g;
      for (const std::string& v : {first, second}) {
        // Each value replaces the text of the next Item. An empty second value leaves that item
        // with no amount.
        at = t.find('>', t.find("<Item", at)) + 1;
        t.replace(at, t.find('<', at) - at, v);
      }
      return ToCp932(t);
    };
  };
  // The expected message gives 922337203685477 as the largest amount. Three items of that size sum
  // beyond it, and the 26-digit value exceeds it on its own.
  const std::string huge = "12345678901234567890123456", largest = "922337203685477";
  struct Case {
    const char* what;
    std::function<std::string(std::string)> edit;
    std::vector<std::string> faults;
  } cases[] = {
      {"items whose sum is out of range", group(largest, largest, largest),
       {"金額 \"" + largest + "\" を検査できません: 科目の金額かその合計が範囲を超えています"}},
      {"a 26-digit item", group("1", huge, ""),
       {"金額が範囲を超えています: \"" + huge + "\"（最大 922337203685477）", "を検査できません"}},
      {"a 26-digit group amount", group(huge, "1", ""), {"Amount 属性の金額が範囲を超えています: \"" + huge + "\""}},
      {"a 26-digit equity amount",
       [&](std::string t) {
         auto [begin, end] = Element(t, "BalanceEndCurrentPeriod", t.find("<StatementChangesNetAssets"));
         t.replace(begin, end - begin, "<BalanceEndCurrentPeriod>" + huge + "</BalanceEndCurrentPeriod>");
         return ToCp932(t);
       },
       {"/BalanceEndCurrentPeriod: 金額が範囲を超えています: \"" + huge + "\""}},
      {"a 26-digit notes amount",
       [&](std::string t) {
         auto [begin, end] = Element(t, "TransactionAmount", t.find("<ListNotesNonConsolidated"));
         t.replace(begin, end - begin, "<TransactionAmount><Line>-" + huge + "\r\n</Line></TransactionAmount>");
         return ToCp932(t);
       },
       {"/TransactionAmount/Line: 金額が範囲を超えています: \"-" + huge + "\\r\\n\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::WriteBytes(dir / "big.xml", c.edit(FromCp932(files_[1])));
    Outcome run = Command({dir / "big.xml"});
    EXPECT_EQ(run.status, 1) << run.err;
    for (const auto& fault : c.faults) EXPECT_NE(run.err.find(fault), std::string::npos) << run.err;
    // Every range fault must carry its path under REPORT/DATA/, not only the message.
    EXPECT_NE(run.err.find("REPORT/DATA/"), std::string::npos) << "named at its path\n" << run.err;
  }
}

TEST_F(Inspector, ReadsNoMoreThanALinkageFileCanBe) {
  // /dev/zero never ends, so the command must refuse it at the 64 MB limit instead of reading
  // without end.
  Outcome zero = Command({"/dev/zero"});
  EXPECT_EQ(zero.status, 2);
  EXPECT_EQ(zero.err, "rendo-inspect: /dev/zero is larger than 64 MB: not read (a linkage file is far smaller)\n");
}

// An entity of a document type is never expanded: the text keeps what the file spells out.
TEST_F(Inspector, AnEntityIsDroppedNotExpanded) {
  std::string t = FromCp932(files_[1]);
  // This is the same DOCTYPE and reference as the broken-files case. Here the parsed tree itself
  // is checked.
  t.insert(t.find("?>") + 2, "\r\n<!DOCTYPE REPORT [<!ENTITY who \"株式会社ダミー\">]>");
  t.insert(t.find("</KOMONSAKINAME>"), "&who;");
  LinkageInspection r = InspectLinkage(ToCp932(t));
  ASSERT_TRUE(r.WellFormed);
  // The reference "&who;" is dropped: the name keeps only what the file spells out, without the
  // entity's text.
  EXPECT_EQ(r.Root.Child("BASIC")->Child("KOMONSAKINAME")->Text, "株式会社コルヴィクス商事");
  ASSERT_EQ(r.Faults.size(), 2u) << ::testing::PrintToString(r.Faults);
  // The first fault is the DOCTYPE. The second is the entity reference, expected at the location
  // given here.
  EXPECT_EQ(r.FaultAt[1], (LinkageLocation{1, 0})) << "at the element that holds the reference";
}

// Files made to exhaust the reader end at a limit no linkage file reaches, named with its line; the
// parts that would take minutes or gigabytes are never read.
TEST_F(Inspector, HostileFilesEndAtALimitThatIsNamed) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
  auto attributes = [&](int n) {
    std::string t = head + "<REPORT";
    for (int i = 0; i < n; ++i) t += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return t + "/>";
  };
  auto items = [&](int n) {
    std::string t = head + "<REPORT><DATA><BalanceSheet Label=\"Assets\" Amount=\"1\">";
    t.reserve(t.size() + static_cast<size_t>(n) * 27);
    for (int i = 0; i < n; ++i) t += "<Item Label=\"AB\">1</Item>\r\n";
    return t + "</BalanceSheet></DATA></REPORT>";
  };
  // n elements named E, each opened inside the previous one, then all closed.
  auto nested = [&](int n) {
    std::string t = head;
    for (int i = 0; i < n; ++i) t += "<E>";
    for (int i = 0; i < n; ++i) t += "</E>";
    return t;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string fault;
  } cases[] = {
      {"200,000 attributes on one element", attributes(200000),
       "limit: a tag, comment or declaration longer than 65536 bytes (line 2): the file is not read further\n"},
      {"40 attributes on one element", attributes(40),
       "limit: an element with more than 32 attributes (line 2): the file is not read further\n"},
      {"1.8 million items", items(1800000),
       "limit: more than 100000 elements (line 99999): the file is not read further\n"},
      {"elements nested 100 deep", nested(100),
       "limit: elements nested more than 64 deep (line 2): the file is not read further\n"},
      {"a comment longer than a tag can be", head + "<!--" + std::string(100000, 'x') + "-->\r\n<REPORT/>",
       "limit: a tag, comment or declaration longer than 65536 bytes (line 2)"},
  };
  // 1,800,000 × 27 = 48,600,000 bytes, more than 45 × 1024 × 1024 = 47,185,920.
  EXPECT_GT(cases[2].bytes.size(), 45u * 1024 * 1024) << "as large as the file that took minutes";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    test::WriteBytes(dir / "hostile.xml", c.bytes);
    Outcome run = Command({dir / "hostile.xml"});
    EXPECT_EQ(run.status, 1);
    // The limit is the only fault: stdout holds no tables, only the verdict counting one problem.
    EXPECT_EQ(run.out, "検査の結果: 問題が 1 件あります。\n") << "no tables, the verdict";
    EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace rendo
