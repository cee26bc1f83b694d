// The stand-in installation: files, system database, logon and data sets, embedded and through the server.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/app_info.h"
#include "db/firebird/fb.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::standin {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::vector<Operator> kOperators = {{10, "管理者", "Pw-7f3kQ", 9}, {11, "経理 花子", "Hk-29xZp", 1}};

struct Logon {
  int num, loginCode, jobLevel;
};

Logon LogonUserTest(fb::Database& sys, const std::string& pc, int code, const std::string& password) {
  fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
  t.Start();
  fb::Query q(sys, t);
  q.SetSQL("SELECT NUM, LOGINCODE, JOBLEVEL FROM LOGONUSERTEST(:PC, :GROUPID, :OPCODE, :VER, :PW)");
  q.SetParam("PC", pc);
  q.SetParam("GROUPID", int64_t{10000});
  q.SetParam("OPCODE", int64_t{code});
  q.SetParam("VER", int64_t{100201});
  q.SetParam("PW", password);
  q.Open();
  Logon r{q.FieldByName("NUM").AsInteger(), q.FieldByName("LOGINCODE").AsInteger(), q.FieldByName("JOBLEVEL").AsInteger()};
  q.Close();
  t.Commit();
  return r;
}

bool FileHolds(const fs::path& file, const std::string& needle) {
  std::string bytes = test::ReadBytes(file.string());
  return bytes.find(needle) != std::string::npos;
}

DataListEntry OneCorporation() {
  DataSetPlan plan;
  plan.dataCode = "0001";
  plan.companyName = "株式会社テスト";
  plan.fiscalYear = 5;
  plan.start = *Date::Encode(2024, 4, 1);
  plan.end = *Date::Encode(2025, 3, 31);
  DataListEntry e;
  e.rec = 1;
  e.listName = "テスト 2025年3月期";
  e.plan = plan;
  return e;
}

TEST(Standin, LogonChecksHashedPasswordsAndNoPasswordIsStoredInClear) {
  TempDir dir;
  InstallOptions o;
  o.root = dir / "root";
  o.iterations = 1000;
  CreateInstallation(o, kOperators, {OneCorporation()});
  Layout l(o.root);

  fb::ConnectParams p{o.dbUser, o.dbPassword, "SJIS_0208", "", false};
  fb::Database sys;
  sys.Connect(JoinPath(l.sysDir, "ldaccdef.fdb"), p);
  Logon ok = LogonUserTest(sys, "PC-A", 10, "Pw-7f3kQ");
  EXPECT_EQ(ok.num, 0);
  EXPECT_EQ(ok.loginCode, 10);
  EXPECT_EQ(ok.jobLevel, 9);
  EXPECT_EQ(LogonUserTest(sys, "PC-A", 11, "wrong").num, -1);
  EXPECT_EQ(LogonUserTest(sys, "PC-A", 99, "Pw-7f3kQ").num, -1);
  // The same operator from another computer while the first session lives.
  fb::Database other;
  other.Connect(JoinPath(l.sysDir, "ldaccdef.fdb"), p);
  EXPECT_EQ(LogonUserTest(other, "PC-B", 10, "Pw-7f3kQ").num, -3);
  EXPECT_EQ(LogonUserTest(other, "PC-B", 11, "Hk-29xZp").num, 0);
  sys.Disconnect();
  other.Disconnect();

  for (const auto& e : fs::recursive_directory_iterator(o.root)) {
    if (!e.is_regular_file()) continue;
    for (const auto& op : kOperators) EXPECT_FALSE(FileHolds(e.path(), op.password)) << e.path();
  }
}

// An installation of one corporation with the system database opened by the clients' database user.
class SystemDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    o.root = dir / "root";
    o.iterations = 1000;
    CreateInstallation(o, kOperators, {OneCorporation()});
    sys.Connect(File(), {o.dbUser, o.dbPassword, "SJIS_0208", "", false});
  }
  std::string File() const { return JoinPath(Layout(o.root).sysDir, "ldaccdef.fdb"); }
  // The installation's owner, who alone reads what the clients may not.
  std::unique_ptr<fb::Database> AsOwner() const {
    auto owner = std::make_unique<fb::Database>();
    owner->Connect(File(), {o.ownerUser, "", "SJIS_0208", "", false});
    return owner;
  }

  TempDir dir;
  InstallOptions o;
  fb::Database sys;
};

