// The data module when the Firebird server goes away under it: killed, or stopped so that it no
// longer answers. These tests stop, kill and start a server of their own (a private instance on its
// own port); the file operations run on the shared server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/text.h"
#include "tests/private_server.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::db {
namespace {

using test::TempDir;

// A client/server installation with one data set on a server, the system database and the data set
// connected as the administrator.
class ServerSession : public ::testing::Test {
 protected:
  void Begin(const std::string& host) {
    standin::InstallOptions o;
    o.root = root_ / "root";
    o.serverMode = 1;
    o.host = host;
    o.iterations = 1000;
    standin::DataListEntry corp;
    corp.rec = 1;
    corp.listName = "テスト";
    corp.plan.companyName = "株式会社テスト";
    corp.plan.start = *Date::Encode(2024, 4, 1);
    corp.plan.end = *Date::Encode(2025, 3, 31);
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}}, {corp});
    layout_ = std::make_unique<standin::Layout>(o.root);

    SetMessageService(boxes_);
    app::ResetSystemDef();
    app::ResetAppValues();
    ResetFatalDbError();
    app::App().ServerMode = 1;
    auto& def = app::SystemDef();
    def.HostName = host;
    def.SysDir = layout_->sysDir;
    def.DbUser = "LEDRA";
    def.DbPassword = std::getenv("RENDO_DB_PASSWORD") ? std::getenv("RENDO_DB_PASSWORD") : "tarnel";
    def.AppParentDir = layout_->root;
    def.LogDir = layout_->appDataDir + "/log";
    def.DataPath = layout_->DataFolder(1);
    def.ConnectTimeout = 2;
    def.RequestTimeout = 2;
    CreateDM();
    SetTerminateRequest([this] { ++terminations_; });
    ASSERT_TRUE(DM().fnAccDefConnected("", 1));
    ASSERT_TRUE(DM().fnAccDatConnected("", def.DataPath, 1));
  }
  void TearDown() override {
    FreeDM();
    SetTerminateRequest(nullptr);
    SetMessageService(nullptr);
  }
  // The "Error=" lines of the error log.
  std::vector<std::string> LogEntries() const {
    std::string log;
    try {
      log = test::ReadBytes(layout_->root + "/FB_ERROR.LOG");
    } catch (...) {
      return {};
    }
    std::vector<std::string> entries;
    for (size_t p = 0; (p = log.find("Error=", p)) != std::string::npos; ++p)
      entries.push_back(log.substr(p, log.find('\r', p) - p));
    return entries;
  }

  TempDir root_;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
  int terminations_ = 0;
};

class ServerRestart : public ServerSession {
 protected:
  void SetUp() override {
    if (!test::PrivateServer::Available()) GTEST_SKIP() << "no Firebird server program";
    ASSERT_TRUE(server_.Start());
    Begin(server_.Host());
  }
  test::PrivateServer server_;
};

class ServerFileOperations : public ServerSession {
 protected:
  void SetUp() override {
    if (!std::getenv("RENDO_TEST_SERVER")) GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
    Begin("localhost");
  }
};

