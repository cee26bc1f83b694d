// The whole linkage file of the stand-in's data sets: balance table, statements, the written file read
// back, and the headless command.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>

#include "app/app_info.h"
#include "app/system_def.h"
#include "balance/japanese_calendar.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "linkage/reader.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "statements/statement_builder.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Checks the export from the data set to the written file, end to end. Build connects one demo
// data set, loads its balance table for the whole year, has THojinZeiDataMake write the statements
// into an XML document, and reads the DATA element back through ReadLinkage. The tests then
// compare that tree with the balances and with itself. Other tests change registers in the data
// set and call MakeAppropriation and WriteData directly. The last tests run the export binary
// through a shell and check its exit status, stdout, stderr, the file, the stored settings and the
// released data set. Yen turns an empty text into a zero Amount, so absent figures compare as
// zero.
Amount Yen(const std::string& text) { return text.empty() ? Amount() : Amount::Parse(text).value(); }

// The demo's corporation, medical corporation, mid-year start and short year, its old data set and
// the one with a refused code system.
struct ExportSets {
  // A data list entry is kept only when its rec is one of these six. DataFolder(33) in the refusal
  // cases is not among them, so that folder holds no data set.
  bool operator()(const standin::DataListEntry& e) const {
    return e.rec == 1 || e.rec == 2 || e.rec == 4 || e.rec == 5 || e.rec == 8 || e.rec == 11;
  }
};
// Fixture over the demo suite, limited to the ExportSets data sets. layout_ gives each data set's
// folder, and boxes_ collects the boxes a build raises; the first test expects none.
class Export : public test::DemoSuite<ExportSets> {
 protected:
  // Loads the data set's balance table for its whole year and builds the statements.
  std::unique_ptr<THojinZeiDataMake> Build(int rec, LinkageElement& data) {
    // Build uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. A
    // failed connect is reported, and the build still goes on.
    std::string folder = layout_->DataFolder(rec);
    EXPECT_TRUE(db::DM().fnAccDatConnected("", folder, db::InUse::Leave));
    EXPECT_TRUE(db::fnGetAccInfo());
    const db::TAccInfoRec& a = db::AccInfo();
    auto make = std::make_unique<THojinZeiDataMake>();
    make->DataType = a.DataType;
    // Data type 3 takes the medical branch in the tests below, and Jigyou 16 goes with it. The
    // hand-built make in the appropriation test uses the same pair.
    make->Jigyou = a.DataType == 3 ? 16 : 0;
    // The range runs from the slot of the starting month to the closing slot, so the balance table
    // covers the whole year. EndIndex and LastIndex are the same slot.
    make->StartIndex = balance::MonthToSlot(a.KaisiNo);
    make->EndIndex = make->LastIndex = balance::ClosingSlotAfter(a.Sime, a.Kimatu, a.Kishu);
    make->LoadZaimuData();
    // The document is serialized and parsed again, so the tests read the file as a reader would
    // and not the builder's own nodes.
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootNode("REPORT", "");
    EXPECT_EQ(make->MakeData(doc), 1);
    LinkageElement root = ReadLinkage(doc.SaveToString());
    EXPECT_NE(root.Child("DATA"), nullptr);
    // DATA is copied only when present. Otherwise data stays empty, and the callers' Child lookups
    // return null instead of reaching a missing node.
    if (root.Child("DATA")) data = *root.Child("DATA");
    return make;
  }
};

// Every group with an amount equals the sum of the items below it.
void ExpectGroupsAddUp(const LinkageElement& statement) {
  // items sums the Item texts at every depth below an element and ignores the Amount attributes of
  // nested groups. For example, a group with Item 100 and a subgroup with Items 20 and 30 sums to
  // 150.
  std::function<Amount(const LinkageElement&)> items = [&](const LinkageElement& e) {
    Amount sum;
    for (const auto& c : e.Children) sum += c.Name == "Item" ? Yen(c.Text) : items(c);
    return sum;
  };
  for (const auto& group : statement.Children) {
    // Each group is walked recursively. Its Amount is compared only when it has both the attribute
    // and children, so leaf groups without items are passed over but still checked for nesting.
    std::function<void(const LinkageElement&)> check = [&](const LinkageElement& e) {
      if (e.Name == "Item") return;
      if (const std::string* amount = e.Attribute("Amount"); amount && !e.Children.empty()) {
        EXPECT_EQ(Yen(*amount), items(e)) << e.Name << " " << *e.Attribute("Label");
      }
      for (const auto& c : e.Children) check(c);
    };
    check(group);
  }
}

