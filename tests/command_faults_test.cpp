// rendo-export and its batch under faults and hostile input: other holders' marks, files that must not
// be replaced, full disks, long paths, malformed command lines, stale temporary files, hostile texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "app/system_def.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "export/linkage_inspect.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct CommandRun {
  int status;
  std::string out, err;
};

std::string Quoted(const std::string& s) { return "'" + ReplaceAll(s, "'", "'\\''") + "'"; }

// Runs rendo-export on the installation; env goes before the command (the password by default).
CommandRun RunExport(const std::string& root, const std::string& args, const std::string& env = "RENDO_PASSWORD=admin") {
  TempDir dir;
  std::string cmd = "CORVIX_ROOT=" + Quoted(root) + " " + env + " " + RENDO_EXPORT_BINARY + " " + args + " >" +
                    Quoted(dir / "out") + " 2>" + Quoted(dir / "err") + " </dev/null";
  int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadBytes(dir / "out"), test::ReadBytes(dir / "err")};
}

std::set<std::string> FilesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The demo's corporation and medical corporation.
struct TwoDataSets {
  bool operator()(const standin::DataListEntry& e) const { return e.place == 0 && (e.rec == 1 || e.rec == 2); }
};

class CommandFaults : public test::DemoSuite<TwoDataSets> {
 protected:
  std::string Folder(int rec) const { return layout_->DataFolder(rec); }
  std::string InfoFile(int rec) const { return db::TDataInfomation::IniFileName(Folder(rec)); }
  int LogonRows() {
    EXPECT_TRUE(db::DM().fnAccDefConnected("", 1));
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
};

TEST_F(CommandFaults, TheSingleExportRefusesADataSetHeldOrMarkedDamagedAndKeepsTheMark) {
  struct Case {
    int state;
    std::string message;
  } cases[] = {
      {db::kStateInUse, "このデータは使用中のため処理が行えません。"},
      {db::kStateDamaged, "このデータは破損のため処理が行えません。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // Marked by 経理 花子 as the suite marks it.
    auto& def = app::SystemDef();
    def.OpCode = 100000011;
    def.OpName = "経理 花子";
    db::TDataInfomation(0).SetStatus(Folder(1), c.state);
    std::string marked = test::ReadBytes(InfoFile(1));
    TempDir out;
    CommandRun r = RunExport(layout_->root, "--operator 10 --data " + Quoted(Folder(1)) + " --output " + Quoted(out / "x.xml"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadBytes(InfoFile(1)), marked) << "the holder's mark is kept";
    EXPECT_FALSE(fs::exists(out / "x.xml"));
    db::TDataInfomation(0).SetStatus(Folder(1), db::kStateNormal);
  }
  EXPECT_EQ(LogonRows(), 0);
}

}  // namespace
}  // namespace rendo