// A server set up by scripts/fbprivate.sh: the database user that every client holds in its settings
// administers nothing there, whether it asks for the admin role or not, while the program's own work
// (which data sets are attached, validation) goes on; SYSDBA, whose password no client holds, still
// administers.
TEST_F(ServerRestart, TheClientsDatabaseUserAdministersNothing) {
  std::string host = server_.Host();
  std::string folder = layout_->DataFolder(1);
  std::string sysFile = fb::DatabaseName(1, host, layout_->sysDir, "ldaccdef.fdb");
  std::string datFile = fb::DatabaseName(1, host, folder, "ldacc.fdb");
  auto select = [](fb::Database& db, const std::string& sql) {
    fb::Transaction t(db, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(db, t);
    q.SetSQL(sql);
    q.Open();
    q.Close();
    t.Commit();
  };
  for (const std::string role : {"", "RDB$ADMIN"}) {
    SCOPED_TRACE("role " + role);
    fb::ConnectParams p{"LEDRA", app::SystemDef().DbPassword, "SJIS_0208", role, false};
    for (const auto& file : {sysFile, datFile}) {
      SCOPED_TRACE(file);
      fb::Database db;
      db.Connect(file, p);
      for (const char* sql : {"CREATE USER INTRUDER PASSWORD 'intruder'", "ALTER USER SYSDBA PASSWORD 'taken'",
                              "CREATE OR ALTER USER LEDRA PASSWORD 'tarnel' GRANT ADMIN ROLE",
                              "CREATE GLOBAL MAPPING TAKE USING PLUGIN Srp FROM USER LEDRA TO ROLE RDB$ADMIN"})
        EXPECT_THROW(db.ExecuteImmediate(sql), fb::EFbError) << sql;
      if (file == sysFile) EXPECT_THROW(select(db, "SELECT PWSALT, PWHASH, PWITER FROM OPERATORMST"), fb::EFbError);
    }
    EXPECT_THROW(fb::Services(host, p).AttachedDatabases(), fb::EFbError);
  }
  fb::ConnectParams admin{"SYSDBA", Trim(test::ReadBytes(server_.Folder() + "/sysdba")), "SJIS_0208", "", false};
  EXPECT_FALSE(fb::Services(host, admin).AttachedDatabases().empty()) << "SYSDBA's password is unchanged";

  EXPECT_TRUE(DM().AccDatInConnection(1, "", 1, folder));
  EXPECT_FALSE(DM().AccDatInConnection(1, "", 0, folder));
  EXPECT_TRUE(DM().IBDatabaseDAT.Connected()) << "the own connection comes back";
  EXPECT_TRUE(DM().AccDatInConnection(0, "", 1, layout_->sysDir));
  EXPECT_TRUE(boxes_->Boxes().empty()) << boxes_->Boxes()[0].text;
  // It owns the data sets, so it validates them.
  DM().IBDatabaseDAT.Disconnect();
  fb::ConnectParams user{"LEDRA", app::SystemDef().DbPassword, "SJIS_0208", "", false};
  EXPECT_NO_THROW(EXPECT_TRUE(fb::Services(host, user).Validate(JoinPath(folder, "ldacc.fdb")).empty()));
}

TEST_F(ServerRestart, AKilledServerThatComesBackIsReconnected) {
  ASSERT_TRUE(server_.Kill());
  ASSERT_TRUE(server_.Start());
  EXPECT_EQ(DM().fnGetDataBaseVer(), "0.0.0");  // the operation that met the lost connection
  EXPECT_TRUE(boxes_->Boxes().empty()) << "a lost connection shows no message of its own";
  EXPECT_FALSE(FatalDbError());
  EXPECT_TRUE(DM().IBDatabaseDEF.Connected());
  EXPECT_TRUE(DM().IBDatabaseDAT.Connected());
  EXPECT_EQ(DM().fnGetDataBaseVer(), "10.0.0");  // both connections work again
  EXPECT_EQ(LogEntries().size(), 1u);
  EXPECT_EQ(terminations_, 0);
}

// Every failed step of the reconnect is logged; the user sees the one fatal box. A server killed and
// one that stopped answering (after the request timeout, then the connect timeout) end alike.
TEST_F(ServerRestart, AServerThatStaysDownEndsTheApplicationAndEveryFailedStepIsLogged) {
  for (bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "stopped" : "killed");
    if (frozen) {
      ASSERT_TRUE(server_.Start());
      FreeDM();
      ResetFatalDbError();
      boxes_->Clear();
      std::filesystem::remove(layout_->root + "/FB_ERROR.LOG");
      terminations_ = 0;
      CreateDM();
      ASSERT_TRUE(DM().fnAccDefConnected("", 1));
      ASSERT_TRUE(DM().fnAccDatConnected("", app::SystemDef().DataPath, 1));
      ASSERT_TRUE(server_.Freeze());
    } else {
      ASSERT_TRUE(server_.Kill());
    }
    auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(DM().fnGetDataBaseVer(), "0.0.0");
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_TRUE(FatalDbError());
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Error);
    EXPECT_EQ(boxes_->Boxes()[0].text, std::string(kNetworkLostText) + kFatalTail);
    auto log = LogEntries();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("Error=TDM.fnGetDataBaseVer [", 0), 0u) << log[0];
    EXPECT_EQ(log[1].rfind("Error=TDM.fnAccDefConnected [335544721]", 0), 0u) << log[1];
    EXPECT_EQ(terminations_, 1);
    if (frozen) server_.Thaw();
  }
}

