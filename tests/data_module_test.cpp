// The data module against the stand-in installation, embedded and through the server.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "db/registers.h"
#include "platform/ini_file.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::db {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// One installation for the whole suite: a corporation in 0001, a free row 0010 (no database).
class DataModule : public ::testing::Test {
 protected:
  // Builds the one installation the suite shares. Row 1 is a corporation with a one-year plan. Row
  // 10 is a list entry with no plan and so no database. Row 12 is a shared copy of the corporation
  // with one child made from the same plan. Operator 10 is at level 9 and operator 11 at level 1,
  // which the authority tests rely on. The fixture restores nothing between tests, so a change one
  // test makes to these files is seen by the tests that run after it.
  static void SetUpTestSuite() {
    root_ = new TempDir();
    standin::InstallOptions o;
    o.root = *root_ / "root";
    o.iterations = 1000;
    standin::DataListEntry corp;
    corp.rec = 1;
    corp.listName = "テスト";
    corp.plan.companyName = "株式会社テスト";
    corp.plan.start = *Date::Encode(2024, 4, 1);
    corp.plan.end = *Date::Encode(2025, 3, 31);
    standin::DataListEntry free;
    free.rec = 10;
    // The shared entry starts as a copy of the corporation, so it has the same list name and plan;
    // only its number, the shared flag and its child differ.
    standin::DataListEntry shared = corp;
    shared.rec = 12;
    shared.shared = true;
    shared.children.push_back(corp.plan);
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}, {11, "経理", "pw11", 1}}, {corp, free, shared});
  }
  // Runs once after the last test. Deleting the TempDir ends the installation's lifetime, and the
  // pointer is cleared so nothing can reach it afterwards.
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // Each test starts from reset process values, with message boxes going to boxes_. The
  // application is pointed at the installation, and operator 100000010 is logged on at level 9 on
  // PC-TEST. The data module is created only after all of these are in place.
  void SetUp() override {
    test::ResetProcessValues(boxes_);
    standin::Layout l(*root_ / "root");
    // The layout is kept so tests can ask for the data folder of a row number.
    layout_ = std::make_unique<standin::Layout>(l);
    test::UseStandinInstallation(l);
    auto& def = app::SystemDef();
    def.OpCode = 100000010;
    def.OpName = "管理者";
    def.JobLevel = 9;
    def.PcName = "PC-TEST";
    CreateDM();
  }
  // The data module is freed first. The message service and the terminate request are cleared
  // after it, so no later code calls into this test's boxes_ or into a lambda that captured a
  // test's local variable, as FatalAndLostConnectionReports installs one.
  void TearDown() override {
    FreeDM();
    SetMessageService(nullptr);
    SetTerminateRequest(nullptr);
  }

  // The information file ldacc.ini inside a row's data folder, which holds the in-use and shared
  // states and the company details.
  std::string InfoFile(int rec) const { return layout_->DataFolder(rec) + "/ldacc.ini"; }

  static TempDir* root_;
  std::unique_ptr<standin::Layout> layout_;
  // Each test gets a fresh scripted service. Boxes() lists every message shown, so an empty list
  // at the end means nothing was told to the user.
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};
TempDir* DataModule::root_ = nullptr;

