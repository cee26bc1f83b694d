// rendo-inspect --diff on a small hand-made linkage file and edited copies of it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "linkage/diff.h"
#include "platform/text.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

using test::TempDir;

// Two statements' worth of a corporation: a balance sheet group with two accounts, the income
// statement, an empty cost statement, one equity item and two notes (a text and an amount).
const std::string kBase =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
    "<REPORT><SYSTEM><GYOUMUPREFIX>RC25</GYOUMUPREFIX><VERSION>1</VERSION><FUNCTIONID>3</FUNCTIONID>"
    "<CONNECTEDPROGRAMVER>10.0.0</CONNECTEDPROGRAMVER><PROGRAMNAME>Corvix財務 10</PROGRAMNAME>"
    "<PROGRAMVER>10.2.1</PROGRAMVER></SYSTEM>"
    "<BASIC><KOMONSAKINAME>株式会社髙橋①商事</KOMONSAKINAME><JIGYOUNENDOFROM>20240401</JIGYOUNENDOFROM>"
    "<JIGYOUNENDOTO>20250331</JIGYOUNENDOTO></BASIC>"
    "<DATA><BalanceSheet><Assets Label=\"資産の部\"><CurrentAssets Label=\"流動資産\" Amount=\"1500000\">"
    "<Item Label=\"現金\">500000</Item><Item Label=\"普通預金\">1000000</Item></CurrentAssets></Assets></BalanceSheet>"
    "<IncomeStatement><NetSales Label=\"売上高\" Amount=\"3000000\"><Item Label=\"売上高\">3000000</Item></NetSales>"
    "</IncomeStatement><ScheduleCostGoodsManufactured/>"
    "<StatementChangesNetAssets><Select>1</Select><ChangesNetAssetsItem><AccountList>資本金</AccountList>"
    "<BalanceEndPreviousPeriod>1000000</BalanceEndPreviousPeriod><ChangesItemsDuringPeriod>"
    "<TotalChangesItemsDuringPeriod/></ChangesItemsDuringPeriod><BalanceEndCurrentPeriod>1000000"
    "</BalanceEndCurrentPeriod></ChangesNetAssetsItem></StatementChangesNetAssets>"
    "<ListNotesNonConsolidated><ChangesPresentation><Line>（損益計算書）</Line>"
    "<Line>受取保険金を区分掲記しています。</Line></ChangesPresentation>"
    "<DepreciationTangibleAssets><Line>250000\r\n</Line></DepreciationTangibleAssets>"
    "</ListNotesNonConsolidated></DATA></REPORT>";

// Applies the replacements one after another to a copy of the text, so each later pair sees the
// text the earlier ones left. A `from` that is not found, perhaps because an earlier pair already
// replaced it, is reported as a test failure but does not stop the case.
std::string Edited(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
  for (const auto& [from, to] : edits) {
    EXPECT_NE(text.find(from), std::string::npos) << from;
    text = ReplaceAll(text, from, to);
  }
  return text;
}

// Exit status and the captured standard output and error of one in-process `RunDiff` call.
struct Outcome {
  int status;
  std::string out, err;
};

// Writes both texts as CP932 into a fresh temporary folder and runs `RunDiff` on them in this
// process, with string streams for its output. The files live only as long as `dir`, which ends
// when this returns.
Outcome Diff(const std::string& oldUtf8, const std::string& newUtf8, std::vector<std::string> options = {}) {
  TempDir dir;
  test::WriteCp932(dir / "old.xml", oldUtf8);
  test::WriteCp932(dir / "new.xml", newUtf8);
  // The arguments come out as `--diff`, then the caller's options, then the old file and the new
  // file, so the options always stand between the command and the two paths.
  options.insert(options.begin(), "--diff");
  options.push_back(dir / "old.xml");
  options.push_back(dir / "new.xml");
  std::ostringstream out, err;
  int status = RunDiff(options, out, err);
  return {status, out.str(), err.str()};
}

// Splits on newline with `getline`, so a final newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One parameterised case: the edits made to `kBase` for the old and the new file, the expected
// exit status, and the lines to find.
struct Pair {
  const char* name;
  std::vector<std::pair<std::string, std::string>> oldEdits, newEdits;
  int status;
  std::vector<std::string> lines;  // expected among the output's lines, in this order
};