TEST_F(ServerFileOperations, FileOperationsAndAttachmentsGoThroughTheServer) {
  std::string folder = layout_->DataFolder(1);
  test::WriteBytes(folder + "/note.txt", "memo");
  EXPECT_TRUE(DM().DataDirExists(folder, 1));
  EXPECT_TRUE(DM().DataFileExists(folder + "/note.txt", 1));
  EXPECT_TRUE(DM().DataCopyFile(folder + "/note.txt", folder + "/copy.txt", 1));
  EXPECT_TRUE(DM().DataMoveFile(folder + "/copy.txt", folder + "/moved.txt", 1));
  EXPECT_FALSE(DM().DataFileExists(folder + "/copy.txt", 1));
  EXPECT_EQ(test::ReadBytes(folder + "/moved.txt"), "memo");
  EXPECT_TRUE(DM().DataDeleteFile(folder + "/moved.txt", 1, false));
  EXPECT_TRUE(DM().DataForceDirs(folder + "/x/y", 1));
  EXPECT_TRUE(DM().DataRemoveDir(folder + "/x", 1, false));
  EXPECT_FALSE(DM().DataDirExists(folder + "/x", 1));
  EXPECT_EQ(DM().DataShortFileName(folder + "/../0001/ldacc.fdb", 1), folder + "/ldacc.fdb");
  EXPECT_EQ(DM().GetDataListRecNo(folder), std::make_pair(1, 0));
  EXPECT_TRUE(boxes_->Boxes().empty());

  // Outside the data area the server refuses, and says so.
  EXPECT_FALSE(DM().DataFileExists("/etc/passwd", 1));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, boxes_->Boxes()[0].text.find('\r')),
            "サーバーへのファイル操作(FEXIST)に失敗しました。");

  // The open data set is attached on the server; without it nobody uses the file.
  EXPECT_TRUE(DM().AccDatInConnection(1, "", 1, folder));
  EXPECT_FALSE(DM().AccDatInConnection(1, "", 0, folder));
  EXPECT_TRUE(DM().IBDatabaseDAT.Connected()) << "the own connection comes back";
  EXPECT_TRUE(DM().AccDatInConnection(0, "", 1, layout_->sysDir));

  // "127.0.0.1" is the local name, still reaching the server.
  EXPECT_TRUE(DM().fnAccDatConnected("127.0.0.1", folder, 0));
  EXPECT_EQ(DM().fnGetDataBaseVer(), "10.0.0");
  DM().AccDatDisConnect(folder, 0, 0);

  // A database dropped through the server.
  std::string scratch = layout_->sysDir + "/scratch";
  ASSERT_TRUE(DM().DataForceDirs(scratch, 1));
  {
    fb::Database db;
    db.Create("localhost:" + scratch + "/ldacc.fdb", {"LEDRA", app::SystemDef().DbPassword, "SJIS_0208", "", false});
  }
  EXPECT_TRUE(DM().AccDatDropDatabase("localhost", scratch));
  EXPECT_FALSE(DM().DataFileExists(scratch + "/ldacc.fdb", 1));
}

}  // namespace
}  // namespace rendo::db
