// The database engine as the program uses it: folders named in Japanese in both modes, the embedded
// engine's own lock folder, and bounded waits on a server that has stopped answering.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "tests/private_server.h"
#include "tests/standin_session.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::db {
namespace {

namespace fs = std::filesystem;
using test::PrivateServer;
using test::TempDir;

constexpr const char* kJapaneseRoot = "かいしゃ・会社データ①髙";
constexpr const char* kJapaneseDataFolder = "データ①㈱髙";

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

fb::ConnectParams Ledra() { return {"LEDRA", "tarnel", "SJIS_0208", "", false}; }

// The files of a data folder handed to the shared server's user, as the stand-in does for its own.
void HandToFirebird(const std::string& folder) {
  const passwd* pw = ::getpwnam("firebird");
  if (!pw) return;
  for (auto& e : fs::recursive_directory_iterator(folder)) (void)!::chown(e.path().c_str(), pw->pw_uid, pw->pw_gid);
  (void)!::chown(folder.c_str(), pw->pw_uid, pw->pw_gid);
}

// What start-up and the logon leave for the administrator of an installation in the mode, with the
// real data check behind the hook.
void BeginSession(const standin::Layout& layout, int mode, const std::string& host) {
  test::BeginOperatorSession(layout, 100000010, "管理者");
  app::App().ServerMode = mode;
  auto& def = app::SystemDef();
  def.HostName = mode == 1 ? host : "";
  def.DbPassword = "tarnel";
  app::ProcessHooks().DataCheckHook = [](const std::string& h, const std::string& f, int quiet) {
    return DM().DataCheck(h, f, quiet);
  };
}

std::string InfoStatus(const std::string& folder) {
  return IniFile(TDataInfomation::IniFileName(folder)).ReadString("DATASTS", "STATUS", "");
}

int DataStatus(int rec) {
  fb::TransactionGuard guard(DM().IBTransactionDEF);
  fb::Query q(DM().IBDatabaseDEF, DM().IBTransactionDEF);
  q.SetSQL("SELECT DATA_STATUS FROM DATALIST WHERE REC=:REC");
  q.SetParam("REC", int64_t{rec});
  q.Open();
  return q.FieldByName("DATA_STATUS").AsInteger();
}

// ---- Folders named in Japanese --------------------------------------------------------------------------

enum class Where { Embedded, PrivateServer, SharedServer };

class JapaneseFolders : public ::testing::TestWithParam<Where> {
 protected:
  void SetUp() override {
    if (GetParam() == Where::SharedServer && !std::getenv("RENDO_TEST_SERVER"))
      GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
    if (GetParam() == Where::PrivateServer) {
      if (!PrivateServer::Available()) GTEST_SKIP() << "no Firebird server program";
      server_ = std::make_unique<PrivateServer>();
      ASSERT_TRUE(server_->Start());
    }
    mode_ = GetParam() == Where::Embedded ? 0 : 1;
    host_ = server_ ? server_->Host() : "localhost";
    standin::InstallOptions o;
    o.root = dir_ / kJapaneseRoot;
    o.serverMode = mode_;
    o.host = host_;
    o.iterations = 1000;
    if (GetParam() == Where::SharedServer) fs::permissions(dir_.Path(), fs::perms::all);
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}},
                                {test::StandinEntry(1, "データ1", standin::BookKind::Corporation, 1)});
    layout_ = std::make_unique<standin::Layout>(o.root);
    // The same data set once more in a folder named in Japanese.
    japanese_ = JoinPath(JoinPath(layout_->sysDir, kJapaneseDataFolder), "0001");
    fs::create_directories(japanese_);
    fs::copy(layout_->DataFolder(1), japanese_, fs::copy_options::recursive);
    if (GetParam() == Where::SharedServer) HandToFirebird(JoinPath(layout_->sysDir, kJapaneseDataFolder));
    SetMessageService(boxes_);
    BeginSession(*layout_, mode_, host_);
  }
  void TearDown() override {
    if (HasDM()) FreeDM();
    app::ProcessHooks() = {};
    SetMessageService(nullptr);
  }

  TempDir dir_;
  std::unique_ptr<PrivateServer> server_;
  int mode_ = 0;
  std::string host_;
  std::unique_ptr<standin::Layout> layout_;
  std::string japanese_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};