class DiffPairs : public ::testing::TestWithParam<Pair> {};

// Each expected line must equal a whole output line, and the matches must come in the listed
// order, with any other lines allowed between them. The column padding of the tables is therefore
// part of what is checked.
TEST_P(DiffPairs, TellsEachStatementsVerdictAndItsChangedItems) {
  const Pair& p = GetParam();
  Outcome r = Diff(Edited(kBase, p.oldEdits), Edited(kBase, p.newEdits));
  EXPECT_EQ(r.status, p.status) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  std::vector<std::string> lines = Lines(r.out);
  auto at = lines.begin();
  for (const auto& expected : p.lines) {
    // The search starts just after the previous match, so a line expected twice needs two separate
    // occurrences.
    auto found = std::find(at, lines.end(), expected);
    ASSERT_NE(found, lines.end()) << "missing or out of order: " << expected << "\n" << r.out;
    at = found + 1;
  }
}

// The verdict lines for the file information, the five statements and the final result, expected
// whenever a case exits 0.
const std::vector<std::string> kAllEqual = {
    "ファイル情報: 一致",
    "貸借対照表 (BalanceSheet): 一致",
    "損益計算書 (IncomeStatement): 一致",
    "製造原価報告書 (ScheduleCostGoodsManufactured): 一致",
    "株主資本等変動計算書 (StatementChangesNetAssets): 一致",
    "個別注記表 (ListNotesNonConsolidated): 一致",
    "結果: 差異はありません。",
};

// The lambda names each instance after `Pair::name`, so names must be unique identifiers. In
// `OneAmountChanged` both the group amount (1,500,000 → 1,700,000) and its cash item (500,000 →
// 700,000) change, which gives "変更 2 件" and +200,000 on each row; differences give status 1.
INSTANTIATE_TEST_SUITE_P(
    Pairs, DiffPairs,
    ::testing::Values(
        Pair{"Equal", {}, {}, 0, kAllEqual},
        // Matched by label: the same items in another order are no difference.
        Pair{"SameItemsInAnotherOrder",
             {},
             {{"<Item Label=\"現金\">500000</Item><Item Label=\"普通預金\">1000000</Item>",
               "<Item Label=\"普通預金\">1000000</Item><Item Label=\"現金\">500000</Item>"}},
             0,
             kAllEqual},
        Pair{"OneAmountChanged",
             {},
             {{"\"現金\">500000", "\"現金\">700000"}, {"Amount=\"1500000\"", "Amount=\"1700000\""}},
             1,
             {"ファイル情報: 一致", "貸借対照表 (BalanceSheet): 差異あり（変更 2 件）",
              "区分 | 項目                       | 前回      | 今回      |     差額",
              "-----+----------------------------+-----------+-----------+---------",
              "変更 | 資産の部 > 流動資産        | 1,500,000 | 1,700,000 | +200,000",
              "変更 | 資産の部 > 流動資産 > 現金 |   500,000 |   700,000 | +200,000",
              "損益計算書 (IncomeStatement): 一致", "結果: 差異があります。"}},
        Pair{"AnAccountAdded",
             {},
             {{"<Item Label=\"普通預金\">", "<Item Label=\"売掛金\">250000</Item><Item Label=\"普通預金\">"},
              {"Amount=\"1500000\"", "Amount=\"1750000\""}},
             1,
             {"貸借対照表 (BalanceSheet): 差異あり（変更 1 件、追加 1 件）",
              "変更 | 資産の部 > 流動資産          | 1,500,000 | 1,750,000 | +250,000",
              "追加 | 資産の部 > 流動資産 > 売掛金 |           |   250,000 | +250,000"}},
        // A renamed account is one removed and one added, each where it stands.
        Pair{"AnAccountRenamed",
             {},
             {{"\"普通預金\"", "\"当座預金\""}},
             1,
             {"貸借対照表 (BalanceSheet): 差異あり（追加 1 件、削除 1 件）",
              "削除 | 資産の部 > 流動資産 > 普通預金 | 1,000,000 |           | -1,000,000",
              "追加 | 資産の部 > 流動資産 > 当座預金 |           | 1,000,000 | +1,000,000"}},
        Pair{"AStatementMissing",
             {},
             {{"<StatementChangesNetAssets>", "<Gone>"}, {"</StatementChangesNetAssets>", "</Gone>"}},
             1,
             {"株主資本等変動計算書 (StatementChangesNetAssets): 今回のファイルにはありません",
              "Gone: 前回のファイルにはありません", "個別注記表 (ListNotesNonConsolidated): 一致"}},
        Pair{"AnEquityChangeAdded",
             {},
             {{"<TotalChangesItemsDuringPeriod/>",
               "<TotalChangesItemsDuringPeriod>-300000</TotalChangesItemsDuringPeriod><ChangesItem><Reason>減資</Reason>"
               "<Amount>-300000</Amount></ChangesItem>"},
              {"1000000</BalanceEndCurrentPeriod>", "700000</BalanceEndCurrentPeriod>"}},
             1,
             {"株主資本等変動計算書 (StatementChangesNetAssets): 差異あり（変更 2 件、追加 1 件）",
              "変更 | 資本金 > 当期変動額 > 当期変動額合計 |         0 | -300,000 | -300,000",
              "追加 | 資本金 > 当期変動額 > 減資           |           | -300,000 | -300,000",
              "変更 | 資本金 > 当期末残高                  | 1,000,000 |  700,000 | -300,000"}},
        Pair{"NotesTextChanged",
             {},
             {{"受取保険金を区分掲記しています。", "受取保険金及び前払費用を区分掲記しています。"},
              {"250000\r\n", "260000\r\n"}},
             1,
             {"個別注記表 (ListNotesNonConsolidated): 差異あり（変更 2 件）",
              "変更 | 表示方法の変更               | （損益計算書） / 受取保険金を区分掲記し… | （損益計算書） / 受取保険金及び前払費用… |",
              "変更 | 有形固定資産の減価償却累計額 |                                  250,000 |                                  260,000 | +10,000",
              "表示方法の変更", "  前回: （損益計算書）", "        受取保険金を区分掲記しています。",
              "  今回: （損益計算書）", "        受取保険金及び前払費用を区分掲記しています。"}},
        Pair{"DifferentCompanies",
             {},
             {{"株式会社髙橋①商事", "㈱ミドリ商会"}},
             1,
             {"注意: 顧問先名が異なります（前回: 株式会社髙橋①商事 / 今回: ㈱ミドリ商会）。",
              "ファイル情報: 差異あり（変更 1 件）", "変更 | 基本情報 > 顧問先名 | 株式会社髙橋①商事 | ㈱ミドリ商会 |",
              "貸借対照表 (BalanceSheet): 一致"}}),
    [](const ::testing::TestParamInfo<Pair>& info) { return info.param.name; });

