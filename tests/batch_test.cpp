// The batch export of rendo-export: the selection, the file names, a batch over mixed data sets of the
// demo installation with its report and summary, an interrupted batch, and the choice by number.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <thread>
#include <utility>

#include "app/system_def.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "linkage/inspect_checks.h"
#include "linkage/statement_figures.h"
#include "linkage/reader.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "selection/data_list.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"
#include "standin/installation.h"
#include "pipeline/batch_export.h"
#include "pipeline/batch_jobs.h"
#include "pipeline/batch_report.h"
#include "print/statement_print.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using wizard::BatchItem;
using wizard::BatchStatus;

// ---- File names and the progress line ------------------------------------------------------------------

TEST(BatchNames, FileNamesAreSafeForTheFileSystem) {
  struct Case {
    std::string code, company;
    int year;
    std::string name;
  } cases[] = {
      {"0001", "株式会社サンプル商事", 12, "0001_株式会社サンプル商事_12期.xml"},
      {"A/1", "a\\b:c*?\"<>|d", 3, "A_1_a_b_c______d_3期.xml"},
      {"0002", "株式\n会社\t\x01", 1, "0002_株式_会社_1期.xml"},
      {"0003", "　株式会社　", 2, "0003_株式会社_2期.xml"},
      {"", ".hidden", 0, "_hidden.xml"},
      {"..", "", 0, "_..xml"},
      {"", "", 0, "linkage.xml"},
      {"0004", "", 7, "0004_7期.xml"},
      {"0005", "\x7f", 7, "0005___7期.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code + " " + c.company);
    EXPECT_EQ(wizard::LinkageFileName(c.code, c.company, c.year), c.name);
  }
}

TEST(BatchNames, LongNamesAreCutOnCharacterBoundariesAndKeepCodeAndYear) {
  std::string longName;
  for (int i = 0; i < 120; ++i) longName += "あ";  // 360 bytes
  for (const std::string& company : {longName, "x" + longName, "xy" + longName}) {
    std::string name = wizard::LinkageFileName("0009", company, 15);
    SCOPED_TRACE(name);
    ASSERT_TRUE(name.size() >= 4 && name.substr(name.size() - 4) == ".xml");
    std::string stem = name.substr(0, name.size() - 4);
    EXPECT_LE(stem.size(), wizard::kMaxFileNameBytes);
    EXPECT_GE(stem.size(), wizard::kMaxFileNameBytes - 3) << "cut by at most one character";
    EXPECT_TRUE(IsValidUtf8(stem));
    EXPECT_TRUE(StartsWith(stem, "0009_"));
    EXPECT_EQ(stem.substr(stem.size() - 6), "_15期");
  }
  // A code too long for the limit is cut as well.
  std::string name = wizard::LinkageFileName(std::string(300, '7'), "会社", 1);
  EXPECT_LE(name.size() - 4, wizard::kMaxFileNameBytes);
}

TEST(BatchNames, DuplicatesGetANumberInsteadOfReplacingAFile) {
  TempDir dir;
  test::WriteBytes(dir / "0001_A_1期.xml", "kept");
  test::WriteBytes(dir / "0001_A_1期-2.xml", "kept");
  struct Case {
    std::string name;
    std::set<std::string> taken;
    std::string unique;
  } cases[] = {
      {"0001_A_1期.xml", {}, "0001_A_1期-3.xml"},       // files of the folder
      {"0002_B_1期.xml", {}, "0002_B_1期.xml"},
      {"0002_B_1期.xml", {"0002_b_1期.xml"}, "0002_B_1期-2.xml"},  // written by the batch, letter case aside
      {"0002_B_1期.xml", {"0002_b_1期.xml", "0002_b_1期-2.xml"}, "0002_B_1期-3.xml"},
      {"linkage", {"linkage"}, "linkage-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wizard::UniqueFileName(dir.Path(), c.name, c.taken), c.unique);
  }
}

TEST(BatchNames, WithPdfsANameIsTakenWhenEitherOfItsFilesExists) {
  TempDir dir;
  test::WriteBytes(dir / "0001_A_1期.pdf", "an earlier PDF");
  test::WriteBytes(dir / "0002_B_1期.xml", "an earlier file");
  struct Case {
    std::string name;
    std::set<std::string> taken;
    std::string unique;
  } cases[] = {
      {"0001_A_1期.xml", {}, "0001_A_1期-2.xml"},  // the PDF of the name is there
      {"0002_B_1期.xml", {}, "0002_B_1期-2.xml"},
      {"0003_C_1期.xml", {"0003_c_1期-2.pdf"}, "0003_C_1期.xml"},
      {"0003_C_1期.xml", {"0003_c_1期.pdf"}, "0003_C_1期-2.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wizard::UniqueFileName(dir.Path(), c.name, c.taken, {".pdf"}), c.unique);
  }
  EXPECT_EQ(wizard::UniqueFileName(dir.Path(), "0001_A_1期.xml", {}), "0001_A_1期.xml") << "PDFs not asked for";
}

TEST(BatchNames, TheProgressLineFitsTheTerminal) {
  std::string company = "株式会社とても長い名前の会社ホールディングス";
  for (int columns : {80, 40, 31, 20}) {
    SCOPED_TRACE(columns);
    std::string line = wizard::BatchProgressLine(3, 50, company, columns);
    EXPECT_LT(DisplayWidth(line), static_cast<size_t>(columns)) << line;
    EXPECT_TRUE(IsValidUtf8(line));
  }
  EXPECT_EQ(wizard::BatchProgressLine(25, 50, "会社", 80), "[##########..........] 25/50  会社");
  // With the times: the time left at the pace so far, once a data set is done.
  EXPECT_EQ(wizard::BatchProgressLine(10, 50, "会社", 80, 95), "[####................] 10/50  1:35 elapsed  6:20 left  会社");
  EXPECT_EQ(wizard::BatchProgressLine(0, 50, "", 80, 3), "[....................] 0/50  0:03 elapsed");
  EXPECT_EQ(wizard::BatchProgressLine(50, 50, "会社", 80, 3725), "[####################] 50/50  1:02:05 elapsed  0:00 left  会社");
}

TEST(BatchNames, OverviewFieldsAreQuotedAsCsvWantsThem) {
  struct Case {
    std::string text, field;
  } cases[] = {
      {"株式会社青葉運輸", "株式会社青葉運輸"},
      {"青葉,運輸", "\"青葉,運輸\""},
      {"株式会社\"青葉\"", "\"株式会社\"\"青葉\"\"\""},
      {"一行目\n二行目", "\"一行目\n二行目\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(wizard::CsvField(c.text), c.field) << c.text;
}

TEST(BatchNames, ControlCharactersOfTheTextsNeverReachATerminal) {
  BatchItem written, failed;
  written.number = 1;
  written.company = "悪い\x1b]0;title\x07会社\x1b[2J";
  written.status = BatchStatus::Ok;
  written.file = "/x/0001_悪い_0;title_会社_2J_1期.xml";
  failed.number = 2;
  failed.company = "普通の会社\r\x9b" "31m";
  failed.status = BatchStatus::Failed;
  failed.reason = "理由\x1b[31m";
  std::vector<BatchItem> items = {written, failed};
  std::string table = wizard::BatchSummaryTable(items, true);
  for (char32_t c : DecodeUtf8(table)) EXPECT_FALSE((c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0)) << table;
  EXPECT_NE(table.find("悪い\uFFFD]0;title\uFFFD会社\uFFFD[2J"), std::string::npos) << table;
  EXPECT_NE(table.find("理由\uFFFD[31m"), std::string::npos) << table;
  // Still aligned: the result column starts at the same display column on every line.
  std::vector<std::string> lines = SplitLines(table);
  ASSERT_EQ(lines.size(), 3u);
  size_t column = DisplayWidth(lines[0].substr(0, lines[0].find("Result")));
  EXPECT_EQ(DisplayWidth(lines[1].substr(0, lines[1].find("ok"))), column);
  EXPECT_EQ(DisplayWidth(lines[2].substr(0, lines[2].find("failed"))), column);
  // A file or pipe gets the texts as they are.
  EXPECT_NE(wizard::BatchSummaryTable(items).find(written.company), std::string::npos);
  EXPECT_EQ(wizard::BatchProgressLine(1, 2, written.company, 80).find('\x1b'), std::string::npos);
}

// The key figures as the file holds them: a group without Amount is 0, a statement or element the
// file lacks gives none, subtotal items of the net assets are not added twice.
TEST(BatchNames, KeyFiguresAreThoseOfTheFile) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><REPORT><DATA><BalanceSheet>"
      "<Assets Label=\"資産の部\"><CurrentAssets Label=\"流動資産\" Amount=\"1000\"><Item Label=\"現金\">1000</Item>"
      "</CurrentAssets><DeferredAssets Label=\"繰延資産\"/></Assets>"
      "<Liabilities Label=\"負債の部\"><CurrentLiabilities Label=\"流動負債\" Amount=\"-200\">"
      "<Item Label=\"未払金\">-200</Item></CurrentLiabilities></Liabilities>"
      "<NetAssets Label=\"純資産の部\"><Item Label=\"資本金\">700</Item><Item Label=\"繰越利益剰余金\">500</Item>"
      "<Item Label=\"利益剰余金合計\">500</Item><Item Label=\"株主資本合計\">1200</Item><Item Label=\"新株予約権\"/></NetAssets>"
      "</BalanceSheet><IncomeStatement><NetSales Label=\"売上高\" Amount=\"5000\"/><OperatingIncome Label=\"営業利益\"/>"
      "<NetIncome Label=\"当期純利益\" Amount=\"12x\"/></IncomeStatement></DATA></REPORT>";
  LinkageKeyFigures figures = KeyFiguresOf(ReadLinkage(ToCp932(xml)));
  LinkageKeyFigures expected = {5000, std::nullopt, 0, std::nullopt, std::nullopt, 1000, -200, 1200};
  EXPECT_EQ(figures, expected);
  EXPECT_EQ(KeyFiguresOf(ReadLinkage(ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><REPORT/>"))),
            LinkageKeyFigures{});
}

// A text of the books a spreadsheet would take for a formula stays a text; the figures stay numbers.
TEST(BatchNames, TheOverviewsTextsNeverBecomeFormulas) {
  BatchItem item;
  item.number = 7;
  item.dataCode = "-12";
  item.dataType = 1;
  item.company = "=HYPERLINK(\"http://x\",\"㈱髙橋\")";
  item.status = BatchStatus::Failed;
  item.reason = "@SUM(1)";
  EXPECT_EQ(BatchOverviewRow(item),
            "7,'-12,\"'=HYPERLINK(\"\"http://x\"\",\"\"㈱髙橋\"\")\",法人,,,," + std::string(BatchStatusName(item.status)) +
                ",'@SUM(1),,,,,,,,,\r\n");
}

// The workers' news is told while a slow hand-over (a PDF being painted) is under way: every index
// the workers finish meanwhile is told finished before the next one is handed on.
TEST(BatchJobsOrder, WhatWorkersFinishIsToldWhileAnIndexIsHandedOn) {
  // The first index is done at once; the others once its hand-over has begun.
  struct Counting : wizard::JobWorker {
    Counting(std::atomic<int>& finished, std::atomic<bool>& handing) : finished_(finished), handing_(handing) {}
    void Work(size_t index) override {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (index > 0 && !handing_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++finished_;
    }
    std::atomic<int>& finished_;
    std::atomic<bool>& handing_;
  };
  std::atomic<int> worked{0};
  std::atomic<bool> handing{false};
  std::vector<std::string> events;
  wizard::OrderedJobs jobs;
  jobs.count = 6;
  jobs.jobs = 2;
  jobs.makeWorker = [&](int) { return std::make_unique<Counting>(worked, handing); };
  jobs.finished = [&](size_t index) { events.push_back("finished " + std::to_string(index)); };
  jobs.done = [&](size_t index) {
    // The first hand-over lasts until the workers have done everything.
    handing = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (index == 0 && worked < 6 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    events.push_back("done " + std::to_string(index));
  };
  EXPECT_EQ(wizard::RunOrderedJobs(jobs), 6u);
  ASSERT_EQ(events.size(), 12u);
  auto at = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) - events.begin(); };
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_LT(at("finished " + std::to_string(i)), at("done 1")) << i;
    EXPECT_LT(at("finished " + std::to_string(i)), at("done " + std::to_string(i)));
    if (i > 0) {
      EXPECT_LT(at("done " + std::to_string(i - 1)), at("done " + std::to_string(i)));
    }
  }
}

// ---- On the demo installation ----------------------------------------------------------------------------

using test::CommandRun;
using test::FilesOf;
const auto& Quoted = test::ShellQuoted;

CommandRun RunExport(const std::string& root, const std::string& args) {
  return test::RunShell("CORVIX_ROOT=" + Quoted(root) + " RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY + " " + args);
}

std::vector<QJsonObject> ReadReport(const std::string& path) {
  std::vector<QJsonObject> lines;
  for (const auto& line : SplitLines(test::ReadBytes(path))) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    lines.push_back(doc.object());
  }
  return lines;
}

std::string Text(const QJsonObject& o, const char* key) { return o[key].toString().toStdString(); }

std::string Messages(const QJsonObject& o) {
  std::string all;
  for (const auto& m : o["messages"].toArray()) all += m.toString().toStdString() + "\n";
  return all;
}


// The demo's corporation, medical corporation, individual, mid-year start, short year, old data set,
// free row, refused code system and shared data set with its child.
struct BatchSets {
  bool operator()(const standin::DataListEntry& e) const { return e.place == 0 && e.rec != 6 && e.rec != 7 && e.rec != 9; }
};
class BatchExport : public test::DemoSuite<BatchSets> {
 protected:
  static void SetOperator(int login, const std::string& name) {
    auto& def = app::SystemDef();
    def.OpCode = 100000000 + login;
    def.OpName = name;
    def.JobLevel = login == 10 ? 9 : 1;
  }

  std::string Status(int rec) const {
    return IniFile(db::TDataInfomation::IniFileName(layout_->DataFolder(rec))).ReadString("DATASTS", "STATUS");
  }

  // Runs an update on a data set's database; nothing stays connected.
  void ExecOnDataSet(int rec, const std::string& sql, const std::string& param) {
    test::ExecOnDataSet(layout_->DataFolder(rec), sql, param);
  }

  static int LogonRows() { return test::LogonRows(); }

  // Every written file passes the inspector.
  static void ExpectInspected(const std::string& path) {
    LinkageInspection inspection = InspectLinkage(test::ReadBytes(path));
    EXPECT_TRUE(inspection.WellFormed) << path;
    for (const auto& fault : inspection.Faults) ADD_FAILURE() << path << ": " << fault;
  }
};

// The batches run with one job and with two workers: every rule holds alike.
class BatchJobs : public BatchExport, public ::testing::WithParamInterface<int> {
 protected:
  std::string Jobs() const { return " --jobs " + std::to_string(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Jobs, BatchJobs, ::testing::Values(1, 2), [](const auto& info) {
  return std::to_string(info.param) + "Jobs";
});

TEST_F(BatchExport, FiltersSelectRowsOfTheDataList) {
  ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  auto numbers = [](std::vector<int32_t> n) { return wizard::BatchFilter{0, 0, "", "", std::move(n)}; };
  struct Case {
    const char* what;
    wizard::BatchFilter filter;
    std::vector<int32_t> selected;
  } cases[] = {
      {"all: no individual, free row or child", {}, {1, 2, 4, 5, 8, 11, 12}},
      {"corporations", {1, 0, "", "", {}}, {1, 4, 5, 8, 11, 12}},
      {"medical corporations", {3, 0, "", "", {}}, {2}},
      {"fiscal year", {0, 12, "", "", {}}, {2}},
      {"fiscal year of corporations only", {1, 12, "", "", {}}, {}},
      {"part of the company name", {0, 0, "コルヴィクス", "", {}}, {1}},
      {"half-width katakana", {0, 0, "ｺﾙｳﾞｨｸｽ", "", {}}, {1}},
      {"full-width latin", {0, 0, "緑風", "", {}}, {2}},
      {"code prefix", {0, 0, "", "001", {}}, {11, 12}},
      {"full-width code prefix", {0, 0, "", "００１", {}}, {11, 12}},
      {"code prefix of both widths", {0, 0, "", "0０0２", {}}, {2}},
      {"code prefix and year", {0, 21, "", "000", {}}, {1, 4, 5, 8}},
      {"numbers, an individual, a free row and an unknown one among them", numbers({12, 2, 3, 10, 99}), {2, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    selection::TDataSentakuListCtl list(0);
    std::vector<selection::TDataListRec> rows;
    ASSERT_TRUE(wizard::SelectDataSets(list, c.filter, rows));
    std::vector<int32_t> got;
    for (const auto& r : rows) got.push_back(r.Rec);
    EXPECT_EQ(got, c.selected);
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_P(BatchJobs, AMixedBatchWritesTheGoodOnesAndReportsTheOthersWithTheSystemsMessages) {
  // 0004 in use by 経理 花子 as the suite marks it, 0005 with an empty print name, 0008 too old.
  SetOperator(11, "経理 花子");
  db::TDataInfomation(0).SetStatus(layout_->DataFolder(4), db::kStateInUse);
  SetOperator(10, "管理者");
  ExecOnDataSet(5, "UPDATE KAMOKUMST SET KNAME='' WHERE KNAME=:P", "現金");
  std::shared_ptr<void> restore(nullptr, [&](void*) {
    db::TDataInfomation(0).SetStatus(layout_->DataFolder(4), db::kStateNormal);
    ExecOnDataSet(5, "UPDATE KAMOKUMST SET KNAME=:P WHERE KNAME=''", "現金");
  });

  TempDir out;
  std::string folder = out / "files";
  fs::create_directories(folder);
  test::WriteBytes(JoinPath(folder, "0001_株式会社コルヴィクス商事_21期.xml"), "an earlier file");
  CommandRun r = RunExport(layout_->root, "--operator 10 --batch --numbers 1,2,4,5,8 --output-dir " + Quoted(folder) +
                                              " --report " + Quoted(out / "report.jsonl") + Jobs());
  EXPECT_EQ(r.status, 1) << r.err;

  std::vector<QJsonObject> report = ReadReport(out / "report.jsonl");
  ASSERT_EQ(report.size(), 5u) << r.err;
  std::map<int, QJsonObject> byNumber;
  std::vector<int> order;
  for (const auto& o : report) {
    byNumber[o["number"].toInt()] = o;
    order.push_back(o["number"].toInt());
  }
  EXPECT_EQ(order, (std::vector<int>{1, 2, 4, 5, 8})) << "the report in the list's order";
  struct Expect {
    int number;
    const char* status;
    std::string company, file, reason, message;
  } expected[] = {
      {1, "ok", "株式会社コルヴィクス商事", "0001_株式会社コルヴィクス商事_21期-2.xml", "", "中間ファイルが作成されました。"},
      {2, "ok", "医療法人社団 緑風会", "0002_医療法人社団 緑風会_12期.xml", "", "中間ファイルが作成されました。"},
      {4, "skipped", "株式会社期中開始", "", "このデータは使用中のため処理が行えません。", "【オペレータ名】\n　経理 花子"},
      {5, "failed", "株式会社短期決算", "", "決算書項目で空の印刷名称が存在します。", "中間ファイルの作成に失敗しました。"},
      {8, "failed", "株式会社旧版", "", "このプログラムで処理できるデータバージョンに達していません。",
       "データバージョン:10.0.0以降のデータを選択して下さい。"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.number);
    const QJsonObject& o = byNumber[e.number];
    EXPECT_EQ(Text(o, "status"), e.status);
    EXPECT_EQ(Text(o, "company"), e.company);
    EXPECT_EQ(Text(o, "folder"), layout_->DataFolder(e.number));
    EXPECT_EQ(o["fiscal_year"].toInt(), e.number == 2 ? 12 : 21);
    EXPECT_EQ(Text(o, "data_code"), "000" + std::to_string(e.number));
    EXPECT_EQ(Text(o, "reason"), e.reason);
    EXPECT_NE(Messages(o).find(e.message), std::string::npos) << Messages(o);
    EXPECT_EQ(Text(o, "file"), e.file.empty() ? "" : JoinPath(folder, e.file));
    EXPECT_EQ(Text(o, "kind"), e.number == 2 ? "医療法人" : "法人");
    EXPECT_EQ(Text(o, "period_start"), "2024-04-01");
    EXPECT_EQ(Text(o, "period_end"), e.number == 5 ? "2024-11-30" : "2025-03-31");
    // Each of its boxes on standard error, and only those, named by its number and company.
    std::string named = "[" + std::to_string(e.number) + " " + e.company + "] [";
    size_t boxes = 0;
    for (size_t at = r.err.find(named); at != std::string::npos; at = r.err.find(named, at + 1)) ++boxes;
    EXPECT_EQ(boxes, static_cast<size_t>(o["messages"].toArray().size())) << r.err;
    // The summary names each data set with its outcome.
    std::string shown = e.file.empty() ? e.reason : e.file;
    EXPECT_NE(r.out.find(e.company), std::string::npos);
    EXPECT_NE(r.out.find(shown), std::string::npos) << r.out;
  }
  // The earlier file is kept; only the two good files are new; nothing half-made is left.
  EXPECT_EQ(test::ReadBytes(JoinPath(folder, "0001_株式会社コルヴィクス商事_21期.xml")), "an earlier file");
  EXPECT_EQ(FilesOf(folder), (std::set<std::string>{"0001_株式会社コルヴィクス商事_21期.xml",
                                                    "0001_株式会社コルヴィクス商事_21期-2.xml",
                                                    "0002_医療法人社団 緑風会_12期.xml"}));
  ExpectInspected(JoinPath(folder, "0001_株式会社コルヴィクス商事_21期-2.xml"));
  ExpectInspected(JoinPath(folder, "0002_医療法人社団 緑風会_12期.xml"));

  // The summary's columns line up by display width; no progress line on a pipe.
  std::vector<std::string> lines = SplitLines(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  size_t result = DisplayWidth(lines[0].substr(0, lines[0].find("Result")));
  size_t last = DisplayWidth(lines[0].substr(0, lines[0].find("File / message")));
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string word = Text(report[i - 1], "status");
    size_t at = lines[i].find("  " + word + " ") + 2;
    EXPECT_EQ(DisplayWidth(lines[i].substr(0, at)), result) << lines[i];
    std::string tail = Text(report[i - 1], "file").empty() ? Text(report[i - 1], "reason")
                                                           : ExtractFileName(Text(report[i - 1], "file"));
    EXPECT_EQ(DisplayWidth(lines[i].substr(0, lines[i].rfind(tail))), last) << lines[i];
  }
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
  EXPECT_EQ(r.err.find("\033[K"), std::string::npos);
  for (const auto& line : SplitLines(r.err))
    for (const char* type : {"[情報]", "[警告]", "[エラー]"}) EXPECT_FALSE(StartsWith(line, type)) << "a box without its data set: " << line;
  EXPECT_NE(r.err.find("2 of 5 data sets written"), std::string::npos) << r.err;

  // Released: no data set of ours in use, the other operator's mark kept, no logon left.
  for (int rec : {1, 2, 5, 8}) EXPECT_EQ(Status(rec), "1") << rec;
  EXPECT_EQ(Status(4), "2");
  IniFile info(db::TDataInfomation::IniFileName(layout_->DataFolder(4)));
  EXPECT_EQ(info.ReadString("DATASTS", "OPERATOR"), "経理 花子");
  EXPECT_EQ(LogonRows(), 0);
}

// The parts of a text between the separators.
std::vector<std::string> SplitByString(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

// The rows of a CSV text (RFC 4180: quoted fields with doubled quotes, CR LF between rows).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c != '"') field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::exchange(field, ""));
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      row.push_back(std::exchange(field, ""));
      rows.push_back(std::exchange(row, {}));
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && row.empty()) << "the last row ends with CR LF";
  return rows;
}

// The key figures of a written file read here on their own: the profit and loss groups' amounts (blank
// where the statement has none), the accounts under assets and under liabilities added up, and the net
// assets as what the balance leaves.
std::vector<std::string> FiguresOfFile(const std::string& path) {
  LinkageElement root = ReadLinkageFile(path);
  const LinkageElement* data = root.Child("DATA");
  const LinkageElement* pl = data->Child("IncomeStatement");
  std::vector<std::string> figures;
  for (const char* name : {"NetSales", "GrossProfit", "OperatingIncome", "OrdinaryIncome", "NetIncome"}) {
    const LinkageElement* e = pl ? pl->Child(name) : nullptr;
    const std::string* amount = e ? e->Attribute("Amount") : nullptr;
    figures.push_back(!e ? "" : amount ? *amount : "0");
  }
  auto accounts = [&](const char* group) {
    long long sum = 0;
    for (const auto* item : data->Child("BalanceSheet")->Child(group)->Descendants("Item"))
      sum += item->Text.empty() ? 0 : std::stoll(item->Text);
    return sum;
  };
  long long assets = accounts("Assets"), liabilities = accounts("Liabilities");
  for (long long figure : {assets, liabilities, assets - liabilities}) figures.push_back(std::to_string(figure));
  return figures;
}

// On two jobs at a terminal: the progress line counts the data sets as they are done, naming the one
// just done, with the times; every box is named by its data set, which the line has already told
// done. The overview has a row per data set in the list's order with the figures of its file.
TEST_F(BatchExport, OnTwoJobsTheProgressFollowsTheDataSetsAndTheOverviewHoldsTheFilesFigures) {
  const std::string hostile = "株式会社\"短期\",決算";
  ExecOnDataSet(5, "UPDATE ACCDEF1 SET SHOUGOU=:P WHERE REC=1", hostile);
  std::shared_ptr<void> restore(nullptr, [&](void*) {
    ExecOnDataSet(5, "UPDATE ACCDEF1 SET SHOUGOU=:P WHERE REC=1", "株式会社短期決算");
    ASSERT_TRUE(db::DM().fnAccDatConnected("", layout_->DataFolder(5), db::InUse::Mark));
    db::DM().AccDatDisConnect(layout_->DataFolder(5), db::OnClose::WriteInfo);
  });
  TempDir out;
  std::string folder = out / "files", overview = out / "一覧.csv", report = out / "report.jsonl";
  std::string command = std::string(RENDO_EXPORT_BINARY) + " --operator 10 --batch --numbers 1,2,5,8 --jobs 2 --output-dir " +
                        Quoted(folder) + " --report " + Quoted(report) + " --overview " + Quoted(overview);
  CommandRun r = test::RunShell("CORVIX_ROOT=" + Quoted(layout_->root) + " RENDO_PASSWORD=admin script -qec " +
                                Quoted(command) + " /dev/null 2>&1");
  const std::string& terminal = r.out;
  std::vector<QJsonObject> lines = ReadReport(report);
  ASSERT_EQ(lines.size(), 4u) << terminal;
  std::map<int, std::string> listed = {{1, "株式会社コルヴィクス商事"}, {2, "医療法人社団 緑風会"}, {5, "株式会社短期決算"}, {8, "株式会社旧版"}};
  std::map<int, std::string> company;  // as the data set names itself
  for (const auto& o : lines) company[o["number"].toInt()] = Text(o, "company");
  EXPECT_EQ(company[5], hostile);

  // The terminal's text, drawing by drawing.
  const std::regex drawn(R"(^\[[#.]{20}\] (\d+)/4  (\d+:\d\d) elapsed(  (\d+:\d\d) left)?(  (.*))?$)");
  const std::regex box(R"(^\[(\d+) ([^\]]*)\] \[)");
  std::vector<int> counts;
  std::set<std::string> told;  // the companies the line has told done
  std::vector<std::string> inOrder;
  size_t boxes = 0;
  for (const auto& part : SplitByString(terminal, "\r\033[K")) {
    std::string first = part.substr(0, part.find_first_of("\r\n"));
    std::smatch m;
    if (std::regex_match(first, m, drawn)) {
      int count = std::stoi(m[1]);
      EXPECT_TRUE(counts.empty() || count >= counts.back()) << first;
      EXPECT_EQ(m[3].matched, count > 0) << "the time left once a data set is done: " << first;
      if (count > 0 && (counts.empty() || count > counts.back())) {
        EXPECT_EQ(count, static_cast<int>(inOrder.size()) + 1) << "one at a time: " << first;
        inOrder.push_back(m[6]);
        told.insert(m[6]);
      }
      counts.push_back(count);
    } else if (std::regex_search(first, m, box)) {
      ++boxes;
      int number = std::stoi(m[1]);
      EXPECT_EQ(m[2], listed[number]) << first;
      EXPECT_TRUE(told.count(company[number])) << "a box of a data set the line has not told done: " << first;
    }
  }
  EXPECT_GE(boxes, 4u) << terminal;
  ASSERT_FALSE(counts.empty()) << terminal;
  EXPECT_EQ(counts.front(), 0);
  EXPECT_EQ(counts.back(), 4);
  EXPECT_EQ(std::set<std::string>(inOrder.begin(), inOrder.end()),
            (std::set<std::string>{company[1], company[2], company[5], company[8]})) << terminal;

  // The overview: UTF-8 with a BOM, a header, a row per data set in the list's order.
  std::string csv = test::ReadBytes(overview);
  ASSERT_TRUE(StartsWith(csv, "\xEF\xBB\xBF")) << csv;
  EXPECT_NE(csv.find(",\"株式会社\"\"短期\"\",決算\","), std::string::npos) << csv;
  std::vector<std::vector<std::string>> rows = CsvRows(csv.substr(3));
  ASSERT_EQ(rows.size(), 5u) << csv;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"番号", "データコード", "会社名", "区分", "期", "期首", "期末", "結果", "理由",
                                               "ファイル", "売上高", "売上総利益", "営業利益", "経常利益", "当期純利益",
                                               "資産合計", "負債合計", "純資産合計"}));
  for (size_t i = 0; i < lines.size(); ++i) {
    const QJsonObject& o = lines[i];
    const std::vector<std::string>& row = rows[i + 1];
    SCOPED_TRACE(o["number"].toInt());
    ASSERT_EQ(row.size(), 18u);
    std::vector<std::string> described(row.begin(), row.begin() + 10);
    EXPECT_EQ(described, (std::vector<std::string>{std::to_string(o["number"].toInt()), Text(o, "data_code"), Text(o, "company"),
                                                   Text(o, "kind"), std::to_string(o["fiscal_year"].toInt()),
                                                   Text(o, "period_start"), Text(o, "period_end"), Text(o, "status"),
                                                   Text(o, "reason"), Text(o, "file")}));
    std::vector<std::string> figures(row.begin() + 10, row.end());
    std::vector<std::string> expected = Text(o, "file").empty() ? std::vector<std::string>(8, "") : FiguresOfFile(Text(o, "file"));
    EXPECT_EQ(figures, expected) << "the file's figures; none without a file";
  }
  EXPECT_EQ(rows[2][3], "医療法人");
  EXPECT_EQ(rows[2][11], "") << "the medical corporation's statement has no 売上総利益";
  EXPECT_NE(rows[2][10], "");
  EXPECT_EQ(rows[3][2], hostile);
  EXPECT_EQ(rows[4][7], "failed");
  EXPECT_EQ(rows[4][8], "このプログラムで処理できるデータバージョンに達していません。");
  EXPECT_EQ(LogonRows(), 0);
}

TEST_P(BatchJobs, AnInterruptedBatchFinishesTheDataSetsAtHandAndLeavesNothingHalfDone) {
  // The information files of the data sets at hand are FIFOs: each worker waits inside its data set,
  // where the signal reaches the batch, until the test hands the file's text over. One job holds the
  // second data set; two hold the second and, once the first is done, the third.
  const int jobs = GetParam();
  std::vector<int> held = jobs == 1 ? std::vector<int>{2} : std::vector<int>{2, 4};
  std::vector<std::pair<int, std::string>> expected = {{1, "ok"}, {2, "ok"}, {4, "stopped"}, {5, "stopped"}};
  if (jobs == 2) expected[2].second = "ok";
  std::vector<std::string> inis, texts;
  for (int rec : held) {
    inis.push_back(db::TDataInfomation::IniFileName(layout_->DataFolder(rec)));
    texts.push_back(test::ReadBytes(inis.back()));
    ASSERT_TRUE(fs::remove(inis.back()));
    ASSERT_EQ(::mkfifo(inis.back().c_str(), 0600), 0);
  }
  auto restore = [&](size_t i) {
    fs::remove(inis[i]);
    test::WriteBytes(inis[i], texts[i]);
  };

  TempDir out;
  std::string folder = out / "files";
  std::string report = out / "report.jsonl";
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("CORVIX_ROOT", layout_->root.c_str(), 1);
    ::setenv("RENDO_PASSWORD", "admin", 1);
    int o = ::open((out / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open((out / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    std::string jobsText = std::to_string(jobs);
    ::execl(RENDO_EXPORT_BINARY, RENDO_EXPORT_BINARY, "--operator", "10", "--batch", "--numbers", "1,2,4,5",
            "--output-dir", folder.c_str(), "--report", report.c_str(), "--jobs", jobsText.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait until the batch opens each FIFO for reading.
  std::vector<int> fifos(inis.size(), -1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  bool ended = false;
  while (!ended && std::count(fifos.begin(), fifos.end(), -1) > 0 && std::chrono::steady_clock::now() < deadline) {
    for (size_t i = 0; i < inis.size(); ++i)
      if (fifos[i] < 0) fifos[i] = ::open(inis[i].c_str(), O_WRONLY | O_NONBLOCK);
    int status = 0;
    ended = ::waitpid(child, &status, WNOHANG) == child;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (std::count(fifos.begin(), fifos.end(), -1) > 0) {
    if (!ended) ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    for (size_t i = 0; i < inis.size(); ++i) restore(i);
    FAIL() << "the batch never read the information files of the data sets at hand\n" << test::ReadBytes(out / "err");
  }
  EXPECT_EQ(SplitLines(test::ReadBytes(report)).size(), 1u) << "the first data set is done";
  ASSERT_EQ(::kill(child, SIGINT), 0);
  for (size_t i = 0; i < inis.size(); ++i) {
    // The regular file takes the FIFO's place before the batch reads the text through it.
    test::WriteBytes(inis[i] + ".new", texts[i]);
    fs::rename(inis[i] + ".new", inis[i]);
    ASSERT_EQ(::write(fifos[i], texts[i].data(), texts[i].size()), static_cast<ssize_t>(texts[i].size()));
    ::close(fifos[i]);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  std::string err = test::ReadBytes(out / "err");
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << err;
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;

  std::vector<QJsonObject> lines = ReadReport(report);
  ASSERT_EQ(lines.size(), 4u) << err;
  std::vector<std::pair<int, std::string>> outcomes;
  for (const auto& o : lines) outcomes.push_back({o["number"].toInt(), Text(o, "status")});
  EXPECT_EQ(outcomes, expected);
  EXPECT_NE(test::ReadBytes(out / "out").find("stopped"), std::string::npos);
  EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
  // The whole files and nothing else; every data set free; the logon removed.
  std::set<std::string> files = {"0001_株式会社コルヴィクス商事_21期.xml", "0002_医療法人社団 緑風会_12期.xml"};
  if (jobs == 2) files.insert("0004_株式会社期中開始_21期.xml");
  EXPECT_EQ(FilesOf(folder), files);
  for (const auto& name : FilesOf(folder)) ExpectInspected(JoinPath(folder, name));
  for (int rec : {1, 2, 4, 5}) EXPECT_EQ(Status(rec), "1") << rec;
  EXPECT_EQ(LogonRows(), 0);
}

// --pdf: beside each written file its statements' PDF of the same name; a name whose PDF is already
// there is not used, so that a file and its PDF always belong together.
TEST_P(BatchJobs, WithPdfEachWrittenFileGetsItsStatementsBeside) {
  TempDir out;
  std::string folder = out / "files";
  fs::create_directories(folder);
  test::WriteBytes(JoinPath(folder, "0002_医療法人社団 緑風会_12期.pdf"), "an earlier PDF");
  CommandRun r = RunExport(layout_->root, "--operator 10 --batch --numbers 1,2 --pdf --output-dir " + Quoted(folder) +
                                              " --report " + Quoted(out / "report.jsonl") + " --pdf-combined " +
                                              Quoted(out / "all.pdf") + " --statements bs,pl" + Jobs());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FilesOf(folder), (std::set<std::string>{"0001_株式会社コルヴィクス商事_21期.xml", "0001_株式会社コルヴィクス商事_21期.pdf",
                                                    "0002_医療法人社団 緑風会_12期.pdf", "0002_医療法人社団 緑風会_12期-2.xml",
                                                    "0002_医療法人社団 緑風会_12期-2.pdf"}));
  EXPECT_EQ(test::ReadBytes(JoinPath(folder, "0002_医療法人社団 緑風会_12期.pdf")), "an earlier PDF");
  std::vector<QJsonObject> report = ReadReport(out / "report.jsonl");
  ASSERT_EQ(report.size(), 2u);
  for (const auto& o : report) {
    SCOPED_TRACE(Text(o, "file"));
    EXPECT_EQ(Text(o, "status"), "ok");
    std::string file = Text(o, "file"), pdf = Text(o, "pdf");
    EXPECT_EQ(pdf, file.substr(0, file.size() - 4) + ".pdf");
    // The PDF shows the file's company on its first page and names the file at the foot.
    std::string text = test::RunShell("pdftotext -f 1 -l 1 " + Quoted(pdf) + " -").out;
    EXPECT_NE(text.find(Text(o, "company")), std::string::npos) << text;
    EXPECT_NE(text.find(ExtractFileName(file)), std::string::npos) << text;
    // Only the tables chosen.
    EXPECT_NE(text.find("貸借対照表"), std::string::npos) << text;
    EXPECT_EQ(test::RunShell("pdftotext " + Quoted(pdf) + " -").out.find("ファイル情報"), std::string::npos);
  }
  // The combined PDF: the contents page lists both in the list's order, then their pages.
  std::string contents = test::RunShell("pdftotext -layout -f 1 -l 1 " + Quoted(out / "all.pdf") + " -").out;
  size_t first = contents.find(Text(report[0], "company")), second = contents.find(Text(report[1], "company"));
  EXPECT_NE(first, std::string::npos) << contents;
  EXPECT_NE(second, std::string::npos) << contents;
  EXPECT_LT(first, second) << contents;
  EXPECT_NE(contents.find(ExtractFileName(Text(report[1], "file"))), std::string::npos) << contents;
  EXPECT_NE(test::RunShell("pdftotext -f 2 -l 2 " + Quoted(out / "all.pdf") + " -").out.find(Text(report[0], "company")),
            std::string::npos);
  EXPECT_NE(r.err.find("combined PDF of 2 files: " + out / "all.pdf"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 of 2 data sets written"), std::string::npos) << r.err;
  // A combined PDF's place that is not a writable regular file is refused before anything is
  // exported, as the report's is; an unknown table name is wrong usage.
  if (GetParam() == 1) {
    fs::create_symlink(out / "elsewhere.pdf", out / "link.pdf");
    fs::create_directories(out / "folder.pdf");
    for (const std::string& place : {out / "link.pdf", out / "folder.pdf", out / "none/all.pdf"}) {
      SCOPED_TRACE(place);
      CommandRun refused = RunExport(layout_->root, "--operator 10 --batch --numbers 1 --output-dir " + Quoted(out / "x") +
                                                        " --pdf-combined " + Quoted(place));
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("rendo-export: cannot write the combined PDF " + place + ": "), std::string::npos) << refused.err;
      EXPECT_FALSE(fs::exists(out / "x"));
    }
    EXPECT_FALSE(fs::exists(out / "elsewhere.pdf"));
    CommandRun unknown = RunExport(layout_->root, "--operator 10 --batch --numbers 1 --pdf --statements bs,balance --output-dir " +
                                                      Quoted(out / "x"));
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown statement \"balance\""), std::string::npos) << unknown.err;
    CommandRun alone = RunExport(layout_->root, "--operator 10 --batch --numbers 1 --statements bs --output-dir " + Quoted(out / "x"));
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--statements belongs to --pdf or --pdf-combined"), std::string::npos) << alone.err;
    EXPECT_FALSE(fs::exists(out / "x"));
  }
  // Without --batch there is no PDF to write beside.
  CommandRun single = RunExport(layout_->root, "--operator 10 --number 1 --pdf --output " + Quoted(out / "x.xml"));
  EXPECT_EQ(single.status, 2);
  EXPECT_NE(single.err.find("rendo-inspect --pdf"), std::string::npos) << single.err;
}

// Ctrl-C on the terminal reaches the batch's process group while a PDF is being painted: the
// painter is not in that group, so the data set at hand is finished with its PDF and the rest stop.
TEST_F(BatchExport, CtrlCWhileAPdfIsPaintedFinishesThatDataSetWithItsPdf) {
  TempDir out;
  std::string folder = out / "ファイル①", report = out / "report.jsonl";
  // The ppid of a process and whether it runs rendo-inspect.
  auto inspectorOf = [](pid_t parent) {
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::string stat;
      try {
        stat = test::ReadBytes(e.path() / "stat");
      } catch (...) {
        continue;
      }
      size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(rendo-inspect)") == std::string::npos) continue;
      int ppid = 0;
      if (std::sscanf(stat.c_str() + close + 2, "%*c %d", &ppid) == 1 && ppid == parent) return true;
    }
    return false;
  };
  bool signalled = false;
  // setsid: the batch leads a process group of its own, as a command at a terminal does.
  test::ChildRun run = test::RunChild(
      {"/usr/bin/setsid", RENDO_EXPORT_BINARY, "--operator", "10", "--batch", "--numbers", "1,2,4,5", "--jobs", "1",
       "--pdf", "--output-dir", folder, "--report", report, "--pdf-combined", out / "all.pdf"},
      {{"CORVIX_ROOT", layout_->root}, {"RENDO_PASSWORD", "admin"}}, 180, [&](pid_t child, const std::string&) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // After the first data set, at the next PDF being painted.
        while (std::chrono::steady_clock::now() < deadline &&
               (!fs::exists(report) || SplitLines(test::ReadBytes(report)).empty()))
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        while (std::chrono::steady_clock::now() < deadline && !inspectorOf(child))
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (std::chrono::steady_clock::now() >= deadline) return;
        signalled = ::kill(-child, SIGINT) == 0;
      });
  ASSERT_TRUE(signalled) << run.err;
  ASSERT_FALSE(run.timedOut) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
  std::vector<QJsonObject> lines = ReadReport(report);
  ASSERT_EQ(lines.size(), 4u) << run.err;
  std::set<std::string> files;
  int written = 0;
  for (const auto& o : lines) {
    SCOPED_TRACE(o["number"].toInt());
    if (Text(o, "status") == "stopped") continue;
    ++written;
    EXPECT_EQ(Text(o, "status"), "ok") << Messages(o);
    std::string pdf = Text(o, "pdf");
    ASSERT_TRUE(!pdf.empty() && fs::exists(pdf)) << "no PDF beside " << Text(o, "file");
    EXPECT_GT(fs::file_size(pdf), 0u);
    files.insert(ExtractFileName(Text(o, "file")));
    files.insert(ExtractFileName(pdf));
  }
  EXPECT_GE(written, 2) << "the first data set, and the one whose PDF was being painted";
  EXPECT_EQ(Text(lines.back(), "status"), "stopped");
  EXPECT_EQ(FilesOf(folder), files) << "no temporary file is left";
  // The combined PDF is not made once the user asked to stop.
  EXPECT_FALSE(fs::exists(out / "all.pdf"));
  EXPECT_NE(run.err.find("the combined PDF " + out / "all.pdf" + " was not made: the batch was interrupted"), std::string::npos)
      << run.err;
  EXPECT_EQ(LogonRows(), 0);
}

// The PDFs are painted by rendo-inspect beside rendo-export: without it, or without a Japanese font,
// the batch refuses before logging on.
TEST_F(BatchExport, WithPdfThatCannotBeMadeNothingIsExported) {
  TempDir out;
  std::string alone = out / "プログラム①";
  fs::create_directories(alone);
  fs::copy_file(RENDO_EXPORT_BINARY, JoinPath(alone, "rendo-export"));
  test::WriteBytes(out / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + std::string(out / "無") +
                                           "</dir><cachedir>" + std::string(out / "cache") + "</cachedir></fontconfig>\n");
  struct Case {
    std::string program, env, said;
  } cases[] = {
      {JoinPath(alone, "rendo-export"), "", JoinPath(alone, "rendo-inspect") + ": No such file or directory"},
      {RENDO_EXPORT_BINARY, "FONTCONFIG_FILE=" + Quoted(out / "fonts.conf"),
       "日本語のフォントがありません（fonts-ipafont-gothic を入れてください）。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::string folder = out / "files";
    fs::create_directories(folder);
    std::string cmd = "CORVIX_ROOT=" + Quoted(layout_->root) + " RENDO_PASSWORD=admin " + c.env + " " + Quoted(c.program) +
                      " --operator 10 --batch --numbers 1 --pdf --output-dir " + Quoted(folder) + " >/dev/null 2>" +
                      Quoted(out / "err");
    int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    EXPECT_EQ(test::ReadBytes(out / "err"), "rendo-export: cannot make PDFs: " + c.said + "\n");
    EXPECT_TRUE(FilesOf(folder).empty());
    EXPECT_EQ(LogonRows(), 0);
  }
}

// A PDF that cannot be made fails its data set with the reason; its linkage file stays, no PDF or
// temporary file is left, and the batch goes on.
TEST_F(BatchExport, APdfThatCannotBeMadeFailsItsDataSetAndKeepsTheFile) {
  db::FreeDM();  // the batch logs on and connects on its own
  setenv("CORVIX_ROOT", layout_->root.c_str(), 1);
  SetFolders(DetectFolders(layout_->appDir + "/rendo"));
  std::shared_ptr<void> restore(nullptr, [](void*) {
    unsetenv("CORVIX_ROOT");
    SetFolders(DetectFolders(ExecutablePath()));
  });
  TempDir out;
  wizard::BatchOptions o;
  o.logon.executablePath = layout_->appDir + "/rendo";
  o.logon.operatorCode = "10";
  o.logon.password = "admin";
  o.outputDir = out.Path();
  o.filter.numbers = {1, 2};
  o.output = boxes_;
  std::vector<std::string> asked;
  o.pdf = [&](const std::string& file) -> std::string {
    asked.push_back(ExtractFileName(file));
    if (Contains(file, "緑風会")) throw std::runtime_error("No space left on device");
    return wizard::StatementsPdf(wizard::MakePreview(test::ReadBytes(file)));
  };
  wizard::BatchOutcome outcome = wizard::RunBatchExport(o);
  EXPECT_FALSE(outcome.allWritten);
  std::string shown;
  for (const auto& b : boxes_->Boxes()) shown += b.text + "\n";
  ASSERT_EQ(outcome.items.size(), 2u) << shown;
  EXPECT_EQ(asked, (std::vector<std::string>{"0001_株式会社コルヴィクス商事_21期.xml", "0002_医療法人社団 緑風会_12期.xml"}));
  const BatchItem& good = outcome.items[0];
  EXPECT_EQ(good.status, BatchStatus::Ok);
  EXPECT_EQ(good.pdf, out / "0001_株式会社コルヴィクス商事_21期.pdf");
  const BatchItem& bad = outcome.items[1];
  EXPECT_EQ(bad.status, BatchStatus::Failed);
  EXPECT_EQ(bad.file, out / "0002_医療法人社団 緑風会_12期.xml");
  EXPECT_EQ(bad.pdf, "");
  EXPECT_EQ(bad.reason, "PDFファイルを作成できませんでした。");
  EXPECT_EQ(bad.messages.back(), "PDFファイルを作成できませんでした。\nNo space left on device");
  ExpectInspected(bad.file);
  EXPECT_EQ(FilesOf(out.Path()), (std::set<std::string>{"0001_株式会社コルヴィクス商事_21期.xml", "0001_株式会社コルヴィクス商事_21期.pdf",
                                                        "0002_医療法人社団 緑風会_12期.xml"}));
  for (int rec : {1, 2}) EXPECT_EQ(Status(rec), "1") << rec;
}

// With two workers two data sets of the same name get it in the list's order, decided once: the
// first the name, the second the name with -2, whichever is done first.
TEST_P(BatchJobs, NamesAreDecidedOnceInTheListsOrder) {
  ExecOnDataSet(5, "UPDATE ACCDEF1 SET SCODE1='0004', SHOUGOU=:P WHERE REC=1", "株式会社期中開始");
  std::shared_ptr<void> restore(nullptr, [&](void*) {
    ExecOnDataSet(5, "UPDATE ACCDEF1 SET SCODE1='0005', SHOUGOU=:P WHERE REC=1", "株式会社短期決算");
    // and its information file as it was
    ASSERT_TRUE(db::DM().fnAccDatConnected("", layout_->DataFolder(5), db::InUse::Mark));
    db::DM().AccDatDisConnect(layout_->DataFolder(5), db::OnClose::WriteInfo);
  });
  TempDir out;
  std::string folder = out / "files";
  CommandRun r = RunExport(layout_->root, "--operator 10 --batch --numbers 4,5 --output-dir " + Quoted(folder) +
                                              " --report " + Quoted(out / "report.jsonl") + Jobs());
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<QJsonObject> report = ReadReport(out / "report.jsonl");
  ASSERT_EQ(report.size(), 2u) << r.err;
  EXPECT_EQ(report[0]["number"].toInt(), 4);
  EXPECT_EQ(Text(report[0], "file"), JoinPath(folder, "0004_株式会社期中開始_21期.xml"));
  EXPECT_EQ(report[1]["number"].toInt(), 5);
  EXPECT_EQ(Text(report[1], "file"), JoinPath(folder, "0004_株式会社期中開始_21期-2.xml"));
  EXPECT_EQ(FilesOf(folder), (std::set<std::string>{"0004_株式会社期中開始_21期.xml", "0004_株式会社期中開始_21期-2.xml"}));
  EXPECT_EQ(LogonRows(), 0);
}

TEST_P(BatchJobs, TheCommandsChoicesByNumberAndItsRefusals) {
  TempDir out;
  std::string file = out / "x.xml";
  struct Case {
    std::string args;
    int status;
    std::string message;  // on standard error
  } cases[] = {
      // The single export's box as it always was, named by nothing
      {"--operator 10 --number 2 --output " + file, 0, "[情報] 中間ファイルが作成されました。"},
      {"--operator 10 --number 10 --output " + file, 1, "data list number 10: a free row"},
      {"--operator 10 --number 99 --output " + file, 1, "data list number 99: no row"},
      {"--operator 10 --number 12 --output " + file, 1, "このデータは共有サーバーに保管されています。"},
      {"--operator 10 --batch --kind medical --output-dir " + (out / "m") + Jobs(), 0, "1 of 1 data sets written"},
      {"--operator 10 --batch --year 99 --output-dir " + (out / "d") + Jobs(), 1, "no data set of the data list matches"},
      {"--operator 10 --batch --numbers 3 --output-dir " + (out / "d") + Jobs(), 1,
       "data list number 3: no corporate data set"},
      {"--operator 10 --batch --jobs 0 --output-dir " + (out / "d"), 2, "--jobs takes a number from 1 to 64"},
      {"--operator 10 --number 1 --output " + file + Jobs(), 2, "belong to --batch"},
      {"--operator 10 --number 2 --data " + layout_->DataFolder(2) + " --output " + file, 2, "one of --data and --number"},
      {"--operator 10 --batch --output " + file + " --output-dir " + (out / "d"), 2, "not --data, --number or --output"},
      {"--operator 10 --batch", 2, "--batch needs --output-dir"},
      {"--operator 10 --batch --all --kind medical --output-dir " + (out / "d"), 2, "--all takes no other filter"},
      {"--operator 10 --batch --kind individual --output-dir " + (out / "d"), 2, "--kind takes corporation or medical"},
      {"--operator 10 --batch --numbers 1,x --output-dir " + (out / "d"), 2, "--numbers takes positive numbers"},
      {"--operator 10 --number 1 --kind medical --output " + file, 2, "belong to --batch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CommandRun r = RunExport(layout_->root, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    if (c.message[0] == '[') {
      EXPECT_EQ(r.err.find(c.message), 0u) << r.err;
    }
  }
  // Under a Japanese locale the summary and the count are Japanese; the report stays as it is.
  CommandRun ja = test::RunShell("env -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8 CORVIX_ROOT=" + Quoted(layout_->root) +
                                 " RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY + " --operator 10 --batch --kind medical" +
                                 " --output-dir " + (out / "ja") + " --report " + (out / "ja.jsonl") + Jobs());
  EXPECT_EQ(ja.status, 0) << ja.err;
  std::vector<std::string> summary = SplitLines(ja.out);
  ASSERT_EQ(summary.size(), 2u) << ja.out;
  EXPECT_TRUE(StartsWith(summary[0], "No  会社名 ")) << ja.out;
  EXPECT_EQ(summary[0].substr(summary[0].rfind("  結果  ")), "  結果  ファイル / メッセージ") << ja.out;
  EXPECT_NE(summary[1].find("  正常  0002_医療法人社団 緑風会_12期.xml"), std::string::npos) << ja.out;
  EXPECT_NE(ja.err.find("1 件中 1 件のデータを書き出しました"), std::string::npos) << ja.err;
  std::vector<QJsonObject> jaReport = ReadReport(out / "ja.jsonl");
  ASSERT_EQ(jaReport.size(), 1u);
  EXPECT_EQ(Text(jaReport[0], "status"), "ok");

  // The number's data set was written, and it is the medical corporation.
  LinkageInspection written = InspectLinkage(test::ReadBytes(file));
  ASSERT_TRUE(written.WellFormed);
  EXPECT_EQ(written.Root.Child("BASIC")->Child("KOMONSAKINAME")->Text, "医療法人社団 緑風会");
  EXPECT_EQ(FilesOf(out / "m"), std::set<std::string>{"0002_医療法人社団 緑風会_12期.xml"});
  for (int rec : {1, 2}) EXPECT_EQ(Status(rec), "1") << rec;
  EXPECT_EQ(LogonRows(), 0);
}

}  // namespace
}  // namespace rendo