TEST_F(Export, TheDemoDataSetsBalanceAndTheirFilesAddUp) {
  // One pass per exported data set. SCOPED_TRACE tags each failure with rec, and clearing boxes_
  // makes the check at the end cover only this build.
  for (int rec : {1, 2, 4, 5}) {
    SCOPED_TRACE(rec);
    boxes_->Clear();
    LinkageElement data;
    auto make = Build(rec, data);
    const auto& b = make->Balances;
    // medical also picks the balance row that must equal assets: row 24 for data type 3, row 27
    // otherwise.
    bool medical = make->DataType == 3;
    // Assets equal liabilities and net assets.
    EXPECT_EQ(b[11].RangeClosing, b[medical ? 24 : 27].RangeClosing);
    // A nonzero total keeps the equality above from passing as 0 = 0.
    EXPECT_FALSE(b[11].RangeClosing.IsZero());
    if (!medical) {
      // Each row is checked against the rows before it in the order they chain, so a wrong figure
      // fails at the first row it reaches.
      EXPECT_EQ(b[36].RangeClosing, b[28].RangeClosing - b[30].RangeClosing);
      EXPECT_EQ(b[38].RangeClosing, b[36].RangeClosing - b[37].RangeClosing);
      EXPECT_EQ(b[41].RangeClosing, b[38].RangeClosing + b[39].RangeClosing - b[40].RangeClosing);
      EXPECT_EQ(b[44].RangeClosing, b[41].RangeClosing + b[42].RangeClosing - b[43].RangeClosing);
    }
    ASSERT_NE(data.Child("BalanceSheet"), nullptr);
    ExpectGroupsAddUp(*data.Child("BalanceSheet"));
    // Every account of the balance sheet with a closing amount is written with its figure.
    std::map<std::string, std::vector<Amount>> written;
    // Labels map to lists because one label can occur more than once in the balance sheet. Any one
    // of its amounts may match.
    for (const auto* item : data.Child("BalanceSheet")->Descendants("Item"))
      written[*item->Attribute("Label")].push_back(Yen(item->Text));
    // Account rows start at 61 for the medical type and at 51 otherwise. A row is skipped without
    // a code or group, with a group at or above "3000" by string order (so "2500" is kept and
    // "3100" is skipped), or with a zero closing.
    for (size_t r = medical ? 61 : 51; r < b.size(); ++r) {
      if (b[r].KCODE.empty() || b[r].GROUPM1.empty() || b[r].GROUPM1 >= "3000" || b[r].RangeClosing.IsZero()) continue;
      // TAISHAKU 2 or 4 flips the sign. The file holds whole yen, so the expected value is rounded
      // the same way, and it is looked up under the name with its spaces stripped.
      Amount expected = b[r].TAISHAKU == 2 || b[r].TAISHAKU == 4 ? -b[r].RangeClosing : b[r].RangeClosing;
      auto& amounts = written[StripSpaces(b[r].KNAME)];
      EXPECT_NE(std::find(amounts.begin(), amounts.end(), Amount::FromYen(expected.RoundedYen())), amounts.end())
          << b[r].KNAME;
    }
    // Profit and loss: net income follows from the income before taxes and the taxes.
    const LinkageElement* pl = data.Child("IncomeStatement");
    ASSERT_NE(pl, nullptr);
    const LinkageElement* net = pl->Child("NetIncome");
    ASSERT_NE(net, nullptr);
    if (!medical) {
      // Only the other types have income before taxes and taxes. For them, net income must be the
      // first minus the second.
      const LinkageElement* before = pl->Child("IncomeBeforeIncomeTaxes");
      const LinkageElement* taxes = pl->Child("IncomeTaxes");
      ASSERT_TRUE(before && taxes);
      EXPECT_EQ(Yen(*net->Attribute("Amount")), Yen(*before->Attribute("Amount")) - Yen(*taxes->Attribute("Amount")));
      EXPECT_NE(data.Child("ScheduleCostGoodsManufactured")->Child("MaterialCost"), nullptr);
      EXPECT_EQ(data.Child("StatementAppropriationRetainedEarnings"), nullptr);
      ASSERT_NE(data.Child("ListNotesNonConsolidated"), nullptr) << "the corporations' template links the notes";
      EXPECT_FALSE(data.Child("ListNotesNonConsolidated")->Children.empty());
      // The notes must be the last child of DATA, not only present.
      EXPECT_EQ(data.Children.back().Name, "ListNotesNonConsolidated");
    } else {
      // The medical corporation writes an empty manufacturing schedule and an appropriation
      // statement instead.
      EXPECT_TRUE(data.Child("ScheduleCostGoodsManufactured")->Children.empty());
      EXPECT_NE(data.Child("StatementAppropriationRetainedEarnings"), nullptr);
    }
    // gtest streams the message only when the expectation fails, so Boxes()[0] is read only when
    // at least one box exists.
    EXPECT_TRUE(boxes_->Boxes().empty()) << boxes_->Boxes()[0].text;
    // The data set is disconnected so the next rec can connect.
    db::DM().AccDatDisConnect("", db::OnClose::Close);
  }
}

