// Start-up with the data module: the logon on first show and the logon record removed at the end.
#include <gtest/gtest.h>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "balance/japanese_calendar.h"
#include "platform/ini_file.h"
#include <filesystem>
#include "db/data_module.h"
#include "db/system_settings.h"
#include "selection/logon.h"
#include "tests/test_support.h"
#include "standin/installation.h"
#include "wizard/main_window_logic.h"

namespace rendo::wizard {
namespace {

using test::TempDir;

// Drives the wizard's main-window logic through start-up against a freshly created installation:
// FormCreate, then InitApplication, then FirstShown, with the logon dialog replaced by a lambda
// that either logs operator 10 on or refuses. NoCaller ignores every caller-window call, so no
// launching window is notified. The fixture points the special folders at a temporary root, routes
// message boxes into a scripted service, and resets the global app values, system definition and
// process hooks, so each test starts from the same global state. LogonRows counts logon records
// through its own connection, so a test can see that closing or a failed start removed the record.
class NoCaller : public ICallerWindow {
 public:
  void Disable(uint32_t) override {}
  void Enable(uint32_t) override {}
  void BringToForeground(uint32_t) override {}
  void PostMessage(uint32_t, int32_t, int32_t, int32_t) override {}
};

class StartupLogon : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::InstallOptions o;
    o.root = root_ / "root";
    o.iterations = 1000;
    // One operator, code 10, is installed; every test logs on as that operator.
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}}, {});
    standin::Layout l(o.root);
    SpecialFolders f;
    f.appDir = l.appDir;
    f.appParentDir = l.root;
    f.commonAppData = l.root + "/ProgramData";
    f.documents = l.documents;
    f.registryFile = l.registry;
    f.tempDir = l.root + "/tmp";
    f.systemDir = "/usr";
    f.runDir = l.root + "/run";
    SetFolders(f);
    SetMessageService(boxes_);
    app::ResetAppValues();
    app::ResetSystemDef();
    // Clearing the hooks keeps a hook installed by an earlier test from reaching this one.
    app::ProcessHooks() = {};
    sysDb_ = l.sysDir + "/ldaccdef.fdb";
  }
  void TearDown() override {
    // InitApplication creates the data module and the tests leave it in place, so it is freed here
    // before the next test.
    db::FreeDM();
    SetMessageService(nullptr);
  }
  int LogonRows() {
    fb::Database sys;
    // A separate connection counts the records independently of the data module's own connections,
    // which may already be closed.
    sys.Connect(sysDb_, {"LEDRA", "tarnel", "SJIS_0208", "", false});
    // Read-committed, so rows deleted and committed by the form's connection are no longer
    // counted.
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(sys, t);
    q.SetSQL("SELECT COUNT(*) AS N FROM LOGONUSERLIST");
    q.Open();
    return q.FieldByName("N").AsInteger();
  }

  TempDir root_;
  std::string sysDb_;
  NoCaller caller_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};

TEST_F(StartupLogon, TheOperatorLogsOnAtFirstShowAndIsLoggedOffAtTheEnd) {
  TForm1Logic form(root_ / "root/app/rendo", caller_);
  ASSERT_TRUE(form.FormCreate({}));
  ASSERT_TRUE(form.InitApplication());
  ASSERT_TRUE(db::HasDM());
  // The form reads 1 as a successful logon and 2 as a refusal.
  form.ShowLogonDialog = [] {
    selection::TLogonModel logon;
    return logon.Ok("10", "admin") == selection::TLogonModel::Result::LoggedOn ? 1 : 2;
  };
  // Emptying the era table first proves that FirstShown reloads it, which the check on its first
  // entry relies on.
  balance::SetGengoArray({});
  ASSERT_TRUE(form.FirstShown());
  EXPECT_TRUE(form.LoggedOn);
  EXPECT_EQ(app::SystemDef().OpCode, 100000010);
  EXPECT_EQ(app::SystemDef().DataCheckEnabled, 1);
  EXPECT_EQ(app::SystemDef().DataFreeSelect, 0);
  EXPECT_EQ(db::SysDef().SankakuPlus, 1) << "a new operator's settings row";
  ASSERT_FALSE(balance::GengoArray()->empty());
  EXPECT_EQ(balance::GengoArray()->front().name, "令和") << "the era table comes from the system database";
  EXPECT_TRUE(db::DM().IBDatabaseDEF.Connected());
  // Exactly one logon record exists while the operator is logged on.
  EXPECT_EQ(LogonRows(), 1);

  // Closing logs the operator off, disconnects the system database and deletes the logon record.
  form.CloseConnections();
  EXPECT_FALSE(form.LoggedOn);
  EXPECT_FALSE(db::DM().IBDatabaseDEF.Connected());
  EXPECT_EQ(LogonRows(), 0);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(StartupLogon, SettingsThatCannotBeReadEndTheApplicationAndRemoveTheLogon) {
  TForm1Logic form(root_ / "root/app/rendo", caller_);
  ASSERT_TRUE(form.FormCreate({}));
  ASSERT_TRUE(form.InitApplication());
  // The logon succeeds and writes its record, then the settings table is dropped through an owner
  // connection, so only the settings read that follows the logon fails.
  form.ShowLogonDialog = [this] {
    selection::TLogonModel logon;
    bool ok = logon.Ok("10", "admin") == selection::TLogonModel::Result::LoggedOn;
    fb::Database other;  // the operator's settings table is gone
    other.Connect(sysDb_, {"SYSDBA", "", "SJIS_0208", "", false});  // the owner
    other.ExecuteImmediate("DROP TABLE SYSDEF");
    return ok ? 1 : 2;
  };
  EXPECT_FALSE(form.FirstShown());
  EXPECT_FALSE(form.LoggedOn);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  // Only the text before the first "\r\r[" is compared, because further detail follows that
  // separator; the leading part must equal the prepared constant.
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, boxes_->Boxes()[0].text.find("\r\r[")), db::kSysDefReadFailed);
  // The logon record written before the failure is removed even though the start ends.
  EXPECT_EQ(LogonRows(), 0);
}

