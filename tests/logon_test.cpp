// The logon against the stand-in installation.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/ini_file.h"
#include "platform/widgets/qt_cursor.h"
#include "selection/logon.h"
#include "selection/widgets/logon_box.h"
#include "tests/test_support.h"
#include "tests/widget_support.h"
#include "standin/installation.h"

namespace rendo::selection {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Result = TLogonModel::Result;

class Logon : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TempDir();
    standin::InstallOptions o;
    o.root = *root_ / "root";
    o.iterations = 1000;
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}, {11, "経理 花子", "hanako", 1}}, {});
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  // Each test resets the global settings and points them at the suite's installation. CONNECT is
  // written back to 0, the value from which the first test expects Mode() 0.
  void SetUp() override {
    SetMessageService(boxes_);
    app::ResetSystemDef();
    app::ResetAppValues();
    app::App().AppDisplayName = app::kAppDisplayName;
    db::ResetFatalDbError();
    layout_ = std::make_unique<standin::Layout>(*root_ / "root");
    auto& def = app::SystemDef();
    def.LocalIniPath = layout_->localIni;
    def.PcName = "PC-TEST";
    def.AppParentDir = layout_->root;
    def.LogDir = layout_->appDataDir + "/log";
    IniFile(layout_->localIni).WriteString("APPLICATION", "CONNECT", "0");
    db::CreateDM();
  }
  // Removes the logon record a connected session left behind, before the data module is freed.
  void TearDown() override {
    if (db::HasDM() && db::DM().IBDatabaseDEF.Connected()) db::DM().DeleteLogonInfo();
    db::FreeDM();
    SetMessageService(nullptr);
  }
  // The texts of the message boxes shown, in order.
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes_->Boxes()) t.push_back(b.text);
    return t;
  }

  static TempDir* root_;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};
TempDir* Logon::root_ = nullptr;

TEST_F(Logon, TheOperatorIsIdentifiedAndTheModeRemembered) {
  TLogonModel logon;
  EXPECT_EQ(logon.Mode(), 0);
  EXPECT_FALSE(logon.ServerSettingsEnabled());
  EXPECT_EQ(logon.Greeting(), "カルデン連動コンポーネント を利用するには、");
  // Code "10" is typed as the short login code. The full operator code in OpCode comes back from
  // the database.
  ASSERT_EQ(logon.Ok("10", "admin"), Result::LoggedOn);
  const auto& def = app::SystemDef();
  EXPECT_EQ(def.LoginCode, 10);
  EXPECT_EQ(def.OpCode, 100000010);  // from the procedure's LOGINCODE
  EXPECT_EQ(def.OpName, "管理者");
  EXPECT_EQ(def.JobLevel, 9);
  EXPECT_EQ(def.SysDir, layout_->sysDir);
  EXPECT_EQ(def.DbUser, "LEDRA");
  EXPECT_TRUE(boxes_->Boxes().empty());
  // A successful logon leaves CONNECT in the local ini unchanged.
  EXPECT_EQ(IniFile(layout_->localIni).ReadString("APPLICATION", "CONNECT"), "0");
}

TEST_F(Logon, ATakenOverRecordLogsOnAndTheCodeComesFromTheProcedure) {
  TLogonModel logon;
  ASSERT_EQ(logon.Ok("10", "admin"), Result::LoggedOn);
  // Again from the same computer: the procedure takes the record over (NUM 1), a logon all the same.
  // The full operator code is typed this time; OpCode is built from the LOGINCODE that comes back.
  EXPECT_EQ(logon.LastNum(), 0);
  // A second model from the same PC name while the first session's record still exists.
  TLogonModel again;
  ASSERT_EQ(again.Ok("100000010", "admin"), Result::LoggedOn);
  EXPECT_EQ(again.LastNum(), 1);
  EXPECT_EQ(app::SystemDef().LoginCode, 10);
  EXPECT_EQ(app::SystemDef().OpCode, 100000010);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Logon, AFailureInsideTheLogonProcedureEndsTheApplication) {
  app::SystemDef().PcName = "PC-😀";  // a computer name the database's character set cannot hold
  TLogonModel logon;
  EXPECT_EQ(logon.Ok("10", "admin"), Result::EndApplication);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  const std::string& text = boxes_->Boxes()[0].text;
  // Only the part before the details section is compared, since what follows depends on the error.
  EXPECT_EQ(text.substr(0, text.find("\r\r[詳細情報]")), "ログイン処理に失敗しました。\rカルデン連動コンポーネントを終了します。");
  app::SystemDef().PcName = "PC-TEST";
}