// What the database user that every client holds may do in the system database: operators only
// through the logon and the view without password material; data places only through their
// procedures, by an administrator.
TEST_F(SystemDatabase, TheClientsDatabaseUserReachesOperatorsOnlyThroughTheLogon) {
  auto run = [&](const std::string& sql) {
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(sys, t);
    q.SetSQL(sql);
    if (rendo::StartsWith(sql, "SELECT")) {
      q.Open();
      q.Close();
    } else {
      q.ExecSQL();
    }
    t.Commit();
  };
  for (const char* refused : {
           "SELECT PWHASH FROM OPERATORMST", "SELECT JOBLEVEL FROM OPERATORMST",
           "UPDATE OPERATORMST SET JOBLEVEL = 9 WHERE OPCODE = 11",
           "INSERT INTO OPERATORMST (GROUPID, OPCODE, PWSALT, PWHASH, PWITER) VALUES (10000, 99, "
           "'00000000000000000000000000000000', '0000000000000000000000000000000000000000000000000000000000000000', 1)",
           "DELETE FROM OPERATORMST", "SELECT PWHASH FROM OPERATOR", "SELECT JOBLEVEL FROM OPERATOR",
           "UPDATE OPERATOR SET OPNAME = 'x'", "DELETE FROM OPERATOR", "SELECT * FROM LOGONFAILURE",
           "DELETE FROM LOGONFAILURE", "INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME, DBUSER, CONNECTIONID) "
           "VALUES (100000011, 10000, 11, 'PC', 'LEDRA', 1)",
           "INSERT INTO DATAPLACE (DATAPLACEREC, ENTTEXT, PASNAME) VALUES (9, 'root', '/')",
           "UPDATE DATAPLACE SET PASNAME = '/'", "SELECT NEWREC FROM DATAPLACE_SAVE(0, 'root', '/')",
           "SELECT RENDO_PAUSE(1) FROM RDB$DATABASE",
           "SELECT RENDO_CHECK_PASSWORD('x', '00', '00', 1) FROM RDB$DATABASE"})
    EXPECT_THROW(run(refused), fb::EFbError) << refused;
  // The product's own reads of operators still work.
  EXPECT_NO_THROW(run("SELECT OPNAME,JIMUSHO,OKINIIRI FROM OPERATOR WHERE GROUPID=10000 AND OPCODE=10"));
  EXPECT_NO_THROW(run("SELECT MYNUMBER_ADM FROM OPERATOR WHERE (GROUPID=10000) AND (OPCODE=10)"));
  EXPECT_NO_THROW(run("SELECT D.DATALOCK,O.OPCODE,O.OPNAME FROM DATALIST D LEFT JOIN OPERATOR O "
                      "ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)"));
  // An administrator logged on at this connection may change the data places; an operator may not.
  EXPECT_EQ(LogonUserTest(sys, "PC-A", 11, "Hk-29xZp").num, 0);
  EXPECT_THROW(run("SELECT NEWREC FROM DATAPLACE_SAVE(0, 'place', '/srv/place')"), fb::EFbError);
  EXPECT_EQ(LogonUserTest(sys, "PC-A", 10, "Pw-7f3kQ").num, 0);
  EXPECT_NO_THROW(run("SELECT NEWREC FROM DATAPLACE_SAVE(0, 'place', '/srv/place')"));
  EXPECT_NO_THROW(run("SELECT DELETED FROM DATAPLACE_DELETE(2)"));
  sys.Disconnect();

  // The database belongs to the installation's owner, not to the shared user.
  auto owner = AsOwner();
  fb::Transaction t(*owner, fb::TransactionKind::ReadCommitted);
  t.Start();
  fb::Query q(*owner, t);
  q.SetSQL("SELECT TRIM(RDB$OWNER_NAME) AS O FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'OPERATORMST'");
  q.Open();
  EXPECT_EQ(q.FieldByName("O").AsString(), "SYSDBA");
}