TEST_F(DataModule, ConnectingMarksTheDataSetInUseAndDisconnectingFreesIt) {
  // Writes the information file as CP932 text with CRLF line ends: free (STATUS=1), SHARE_STATUS=1
  // and a company name. The test then starts from a known state whatever ran before. The reads
  // after the release check that the keys the module does not touch survive it.
  test::WriteCp932(InfoFile(1), "[DATASTS]\r\nSTATUS=1\r\nSHARE_STATUS=1\r\n[DATAINFO]\r\nSHOUGOU=株式会社テスト\r\n");
  ASSERT_TRUE(DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  // Generation counts openings of the system database connection. An unchanged value after the
  // second call shows that it returned without opening again.
  auto generation = DM().IBDatabaseDEF.Generation();
  EXPECT_TRUE(DM().fnAccDefConnected("", db::ConnectErrors::Tell));  // already connected: at once
  EXPECT_EQ(DM().IBDatabaseDEF.Generation(), generation);
  std::string folder = layout_->DataFolder(1);
  // InUse::Mark writes STATUS 2 and the operator's code and name into the information file.
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Mark));
  IniFile inUse(InfoFile(1));
  EXPECT_EQ(inUse.ReadString("DATASTS", "STATUS"), "2");
  EXPECT_EQ(inUse.ReadString("DATASTS", "OPCODE"), "100000010");
  EXPECT_EQ(inUse.ReadString("DATASTS", "OPERATOR"), "管理者");
  // The version comes from ACCVERSION; AVersionlessDataSetIsZero shows it reading 0.0.0 once the
  // row with REC 1 is moved away.
  EXPECT_EQ(DM().fnGetDataBaseVer(), "10.0.0");
  // The table is found by its lower-case name, while fields are asked for in upper case.
  EXPECT_TRUE(DM().fnExistence_Table("accdef1"));
  EXPECT_TRUE(DM().fnExistence_Field("ACCDEF1", "KISHU"));
  EXPECT_FALSE(DM().fnExistence_Field("ACCDEF1", "NO_SUCH_COLUMN"));
  EXPECT_FALSE(DM().fnExistence_Table("NO_SUCH_TABLE"));

  // WriteInfo puts STATUS back to 1 and removes OPCODE. SHARE_STATUS and the DATAINFO section are
  // left as they were.
  EXPECT_TRUE(DM().AccDatDisConnect(folder, db::OnClose::WriteInfo));
  EXPECT_FALSE(DM().IBDatabaseDAT.Connected());
  IniFile freed(InfoFile(1));
  EXPECT_EQ(freed.ReadString("DATASTS", "STATUS"), "1");
  EXPECT_FALSE(freed.ValueExists("DATASTS", "OPCODE"));
  EXPECT_EQ(freed.ReadString("DATASTS", "SHARE_STATUS"), "1");
  EXPECT_EQ(freed.ReadString("DATAINFO", "SHOUGOU"), "株式会社テスト");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// A connection prepares each of its reads once, and the information it read when it was opened is
