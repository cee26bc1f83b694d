// The data module when the Firebird server goes away under it. The server is stopped and started
// again here, so no other test that uses the server runs at the same time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "tests/test_support.h"
#include "tools/standin/installation.h"

namespace rendo::db {
namespace {

using test::TempDir;

class ServerRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("RENDO_TEST_SERVER")) GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
    standin::InstallOptions o;
    o.root = root_ / "root";
    o.serverMode = 1;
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
    def.HostName = "localhost";
    def.SysDir = layout_->sysDir;
    def.DbUser = "LEDRA";
    def.DbPassword = std::getenv("RENDO_DB_PASSWORD") ? std::getenv("RENDO_DB_PASSWORD") : "tarnel";
    def.AppParentDir = layout_->root;
    def.LogDir = layout_->appDataDir + "/log";
    def.DataPath = layout_->DataFolder(1);
    CreateDM();
    SetTerminateRequest([this] { ++terminations_; });
    ASSERT_TRUE(DM().fnAccDefConnected("", 1));
    ASSERT_TRUE(DM().fnAccDatConnected("", def.DataPath, 1));
  }
  void TearDown() override {
    Server("start");  // whatever the test did, the server runs again for the others
    FreeDM();
    SetTerminateRequest(nullptr);
    SetMessageService(nullptr);
  }
  static void Server(const char* action) {
    std::string cmd = std::string(RENDO_SOURCE_DIR) + "/scripts/fbserver.sh " + action + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  }
  static void KillServer() { ASSERT_EQ(std::system("pkill -KILL -x firebird"), 0); }
  int LogEntries() const {
    std::string log;
    try {
      log = test::ReadBytes(layout_->root + "/FB_ERROR.LOG");
    } catch (...) {
      return 0;
    }
    int n = 0;
    for (size_t p = 0; (p = log.find("Error=", p)) != std::string::npos; ++p) ++n;
    return n;
  }

  TempDir root_;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
  int terminations_ = 0;
};

TEST_F(ServerRestart, AKilledServerThatComesBackIsReconnected) {
  KillServer();
  Server("start");
  EXPECT_EQ(DM().fnGetDataBaseVer(), "0.0.0");  // the operation that met the lost connection
  EXPECT_TRUE(boxes_->Boxes().empty()) << "a lost connection shows no message of its own";
  EXPECT_FALSE(FatalDbError());
  EXPECT_TRUE(DM().IBDatabaseDEF.Connected());
  EXPECT_TRUE(DM().IBDatabaseDAT.Connected());
  EXPECT_EQ(DM().fnGetDataBaseVer(), "10.0.0");  // both connections work again
  EXPECT_EQ(LogEntries(), 1);
  EXPECT_EQ(terminations_, 0);
}

TEST_F(ServerRestart, AServerThatStaysDownEndsTheApplication) {
  KillServer();
  EXPECT_EQ(DM().fnGetDataBaseVer(), "0.0.0");
  EXPECT_TRUE(FatalDbError());
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Error);
  EXPECT_EQ(boxes_->Boxes()[0].text, std::string(kNetworkLostText) + kFatalTail);
  EXPECT_EQ(LogEntries(), 1);
  EXPECT_EQ(terminations_, 1);
}

}  // namespace
}  // namespace rendo::db