// Failed logons are recorded in a transaction of their own; repeated failures of one code slow its
// next attempts by seconds, and the right password still logs on.
TEST_F(SystemDatabase, FailedLogonsAreRecordedAndSlowTheNextAttemptsOfTheirCode) {
  using Clock = std::chrono::steady_clock;
  EXPECT_EQ(LogonUserTest(sys, "PC-ATTACKER", 11, "guess1").num, -1);
  EXPECT_EQ(LogonUserTest(sys, "PC-ATTACKER", 100000011, "guess2").num, -1);  // the full code
  {
    // The caller's rollback does not take the record back.
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(sys, t);
    q.SetSQL("SELECT NUM FROM LOGONUSERTEST('PC-ATTACKER', 10000, 11, 2, 'guess3')");
    q.Open();
    EXPECT_EQ(q.FieldByName("NUM").AsInteger(), -1);
    q.Close();
    t.Rollback();
  }
  auto started = Clock::now();
  EXPECT_EQ(LogonUserTest(sys, "PC-A", 11, "Hk-29xZp").num, 0) << "never locked out";
  EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1000)) << "the third failure slows the next attempt";
  started = Clock::now();
  EXPECT_EQ(LogonUserTest(sys, "PC-A", 10, "Pw-7f3kQ").num, 0);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(900)) << "another code is not slowed";
  sys.Disconnect();

  auto owner = AsOwner();
  fb::Transaction t(*owner, fb::TransactionKind::ReadCommitted);
  t.Start();
  fb::Query q(*owner, t);
  q.SetSQL("SELECT GROUPID, OPCODE, PCNAME, TRIM(DBUSER) AS DBUSER, FAILTIME FROM LOGONFAILURE ORDER BY FAILTIME");
  int rows = 0;
  for (q.Open(); !q.Eof(); q.Next(), ++rows) {
    EXPECT_EQ(q.FieldByName("GROUPID").AsInteger(), 10000);
    EXPECT_EQ(q.FieldByName("OPCODE").AsInteger(), 11);
    EXPECT_EQ(q.FieldByName("PCNAME").AsString(), "PC-ATTACKER");
    EXPECT_EQ(q.FieldByName("DBUSER").AsString(), "LEDRA");
    EXPECT_FALSE(q.FieldByName("FAILTIME").IsNull());
  }
  EXPECT_EQ(rows, 3);
}

// Simultaneous logons of one operator, each from a connection of its own: the attempts of a code
// take their turns across connections, so guesses in parallel are slowed as one after another would
// be, and of several computers logging on as one operator at the same moment exactly one gets in.
class SimultaneousLogons : public SystemDatabase {
 protected:
  // The answers of one logon per computer, started together.
  std::vector<int> LogOnTogether(const std::vector<std::string>& computers, int code, const std::string& password) {
    std::vector<std::unique_ptr<fb::Database>> connections;
    for (size_t i = 0; i < computers.size(); ++i) {
      connections.push_back(std::make_unique<fb::Database>());
      connections.back()->Connect(File(), {o.dbUser, o.dbPassword, "SJIS_0208", "", false});
    }
    std::vector<int> answers(computers.size(), 99);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < computers.size(); ++i)
      threads.emplace_back([&, i] {
        ++ready;
        while (ready < static_cast<int>(computers.size())) std::this_thread::yield();
        answers[i] = LogonUserTest(*connections[i], computers[i], code, password).num;
      });
    for (auto& t : threads) t.join();
    held_.insert(held_.end(), std::make_move_iterator(connections.begin()), std::make_move_iterator(connections.end()));
    return answers;
  }
  std::vector<std::unique_ptr<fb::Database>> held_;  // the computers stay connected
};