TEST_P(JapaneseFolders, OpenMarkReleaseAndValidateWithoutAnyDamageMark) {
  ASSERT_TRUE(DM().fnAccDefConnected(host_, db::ConnectErrors::Tell)) << (boxes_->Boxes().empty() ? "" : boxes_->Boxes()[0].text);
  for (const std::string& folder : {layout_->DataFolder(1), japanese_}) {
    SCOPED_TRACE(folder);
    ASSERT_TRUE(DM().fnAccDatConnected(host_, folder, db::InUse::Mark)) << (boxes_->Boxes().empty() ? "" : boxes_->Boxes()[0].text);
    EXPECT_EQ(DM().fnGetDataBaseVer(), "10.0.0");
    if (mode_ == 0) {
      EXPECT_EQ(InfoStatus(folder), "2") << "marked in use";
    } else {
      EXPECT_TRUE(DM().AccDatInConnection(1, host_, 1, folder)) << "the server lists the file by its name";
    }
    DM().AccDatDisConnect(folder, db::OnClose::WriteInfo);
    // A sound data set validates sound, named in Japanese too.
    bool tcp = mode_ == 1;
    EXPECT_TRUE(DM().ValidateDataBase(tcp, host_, JoinPath(folder, "ldacc.fdb")));
    if (mode_ == 0) {
      EXPECT_EQ(InfoStatus(folder), "1");
    }
  }
  EXPECT_EQ(DataStatus(1), 0);
  EXPECT_TRUE(boxes_->Boxes().empty()) << boxes_->Boxes()[0].text;
}

// The command on the same folders, in a process that never set its character type.
TEST_P(JapaneseFolders, TheCommandExportsFromThemIntoAJapaneseFolder) {
  TempDir out;
  std::string file = JoinPath(out / "中間ファイル①", "㈱髙橋.xml");
  fs::create_directories(fs::path(file).parent_path());
  std::vector<std::string> argv = {RENDO_EXPORT_BINARY, "--operator", "10", "--data", japanese_, "--output", file};
  if (mode_ == 1) argv.insert(argv.begin() + 1, "--server");
  test::ChildRun run = test::RunChild(argv, {{"CORVIX_ROOT", layout_->root}, {"RENDO_PASSWORD", "admin"}}, 180);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, file + "\n");
  EXPECT_TRUE(fs::exists(file));
  if (mode_ == 0) {
    EXPECT_EQ(InfoStatus(japanese_), "1");
  }
}

// A connection that fails for a reason other than damage leaves every mark as it was: the data check
// that follows a failed connection does not take the same failure for damage.
class JapaneseFoldersOnAServer : public JapaneseFolders {};

