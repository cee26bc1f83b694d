// Tests against a stand-in installation: its data list entries and the system definition pointed at it.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/dates.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::test {

// A data set of the fiscal year 2024/04/01 to 2025/03/31 with the data code "00<rec>", the company
// "会社<rec>" and journals seeded by its number, granted to 経理 花子 (login code 11).
inline standin::DataListEntry StandinEntry(int rec, const std::string& listName, standin::BookKind kind, int codeType,
                                           int fiscalYear = 1) {
  standin::DataListEntry e;
  e.rec = rec;
  e.listName = listName;
  e.plan.kind = kind;
  e.plan.codeType = codeType;
  e.plan.dataCode = "00" + std::to_string(rec);
  e.plan.companyName = "会社" + std::to_string(rec);
  e.plan.fiscalYear = fiscalYear;
  e.plan.start = *Date::Encode(2024, 4, 1);
  e.plan.end = *Date::Encode(2025, 3, 31);
  e.plan.seed = static_cast<unsigned>(rec);
  e.licensed = {11};
  return e;
}

// The Firebird server of the client/server tests: RENDO_TEST_SERVER_HOST (a host, or host/port),
// else localhost; its database user's password RENDO_DB_PASSWORD, else the demo's.
inline std::string TestServerHost() {
  const char* host = std::getenv("RENDO_TEST_SERVER_HOST");
  return host && *host ? host : "localhost";
}
inline std::string TestServerPassword() {
  const char* pw = std::getenv("RENDO_DB_PASSWORD");
  return pw && *pw ? pw : "tarnel";
}

// A client/server installation under root served by the test server, with cheap password hashes.
inline standin::InstallOptions TestServerInstallation(const std::string& root) {
  standin::InstallOptions o;
  o.root = root;
  o.serverMode = 1;
  o.host = TestServerHost();
  o.dbPassword = TestServerPassword();
  o.iterations = 1000;
  return o;
}

// The process-wide values as a new process has them; boxes are answered by the script.
inline void ResetProcessValues(std::shared_ptr<ScriptedMessageService> boxes) {
  SetMessageService(std::move(boxes));
  app::ResetSystemDef();
  app::ResetAppValues();
  app::ProcessHooks() = {};
  db::ResetFatalDbError();
}

// The folders and the database user of the installation, as its stand-alone logon sets them.
inline void UseStandinInstallation(const standin::Layout& l) {
  auto& def = app::SystemDef();
  def.SysDir = l.sysDir;
  def.AppDir = l.appDir;
  def.DbUser = "LEDRA";
  def.DbPassword = "tarnel";
  def.AppParentDir = l.root;
  def.LogDir = l.appDataDir + "/log";
}

// The rows of LOGONUSERLIST in the system database; nothing stays connected.
inline int LogonRows() {
  EXPECT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  fb::TransactionGuard guard(db::DM().IBTransactionDEF);
  fb::Query q(db::DM().IBDatabaseDEF, db::DM().IBTransactionDEF);
  q.SetSQL("SELECT COUNT(*) AS N FROM LOGONUSERLIST");
  q.Open();
  int n = q.FieldByName("N").AsInteger();
  q.Close();
  guard.Commit();
  db::DM().DisconnectDef();
  return n;
}

// Runs an update with the parameter P on the database of the data set in folder; nothing stays connected.
inline void ExecOnDataSet(const std::string& folder, const std::string& sql, const std::string& param) {
  ASSERT_TRUE(db::DM().fnAccDatConnected("", folder, db::InUse::Leave));
  {
    fb::TransactionGuard guard(db::DM().IBTransactionDAT);
    fb::Query q(db::DM().IBDatabaseDAT, db::DM().IBTransactionDAT);
    q.SetSQL(sql);
    q.SetParam("P", param);
    q.ExecSQL();
    guard.Commit();
  }
  db::DM().AccDatDisConnect("", db::OnClose::Close);
}

// An installation made once for a test suite under a temporary root (its folder "root"): the demo's
// operators with cheap password hashes and the data sets.
inline TempDir* NewSuiteInstallation(const std::vector<standin::DataListEntry>& sets) {
  auto* root = new TempDir();
  standin::InstallOptions o;
  o.root = *root / "root";
  o.iterations = 1000;
  standin::CreateInstallation(o, standin::DemoOperators(), sets);
  return root;
}

// A test on the suite's installation as the administrator (code 10): the process-wide values reset,
// the installation's folders and database user set, the data module created.
inline std::unique_ptr<standin::Layout> StartAsAdministrator(const std::string& root,
                                                             std::shared_ptr<ScriptedMessageService> boxes) {
  ResetProcessValues(std::move(boxes));
  auto layout = std::make_unique<standin::Layout>(root);
  UseStandinInstallation(*layout);
  auto& def = app::SystemDef();
  def.OpCode = 100000010;
  def.OpName = "管理者";
  def.JobLevel = 9;
  db::CreateDM();
  return layout;
}

// A suite on one installation of the demo's data sets that Keep{}(entry) accepts, made once; each
// test starts as the administrator, its boxes answered by the script.
template <class Keep>
class DemoSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<standin::DataListEntry> sets;
    for (auto& e : standin::DemoDataSets())
      if (Keep{}(e)) sets.push_back(e);
    root_ = NewSuiteInstallation(sets);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { layout_ = StartAsAdministrator(*root_ / "root", boxes_); }
  void TearDown() override {
    db::FreeDM();
    SetMessageService(nullptr);
  }

  inline static TempDir* root_ = nullptr;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};

}  // namespace rendo::test