TEST_F(SimultaneousLogons, GuessesInParallelAreSlowedAsOneAfterAnother) {
  auto started = std::chrono::steady_clock::now();
  auto answers = LogOnTogether({"PC-1", "PC-2", "PC-3", "PC-4", "PC-5", "PC-6"}, 11, "wrong");
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(answers, std::vector<int>(6, -1));
  // The 4th, 5th and 6th attempts wait 1, 2 and 3 seconds after the failures before them.
  EXPECT_GE(took, std::chrono::seconds(6));
}

TEST_F(SimultaneousLogons, OfSeveralComputersLoggingOnAsOneOperatorExactlyOneGetsIn) {
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto answers = LogOnTogether({"PC-A", "PC-B", "PC-C", "PC-D"}, 10, "Pw-7f3kQ");
    EXPECT_EQ(std::count_if(answers.begin(), answers.end(), [](int n) { return n == 0 || n == 1; }), 1);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), -3), 3);
    // The program's end takes the record away; the computers stay connected.
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(sys, t);
    q.SetSQL("DELETE FROM LOGONUSERLIST WHERE OPCODE = 100000010");
    q.ExecSQL();
    t.Commit();
  }
}

TEST(Standin, TheDemoInstallationHasEveryDataSetAndItsSettings) {
  TempDir dir;
  InstallOptions o;
  o.root = dir / "root";
  o.iterations = 1000;
  auto sets = DemoDataSets();
  CreateInstallation(o, DemoOperators(), sets);
  Layout l(o.root);

  // The program's own readers find the installed accounting program and its settings.
  app::TAppInfoRec info;
  ASSERT_EQ(app::ReadAppInfo(l.appDir, info), 1);
  EXPECT_EQ(info.Zaimu.DataDefFile, "ldaccdef.fdb");
  EXPECT_EQ(info.Database.User, "LEDRA");
  EXPECT_EQ(Registry(l.registry).ReadString("SOFTWARE\\Corvix\\CorvixZaimu10", "Version"), "10.2.1");
  IniFile local(l.localIni);
  EXPECT_EQ(local.ReadString("LOCAL", "SYSDIR"), l.sysDir);
  EXPECT_EQ(local.ReadString("APPLICATION", "CONNECT"), "0");

  fb::ConnectParams p{o.dbUser, o.dbPassword, "SJIS_0208", "", false};
  fb::Database sys;
  sys.Connect(JoinPath(l.sysDir, "ldaccdef.fdb"), p);
  fb::Transaction t(sys, fb::TransactionKind::Snapshot);
  t.Start();
  fb::Query rows(sys, t);
  rows.SetSQL("SELECT REC, PASNAME, ENTTEXT, NETDRIVE, VER_TEXT FROM DATALIST WHERE GROUPID = :G ORDER BY REC");
  rows.SetParam("G", int64_t{10000});
  int count = 0;
  for (rows.Open(); !rows.Eof(); rows.Next(), ++count) {
    int rec = rows.FieldByName("REC").AsInteger();
    std::string folder = rows.FieldByName("PASNAME").AsString();
    EXPECT_TRUE(fs::is_directory(folder)) << rec;
    if (rows.FieldByName("ENTTEXT").AsString().empty()) continue;
    EXPECT_EQ(rows.FieldByName("VER_TEXT").AsString(), "10.0.0") << rec;  // the stale row of 9.5 too
    if (rec == 9) continue;  // the damaged one
    fb::Database data;
    data.Connect(JoinPath(folder, "ldacc.fdb"), p);
    fb::Transaction dt(data, fb::TransactionKind::Snapshot);
    dt.Start();
    fb::Query v(data, dt);
    v.SetSQL("SELECT COUNT(*) AS N FROM SIWAKE");
    v.Open();
    EXPECT_GT(v.FieldByName("N").AsInteger(), 0) << rec;
  }
  auto inPlace = [](const DataListEntry& e) { return e.place > 0; };
  EXPECT_EQ(count, static_cast<int>(sets.size() - std::count_if(sets.begin(), sets.end(), inPlace)));
  // The second data place: its rows in DATALIST_EX, their data sets in its folder.
  fb::Query placed(sys, t);
  placed.SetSQL("SELECT REC, PASNAME FROM DATALIST_EX WHERE GROUPID = 10000 AND DATAPLACEREC = 1 ORDER BY REC");
  std::vector<int> placeRecs;
  for (placed.Open(); !placed.Eof(); placed.Next()) {
    placeRecs.push_back(placed.FieldByName("REC").AsInteger());
    EXPECT_TRUE(fs::exists(JoinPath(placed.FieldByName("PASNAME").AsString(), "ldacc.fdb")));
    EXPECT_EQ(ExtractFileDir(placed.FieldByName("PASNAME").AsString()), l.placeDir);
  }
  EXPECT_EQ(placeRecs, (std::vector<int>{21, 22}));
  EXPECT_TRUE(fs::exists(JoinPath(l.sysDir, "ldfileman.fdb")));
  fb::Query office(sys, t);
  office.SetSQL("SELECT SSTR FROM SYSTEMINI WHERE REC = 10");
  office.Open();
  ASSERT_FALSE(office.Eof());
  EXPECT_EQ(office.FieldByName("SSTR").AsString().rfind("NAME=", 0), 0u);

  // Information files as the suite leaves them, except for the data set it never opened; the
  // protection library and the password key word beside the program.
  for (int rec : {1, 2, 4, 5, 6, 7, 8, 9, 11})
    EXPECT_EQ(IniFile(JoinPath(l.DataFolder(rec), "ldacc.ini")).ReadString("DATASTS", "STATUS"), "1") << rec;
  EXPECT_FALSE(fs::exists(JoinPath(l.DataFolder(3), "ldacc.ini")));
  EXPECT_TRUE(fs::exists(JoinPath(l.appDir, "QxProtect.so")));
  EXPECT_EQ(info.Protect.PasswordKey, o.passwordKey);

  // isql-fb, the engine's own tool, reads every data set.
  for (int rec : {1, 2, 3, 4, 5, 6, 7, 8}) {
    std::string cmd = "echo 'SELECT COUNT(*) FROM KAMOKUMST;' | isql-fb -q -user LEDRA " + JoinPath(l.DataFolder(rec), "ldacc.fdb") + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_EQ(out.find("Statement failed"), std::string::npos) << out;
  }

  // The damaged one opens or not, but validation finds it damaged.
  fb::Services services("", p);
  EXPECT_THROW(services.Validate(JoinPath(l.DataFolder(9), "ldacc.fdb")), fb::EFbError);
  EXPECT_NO_THROW(services.Validate(JoinPath(l.DataFolder(1), "ldacc.fdb")));
}