TEST_P(JapaneseFoldersOnAServer, FailuresThatAreNotDamageNeverMarkTheDataSet) {
  ASSERT_TRUE(DM().fnAccDefConnected(host_, db::ConnectErrors::Tell));
  // The registered folder, whose data list row a damage mark would reach.
  std::string folder = layout_->DataFolder(1);
  fb::Database holder;
  std::string file = JoinPath(folder, "ldacc.fdb");
  struct Case {
    const char* what;
    std::function<void()> breakIt, mendIt;
  };
  std::vector<Case> cases = {
      {"a wrong database password", [] { app::SystemDef().DbPassword = "wrong"; },
       [] { app::SystemDef().DbPassword = "tarnel"; }},
      {"the file held by the embedded engine", [&] { holder.Connect(file, Ledra()); }, [&] { holder.Disconnect(); }},
  };
  if (server_)
    cases.push_back({"the server stopped", [&] { server_->Stop(); }, [&] { server_->Start(); }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakIt();
    EXPECT_FALSE(DM().fnAccDatConnected(host_, folder, db::InUse::Mark));
    EXPECT_EQ(DM().DamageFound(), 0);
    c.mendIt();
    DM().DisconnectDef();
    ASSERT_TRUE(DM().fnAccDefConnected(host_, db::ConnectErrors::Tell));
    EXPECT_EQ(DataStatus(1), 0);
  }
  EXPECT_TRUE(DM().fnAccDatConnected(host_, folder, db::InUse::Leave)) << "still sound";
}

std::string WhereName(const ::testing::TestParamInfo<Where>& info) {
  switch (info.param) {
    case Where::Embedded: return "Embedded";
    case Where::PrivateServer: return "PrivateServer";
    case Where::SharedServer: return "SharedServer";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Modes, JapaneseFolders,
                         ::testing::Values(Where::Embedded, Where::PrivateServer, Where::SharedServer), WhereName);
// The embedded engine takes any password and is the only engine in its process.
INSTANTIATE_TEST_SUITE_P(Servers, JapaneseFoldersOnAServer, ::testing::Values(Where::PrivateServer, Where::SharedServer),
                         WhereName);

// ---- The embedded engine's lock folder ------------------------------------------------------------------

TEST(EngineLockFolder, IsTheProgramsOwnAndStillNoFileIsOpenedByTwoEngines) {
  if (!PrivateServer::Available()) GTEST_SKIP() << "no Firebird server program";
  PrivateServer server;
  ASSERT_TRUE(server.Start());
  TempDir dir;
  std::string file = dir / "held.fdb";
  {
    fb::Database create;
    create.Create(file, Ledra());
  }
  // Private to the program's user, beside its named mutexes; the engine's files are there.
  std::string folder = fb::EngineLockFolder();
  EXPECT_EQ(folder, JoinPath(Folders().runDir, "firebird"));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(JoinPath(folder, "fb_init")));
  EXPECT_NE(folder, server.LockFolder());

  // A file the server holds is refused to the embedded engine, and the other way round.
  fb::Database remote, local;
  remote.Connect(server.Host() + ":" + file, Ledra());
  try {
    local.Connect(file, Ledra());
    ADD_FAILURE() << "opened by two engines at once";
  } catch (const fb::EFbError& e) {
    EXPECT_EQ(e.Status, 335544344);
    EXPECT_NE(std::string(e.what()).find("already opened"), std::string::npos) << e.what();
  }
  remote.Disconnect();
  local.Connect(file, Ledra());
  try {
    remote.Connect(server.Host() + ":" + file, Ledra());
    ADD_FAILURE() << "opened by two engines at once";
  } catch (const fb::EFbError& e) {
    EXPECT_EQ(e.Status, 335544344);
  }
}

// Run only by the next test, in a child process: creates a database through the lock folder it is given,
// waiting at most three seconds.
TEST(EngineLockFolder, DISABLED_ChildCreatesADatabase) {
  const char* target = std::getenv("RENDO_ENGINE_CHILD_CREATE");
  if (!target) GTEST_SKIP() << "run by BoundedWaitOnAStoppedServer";
  fb::ConnectParams p = Ledra();
  p.openTimeout = 3;
  try {
    fb::Database db;
    db.Create(target, p);
    std::fprintf(stderr, "created\n");
    std::exit(0);
  } catch (const fb::EEngineNotResponding& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::exit(3);  // must end at once: the engine is stuck
  }
}

// The hang as it was: a server that stopped answering is registered in the lock folder that the
// embedded engine uses. The open now ends after the bounded wait, names the folder and says what to do.
TEST(EngineLockFolder, BoundedWaitOnAStoppedServer) {
  if (!PrivateServer::Available()) GTEST_SKIP() << "no Firebird server program";
  PrivateServer server;
  ASSERT_TRUE(server.Start());
  TempDir dir;
  {
    fb::Database db;  // the server has served an attach: it is registered in its lock folder
    db.Create(server.Host() + ":" + (dir / "served.fdb"), Ledra());
  }
  ASSERT_TRUE(server.Freeze());
  test::ChildRun run = test::RunChild(
      {ExecutablePath(), "--gtest_filter=EngineLockFolder.DISABLED_ChildCreatesADatabase", "--gtest_also_run_disabled_tests"},
      {{"RENDO_ENGINE_CHILD_CREATE", dir / "new.fdb"}, {"FIREBIRD_LOCK", server.LockFolder()}}, 60);
  server.Thaw();
  EXPECT_FALSE(run.timedOut) << "the open hung\n" << run.err;
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_LT(run.seconds, 30);
  EXPECT_NE(run.err.find("データベースエンジンが3秒待っても応答しません。\r"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("ロックフォルダ " + server.LockFolder() + " を使う別のプログラム"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("そのプログラムを終了"), std::string::npos) << run.err;
}

// ---- A server that stops answering ----------------------------------------------------------------------

class FrozenServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateServer::Available()) GTEST_SKIP() << "no Firebird server program";
    ASSERT_TRUE(server_.Start());
    params_ = Ledra();
    params_.connectTimeout = 2;
    params_.requestTimeout = 2;
    name_ = server_.Host() + ":" + (dir_ / "t.fdb");
    fb::Database db;
    db.Create(name_, params_);
  }
  void TearDown() override { server_.Thaw(); }
  PrivateServer server_;
  TempDir dir_;
  fb::ConnectParams params_;
  std::string name_;
};