TEST_F(StartupLogon, ARefusedLogonEndsTheApplication) {
  TForm1Logic form(root_ / "root/app/rendo", caller_);
  ASSERT_TRUE(form.FormCreate({}));
  ASSERT_TRUE(form.InitApplication());
  bool connected = false;
  // The lambda connects the system database and then refuses, to check that a refusal disconnects
  // it again.
  form.ShowLogonDialog = [&] {
    connected = db::DM().fnAccDefConnected("", db::ConnectErrors::Tell);
    return 2;
  };
  EXPECT_FALSE(form.FirstShown());
  ASSERT_TRUE(connected);
  EXPECT_FALSE(form.LoggedOn);
  EXPECT_FALSE(db::DM().IBDatabaseDEF.Connected());
  // CloseConnections is still safe to call after a start that ended.
  form.CloseConnections();
  EXPECT_EQ(LogonRows(), 0);
}

TEST_F(StartupLogon, ClosingFreesTheDataSetAndSurvivesALostSystemDatabase) {
  TForm1Logic form(root_ / "root/app/rendo", caller_);
  ASSERT_TRUE(form.FormCreate({}));
  ASSERT_TRUE(form.InitApplication());
  form.ShowLogonDialog = [] {
    selection::TLogonModel logon;
    return logon.Ok("10", "admin") == selection::TLogonModel::Result::LoggedOn ? 1 : 2;
  };
  ASSERT_TRUE(form.FirstShown());
  auto& def = app::SystemDef();
  // A data folder is created by hand, with a database built from the schema script plus one
  // ACCDEF1 row.
  def.DataPath = root_ / "root/ProgramData/CorvixZaimu/data/0001";
  std::filesystem::create_directories(def.DataPath);
  {
    // The block closes this connection before the data module opens the same file.
    fb::Database d;
    d.Create(def.DataPath + "/ldacc.fdb", {"LEDRA", "tarnel", "SJIS_0208", "", false});
    d.ExecuteScript(ReadWholeFile(standin::SchemaFolder() + "/data.sql"));
    d.ExecuteImmediate("INSERT INTO ACCDEF1 (REC) VALUES (1)");
  }
  // Mark records the data as in use in its ini file; the status that closing writes back is
  // checked below.
  ASSERT_TRUE(db::DM().fnAccDatConnected("", def.DataPath, db::InUse::Mark));
  form.DataConnected = true;
  db::DM().IBDatabaseDAT.Disconnect();  // lost meanwhile: closing connects it again to mark it free
  // The system database has gone as well, and cannot be reached again.
  db::DM().DisconnectDef();
  // Pointing SysDir at a folder that does not exist makes the reconnect during closing fail.
  def.SysDir = root_ / "root/nowhere";
  form.CloseConnections();
  EXPECT_FALSE(form.DataConnected);
  EXPECT_FALSE(form.LoggedOn);
  // Closing still reconnects the data database and writes its status, even though the system
  // database cannot be reached.
  EXPECT_EQ(IniFile(def.DataPath + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1");
  ASSERT_EQ(boxes_->Boxes().size(), 1u);  // the system database's failure, shown once
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, boxes_->Boxes()[0].text.find('\r')), db::kDefConnectFailed);
  form.FormDestroy();
}

}  // namespace
}  // namespace rendo::wizard