TEST_F(Export, TheMedicalCorporationsAppropriationAndOfficers) {
  LinkageElement data;
  // Data set 2 is the medical corporation, the only one here with an appropriation statement.
  auto make = Build(2, data);
  const LinkageElement* s = data.Child("StatementAppropriationRetainedEarnings");
  ASSERT_NE(s, nullptr);
  Amount profit = make->Balances[19].RangeClosing;
  // The title follows the sign of row 19; a zero result counts as a profit.
  EXPECT_EQ(s->Child("StatementTitle")->Text, profit >= Amount() ? "利益" : "損失");
  EXPECT_EQ(s->Child("StatementAppropriationRetainedEarningsAGMApprovalDate")->Text, "");
  const LinkageElement* line =
      s->Child("AppropriationUnappropriatedRetainedEarningsEndYearAbstract")->Child("UnappropriatedRetainedEarningsEndYear");
  ASSERT_NE(line, nullptr);
  // The line's Amount must be the profit as FormatAmount prints it.
  EXPECT_EQ(*line->Attribute("Amount"), FormatAmount(profit));
  ASSERT_EQ(line->Children.size(), 1u);
  // The demo's registers: meeting and audit two months after the year end, four directors, one auditor.
  Date meeting = db::AccInfo().Kimatu.IncMonth(2).AddDays(-3);
  const LinkageElement* notes = s->Child("StatementAppropriationRetainedEarningsNotesAbstract");
  const LinkageElement* directors = notes->Child("DirectorsReportAbstract");
  EXPECT_EQ(directors->Child("DirectorsReportingDate")->Text, meeting.Format("yyyy-mm-dd"));
  auto listed = directors->Descendants("Directors");
  ASSERT_EQ(listed.size(), 4u) << "a name of full-width blanks and an empty one are left out";
  EXPECT_EQ(listed[0]->Child("DirectorTitle")->Text, "理事長");
  EXPECT_EQ(listed[1]->Child("DirectorTitle")->Text, "理事");
  EXPECT_EQ(listed[0]->Child("DirectorName")->Text, "緑川 正一");
  auto auditors = notes->Child("AuditorsReportAbstract")->Descendants("Auditors");
  ASSERT_EQ(auditors.size(), 2u) << "both auditors are written";
  EXPECT_EQ(auditors[0]->Child("AuditorName")->Text, "林 和夫");
  EXPECT_TRUE(auditors[1]->Children.empty());
  // Reading the facility registers stored their defaults.
  db::DM().IBTransactionDAT.Start();
  fb::Query q(db::DM().IBDatabaseDAT, db::DM().IBTransactionDAT);
  q.SetSQL("SELECT RTEXT FROM SISETREG WHERE RGROUP=:G AND RCODE=:C");
  q.SetParam("G", std::string("施設別決算書"));
  q.SetParam("C", std::string(profit >= Amount() ? "タイトル＋(0)" : "タイトル－(0)"));
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("RTEXT").AsString(), profit >= Amount() ? "利益処分（案）" : "損失金処理（案）");
  q.Close();
  db::DM().IBTransactionDAT.Commit();
}