TEST_F(FrozenServer, ConnectingEndsAfterTheConnectTimeoutAsANetworkError) {
  ASSERT_TRUE(server_.Freeze());
  auto began = std::chrono::steady_clock::now();
  fb::Database db;
  try {
    db.Connect(name_, params_);
    ADD_FAILURE() << "connected to a stopped server";
  } catch (const fb::EFbError& e) {
    EXPECT_EQ(e.Status, 335544721) << e.what();
    EXPECT_TRUE(IsConnectionLost(e));
    EXPECT_TRUE(FailedBeforeTheFile(e));
  }
  EXPECT_GE(SecondsSince(began), 1.5);
  EXPECT_LT(SecondsSince(began), 10);
}

TEST_F(FrozenServer, ARequestEndsAfterTheRequestTimeoutAsALostConnection) {
  fb::Database db;
  db.Connect(name_, params_);
  fb::Transaction t(db, fb::TransactionKind::ReadCommitted);
  t.Start();
  ASSERT_TRUE(server_.Freeze());
  auto began = std::chrono::steady_clock::now();
  fb::Query q(db, t);
  q.SetSQL("SELECT COUNT(*) AS N FROM RDB$RELATIONS");
  try {
    q.Open();
    ADD_FAILURE() << "a stopped server answered";
  } catch (const fb::EFbError& e) {
    EXPECT_TRUE(IsConnectionLost(e)) << e.Status << " " << e.what();
    EXPECT_NE(std::string(e.what()).find("サーバーが2秒以内に応答しないため、接続を閉じました。"), std::string::npos);
  }
  EXPECT_LT(SecondsSince(began), 10);
  // The connection is given up without waiting for the server again.
  began = std::chrono::steady_clock::now();
  db.ForceClose();
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(t.Active());
  EXPECT_LT(SecondsSince(began), 2);
}

// The server's validation is read to its end, the server being asked to answer within half the
// request timeout even without a line: a sound database gives no line, a damaged one a failure or lines.
TEST_F(FrozenServer, TheServersValidationIsReadToItsEnd) {
  fb::Services services(server_.Host(), params_);
  EXPECT_TRUE(services.Validate(dir_ / "t.fdb").empty());
  fs::copy_file(dir_ / "t.fdb", dir_ / "damaged.fdb");
  std::string bytes = test::ReadBytes(dir_ / "damaged.fdb");
  for (size_t i = 8192 * 3; i < bytes.size() && i < 8192 * 6; ++i) bytes[i] = static_cast<char>(i * 7);
  test::WriteBytes(dir_ / "damaged.fdb", bytes);
  bool damaged = false;
  try {
    damaged = !services.Validate(dir_ / "damaged.fdb").empty();
  } catch (const fb::EFbError& e) {
    damaged = !IsConnectionLost(e);
  }
  EXPECT_TRUE(damaged);
}

// ---- The commands against a server that stops answering ------------------------------------------------