struct CommandRun {
  int status;
  std::string out, err;
};

// A command of the installation in a child process; its exit status and output.
CommandRun RunCommand(const std::string& command, const TempDir& scratch) {
  std::string out = scratch / "out", err = scratch / "err";
  int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadBytes(out), test::ReadBytes(err)};
}

// A copy of an installation (cp -a) still names the original's databases: the program warns and
// works on them; rendo-standin --relocate moves its paths to where it stands.
TEST(Standin, ACopiedInstallationIsWarnedAboutAndRelocated) {
  TempDir dir, scratch;
  InstallOptions o;
  o.root = dir / "a";
  o.iterations = 1000;
  auto shared = OneCorporation();
  shared.rec = 12;
  shared.shared = true;
  shared.children.push_back(OneCorporation().plan);
  auto placed = OneCorporation();
  placed.rec = 21;
  placed.place = 1;
  CreateInstallation(o, kOperators, {OneCorporation(), shared, placed});
  std::string copy = dir / "b";
  ASSERT_EQ(std::system(("cp -a '" + o.root + "' '" + copy + "'").c_str()), 0);
  Layout a(o.root), b(copy);
  auto exportFrom = [&](const std::string& root) {
    return RunCommand("CORVIX_ROOT='" + root + "' RENDO_PASSWORD=Pw-7f3kQ " + RENDO_EXPORT_BINARY +
                   " --operator 10 --number 1 --output '" + (scratch / "x.xml") + "'",
               scratch);
  };
  auto stamp = [](const Layout& l) { return fs::last_write_time(JoinPath(l.DataFolder(1), "ldacc.ini")); };
  const std::string warning = "設定ファイルのシステムデータベースの場所が、このインストール先の外にあります。";

  auto before = stamp(a);
  CommandRun copied = exportFrom(copy);
  EXPECT_EQ(copied.status, 0) << copied.err;
  EXPECT_NE(copied.err.find(warning), std::string::npos) << copied.err;
  EXPECT_NE(copied.err.find("システムデータベースの場所: " + a.sysDir), std::string::npos) << copied.err;
  EXPECT_NE(copied.err.find("インストール先: " + copy), std::string::npos) << copied.err;
  EXPECT_NE(stamp(a), before) << "the copy worked on the original's data set";

  CommandRun moved = RunCommand(std::string(RENDO_STANDIN_BINARY) + " --relocate '" + copy + "'", scratch);
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_NE(moved.out.find("moved from " + o.root), std::string::npos) << moved.out;
  IniFile local(b.localIni);
  EXPECT_EQ(local.ReadString("LOCAL", "SYSDIR"), b.sysDir);
  EXPECT_EQ(local.ReadString("SERVER", "SYSDIR"), b.sysDir);
  {
    fb::Database sys;
    sys.Connect(JoinPath(b.sysDir, "ldaccdef.fdb"), {o.dbUser, o.dbPassword, "SJIS_0208", "", false});
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    for (const char* sql : {"SELECT PASNAME FROM DATALIST", "SELECT PASNAME FROM DATALIST_EX", "SELECT PASNAME FROM CHILD_DATALIST",
                            "SELECT PASNAME FROM DATAPLACE"}) {
      fb::Query q(sys, t);
      q.SetSQL(sql);
      int rows = 0;
      for (q.Open(); !q.Eof(); q.Next(), ++rows)
        EXPECT_EQ(q.FieldByName("PASNAME").AsString().rfind(copy + "/", 0), 0u) << sql << ": " << q.FieldByName("PASNAME").AsString();
      EXPECT_GT(rows, 0) << sql;
    }
  }
  before = stamp(a);
  auto mine = stamp(b);
  CommandRun relocated = exportFrom(copy);
  EXPECT_EQ(relocated.status, 0) << relocated.err;
  EXPECT_EQ(relocated.err.find(warning), std::string::npos) << relocated.err;
  EXPECT_EQ(stamp(a), before) << "the original is left alone";
  EXPECT_NE(stamp(b), mine);

  CommandRun again = RunCommand(std::string(RENDO_STANDIN_BINARY) + " --relocate '" + copy + "'", scratch);
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("already"), std::string::npos) << again.out;
  EXPECT_EQ(RunCommand(std::string(RENDO_STANDIN_BINARY) + " --relocate '" + std::string(scratch / "none") + "'", scratch).status, 1);
}