// The new file empties the cash text, lowers the group amount to 1,000,000 and renames the client.
// That is two balance-sheet changes plus a changed company name, and the run still exits 1.
TEST(Diff, ScriptsGetEveryChangeAsJson) {
  Outcome r = Diff(kBase, Edited(kBase, {{"\"現金\">500000", "\"現金\">"},
                                         {"Amount=\"1500000\"", "Amount=\"1000000\""},
                                         {"株式会社髙橋①商事", "㈱ミドリ商会"}}),
                   {"--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  QJsonParseError error;
  // The parse error is captured so that output which is not JSON fails at the next assertion, with
  // the output shown.
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
  EXPECT_FALSE(o["equal"].toBool());
  EXPECT_FALSE(o["same_company"].toBool());
  EXPECT_EQ(o["new_company"].toString().toStdString(), "㈱ミドリ商会");
  QJsonArray statements = o["statements"].toArray();
  // Asserted so the indexing below stays in range; index 0 is the file information, so index 1 is
  // the balance sheet.
  ASSERT_EQ(statements.size(), 6);
  QJsonObject sheet = statements[1].toObject();
  EXPECT_EQ(sheet["element"].toString().toStdString(), "BalanceSheet");
  EXPECT_EQ(sheet["status"].toString().toStdString(), "different");
  QJsonArray changes = sheet["changes"].toArray();
  ASSERT_EQ(changes.size(), 2);
  // A zero amount is the empty text in the file: the cash went from 500,000 to 0.
  QJsonObject cash = changes[1].toObject();
  EXPECT_EQ(cash["kind"].toString().toStdString(), "changed");
  EXPECT_EQ(cash["path"].toArray().toVariantList(), (QVariantList{"資産の部", "流動資産", "現金"}));
  EXPECT_EQ(cash["old"].toString().toStdString(), "500000");
  EXPECT_EQ(cash["new"].toString().toStdString(), "");
  // The difference is signed text computed from the amounts, with the empty new text counted as 0:
  // 0 − 500,000 = −500000.
  EXPECT_EQ(cash["difference"].toString().toStdString(), "-500000");
  EXPECT_TRUE(cash["amount"].toBool());
  // An unchanged statement still appears, with status "equal" and an empty `changes` array rather
  // than none.
  EXPECT_EQ(statements[2].toObject()["status"].toString().toStdString(), "equal");
  EXPECT_TRUE(statements[2].toObject()["changes"].toArray().isEmpty());
}

TEST(Diff, HtmlPageEscapesTheLabels) {
  // The file's double escaping undone once by the reader, once more for the page.
  Outcome r = Diff(kBase,
                   Edited(kBase, {{"<Item Label=\"普通預金\">",
                                   "<Item Label=\"R&amp;amp;D&amp;lt;株&amp;gt;\">5</Item><Item Label=\"普通預金\">"}}),
                   {"--html"});
  // Adding an item of 5 without touching the group amount is enough for status 1.
  EXPECT_EQ(r.status, 1) << r.err;
  // The path separator " > " is escaped on the page as well as the label's own characters.
  EXPECT_NE(r.out.find("<tr class=\"added\"><td>追加</td><td>資産の部 &gt; 流動資産 &gt; R&amp;D&lt;株&gt;</td>"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("<h2 class=\"equal\">損益計算書 (IncomeStatement): 一致</h2>"), std::string::npos);
}

// Each case must exit 2, leave standard output empty, and start its error with the expected text.
// The cases are: a missing file, a truncated document, a foreign root element, a single path, two
// output formats at once, and an unknown option.
TEST(Diff, RefusesFilesItCannotReadAndWrongUsage) {
  TempDir dir;
  test::WriteCp932(dir / "good.xml", kBase);
  // Written as raw bytes, not through the CP932 writer, since only the broken structure matters
  // here.
  test::WriteBytes(dir / "broken.xml", "<?xml version=\"1.0\"?><REPORT><DATA>");
  test::WriteBytes(dir / "other.xml", "<?xml version=\"1.0\"?><html/>");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--diff", dir / "good.xml", dir / "missing.xml"}, "rendo-inspect: cannot read " + dir / "missing.xml"},
      {{"--diff", dir / "broken.xml", dir / "good.xml"}, "rendo-inspect: cannot read " + dir / "broken.xml"},
      {{"--diff", dir / "good.xml", dir / "other.xml"},
       "rendo-inspect: cannot read " + dir / "other.xml" + ": not a linkage file: the root element is html"},
      {{"--diff", dir / "good.xml"}, "usage: rendo-inspect --diff"},
      {{"--diff", "--html", "--json", dir / "good.xml", dir / "good.xml"}, "usage: rendo-inspect --diff"},
      {{"--diff", "--pdf", dir / "good.xml", dir / "good.xml"}, "rendo-inspect: unknown option --pdf"},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunDiff(c.args, out, err), 2) << c.args.back();
    // `rfind` from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(err.str().rfind(c.error, 0), 0u) << err.str();
    EXPECT_EQ(out.str(), "");
  }
}

// The command itself: its exit status tells equal, different and unreadable apart.
TEST(Diff, CommandExitStatus) {
  TempDir dir;
  test::WriteCp932(dir / "a.xml", kBase);
  // The second file differs from the first only in the cash amount, 500,000 → 1.
  test::WriteCp932(dir / "b.xml", Edited(kBase, {{"\"現金\">500000", "\"現金\">1"}}));
  struct Case {
    std::string second;
    int status;
  } cases[] = {{"a.xml", 0}, {"b.xml", 1}, {"none.xml", 2}};
  for (const auto& c : cases) {
    // Each path is quoted so the shell neither splits nor expands it, and all output is discarded
    // because only the exit status is checked.
    std::string cmd = std::string(RENDO_INSPECT_BINARY) + " --diff '" + dir / "a.xml" + "' '" + dir / c.second +
                      "' >/dev/null 2>&1";
    // `system` returns a wait status. The next assertion rules out a signal before `WEXITSTATUS`
    // is read.
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << c.second;
    EXPECT_EQ(WEXITSTATUS(raw), c.status) << c.second;
  }
}

// Two batches' folders compared client by client: a changed client with its key figures' differences,
// an unchanged one whose folder also holds an older, different file of its code, one client in each
// folder only; files under way and other files are left out.
TEST(Diff, FoldersAreComparedClientByClient) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string before = dir / "前回の連動データ", after = dir / "今回の連動データ";
  fs::create_directories(before);
  fs::create_directories(after);
  // `kBase` with only the client name replaced, so these clients' figures match the base file.
  auto company = [](const std::string& name) { return Edited(kBase, {{"株式会社髙橋①商事", name}}); };
  // A single `now` is taken, and each file's modification time is set relative to it. The ages
  // below, not the order of writing, therefore decide which file in a folder is newer.
  const auto now = fs::file_time_type::clock::now();
  auto write = [&](const std::string& path, const std::string& utf8, int minutesAgo) {
    test::WriteCp932(path, utf8);
    fs::last_write_time(path, now - std::chrono::minutes(minutesAgo));
  };
  write(before + "/0001_株式会社髙橋①商事_21期.xml", kBase, 60);
  write(before + "/0002_株式会社青葉運輸_21期.xml", company("株式会社青葉運輸"), 60);
  write(before + "/0003_㈱旧顧客_20期.xml", company("㈱旧顧客"), 60);
  // The three edits raise the current-assets group (1,500,000 → 1,620,000), the ordinary deposit
  // (1,000,000 → 1,120,000) and sales (3,000,000 → 3,120,000) by 120,000 each. These are the
  // differences the summary line reports.
  write(after + "/0001_株式会社髙橋①商事_21期.xml",
        Edited(kBase, {{"Amount=\"1500000\"", "Amount=\"1620000\""},
                       {"\"普通預金\">1000000", "\"普通預金\">1120000"},
                       {"Amount=\"3000000\"><Item Label=\"売上高\">3000000", "Amount=\"3120000\"><Item Label=\"売上高\">3120000"}}),
        5);
  // The newest file of 0002 is the same as before; the older one beside it is not.
  write(after + "/0002_株式会社青葉運輸_21期.xml", Edited(company("株式会社青葉運輸"), {{"\"現金\">500000", "\"現金\">1"}}), 30);
  // Five minutes old, this unedited copy is the newer of the two files for 0002, and the client
  // counts as equal. The JSON check on `new_file` below confirms it was the file compared.
  write(after + "/0002_株式会社青葉運輸_21期-2.xml", company("株式会社青葉運輸"), 5);
  // Client 0004 exists only in the new folder, as 0003 exists only in the old one.
  write(after + "/0004_株式会社新顧客_1期.xml", company("株式会社新顧客"), 5);
  // A partial file and a PDF: neither gets a row, so the table below has exactly four clients.
  write(after + "/.rendo-batch-4242.part", "not a linkage file", 1);
  write(after + "/0001_株式会社髙橋①商事_21期.pdf", "%PDF", 1);

  // Runs the command in-process with `--diff` put before whatever arguments are given.
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "--diff");
    std::ostringstream out, err;
    int status = RunDiff(args, out, err);
    return Outcome{status, out.str(), err.str()};
  };
  Outcome text = run({before, after});
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_EQ(text.err, "");
  // The whole text output is compared exactly. The rows come in code order, and the closing line
  // counts one changed, one old-only and one new-only client.
  EXPECT_EQ(text.out, "前回: " + before + "\n今回: " + after +
                          "\n\n"
                          "コード | 顧問先名          | 結果     | 内容\n"
                          "-------+-------------------+----------+-----------------------------------\n"
                          "0001   | 株式会社髙橋①商事 | 変更あり | 売上高 +120,000、資産合計 +120,000\n"
                          "0002   | 株式会社青葉運輸  | 一致\n"
                          "0003   | ㈱旧顧客          | 前回のみ | 0003_㈱旧顧客_20期.xml\n"
                          "0004   | 株式会社新顧客    | 今回のみ | 0004_株式会社新顧客_1期.xml\n"
                          "\n結果: 差異があります（変更あり 1 件、前回のみ 1 件、今回のみ 1 件）。\n");

  Outcome json = run({"--json", before, after});
  EXPECT_EQ(json.status, 1);
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
  EXPECT_FALSE(o["equal"].toBool());
  QJsonArray clients = o["clients"].toArray();
  ASSERT_EQ(clients.size(), 4);
  // The expected status of each client, in the same code order as the text table.
  const char* statuses[] = {"changed", "equal", "only_old", "only_new"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(clients[i].toObject()["status"].toString().toStdString(), statuses[i]);
  QJsonObject first = clients[0].toObject();
  EXPECT_EQ(first["data_code"].toString(), "0001");
  // The first key figure is sales. Its difference is unsigned text for a rise ("120000"), while a
  // fall carries a minus sign as in the file comparison above.
  QJsonObject sales = first["key_figures"].toArray()[0].toObject();
  EXPECT_EQ(sales["name"].toString(), QString::fromUtf8("売上高"));
  EXPECT_EQ(sales["old"].toString(), "3000000");
  EXPECT_EQ(sales["new"].toString(), "3120000");
  EXPECT_EQ(sales["difference"].toString(), "120000");
  EXPECT_TRUE(first["key_figures"].toArray()[6].toObject()["old"].isNull()) << "no liabilities in the file";
  // A changed client carries the full six-statement file comparison under `diff`.
  EXPECT_EQ(first["diff"].toObject()["statements"].toArray().size(), 6) << "the file comparison whole";
  EXPECT_EQ(clients[1].toObject()["new_file"].toString(), QString::fromUtf8("0002_株式会社青葉運輸_21期-2.xml"));
  // A client found only in the old folder has a null `new_file`, and one found only in the new
  // folder has a null `diff`.
  EXPECT_TRUE(clients[2].toObject()["new_file"].isNull());
  EXPECT_TRUE(clients[3].toObject()["diff"].isNull());

  Outcome html = run({"--html", before, after});
  EXPECT_EQ(html.status, 1);
  // Only the changed client's code links to an anchor, and its section heading carries the
  // matching id.
  for (const char* part : {"<tr class=\"changed\"><td><a href=\"#c-0001\">0001</a></td><td>株式会社髙橋①商事</td>",
                           "<tr class=\"equal\"><td>0002</td>", "<tr class=\"removed\"><td>0003</td>",
                           "<tr class=\"added\"><td>0004</td>", "<h2 id=\"c-0001\">0001 株式会社髙橋①商事</h2>",
                           "<td>資産の部 &gt; 流動資産 &gt; 普通預金</td><td class=\"n\">1,000,000</td><td class=\"n\">1,120,000</td>"})
    EXPECT_NE(html.out.find(part), std::string::npos) << part;

  // A folder against itself; a file that cannot be read; a folder against a file.
  Outcome same = run({after, after});
  // A folder compared with itself exits 0 and ends with the no-difference verdict.
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_TRUE(same.out.ends_with("\n結果: 差異はありません。\n"));
  // Truncating the old 0002 file makes it unreadable. The run then exits 2 even though other
  // clients differ, lists the client as unreadable with the file's path, and reports the file on
  // standard error.
  test::WriteBytes(before + "/0002_株式会社青葉運輸_21期.xml", "<REPORT>");
  Outcome broken = run({before, after});
  EXPECT_EQ(broken.status, 2);
  EXPECT_NE(broken.out.find("0002   | 株式会社青葉運輸  | 読めません | " + before + "/0002_株式会社青葉運輸_21期.xml: "),
            std::string::npos)
      << broken.out;
  EXPECT_NE(broken.err.find("rendo-inspect: cannot read " + before + "/0002_"), std::string::npos) << broken.err;
  // A folder set against a single file is refused with status 2, as is a path that does not exist.
  Outcome mixed = run({before, after + "/0004_株式会社新顧客_1期.xml"});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_NE(mixed.err.find(before + " is a folder: compare two files or two folders"), std::string::npos) << mixed.err;
  Outcome missing = run({before, dir / "ない"});
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace rendo