// A client/server installation of a few corporations on a private server, whose local settings wait
// two seconds for a connection and for a request.
class FrozenServerCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateServer::Available()) GTEST_SKIP() << "no Firebird server program";
    ASSERT_TRUE(server_.Start());
    standin::InstallOptions o;
    o.root = dir_ / "root";
    o.serverMode = 1;
    o.host = server_.Host();
    o.iterations = 1000;
    std::vector<standin::DataListEntry> sets;
    for (int rec = 1; rec <= 8; ++rec) sets.push_back(test::StandinEntry(rec, "データ" + std::to_string(rec),
                                                                         standin::BookKind::Corporation, 1));
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}}, sets);
    layout_ = std::make_unique<standin::Layout>(o.root);
    IniFile ini(layout_->localIni);
    ini.WriteString("APPLICATION", "CONNECTTIMEOUT", "2");
    ini.WriteString("APPLICATION", "REQUESTTIMEOUT", "2");
  }
  void TearDown() override { server_.Thaw(); }

  test::ChildRun Export(const std::vector<std::string>& args, const test::ChildStarted& started = {},
                        std::vector<std::pair<std::string, std::string>> env = {}) {
    std::vector<std::string> argv = {RENDO_EXPORT_BINARY, "--server", "--operator", "10"};
    argv.insert(argv.end(), args.begin(), args.end());
    env.insert(env.end(), {{"CORVIX_ROOT", layout_->root}, {"RENDO_PASSWORD", "admin"}});
    return test::RunChild(argv, env, 180, started);
  }
  // After the server answers again: no data set is marked damaged, no logon is left.
  void ExpectNothingMarked() {
    ASSERT_TRUE(server_.Thaw());
    fb::Database sys;
    sys.Connect(server_.Host() + ":" + JoinPath(layout_->sysDir, "ldaccdef.fdb"), Ledra());
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(sys, t);
    q.SetSQL("SELECT COUNT(*) AS N FROM DATALIST WHERE DATA_STATUS=1");
    q.Open();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 0);
    for (int rec = 1; rec <= 8; ++rec) EXPECT_NE(InfoStatus(layout_->DataFolder(rec)), "10");
  }

  PrivateServer server_;
  TempDir dir_;
  std::unique_ptr<standin::Layout> layout_;
};

TEST_F(FrozenServerCommands, TheSingleExportEndsWithTheServerReasonsAndStatusOne) {
  TempDir out;
  ASSERT_TRUE(server_.Freeze());
  test::ChildRun run = Export({"--data", layout_->DataFolder(1), "--output", out / "x.xml"});
  EXPECT_FALSE(run.timedOut) << run.err;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_LT(run.seconds, 30);
  EXPECT_NE(run.err.find("１）サーバー上でFireBirdサービスが起動しているか確認して下さい。"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out / "x.xml"));
  ExpectNothingMarked();
}

// Where the batch meets the server stopped: the N-th call of a kind whose subject (the database's
// name, then the statement's text) contains a text. The program pauses there until the test has
// frozen the server, so the call is made to a server that no longer answers.
struct FreezePoint {
  const char* name;
  const char* kind;
  const char* text;
  int n;
  const char* last;  // the statement last sent to that database with or before the call ("" none):
                     // shows the N-th call is still the one meant when the road changes
  enum Meets { Building, Releasing, LoggingOff } meets;  // the second data set before its file is
                                                         // written, after it, or the end of the batch
  bool twoJobs;  // also met by the second of two workers
};

// The second data set's calls, in the order of its road: the state check (its row of the system
// database's list, its data database read, then on that connection the count of the other
// attachments), the connect, the reads and writes of the build, the release; and the removal
// of the logon at the end. Every point is met on one job. On two jobs the second data set is the
// second worker's while the first worker goes on, so there the points are those whose handling on a
// worker differs: each attach (bounded on the worker's own thread, its loss told by the worker's
// reporter, which ends the other worker too), the in-use count's query, a blob read, the release (the worker's file is still to be
// published by the batch) and the logon's removal (the batch's own connection, idle while the workers
// ran). The other requests go through the same watch on any thread; which worker reads the list's
// second row first is a race, so the system database's read is met on one job only.
const FreezePoint kFreezePoints[] = {
    {"StateCheckSystemDatabase", "open", "SELECT D.DATALOCK", 2, "SELECT D.DATALOCK", FreezePoint::Building, false},
    {"StateCheckAttach", "attach", "data/0002/", 1, "", FreezePoint::Building, true},
    {"InUsePrepare", "prepare", "data/0002/", 7, "FROM MON$ATTACHMENTS", FreezePoint::Building, false},
    {"InUseOpen", "open", "data/0002/", 7, "FROM MON$ATTACHMENTS", FreezePoint::Building, true},
    {"InUseFetch", "fetch", "data/0002/", 7, "FROM MON$ATTACHMENTS", FreezePoint::Building, false},
    {"InUseCommit", "commit", "data/0002/", 2, "FROM MON$ATTACHMENTS", FreezePoint::Building, false},
    {"StateCheckFreeStatement", "free", "data/0002/", 1, "FROM MON$ATTACHMENTS", FreezePoint::Building, false},
    {"StateCheckDetach", "detach", "data/0002/", 1, "FROM MON$ATTACHMENTS", FreezePoint::Building, false},
    {"Connect", "attach", "data/0002/", 2, "FROM MON$ATTACHMENTS", FreezePoint::Building, true},
    {"StartTransaction", "start", "data/0002/", 3, "FROM MON$ATTACHMENTS", FreezePoint::Building, false},
    {"Prepare", "prepare", "data/0002/", 8, "SELECT * FROM ACCDEF1", FreezePoint::Building, false},
    {"CloseCursor", "close", "data/0002/", 8, "SELECT * FROM ACCDEF1", FreezePoint::Building, false},
    {"Open", "open", "data/0002/", 10, "SELECT PLUSNAME FROM ACCTOTALNAME", FreezePoint::Building, false},
    {"Fetch", "fetch", "data/0002/", 20, "SELECT PLUSNAME FROM ACCTOTALNAME", FreezePoint::Building, false},
    {"Execute", "execute", "data/0002/", 2, "INSERT INTO ACCREG", FreezePoint::Building, false},
    {"Commit", "commit", "data/0002/", 5, "SELECT XSTR7 FROM SISETUMST", FreezePoint::Building, false},
    {"Blob", "blob", "data/0002/", 1, "FROM ACCREG_BLOB_BINARY", FreezePoint::Building, true},
    {"Release", "detach", "data/0002/", 2, "UPDATE ACCREG_BLOB_BINARY", FreezePoint::Releasing, true},
    {"LogonRemoval", "execute", "DELETE FROM LOGONUSERLIST", 1, "DELETE FROM LOGONUSERLIST", FreezePoint::LoggingOff, true},
};