// rendo-standin makes its settings private from the start, refuses a run folder of another user (the
// engine's lock folder would go there) and leaves nothing behind when it refuses a root.
TEST(Standin, TheToolKeepsItsSecretsAndLeavesNothingBehindARefusal) {
  TempDir dir, scratch, runtime;
  std::string tool = "env -u CORVIX_ROOT XDG_RUNTIME_DIR='" + runtime.Path() + "' " + RENDO_STANDIN_BINARY;
  std::string root = dir / "root";
  CommandRun made = RunCommand(tool + " --iterations 1000 --many 1 --root '" + root + "'", scratch);
  ASSERT_EQ(made.status, 0) << made.err;
  Layout l(root);
  // It tells how to log on: the operators with their passwords, the data set, an export that works.
  std::vector<std::string> told = SplitLines(made.out);
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told[0], root);
  for (const char* line : {"  operator 10   管理者     password admin   the administrator: every data set",
                           "  operator 11   経理 花子  password hanako  every data set",
                           "  operator 12   監査 次郎  password jiro    granted no data set",
                           "     1  1001    法人      株式会社青葉商事"})
    EXPECT_NE(std::find(told.begin(), told.end(), line), told.end()) << line << "\n" << made.out;
  auto example = std::find_if(told.begin(), told.end(), [](const std::string& t) { return Contains(t, " --number 1 "); });
  ASSERT_NE(example, told.end()) << made.out;
  EXPECT_EQ(*example, "  CORVIX_ROOT=" + root + " RENDO_PASSWORD=admin rendo-export --operator 10 --number 1 --output linkage.xml");
  CommandRun exported = RunCommand(
      "cd '" + scratch.Path() + "' &&" + ReplaceAll(*example, " rendo-export ", " " + std::string(RENDO_EXPORT_BINARY) + " "), scratch);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_TRUE(fs::exists(scratch / "linkage.xml")) << "the example writes into the current folder";
  for (const std::string& secret : {l.localIni, l.appInfo}) {
    struct stat st {};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << secret << " holds the database password";
  }

  // A root whose name Shift_JIS cannot hold is refused, and a retry is refused for the same reason.
  std::string refused = dir / "店🍣";
  for (int attempt = 0; attempt < 2; ++attempt) {
    CommandRun r = RunCommand(tool + " --iterations 1000 --many 1 --root '" + refused + "'", scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("not empty"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(refused)) << "nothing is left behind";
  }

  // The run folder of another user.
  TempDir othersRuntime;
  std::string run = othersRuntime / "corvix";
  fs::create_directories(run);
  ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
  ::chmod(run.c_str(), 0777);
  CommandRun r = RunCommand("env -u CORVIX_ROOT XDG_RUNTIME_DIR='" + othersRuntime.Path() + "' " + RENDO_STANDIN_BINARY +
                                " --iterations 1000 --many 1 --root '" + std::string(dir / "other") + "'",
                            scratch);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(run), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "other"));
  EXPECT_FALSE(fs::exists(run + "/firebird")) << "no lock folder in it";
}