// what its closing writes: the release reads nothing again.
TEST_F(DataModule, AConnectionPreparesItsReadsOnceAndReadsItsInformationOnce) {
  std::string folder = layout_->DataFolder(1);
  // The data set is opened with the in-use mark, so the release below writes the information read
  // at this point.
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Mark));
  {
    // A second connection changes the company name after the module has read it. The scope closes
    // this connection before the module reads anything more.
    fb::Database other;  // the books change while the data set is open
    other.Connect(DM().IBDatabaseDAT.Name(), {"LEDRA", "tarnel", "SJIS_0208", "", false});
    other.ExecuteImmediate("UPDATE ACCDEF1 SET SHOUGOU='株式会社その後' WHERE REC=1");
  }
  // Four register reads from one group, the first key asked twice; each read uses the same
  // statement text.
  for (const char* key : {"合算データ区分", "＃USE", "合算データ数", "合算データ区分"})
    GetAccReg("基本設定", key, kTypeInteger, "0");
  fb::Transaction t(DM().IBDatabaseDAT, fb::TransactionKind::ReadCommitted);
  t.Start();
  fb::Query q(DM().IBDatabaseDAT, t);
  // Runs on the module's own connection and counts, among that connection's statements, those that
  // start with the register read. One statement after four reads shows the read was prepared once
  // and kept, not prepared per call.
  q.SetSQL("SELECT COUNT(*) AS N FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION "
           "AND MON$SQL_TEXT STARTING WITH 'SELECT ATYPE,ATEXT FROM ACCREG'");
  q.Open();
  EXPECT_EQ(q.FieldByName("N").AsInteger(), 1) << "the register read, prepared once and kept";
  q.Close();
  t.Commit();

  // The first release writes the company name read when the connection opened, not the one changed
  // through the other connection.
  ASSERT_TRUE(DM().AccDatDisConnect(folder, db::OnClose::WriteInfo));
  IniFile freed(InfoFile(1));
  EXPECT_EQ(freed.ReadString("DATASTS", "STATUS"), "1");
  EXPECT_EQ(freed.ReadString("DATAINFO", "SHOUGOU"), "株式会社テスト") << "as read when it was opened";
  // A new connection reads the information again, so its release writes the changed name.
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Mark));
  ASSERT_TRUE(DM().AccDatDisConnect(folder, db::OnClose::WriteInfo));
  EXPECT_EQ(IniFile(InfoFile(1)).ReadString("DATAINFO", "SHOUGOU"), "株式会社その後") << "read anew for a new connection";
  // Puts the company name back through a separate connection, so later tests see the original
  // value.
  fb::Database back;
  back.Connect(folder + "/ldacc.fdb", {"LEDRA", "tarnel", "SJIS_0208", "", false});
  back.ExecuteImmediate("UPDATE ACCDEF1 SET SHOUGOU='株式会社テスト' WHERE REC=1");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(DataModule, AMissingFileIsNotCheckedAndAGarbageFileIs) {
  std::vector<std::string> checked;
  // The hook stands in for the data check and records every folder it is given; every call here
  // must be quiet (1).
  app::ProcessHooks().DataCheckHook = [&](const std::string&, const std::string& folder, int quiet) {
    EXPECT_EQ(quiet, 1);
    checked.push_back(folder);
    return 0;
  };
  // A data set is opened first, so the failed connection below can be shown to drop it.
  ASSERT_TRUE(DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
  // A folder without a database: the open fails with the input/output error, and no check runs.
  EXPECT_FALSE(DM().fnAccDatConnected("", layout_->DataFolder(10), db::InUse::Leave));
  EXPECT_FALSE(DM().IBDatabaseDAT.Connected()) << "the earlier data set is dropped first";
  EXPECT_TRUE(checked.empty());
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  // The message starts with kDatConnectFailed and carries a details block, joined by carriage
  // returns, that names the error code.
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, std::string(kDatConnectFailed).size()), kDatConnectFailed);
  EXPECT_NE(boxes_->Boxes()[0].text.find("[詳細情報]\rIBXエラーコード:335544344"), std::string::npos);

  // 65536 bytes of 'G' make a file that exists but is not a database. The open fails again, but
  // this time the check runs on its folder, and the error log appears at the installation root.
  TempDir garbage;
  test::WriteBytes(garbage / "ldacc.fdb", std::string(65536, 'G'));
  EXPECT_FALSE(DM().fnAccDatConnected("", garbage.Path(), db::InUse::Leave));
  EXPECT_EQ(checked, std::vector<std::string>{garbage.Path()});
  EXPECT_TRUE(fs::exists(JoinPath(*root_ / "root", "FB_ERROR.LOG")));
}