TEST_F(Logon, RefusalsKeepTheDialogWithTheirMessages) {
  TLogonModel logon;
  // Code 9 names no operator, so the dialog stays.
  EXPECT_EQ(logon.Ok("9", "admin"), Result::Stay);
  EXPECT_FALSE(db::DM().IBDatabaseDEF.Connected()) << "code 9 is refused before any database access";
  EXPECT_EQ(logon.FocusAfter(), TLogonModel::Focus::Code);
  EXPECT_EQ(logon.Ok("", "admin"), Result::Stay);
  EXPECT_EQ(logon.Ok("10", "wrong"), Result::Stay);
  EXPECT_EQ(logon.FocusAfter(), TLogonModel::Focus::Code);
  // An unknown code, an empty code and a wrong password all show the same text.
  EXPECT_EQ(Texts(), std::vector<std::string>(3, kWrongCodeOrPassword));

  // The same operator from another computer while the first session lives.
  fb::Database other;
  // A second connection to the system database, standing for another computer, with the same
  // database user that SystemDef reports after logon.
  other.Connect(JoinPath(layout_->sysDir, "ldaccdef.fdb"), {"LEDRA", "tarnel", "SJIS_0208", "", false});
  {
    fb::Transaction t(other, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(other, t);
    // Calls the logon procedure directly as PC-OTHER for operator 11. NUM 0 means a new record,
    // not a takeover.
    q.SetSQL("SELECT NUM FROM LOGONUSERTEST('PC-OTHER', 10000, 11, 2, 'hanako')");
    q.Open();
    ASSERT_EQ(q.FieldByName("NUM").AsInteger(), 0);
    q.Close();
    t.Commit();
  }
  boxes_->Clear();
  // Operator 11 logging on from PC-TEST is now refused, because PC-OTHER holds the record.
  EXPECT_EQ(logon.Ok("11", "hanako"), Result::Stay);
  EXPECT_EQ(Texts(), std::vector<std::string>{kAlreadyLoggedOn});
  fb::Transaction t(other, fb::TransactionKind::ReadCommitted);
  t.Start();
  fb::Query d(other, t);
  // Empties the logon list through the other connection, because the installation is shared by
  // every test in the suite.
  d.SetSQL("DELETE FROM LOGONUSERLIST");
  d.ExecSQL();
  t.Commit();
}

TEST_F(Logon, ServerSettingsAndUnreachableDatabases) {
  TLogonModel logon;
  // Client/server without a computer name: no connection is tried.
  IniFile ini(layout_->localIni);
  ini.WriteString("SERVER", "HOSTNAME", "");
  // Mode 1 takes the server host from the ini's SERVER section and enables the server settings.
  logon.SetMode(1);
  EXPECT_TRUE(logon.ServerSettingsEnabled());
  EXPECT_EQ(logon.Ok("10", "admin"), Result::Stay);
  EXPECT_FALSE(db::DM().IBDatabaseDEF.Connected());
  // A server that does not answer.
  ini.WriteString("SERVER", "HOSTNAME", "localhost/3059");
  EXPECT_EQ(logon.Ok("10", "admin"), Result::Stay);
  // Stand-alone with the system database gone.
  logon.SetMode(0);
  // A system directory that does not exist makes the stand-alone connection fail, which gives the
  // third text.
  ini.WriteString("LOCAL", "SYSDIR", layout_->root + "/nowhere");
  EXPECT_EQ(logon.Ok("10", "admin"), Result::Stay);
  // Puts SYSDIR back and sets HOSTNAME to localhost for the later tests of the suite.
  ini.WriteString("LOCAL", "SYSDIR", layout_->sysDir);
  ini.WriteString("SERVER", "HOSTNAME", "localhost");

  // One box per failed attempt, each cause with its own text; the first came without any
  // connection attempt.
  auto t = Texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]ボタンを押して正しい情報を入力して下さい。");
  EXPECT_EQ(t[1],
            "ログイン処理に失敗しました。以下の理由が考えられます。\r"
            "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。\r"
            "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。\r"
            "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)が有効の場合は、このアプリケーションがサーバーと通信できる状態か確認して下さい。");
  EXPECT_EQ(t[2], "ログイン処理に失敗しました。以下の理由が考えられます。\r１）データファイルが見つからない。\r"
                  "２）別のプロセスがデータファイルを使用中。");
}