std::vector<std::tuple<FreezePoint, int>> FreezeCases() {
  std::vector<std::tuple<FreezePoint, int>> cases;
  for (const auto& point : kFreezePoints) cases.emplace_back(point, 1);
  for (const auto& point : kFreezePoints)
    if (point.twoJobs) cases.emplace_back(point, 2);
  return cases;
}

// The statement last sent to the database of the point's call, with it or before it, in the listing
// of every call; empty when none was.
std::string LastStatementAt(const std::string& calls, const FreezePoint& point) {
  std::map<std::string, std::string> last;  // by database
  int seen = 0;
  for (const auto& line : SplitLines(calls)) {
    size_t kindEnd = line.find(' ');
    if (kindEnd == std::string::npos) continue;
    std::string kind = line.substr(0, kindEnd), subject = line.substr(kindEnd + 1);
    size_t nameEnd = subject.find(' ');
    std::string& statement = last[subject.substr(0, nameEnd)];
    if (nameEnd != std::string::npos) statement = subject.substr(nameEnd + 1);
    if (kind == point.kind && subject.find(point.text) != std::string::npos && ++seen == point.n) return statement;
  }
  return "(the call was not made)";
}

void PrintTo(const FreezePoint& point, std::ostream* os) { *os << point.name; }

class FrozenServerBatch : public FrozenServerCommands,
                          public ::testing::WithParamInterface<std::tuple<FreezePoint, int>> {};