TEST_F(Export, AppropriationLinesGoWhereTheHeadingSaysAndBlankAuditDatesGiveNoDate) {
  std::string folder = layout_->DataFolder(2);
  ASSERT_TRUE(db::DM().fnAccDatConnected("", folder, db::InUse::Leave));
  ASSERT_TRUE(db::fnGetAccInfo());
  // Each statement runs in a guarded transaction of its own and is committed at once, so the build
  // below sees every change.
  auto exec = [](const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params) {
    fb::TransactionGuard guard(db::DM().IBTransactionDAT);
    fb::Query q(db::DM().IBDatabaseDAT, db::DM().IBTransactionDAT);
    q.SetSQL(sql);
    for (const auto& [k, v] : params) q.SetParam(k, v);
    q.ExecSQL();
    guard.Commit();
  };
  // Upserts one facility register under an empty SCODE. The MATCHING key makes a repeated code
  // replace its row instead of adding one.
  auto siset = [&](const std::string& code, const std::string& type, const std::string& text) {
    exec("UPDATE OR INSERT INTO SISETREG (SCODE, RGROUP, RCODE, RTYPE, RTEXT) VALUES ('', '施設別決算書', :C, :T, :X) "
         "MATCHING (SCODE, RGROUP, RCODE)",
         {{"C", code}, {"T", type}, {"X", text}});
  };
  // A heading, two amount lines that cancel out, a label with blanks around it, and a reversal
  // amount with its label.
  siset("利益金処分＋(0)", "文字", "【利益処分額】");
  siset("利益金処分１￥(0)", "金額", "5000");
  siset("利益金処分２￥(0)", "金額", "-5000");
  siset("利益金処分１(0)", "文字", " 配当金 ");
  siset("積立金取崩１￥(0)", "金額", "1200");
  siset("積立金取崩１(0)", "文字", "別途積立金取崩");
  // All three audit date parts are emptied.
  exec("UPDATE ACCREG SET ATEXT='' WHERE AGROUP='決算書' AND ACODE IN ('監査年', '監査月', '監査日')", {});

  THojinZeiDataMake make;
  make.DataType = 3;
  make.Jigyou = 16;
  make.StartIndex = 0;
  // The whole range 0 to 15, set by hand rather than from the data set's dates.
  make.EndIndex = make.LastIndex = 15;
  make.LoadZaimuData();
  make.Balances[19].RangeClosing = Amount::FromYen(100);  // a profit, whatever the books say
  // MakeAppropriation fills make.Appropriation from the registers, and WriteData writes it.
  // MakeData is not involved.
  make.MakeAppropriation();
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  doc.CreateRootNode("REPORT", "");
  make.WriteData(doc);
  LinkageElement data = *ReadLinkage(doc.SaveToString()).Child("DATA");
  const LinkageElement* abstract = data.Child("StatementAppropriationRetainedEarnings")
                                       ->Child("AppropriationUnappropriatedRetainedEarningsEndYearAbstract");
  const LinkageElement* lines = abstract->Child("Appropriations");
  // The lines are present even though +5000 and -5000 sum to zero, and the group then carries an
  // empty Amount.
  ASSERT_NE(lines, nullptr) << "lines of +5000 and -5000 make the group present";
  EXPECT_EQ(*lines->Attribute("Amount"), "");
  ASSERT_EQ(lines->Children.size(), 2u);
  EXPECT_EQ(*lines->Children[0].Attribute("Label"), " 配当金 ") << "item labels as read";
  // With a profit, nothing is written under the deficit disposal.
  EXPECT_EQ(abstract->Child("DispositionDeficit"), nullptr);
  const LinkageElement* reversal = abstract->Child("ReversalVoluntaryReserve");
  ASSERT_NE(reversal, nullptr);
  EXPECT_EQ(*reversal->Attribute("Amount"), "1200");
  EXPECT_EQ(data.Descendants("AuditorsReportingDate")[0]->Text, "") << "blank audit date parts give no date";

  // A loss with the default loss heading: the same lines go to the disposal of the loss.
  make.Balances[19].RangeClosing = Amount::FromYen(-100);
  make.MakeAppropriation();
  EXPECT_EQ(make.Appropriation.StatementTitle, "損失");
  EXPECT_TRUE(make.Appropriation.LossLines[0].Present);
  EXPECT_FALSE(make.Appropriation.AppropriationLines[0].Present);
  EXPECT_EQ(make.Appropriation.AppropriationLines[0].LineAmount, "");

  // A non-number in an audit date part still stops the build, naming the text.
  exec("UPDATE ACCREG SET ATEXT='六' WHERE AGROUP='決算書' AND ACODE='監査月'", {});
  try {
    make.MakeAppropriation();
    ADD_FAILURE() << "no conversion error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("六"), std::string::npos);
  }
  // After the throw, no transaction of the data module may be left open.
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());
}