TEST_F(DataModule, AVersionlessDataSetIsZero) {
  ASSERT_TRUE(DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
  // Runs one statement in the module's data transaction and commits it through the guard.
  auto run = [](const std::string& sql) {
    fb::TransactionGuard g(DM().IBTransactionDAT);
    auto q = DM().CreateAccQuery("", 0);
    q->SetSQL(sql);
    q->ExecSQL();
    g.Commit();
  };
  // Moves the version row away from REC 1, so the version read finds nothing and answers 0.0.0.
  // The second statement moves it back for the tests that follow.
  run("UPDATE ACCVERSION SET REC = 1001 WHERE REC = 1");
  EXPECT_EQ(DM().fnGetDataBaseVer(), "0.0.0");
  run("UPDATE ACCVERSION SET REC = 1 WHERE REC = 1001");
  EXPECT_EQ(DM().fnGetDataBaseVer(), "10.0.0");
}

// Reads the damage mark DATA_STATUS from a list table. With row 0 the row is picked by REC alone;
// otherwise it is picked by REC and ROWNO, as CHILD_DATALIST needs. The table name is joined into
// the text, and callers pass only fixed names.
int ListStatus(const std::string& table, int rec, int row) {
  fb::TransactionGuard g(DM().IBTransactionDEF);
  auto q = DM().CreateAccQuery("ACCDEF", 0);
  q->SetSQL("SELECT DATA_STATUS FROM " + table + " WHERE REC = :REC" + (row ? " AND ROWNO = :ROW" : ""));
  q->SetParam("REC", int64_t{rec});
  if (row) q->SetParam("ROW", int64_t{row});
  q->Open();
  return q->FieldByName("DATA_STATUS").AsInteger();
}

TEST_F(DataModule, ADamagedDataSetIsMarkedInTheListInItsFolderAndForTheRun) {
  ASSERT_TRUE(DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  // Routes the connection's check to the module's real DataCheck, so damage found while connecting
  // is marked just as a direct check marks it.
  app::ProcessHooks().DataCheckHook = [](const std::string& host, const std::string& folder, int quiet) {
    return DM().DataCheck(host, folder, quiet);
  };
  // A missing file cannot be examined: sound, nothing marked.
  EXPECT_EQ(DM().DataCheck("", layout_->DataFolder(10), 0), 1);
  // DataCheck answers 1 when nothing is found wrong and 0 for damage, as the child case shows.
  EXPECT_EQ(DM().DamageFound(), 0);
  EXPECT_EQ(ListStatus("DATALIST", 10, 0), 0);

  // Garbage in the free row's folder, found while connecting: only the connection error is shown.
  std::string folder = layout_->DataFolder(10);
  // Folder 10 gets a garbage database. Connecting fails, the check runs through the hook, and the
  // damage is recorded three ways: DamageFound becomes 1, the DATALIST row's DATA_STATUS becomes
  // 1, and the folder's information file gets STATUS 10.
  test::WriteBytes(folder + "/ldacc.fdb", std::string(65536, 'G'));
  EXPECT_FALSE(DM().fnAccDatConnected("", folder, db::InUse::Leave));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, std::string(kDatConnectFailed).size()), kDatConnectFailed);
  EXPECT_EQ(DM().DamageFound(), 1);
  EXPECT_EQ(ListStatus("DATALIST", 10, 0), 1);
  EXPECT_EQ(IniFile(folder + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "10");

  // A damaged child: its own row is marked, not the parent's; not quiet, the damage is told.
  std::string child = layout_->DataFolder(12) + "/1";
  // The child folder of shared row 12. A damaged child marks its own CHILD_DATALIST row (12, 1),
  // while the parent's DATALIST row stays 0.
  test::WriteBytes(child + "/ldacc.fdb", std::string(65536, 'G'));
  boxes_->Clear();
  // Called with quiet 0, so the damage is shown as kDamagedText in one box.
  EXPECT_EQ(DM().DataCheck("", child, 0), 0);
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, kDamagedText);
  EXPECT_EQ(ListStatus("CHILD_DATALIST", 12, 1), 1);
  EXPECT_EQ(ListStatus("DATALIST", 12, 0), 0);

  // With the check switched off a failed connection validates nothing.
  app::SystemDef().DataCheckEnabled = 0;
  // With DataCheckEnabled at 0, RunDataCheck with a third argument of 0 returns 1 without
  // checking, and DamageFound keeps its earlier 1. With a third argument of 1 it checks the sound
  // data set 1, and DamageFound goes back to 0.
  EXPECT_EQ(DM().RunDataCheck("", child, 0, 1), 1);
  EXPECT_EQ(DM().DamageFound(), 1) << "unchanged: no check ran";
  EXPECT_EQ(DM().RunDataCheck("", layout_->DataFolder(1), 1, 1), 1) << "forced: runs, and the data set is sound";
  EXPECT_EQ(DM().DamageFound(), 0);
}