TEST(Standin, AClientServerInstallationIsServedByTheServer) {
  if (!std::getenv("RENDO_TEST_SERVER")) GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
  TempDir dir;
  InstallOptions o;
  o.root = dir / "root";
  o.serverMode = 1;
  o.iterations = 1000;
  o.dbPassword = test::TestServerPassword();
  o.host = test::TestServerHost();
  CreateInstallation(o, kOperators, {OneCorporation()});
  Layout l(o.root);
  EXPECT_EQ(IniFile(l.localIni).ReadString("SERVER", "HOSTNAME"), o.host);

  fb::ConnectParams p{o.dbUser, o.dbPassword, "SJIS_0208", "", false};
  fb::Database sys;
  sys.Connect(fb::DatabaseName(1, test::TestServerHost(), l.sysDir, "ldaccdef.fdb"), p);
  EXPECT_EQ(LogonUserTest(sys, "PC-A", 10, "Pw-7f3kQ").num, 0);
  {
    // The server makes the database user an administrator for its services, not here.
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query role(sys, t);
    role.SetSQL("SELECT TRIM(CURRENT_ROLE) AS R FROM RDB$DATABASE");
    role.Open();
    EXPECT_EQ(role.FieldByName("R").AsString(), "RENDO_CLIENT");
    role.Close();
    fb::Query secret(sys, t);
    secret.SetSQL("SELECT PWHASH FROM OPERATORMST");
    EXPECT_THROW(secret.Open(), fb::EFbError);
    t.Rollback();
  }

  // The server's file procedures work in the data area and nowhere else.
  fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
  t.Start();
  fb::Query q(sys, t);
  q.SetSQL("SELECT WBOOL FROM FILEOPERATION(:MODE, :P1, :P2)");
  q.SetParam("MODE", std::string("FEXIST"));
  q.SetParam("P1", JoinPath(l.DataFolder(1), "ldacc.fdb"));
  q.SetParam("P2", std::string());
  q.Open();
  EXPECT_EQ(q.FieldByName("WBOOL").AsInteger(), 1);
  q.SetParam("P1", std::string("/etc/passwd"));
  EXPECT_THROW(q.Open(), fb::EFbError);
}

}  // namespace
}  // namespace rendo::standin