// ---- The headless command -----------------------------------------------------------------------------

using test::CommandRun;

// The root and the password go to the binary through its environment, both shell-quoted. A
// --password option is refused in the last refusal case.
CommandRun RunExport(const std::string& root, const std::string& args, const std::string& password) {
  return test::RunShell("CORVIX_ROOT=" + test::ShellQuoted(root) + " RENDO_PASSWORD=" + test::ShellQuoted(password) + " " +
                        RENDO_EXPORT_BINARY + " " + args);
}

TEST_F(Export, TheCommandWritesTheFileAndReleasesEverything) {
  TempDir out;
  std::string root = layout_->root;
  std::string folder = layout_->DataFolder(1);
  // A full export of data set 1 for the half period, excluding tax. On success, stdout carries
  // only the output path and a newline, and the notice goes to stderr.
  CommandRun r = RunExport(root, "--operator 11 --data " + folder + " --output " + (out / "hj.xml") + " --period half --tax exclusive", "hanako");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, (out / "hj.xml") + "\n");
  EXPECT_NE(r.err.find("中間ファイルが作成されました。"), std::string::npos);
  LinkageElement file = ReadLinkageFile(out / "hj.xml");
  EXPECT_EQ(file.Name, "REPORT");
  EXPECT_EQ(file.Child("BASIC")->Child("KOMONSAKINAME")->Text, "株式会社コルヴィクス商事");
  EXPECT_NE(file.Child("DATA")->Child("BalanceSheet"), nullptr);
  const LinkageElement* equity = file.Child("DATA")->Child("StatementChangesNetAssets");
  // The equity statement is built from the assignments stored in the data set.
  ASSERT_NE(equity, nullptr) << "the stored assignments build the statement of changes in equity";
  EXPECT_FALSE(equity->Descendants("ChangesNetAssetsItem").empty());
  // The assignments went back into the data set, the matched names included.
  ASSERT_TRUE(db::DM().fnAccDatConnected("", folder, db::InUse::Leave));
  db::DM().IBTransactionDAT.Start();
  fb::Query stored(db::DM().IBDatabaseDAT, db::DM().IBTransactionDAT);
  stored.SetSQL("SELECT FVALUE FROM ACCREG_BLOB_BINARY WHERE FGROUP='カルデン連動' AND FKEY='設定情報'");
  stored.Open();
  ASSERT_FALSE(stored.Eof());
  std::string text = FromCp932(std::get<fb::Bytes>(stored.FieldByName("FVALUE").Raw()).data);
  stored.Close();
  db::DM().IBTransactionDAT.Commit();
  db::DM().AccDatDisConnect("", db::OnClose::Close);
  EXPECT_NE(text.find("SakuseiKubun=1"), std::string::npos);
  EXPECT_NE(text.find("HJ21_Kamoku_"), std::string::npos) << text;
  EXPECT_NE(text.find("=株主資本以外の項目の当期変動額(純額)"), std::string::npos) << text;
  // Released: the data set is normal again and no logon is left behind.
  EXPECT_EQ(IniFile(folder + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1");
  ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  // The guard is never committed, so this read-only transaction is rolled back at the end of the
  // test.
  fb::TransactionGuard guard(db::DM().IBTransactionDEF);
  fb::Query q(db::DM().IBDatabaseDEF, db::DM().IBTransactionDEF);
  q.SetSQL("SELECT COUNT(*) AS N FROM LOGONUSERLIST");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
}

TEST_F(Export, InconsistentEquityAssignmentsStopWithTheirMessageAndNoFile) {
  std::string folder = layout_->DataFolder(5);
  ASSERT_TRUE(db::DM().fnAccDatConnected("", folder, db::InUse::Leave));
  {
    // Deleting the linkage rows takes away the stored assignments that the statement of changes in
    // equity needs.
    fb::TransactionGuard guard(db::DM().IBTransactionDAT);
    fb::Query q(db::DM().IBDatabaseDAT, db::DM().IBTransactionDAT);
    q.SetSQL("DELETE FROM ACCREG_BLOB_BINARY WHERE FGROUP='カルデン連動'");
    q.ExecSQL();
    guard.Commit();
  }
  // The test's own connection is closed before the command attaches.
  db::DM().AccDatDisConnect("", db::OnClose::Close);
  TempDir out;
  CommandRun r = RunExport(layout_->root, "--operator 10 --data " + folder + " --output " + (out / "x.xml"), "admin");
  // Exit status 3 comes with both messages and without the failure message, no file, empty stdout
  // and the status restored.
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("株主資本等変動計算書の[勘定科目]または[変動事由]の割り当てが正しく行われていません。"), std::string::npos);
  EXPECT_NE(r.err.find("株主資本等変動計算書に項目の不整合がありました。"), std::string::npos);
  EXPECT_EQ(r.err.find("中間ファイルの作成に失敗しました。"), std::string::npos) << "an information, not a failure";
  EXPECT_FALSE(fs::exists(out / "x.xml"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(IniFile(folder + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1");
}

TEST_F(Export, TheCommandRefusesWithTheSystemsMessages) {
  TempDir out;
  std::string root = layout_->root;
  // Each case gives arguments, password, expected exit status and a text stderr must contain. All
  // cases write to the same x.xml.
  struct Case {
    std::string args, password;
    int status;
    std::string message;
  } cases[] = {
      {"--operator 12 --data " + layout_->DataFolder(1), "jiro", 1, "このデータを扱う権限がありません。"},
      {"--operator 10 --data " + layout_->DataFolder(8), "admin", 1,
       "このプログラムで処理できるデータバージョンに達していません。\nデータバージョン:10.0.0以降のデータを選択して下さい。"},
      {"--operator 10 --data " + layout_->DataFolder(11), "admin", 1,
       "このプログラムでは、該当のコードタイプを処理することが出来ません。(CodeType=2)"},
      {"--operator 10 --data " + layout_->DataFolder(1), "wrong", 1, "コードまたはパスワードが違います。"},
      // A folder without a data set is refused by the state check as the data selection dialog does.
      {"--operator 10 --data " + layout_->DataFolder(33), "admin", 1, "このフォルダには財務データがありません。"},
      {"--operator 10 --data " + layout_->DataFolder(4) + " --period half", "admin", 0,
       "期中開始のため、計算対象期間は通期に設定します。"},
      {"--operator 10 --password admin --data " + layout_->DataFolder(1), "admin", 2, "never taken from the command line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CommandRun r = RunExport(root, c.args + " --output " + (out / "x.xml"), c.password);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A refused run must print nothing to stdout.
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
    }
  }
  // These are the data sets the cases opened. Each must be back to status "1" after its refusal or
  // run.
  for (int rec : {1, 4, 8, 11}) EXPECT_EQ(IniFile(layout_->DataFolder(rec) + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1") << rec;
  // --help needs no password, exits with 0 and prints the usage on stdout.
  CommandRun help = RunExport(root, "--help", "");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: rendo-export"), std::string::npos);
}

// The operator's authority cannot be read (the data set lacks its licence table): the command says
// what failed, never that the operator may not use the data set.
TEST_F(Export, AnAuthorityCheckThatFailsIsNotTakenForARefusal) {
  // The data set is copied first, so dropping a table leaves the shared demo data unchanged.
  TempDir copy, out;
  std::string folder = copy / "0001";
  fs::copy(layout_->DataFolder(1), folder, fs::copy_options::recursive);
  {
    // The connection closes at the end of this block, so the command can attach to the copy.
    fb::Database data;
    data.Connect(JoinPath(folder, "ldacc.fdb"), {"LEDRA", "tarnel", "SJIS_0208", "", false});
    data.ExecuteImmediate("DROP TABLE OPLICENSE");
  }
  CommandRun r = RunExport(layout_->root, "--operator 11 --data " + folder + " --output " + (out / "x.xml"), "hanako");
  // Status 1 with the failure and connect messages, no refusal text, no file, and the copy's
  // status restored.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("データの使用権限の取得に失敗しました。"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("データの接続に失敗しました。"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("権限がありません"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out / "x.xml"));
  EXPECT_EQ(IniFile(folder + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1");
}

}  // namespace
}  // namespace rendo