// Keys answered from one read of their groups read as the per-key reads do, and writes are seen.
TEST_F(DataModule, RegistersReadByGroupAnswerAsReadByKey) {
  ASSERT_TRUE(DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
  PutAccReg("一括読み", "件数", kTypeInteger, int64_t{7});
  PutAccReg("一括読み", "空", kTypeText, std::string());
  PutAccReg("一括読み外", "名前", kTypeText, std::string("別の値"));
  // The group read is made inside a data transaction that stays open until the end of the test.
  fb::TransactionGuard guard(DM().IBTransactionDAT);
  db::AccRegGroupsRead read({"一括読み"});
  // Find ignores trailing blanks in the key. Only the groups named when the read was built are
  // held.
  EXPECT_NE(read.Find("一括読み", "件数 "), nullptr) << "trailing blanks do not count";
  EXPECT_EQ(read.Find("一括読み外", "名前"), nullptr) << "a group not asked for";
  EXPECT_EQ(std::get<int64_t>(GetAccReg("一括読み", "件数", kTypeInteger, "5")), 7);
  // An empty text value reads back as a single blank.
  EXPECT_EQ(std::get<std::string>(GetAccReg("一括読み", "空", kTypeText, "x")), " ");
  EXPECT_EQ(std::get<std::string>(GetAccReg("一括読み外", "名前", kTypeText, "")), "別の値");
  // A missing key is stored with its default, as without the group read.
  EXPECT_EQ(std::get<int64_t>(GetAccReg("一括読み", "新しい", kTypeInteger, "4")), 4);
  // Writes made after the group read are seen: the new key and the changed key read back their
  // written values, and the deleted key falls back to its default.
  PutAccReg("一括読み", "新しい", kTypeInteger, int64_t{9});
  PutAccReg("一括読み", "件数", kTypeInteger, int64_t{8});
  EXPECT_EQ(std::get<int64_t>(GetAccReg("一括読み", "件数", kTypeInteger, "5")), 8) << "a written key is read anew";
  EXPECT_EQ(std::get<int64_t>(GetAccReg("一括読み", "新しい", kTypeInteger, "4")), 9);
  DeleteAccReg("一括読み", "件数");
  EXPECT_EQ(std::get<int64_t>(GetAccReg("一括読み", "件数", kTypeInteger, "3")), 3);
}

TEST_F(DataModule, RegistersStoreDefaultsAndConvertByTheTypeAsked) {
  ASSERT_TRUE(DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
  // A missing entry is stored with its default.
  EXPECT_EQ(std::get<int64_t>(GetAccReg("テスト", "件数", kTypeInteger, "5")), 5);
  // The earlier read stored the default 5; after the write the key reads 7.
  PutAccReg("テスト", "件数", kTypeInteger, int64_t{7});
  EXPECT_EQ(std::get<int64_t>(GetAccReg("テスト", "件数", kTypeInteger, "5")), 7);
  // The conversion follows the type asked for, so the integer stored as 7 reads back as the text
  // "7".
  EXPECT_EQ(std::get<std::string>(GetAccReg("テスト", "件数", kTypeText, "")), "7") << "the type asked, not the stored one";
  PutAccReg("テスト", "空", kTypeText, std::string());
  EXPECT_EQ(std::get<std::string>(GetAccReg("テスト", "空", kTypeText, "x")), " ");
  PutAccReg("テスト", "論理", kTypeBool, std::string("true"));
  EXPECT_TRUE(std::get<bool>(GetAccReg("テスト", "論理", kTypeBool, "FALSE")));
  PutAccReg("テスト", "金額", kTypeCurrency, Amount::FromRaw(125000));
  EXPECT_EQ(std::get<Amount>(GetAccReg("テスト", "金額", kTypeCurrency, "0")), Amount::FromRaw(125000));
  PutAccReg("テスト", "日付", kTypeDate, *Date::Encode(2024, 4, 1));
  EXPECT_EQ(std::get<Date>(GetAccReg("テスト", "日付", kTypeDate, "0")), *Date::Encode(2024, 4, 1));
  PutAccReg("テスト", "壊れた金額", kTypeCurrency, std::string("12円"));
  // Text that does not convert to currency throws ERegisterConversion, and the data transaction is
  // no longer active after the throw.
  EXPECT_THROW(GetAccReg("テスト", "壊れた金額", kTypeCurrency, "0"), ERegisterConversion);
  EXPECT_FALSE(DM().IBTransactionDAT.Active()) << "rolled back";
  // A type name the register does not know gives the text "Data Type Error" instead of throwing.
  EXPECT_EQ(std::get<std::string>(GetAccReg("テスト", "件数", "謎", "")), "Data Type Error");
  DeleteAccReg("テスト", "件数");
  EXPECT_EQ(std::get<int64_t>(GetAccReg("テスト", "件数", kTypeInteger, "3")), 3);

  // The system registers and rows.
  ASSERT_TRUE(DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  // A key not stored for that operator code returns its default.
  EXPECT_EQ(std::get<int64_t>(funcGetSysReg("データ破損チェック区", kTypeInteger, 100009999, "1")), 1);
  // A boolean stored from the text "true" reads back false, because only the exact upper-case TRUE
  // counts. Storing the bool true reads back true.
  funcPutSysReg("表示", kTypeBool, 100000010, std::string("true"));
  EXPECT_FALSE(std::get<bool>(funcGetSysReg("表示", kTypeBool, 100000010, "FALSE"))) << "TRUE exactly";
  funcPutSysReg("表示", kTypeBool, 100000010, true);
  EXPECT_TRUE(std::get<bool>(funcGetSysReg("表示", kTypeBool, 100000010, "FALSE")));
  // A system settings row is written and read back by Rec unchanged, CRLF included. A Rec with no
  // row makes GetSysIni return false.
  TSysIniRec row;
  row.Rec = 10;
  row.SStr = "NAME=コルヴィクス会計事務所\r\nTEL=03-0000-0000";
  ASSERT_TRUE(SetSysIni(row));
  TSysIniRec back;
  back.Rec = 10;
  ASSERT_TRUE(GetSysIni(back));
  EXPECT_EQ(back.SStr, row.SStr);
  TSysIniRec missing;
  missing.Rec = 99;
  EXPECT_FALSE(GetSysIni(missing));
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(DataModule, AuthorityVersionAndLogonRecord) {
  auto& def = app::SystemDef();
  ASSERT_TRUE(DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  ASSERT_TRUE(DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
  // Operator 100000010 at level 9 passes. Operator 100000011 at level 1 fails while the data set
  // grants that operator nothing, and passes once DataFreeSelect is set.
  EXPECT_TRUE(DM().fnCheckDataAuthority());  // an administrator
  def.JobLevel = 1;
  def.OpCode = 100000011;
  EXPECT_FALSE(DM().fnCheckDataAuthority());  // no rights granted in the data set
  def.DataFreeSelect = 1;
  EXPECT_TRUE(DM().fnCheckDataAuthority());

  // The logon record the procedure writes is removed by DeleteLogonInfo.
  auto q = DM().CreateAccQuery("ACCDEF", 0);
  fb::TransactionGuard t(DM().IBTransactionDEF);
  // Calls the logon procedure for operator 11 on PC-TEST with that operator's password. The test
  // expects a NUM of 0, and the record the call writes is counted below.
  q->SetSQL("SELECT NUM FROM LOGONUSERTEST(:PC, :G, :C, :V, :P)");
  q->SetParam("PC", std::string("PC-TEST"));
  q->SetParam("G", int64_t{10000});
  q->SetParam("C", int64_t{11});
  q->SetParam("V", int64_t{2});
  q->SetParam("P", std::string("pw11"));
  q->Open();
  EXPECT_EQ(q->FieldByName("NUM").AsInteger(), 0);
  q->Close();
  t.Commit();
  // Counts the LOGONUSERLIST rows for operator code 100000011.
  auto count = [&] {
    fb::TransactionGuard g(DM().IBTransactionDEF);
    auto c = DM().CreateAccQuery("ACCDEF", 0);
    c->SetSQL("SELECT COUNT(*) AS N FROM LOGONUSERLIST WHERE OPCODE = :C");
    c->SetParam("C", int64_t{100000011});
    c->Open();
    return c->FieldByName("N").AsInteger();
  };
  EXPECT_EQ(count(), 1);
  // The operator code was switched to 100000011 above, and DeleteLogonInfo removes that operator's
  // row.
  DM().DeleteLogonInfo();
  EXPECT_EQ(count(), 0);
}

// The check itself fails (a data set without its licence table): the database error is reported as
// every other one is, and the answer is not a refusal.
TEST_F(DataModule, AFailingAuthorityCheckIsADatabaseErrorNotARefusal) {
  // Works on a copy of data set 1 in a folder named 0001, so dropping the licence table leaves the
  // installation's own data set whole.
  TempDir copy;
  std::string folder = copy / "0001";
  fs::copy(layout_->DataFolder(1), folder, fs::copy_options::recursive);
  {
    fb::Database data;
    data.Connect(JoinPath(folder, "ldacc.fdb"), {"LEDRA", "tarnel", "SJIS_0208", "", false});
    data.ExecuteImmediate("DROP TABLE OPLICENSE");
  }
  auto& def = app::SystemDef();
  def.JobLevel = 1;
  def.OpCode = 100000011;
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Leave));
  // The three-way result keeps a failed check apart from a refusal. The error is shown once, as an
  // Error box whose first line is the authority message and whose details carry the error code.
  EXPECT_EQ(DM().CheckDataAuthority(), TAuthority::Failed);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  const auto box = boxes_->Boxes()[0];
  EXPECT_EQ(box.type, MsgType::Error);
  EXPECT_EQ(box.text.substr(0, box.text.find('\r')), "データの使用権限の取得に失敗しました。");
  EXPECT_NE(box.text.find("[詳細情報]\rIBXエラーコード:335544569"), std::string::npos) << box.text;
  // The error is also logged in ErrFbAccess.txt under the method name with its code, and the data
  // transaction has been ended.
  std::string latest = test::ReadBytes(layout_->appDataDir + "/log/ErrFbAccess.txt");
  EXPECT_NE(latest.find("Error=TDM.fnCheckDataAuthority [335544569]"), std::string::npos) << latest;
  EXPECT_FALSE(DM().IBTransactionDAT.Active());
  // The yes/no form answers no when the check itself fails.
  EXPECT_FALSE(DM().fnCheckDataAuthority()) << "the data set is not used";
  DM().AccDatDisConnect(folder, db::OnClose::Close);
}

TEST_F(DataModule, ANowaitConflictIsReportedWithItsExplanationAndLogged) {
  ASSERT_TRUE(DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
  // A second connection updates row 1 of ACCDEF1 and keeps its transaction open, holding the row's
  // lock until the rollback below.
  fb::Database other;
  other.Connect(JoinPath(layout_->DataFolder(1), "ldacc.fdb"), {"LEDRA", "tarnel", "SJIS_0208", "", false});
  fb::Transaction holder(other, fb::TransactionKind::ReadCommitted);
  holder.Start();
  fb::Query h(other, holder);
  h.SetSQL("UPDATE ACCDEF1 SET SHOUGOU = SHOUGOU WHERE REC = 1");
  h.ExecSQL();
  // The module's update of the same row must raise an error; reaching FAIL() would mean no
  // conflict occurred.
  try {
    fb::TransactionGuard g(DM().IBTransactionDAT);
    auto q = DM().CreateAccQuery("", 0);
    q->SetSQL("UPDATE ACCDEF1 SET SHOUGOU = SHOUGOU WHERE REC = 1");
    q->ExecSQL();
    FAIL();
  } catch (const fb::EFbError& e) {
    DM().ReportIBError(e, "Test.Update", "更新に失敗しました。", 1);
  }
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  const std::string& text = boxes_->Boxes()[0].text;
  EXPECT_EQ(text.substr(0, text.find('\r')), "更新に失敗しました。");
  // The details block follows a blank line and begins with the error code.
  EXPECT_NE(text.find("\r\r[詳細情報]\rIBXエラーコード:335544336\r"), std::string::npos);
  EXPECT_FALSE(FatalDbError());
  std::string latest = test::ReadBytes(layout_->appDataDir + "/log/ErrFbAccess.txt");
  // The log line carries the caller's name, the error code and, in parentheses, the SQL code.
  EXPECT_NE(latest.find("Error=Test.Update [335544336] (-913)"), std::string::npos);
  holder.Rollback();

  // A table held by a consistency transaction elsewhere.
  fb::Transaction stable(other, fb::TransactionKind::Stable);
  // A consistency transaction reading ACCREG on the other connection makes the module's insert
  // into that table fail. The message then carries the explanation of the lock conflict.
  stable.Start();
  fb::Query s(other, stable);
  s.SetSQL("SELECT COUNT(*) AS N FROM ACCREG");
  s.Open();
  boxes_->Clear();
  try {
    fb::TransactionGuard g(DM().IBTransactionDAT);
    auto q = DM().CreateAccQuery("", 0);
    q->SetSQL("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, 'k', '文字', 'v')");
    q->SetParam("G", std::string("テスト"));
    q->ExecSQL();
    FAIL();
  } catch (const fb::EFbError& e) {
    DM().ReportIBError(e, "Test.Delete", "削除に失敗しました。", 1);
  }
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_NE(boxes_->Boxes()[0].text.find("IBXエラーコード:335544345\r"), std::string::npos);
  EXPECT_NE(boxes_->Boxes()[0].text.find("（NO WAIT トランザクションのロックが衝突しています）"), std::string::npos);
}

TEST_F(DataModule, FatalAndLostConnectionReports) {
  int terminations = 0;
  // Counts termination requests instead of ending the process.
  SetTerminateRequest([&] { ++terminations; });
  fb::EFbError lost("connection lost", 335544721, -902, {335544721});
  // With a last argument of 0, a lost connection shows nothing and is not fatal.
  DM().ReportIBError(lost, "Test.Lost", "読めません。", 0);
  EXPECT_TRUE(boxes_->Boxes().empty()) << "a lost connection without retry shows nothing";
  EXPECT_FALSE(FatalDbError());

  // An internal consistency check failure is fatal: one box holding the explanation, kFatalTail
  // and kStandAloneFatalNote; FatalDbError is set; and one termination request is made.
  fb::EFbError bug("internal gds software consistency check", 335544333, -902, {335544333});
  DM().ReportIBError(bug, "Test.Bug", "x", 0);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text,
            "（isc 内部のソフトウェア一貫性チェック）" + std::string(kFatalTail) + kStandAloneFatalNote);
  EXPECT_TRUE(FatalDbError());
  EXPECT_EQ(terminations, 1);
  // The log is kept here so the second report can be shown to add nothing to it.
  std::string log = test::ReadBytes(JoinPath(*root_ / "root", "FB_ERROR.LOG"));
  // Once the error is fatal, a further report shows no box and writes no log entry, but it still
  // asks to terminate, making two requests.
  DM().ReportIBError(bug, "Test.Bug", "x", 0);
  EXPECT_EQ(boxes_->Boxes().size(), 1u) << "no second dialog";
  EXPECT_EQ(test::ReadBytes(JoinPath(*root_ / "root", "FB_ERROR.LOG")), log) << "no second log entry";
  EXPECT_EQ(terminations, 2);
}

TEST_F(DataModule, FileOperationsAndRecNumbersStandAlone) {
  std::string folder = layout_->DataFolder(1);
  EXPECT_TRUE(DM().DataDirExists(folder, 0));
  EXPECT_TRUE(DM().DataFileExists(folder + "/ldacc.fdb", 0));
  // Mode 2 is not a known mode, so the existing file is reported as missing.
  EXPECT_FALSE(DM().DataFileExists(folder + "/ldacc.fdb", 2));  // an unknown mode
  // Removing the root directory is refused with a message.
  EXPECT_FALSE(DM().DataRemoveDir("/", 0, false));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "ルート・システムディレクトリは、削除できません。</> ");
  // GetDataListRecNo looks for a DATA segment, in any letter case, followed by the four-digit row
  // and an optional child number; /x/DATA/0012/3 gives (12, 3). Any other path, the empty one
  // included, gives (0, 0).
  EXPECT_EQ(DM().GetDataListRecNo("/x/DATA/0012/3"), std::make_pair(12, 3));
  EXPECT_EQ(DM().GetDataListRecNo("/x/data/0012"), std::make_pair(12, 0));
  EXPECT_EQ(DM().GetDataListRecNo("/x/other/0012/3"), std::make_pair(0, 0));
  EXPECT_EQ(DM().GetDataListRecNo(""), std::make_pair(0, 0));
  // In stand-alone mode both FORMAT and a copy to a blank target fail. The unchanged generation
  // shows that the system database was not reopened for either.
  auto generation = DM().IBDatabaseDEF.Generation();
  EXPECT_FALSE(DM().ServerFileOperation("FORMAT", folder, ""));
  EXPECT_FALSE(DM().ServerFileOperation("FCOPY", folder, " "));
  EXPECT_EQ(DM().IBDatabaseDEF.Generation(), generation) << "refused without touching the database";
}

}  // namespace
}  // namespace rendo::db