// A server that takes connections and never answers; tells when one came in.
class SilentServer {
 public:
  // The address is value-initialised, so sin_port is 0 and the system picks a free loopback port,
  // which getsockname then reads back into port_.
  explicit SilentServer(std::function<void()> connected) : connected_(std::move(connected)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Accepts in a loop and calls connected_ for each connection, but never reads or writes, so
    // the client waits until its own timeout.
    thread_ = std::thread([this] {
      // accept fails once the destructor shuts down and closes fd_, which ends the loop so join
      // can return.
      for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0;) {
        accepted_.push_back(c);
        connected_();
      }
    });
  }
  // shutdown before close wakes the blocked accept. The accepted sockets are closed only after
  // join, when the thread no longer touches accepted_.
  ~SilentServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    for (int c : accepted_) ::close(c);
  }
  int Port() const { return port_; }

 private:
  std::function<void()> connected_;
  int fd_;
  int port_ = 0;
  std::thread thread_;
  // Written only by the accept thread until the destructor's join.
  std::vector<int> accepted_;
};

// A server that accepts the connection and never answers: the dialog waits the connect timeout (a
// setting) under the hourglass, then tells the client/server reasons, with the cursor back to normal.
TEST_F(Logon, TheDialogWaitsForASilentServerOnlyTheConnectTimeoutUnderTheHourglass) {
  // The dialog's widgets need a running Qt application.
  test::Application();
  // A real Qt cursor, so the busy state can be observed while the connection is being made.
  SetScreenCursor(std::make_shared<QtScreenCursor>());
  std::atomic<int> busyWhenConnected{-1};
  // -1 until a connection arrives, then 1 if the cursor was busy at that moment, or 0. It is
  // atomic because the server thread sets it.
  SilentServer silent([&] { busyWhenConnected = QtScreenCursor().IsBusy() ? 1 : 0; });
  IniFile ini(layout_->localIni);
  // Points the client at the silent server's chosen port.
  ini.WriteString("SERVER", "HOSTNAME", "127.0.0.1/" + std::to_string(silent.Port()));
  ini.WriteString("APPLICATION", "CONNECT", "1");
  // With a two-second timeout, the click is expected to take at least 1.5 s and well under 10 s.
  app::SystemDef().ConnectTimeout = 2;

  TLogonBox box;
  box.findChild<QLineEdit*>("txtOpCode")->setText("10");
  box.findChild<QLineEdit*>("txtPassword")->setText("admin");
  auto began = std::chrono::steady_clock::now();
  // The click runs the whole logon before returning, so the measured time is the wait itself.
  box.findChild<QPushButton*>("OKBtn")->click();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Restores the cursor setting before the checks, so a failed assertion does not leave the Qt
  // cursor installed.
  SetScreenCursor(nullptr);

  EXPECT_GE(waited, 1.5);
  EXPECT_LT(waited, 10);
  EXPECT_EQ(busyWhenConnected, 1) << "the hourglass is up while connecting";
  EXPECT_FALSE(QtScreenCursor().IsBusy());
  // 0 means the dialog was neither accepted nor rejected.
  EXPECT_EQ(box.result(), 0) << "the dialog stays";
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "ログイン処理に失敗しました。以下の理由が考えられます。\r"
                         "１）サーバー上でFireBirdサービスが起動しているか確認して下さい。\r"
                         "２）ログイン画面の[サーバー設定]ボタンを押して正しい情報が設定されているか確認して下さい。\r"
                         "３）Windowsファイヤーウォール(市販のセキュリティソフト含む)が有効の場合は、このアプリケーションがサーバーと通信できる状態か確認して下さい。"});
  // Restores the ini values the rest of the suite expects.
  ini.WriteString("SERVER", "HOSTNAME", "localhost");
  ini.WriteString("APPLICATION", "CONNECT", "0");
}

}  // namespace
}  // namespace rendo::selection