TEST_P(FrozenServerBatch, EveryWaitEndsWithinItsTimeouts) {
  const auto& [point, jobs] = GetParam();
  TempDir out, pause;
  std::string report = out / "report.jsonl";
  std::vector<std::pair<std::string, std::string>> env = {
      {"RENDO_TEST_PAUSE_AT", std::string(point.kind) + "|" + point.text + "|" + std::to_string(point.n)},
      {"RENDO_TEST_PAUSE_DIR", pause.Path()}};
  bool frozen = false;
  auto began = std::chrono::steady_clock::now();
  double frozenAfter = 0;
  test::ChildRun run = Export({"--batch", "--jobs", std::to_string(jobs), "--output-dir", out / "files", "--report", report},
                              [&](pid_t child, const std::string&) {
                                // Until the call is reached, or the batch has ended without it.
                                siginfo_t ended{};
                                while (!fs::exists(pause / "reached") &&
                                       (::waitid(P_PID, child, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == 0))
                                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                if (fs::exists(pause / "reached")) frozen = server_.Freeze();
                                frozenAfter = SecondsSince(began);
                                test::WriteBytes(pause / "resume", "");
                              },
                              env);
  std::string calls;
  try {
    calls = test::ReadBytes(pause / "calls");
  } catch (...) {
  }
  ASSERT_TRUE(frozen) << "the batch never made the call\n" << calls << run.err;
  std::string last = LastStatementAt(calls, point);
  if (*point.last) EXPECT_NE(last.find(point.last), std::string::npos) << last;
  else EXPECT_EQ(last, "");
  EXPECT_FALSE(run.timedOut) << run.err;
  // Each thread meets the silent server a few times (its request, the reconnect, the release of the
  // data set, the end of its connections), each wait bounded by two seconds.
  EXPECT_LT(run.seconds - frozenAfter, 60) << run.err;
  EXPECT_NE(run.err.find(kNetworkLostText), std::string::npos) << run.err;
  std::string lines = test::ReadBytes(report);
  auto reports = SplitLines(lines);
  ASSERT_EQ(reports.size(), 8u) << lines << run.err;
  auto ok = [](const std::string& line) { return line.find("\"status\":\"ok\"") != std::string::npos; };
  // Every data set is written, or not done for the lost connection (never skipped as in use, never
  // failed for another reason). With two jobs the other worker may meet the server when its file is
  // built and only the saving of its statement's link settings is left, which is told as a warning.
  auto savedWithoutSettings = [](const std::string& line) {
    return line.find("\"status\":\"warning\"") != std::string::npos && line.find("\"file\":\"/") != std::string::npos &&
           line.find("連動設定をデータに保存できませんでした") != std::string::npos;
  };
  for (const auto& line : reports)
    EXPECT_TRUE(ok(line) || line.find(kNetworkLostText) != std::string::npos || (jobs > 1 && savedWithoutSettings(line)))
        << line;
  // One job: the first data set was done before the server stopped (with two, the other job's data
  // set may meet it as well).
  if (jobs == 1) {
    EXPECT_TRUE(ok(reports[0])) << reports[0];
  }
  if (point.meets == FreezePoint::LoggingOff) {
    for (const auto& line : reports) EXPECT_TRUE(ok(line)) << line;
  } else {
    // The second data set met the server gone (its file was written when only its release did); the
    // rest were stopped.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(ok(reports[1]), point.meets == FreezePoint::Releasing) << reports[1];
    EXPECT_NE(reports.back().find("\"status\":\"stopped\""), std::string::npos) << reports.back();
  }
  ExpectNothingMarked();
}

INSTANTIATE_TEST_SUITE_P(EachCall, FrozenServerBatch, ::testing::ValuesIn(FreezeCases()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "jobs";
                         });

// What a killed, crashed or stopped program of ours left in the lock folder is removed by the next
// one that finds the folder unused.
TEST(EngineLockFolderCommands, LeftoversOfEndedProgramsAreRemoved) {
  TempDir dir;
  standin::InstallOptions o;
  o.root = dir / "root";
  o.iterations = 1000;
  standin::CreateInstallation(o, {{10, "管理者", "admin", 9}},
                              {test::StandinEntry(1, "データ1", standin::BookKind::Corporation, 1)});
  standin::Layout layout(o.root);
  std::string lock = JoinPath(o.root, "run/firebird");
  fs::create_directories(lock);
  fs::permissions(JoinPath(o.root, "run"), fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(lock, fs::perms::owner_all, fs::perm_options::replace);
  test::WriteBytes(JoinPath(lock, "fb_user_mapping"), std::string(4096, 'x'));
  test::WriteBytes(JoinPath(lock, "fb_init"), "");
  test::WriteBytes(JoinPath(lock, "notes.txt"), "kept");
  TempDir out;
  test::ChildRun run = test::RunChild(
      {RENDO_EXPORT_BINARY, "--operator", "10", "--data", layout.DataFolder(1), "--output", out / "x.xml"},
      {{"CORVIX_ROOT", o.root}, {"RENDO_PASSWORD", "admin"}}, 120);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(out / "x.xml"));
  std::string mapping = JoinPath(lock, "fb_user_mapping");
  EXPECT_TRUE(!fs::exists(mapping) || test::ReadBytes(mapping) != std::string(4096, 'x')) << "the engine's own again";
  EXPECT_EQ(test::ReadBytes(JoinPath(lock, "notes.txt")), "kept");
  EXPECT_TRUE(fs::exists(JoinPath(lock, "rendo-users")));
}

}  // namespace
}  // namespace rendo::db
