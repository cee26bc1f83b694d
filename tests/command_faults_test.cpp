// rendo-export and its batch under faults and hostile input: other holders' marks, files that must not
// be replaced, full disks, long paths, malformed command lines, stale temporary files, hostile texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <thread>
#include <set>

#include "app/system_def.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "linkage/inspect_checks.h"
#include "platform/error_text.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "selection/data_selection.h"
#include "statements/equity_assignments.h"
#include "statements/equity_assignments_file.h"
#include "tests/standin_support.h"
#include "pipeline/batch_export.h"
#include "pipeline/batch_report.h"
#include "pipeline/export_road.h"
#include "pipeline/headless_export.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::CommandRun;
using test::FilesOf;
// Short alias for the shell-quoting helper, used wherever a path or argument is spliced into a
// shell command line so that spaces and Japanese names reach the program as one argument.
const auto& Quoted = test::ShellQuoted;

// Runs rendo-export on the installation; env goes before the command (the password by default).
CommandRun RunExport(const std::string& root, const std::string& args, const std::string& env = "RENDO_PASSWORD=admin") {
  // The whole run is one shell string: CORVIX_ROOT points the child at the test installation, env
  // adds further assignments, then the binary and the args. The args must already be quoted by the
  // caller.
  return test::RunShell("CORVIX_ROOT=" + Quoted(root) + " " + env + " " + RENDO_EXPORT_BINARY + " " + args);
}

// The demo's corporation and medical corporation.
struct TwoDataSets {
  // Only entries at place 0 with rec 1 or 2 are installed, so Folder(1) and Folder(2) are the only
  // two data sets the fixture's tests can use.
  bool operator()(const standin::DataListEntry& e) const { return e.place == 0 && (e.rec == 1 || e.rec == 2); }
};

class CommandFaults : public test::DemoSuite<TwoDataSets> {
 protected:
  // Maps a data-list rec to its folder in the installed layout. InfoFile below is the info file
  // inside that folder, where SetStatus writes the in-use or damaged mark.
  std::string Folder(int rec) const { return layout_->DataFolder(rec); }
  std::string InfoFile(int rec) const { return db::TDataInfomation::IniFileName(Folder(rec)); }
  void ExecOnDataSet(int rec, const std::string& sql, const std::string& param) {
    test::ExecOnDataSet(Folder(rec), sql, param);
  }
  // Tests end by expecting this count to be zero after every run.
  static int LogonRows() { return test::LogonRows(); }
  // A batch of the administrator into the folder (created), run in this process (the embedded engine
  // lets one process open a database at a time).
  wizard::BatchOptions BatchOf(const std::string& folder, std::vector<int32_t> numbers) const {
    // The administrator's logon: operator code 10 with the password the suite installs.
    wizard::BatchOptions o;
    o.logon.executablePath = ExecutablePath();
    o.logon.operatorCode = "10";
    o.logon.password = "admin";
    o.outputDir = folder;
    // Created here so the batch finds an existing output folder; an existing folder is left as it
    // is.
    fs::create_directories(o.outputDir);
    o.filter.numbers = std::move(numbers);
    return o;
  }
  wizard::BatchOutcome RunBatchHere(const wizard::BatchOptions& o) const {
    ::setenv("CORVIX_ROOT", layout_->root.c_str(), 1);
    // The folders in effect before are saved and put back after the run, so later tests in the
    // same process see them unchanged.
    SpecialFolders before = Folders();
    SetFolders(DetectFolders(ExecutablePath()));
    wizard::BatchOutcome outcome = wizard::RunBatchExport(o);
    SetFolders(before);
    ::unsetenv("CORVIX_ROOT");
    return outcome;
  }
};

// ---- Writing files ---------------------------------------------------------------------------------------

// The pid of a process that has ended.
long DeadPid() {
  // The child exits at once and waitpid reaps it, so its pid names no running process (unless the
  // system reuses it). Tests use it to name files left by a killed writer.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A writable folder would let a rename replace even a 0444 file, so the atomic writer has to
// refuse read-only targets on its own. Modes 0444 and 0400 must fail with EACCES; 0644 and 0600
// must be replaced.
TEST(FileWriting, AReadOnlyFileIsNeverReplaced) {
  TempDir dir;
  struct Case {
    mode_t mode;
    bool replaced;
  } cases[] = {{0444, false}, {0400, false}, {0644, true}, {0600, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string path = dir / "a.xml";
    test::WriteBytes(path, "before");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.replaced) {
      WriteFileAtomically(path, "after");
    } else {
      try {
        WriteFileAtomically(path, "after");
        ADD_FAILURE() << "replaced";
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), EACCES);
      }
    }
    // The content shows which way each case went: "after" only for the writable modes.
    EXPECT_EQ(test::ReadBytes(path), c.replaced ? "after" : "before");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Masked with 07777 so the set-id and sticky bits are compared too, not only the permission
    // bits.
    EXPECT_EQ(st.st_mode & 07777, c.mode) << "the mode is kept";
    // Exactly one name in the folder: the writer leaves no temporary file beside the target,
    // whether it succeeded or failed.
    EXPECT_EQ(FilesOf(dir.Path()), std::set<std::string>{"a.xml"});
    ::chmod(path.c_str(), 0644);
    fs::remove(path);
  }
}

// What can stand under a file's name and is not a regular file; false when it cannot be made here.
struct NotAFileKind {
  // Label for SCOPED_TRACE.
  const char* what;
  // Creates the entry at path; folder is its directory, for a side file such as a link's target.
  std::function<bool(const std::string& path, const std::string& folder)> make;
  std::string told;  // the reason the file cannot be saved
};
// Each entry yields an object under the file's name that is not a regular file, with the phrase
// FileErrorText must contain when the writer refuses it.
std::vector<NotAFileKind> NotAFileKinds() {
  return {
      {"a link to a file",
       [](const std::string& p, const std::string& folder) {
         // The target sits in the same folder and the link is relative, so it resolves inside the
         // temporary folder; tests then check that the target's content is unchanged.
         test::WriteBytes(folder + "/target", "the link's target");
         return ::symlink("target", p.c_str()) == 0;
       },
       "同じ名前のシンボリックリンクがあります"},
      {"a dangling link", [](const std::string& p, const std::string&) { return ::symlink("nowhere", p.c_str()) == 0; },
       "同じ名前のシンボリックリンクがあります"},
      {"a named pipe", [](const std::string& p, const std::string&) { return ::mkfifo(p.c_str(), 0666) == 0; },
       "同じ名前の名前付きパイプがあります"},
      {"a device as /dev/null",
       [](const std::string& p, const std::string&) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
       "同じ名前のデバイスがあります"},
      {"a socket",
       [](const std::string& p, const std::string&) {
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         // sun_path must hold the path and its terminating NUL. A path that would not fit is
         // reported as not makeable rather than truncated.
         if (p.size() >= sizeof a.sun_path) return false;
         // a was zero-initialized, so the byte after the copied path is already the terminator.
         std::copy(p.begin(), p.end(), a.sun_path);
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         // bind creates the socket's file. Closing the descriptor leaves that file on disk, which
         // is all the tests need.
         bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
         ::close(fd);
         return made;
       },
       "同じ名前のソケットがあります"},
  };
}

// The kind and, for a link, the target of what is under the name: unchanged when equal.
std::string WhatIsThere(const std::string& path) {
  // lstat, not stat, so a link is described as itself and not as what it points to.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "nothing";
  // The type bits and st_rdev (zero for anything but a device) together tell a pipe from a socket
  // and one device from another, so a replaced or re-made entry shows up as a changed string.
  std::string what = std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_rdev);
  // With an error code, a link that cannot be read adds an empty target instead of throwing.
  std::error_code ec;
  if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(path, ec).string();
  return what;
}

// For each kind, the writer must throw, the error text must name the kind, the entry must be left
// as it was, and no temporary file may remain.
TEST(FileWriting, NothingButARegularFileIsReplaced) {
  for (const auto& kind : NotAFileKinds()) {
    SCOPED_TRACE(kind.what);
    TempDir dir;
    std::string path = dir / "a.xml";
    // A kind that cannot be made records a failure and the loop moves on, so the other kinds are
    // still checked.
    if (!kind.make(path, dir.Path())) {
      ADD_FAILURE() << "cannot be made here: " << std::strerror(errno);
      continue;
    }
    // Taken after make, so a link's side file "target" counts as already present.
    std::set<std::string> before = FilesOf(dir.Path());
    std::string there = WhatIsThere(path);
    try {
      WriteFileAtomically(path, "after");
      ADD_FAILURE() << "replaced";
    } catch (const std::system_error& e) {
      EXPECT_NE(FileErrorText(e.code()).find(kind.told), std::string::npos) << FileErrorText(e.code());
    }
    EXPECT_EQ(WhatIsThere(path), there);
    EXPECT_EQ(FilesOf(dir.Path()), before) << "no temporary file is left";
    // Only the link kind creates "target"; the writer must not have written through the link into
    // it.
    if (fs::exists(dir / "target")) EXPECT_EQ(test::ReadBytes(dir / "target"), "the link's target");
  }
}

// Stale temporaries are named "." + target + "." + pid + "." + suffix. Only the first entry fits
// that pattern with a dead pid and no lock, so only it may be swept; each other entry differs in
// one point.
TEST(FileWriting, TemporaryFilesOfWritersThatAreGoneAreRemovedAtTheNextWrite) {
  TempDir dir;
  std::string dead = std::to_string(DeadPid()), alive = std::to_string(::getpid());
  std::vector<std::pair<std::string, bool>> files = {
      {".a.xml." + dead + ".Xb3k9Q", false},   // left by a killed writer
      {".a.xml." + alive + ".Pq81zz", true},   // a writer still at work
      {".a.xml." + dead + ".Lk0000", true},    // locked by a writer on another computer
      {".b.xml." + dead + ".Xb3k9Q", true},    // another file's
      {".a.xml.Xb3k9Q", true},                 // not a name of ours
      {"a.xml." + dead + ".Xb3k9Q", true},     // not hidden
  };
  // Every candidate is created first with the same partial content.
  for (const auto& [name, kept] : files) test::WriteBytes(dir / name, "partial");
  // The exclusive flock is taken before the write and released only after it, so the sweep meets a
  // locked file and must keep it even though its pid is dead.
  int lock = ::open((dir / (".a.xml." + dead + ".Lk0000")).c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  // This write is what sweeps the stale temporaries of a.xml.
  WriteFileAtomically(dir / "a.xml", "whole");
  ::close(lock);
  // The result is the target plus every entry marked kept.
  std::set<std::string> expected = {"a.xml"};
  for (const auto& [name, kept] : files)
    if (kept) expected.insert(name);
  EXPECT_EQ(FilesOf(dir.Path()), expected);
  EXPECT_EQ(test::ReadBytes(dir / "a.xml"), "whole");
}

// The file is written with CRLF line ends, so the "same bytes" case holds only if IniFile would
// write the value back byte for byte.
TEST(FileWriting, APrivateSettingsFileIsWrittenForItsOwnerAndOnlyWhenItChanges) {
  TempDir dir;
  std::string path = dir / "Local.ini";
  test::WriteBytes(path, "[LOCAL]\r\nPASSWORD=secret\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  // Afterwards the file must be mode 0600, as the checks below show.
  KeepFilePrivate(path);
  struct stat before {}, after {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  IniFile(path).WriteString("LOCAL", "PASSWORD", "secret");  // the same bytes
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // An unchanged inode means the file was not replaced through a rename.
  EXPECT_EQ(after.st_ino, before.st_ino) << "not rewritten";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  IniFile(path).WriteString("APPLICATION", "CONNECT", "1");
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A real change replaces the file, giving a new inode, and the owner-only mode must survive the
  // replacement.
  EXPECT_NE(after.st_ino, before.st_ino) << "rewritten";
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(IniFile(path).ReadString("APPLICATION", "CONNECT"), "1");
}

// ---- The commands ----------------------------------------------------------------------------------------

TEST_F(CommandFaults, TheSingleExportRefusesADataSetHeldOrMarkedDamagedAndKeepsTheMark) {
  // The status written into the info file and the message the export must print for it.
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
    // SetStatus records the current operator in the mark, so the operator is set first.
    def.OpCode = 100000011;
    def.OpName = "経理 花子";
    // The mark goes into Folder(1)'s info file and its bytes are kept, so the test can check the
    // export neither clears nor rewrites it.
    db::TDataInfomation(0).SetStatus(Folder(1), c.state);
    std::string marked = test::ReadBytes(InfoFile(1));
    TempDir out;
    CommandRun r = RunExport(layout_->root, "--operator 10 --data " + Quoted(Folder(1)) + " --output " + Quoted(out / "x.xml"));
    // Status 1 is a refused run; malformed command lines exit with 2 in the test below.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadBytes(InfoFile(1)), marked) << "the holder's mark is kept";
    EXPECT_FALSE(fs::exists(out / "x.xml"));
    // Reset so the next case and later tests start from an unmarked data set.
    db::TDataInfomation(0).SetStatus(Folder(1), db::kStateNormal);
  }
  // Chosen by its number, a data set the data list marks damaged is refused as the dialog refuses it.
  auto markList = [&](int status) {
    // The definition database is connected only for this update and disconnected right after,
    // because the export child must open it; the fixture notes that one process may open a
    // database at a time.
    ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
    fb::TransactionGuard guard(db::DM().IBTransactionDEF);
    fb::Query q(db::DM().IBDatabaseDEF, db::DM().IBTransactionDEF);
    q.SetSQL("UPDATE DATALIST SET DATA_STATUS=:S WHERE REC=1");
    q.SetParam("S", int64_t{status});
    q.ExecSQL();
    guard.Commit();
    db::DM().DisconnectDef();
  };
  // Status 1 in the data list is the damaged mark here, as the expected message shows.
  markList(1);
  TempDir out;
  // With --number the export looks the data set up in the data list instead of taking a folder.
  CommandRun r = RunExport(layout_->root, "--operator 10 --number 1 --output " + Quoted(out / "x.xml"));
  // Cleared straight after the run, before any expectation is checked.
  markList(0);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("このデータは破損のため処理が行えません。"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out / "x.xml"));
  EXPECT_EQ(LogonRows(), 0);
}

// Usage errors exit with 2 and runtime failures with 1. Each must be told on exactly one stderr
// line with nothing on stdout, and no output file may appear.
TEST_F(CommandFaults, WrongCommandLinesAndFailuresAreToldInOneLine) {
  TempDir out;
  // A valid data set and output shared by the cases that only vary one option.
  std::string file = out / "x.xml", data = " --data " + Quoted(Folder(1)) + " --output " + Quoted(file);
  test::WriteBytes(out / "plain", "a file, not a folder");
  // 10000 bytes before the first newline, beyond the 4096-byte limit in the message; /dev/zero
  // tests the same limit with no newline at all.
  test::WriteBytes(out / "long-password", std::string(10000, 'p') + "\n");
  // A 300-byte name component, longer than common file systems allow (255 bytes), so the output
  // folder cannot be created.
  std::string tooLong = out / std::string(300, 'd');
  struct Case {
    std::string args;
    int status;
    std::string message;
  } cases[] = {
      {"--operator abc" + data, 2, "--operator takes the operator's code"},
      {"--operator -5" + data, 2, "--operator takes the operator's code"},
      {"--operator 12345678901234567890" + data, 2, "--operator takes the operator's code"},
      {"--operator 10 --batch --code '' --output-dir " + Quoted(out / "d"), 2, "--code needs a value"},
      {"--operator 10 --batch --company '' --output-dir " + Quoted(out / "d"), 2, "--company needs a value"},
      {"--operator 10 --output '' --data " + Quoted(Folder(1)), 2, "--output needs a value"},
      {"--operator 10 --batch --output-dir " + Quoted(tooLong), 1, "cannot create the output folder"},
      {"--operator 10 --batch --output-dir " + Quoted(out / "plain"), 1, "cannot create the output folder"},
      {"--operator 10 --batch --output-dir " + Quoted(out / "d") + " --report " + Quoted(out / "no/such/r.jsonl"), 1,
       "cannot write the report file"},
      {"--operator 10 --overview " + Quoted(out / "o.csv") + data, 2, "--overview, --pdf, --jobs"},
      {"--operator 10 --password-file /dev/zero" + data, 1, "has no line within its first 4096 bytes"},
      {"--operator 10 --password-file " + Quoted(out / "long-password") + data, 1, "has no line within"},
      {"--operator 10 --password-file " + Quoted(out / "missing") + data, 1, "cannot read the password file"},
  };
  // Each case runs as its own process under the shared installation.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CommandRun r = RunExport(layout_->root, c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // SplitLines counts the lines, so a message with a stray line break fails here.
    EXPECT_EQ(SplitLines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Checked once after all cases: none of them wrote the output file.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(LogonRows(), 0);
}

TEST_F(CommandFaults, AnExplicitPasswordFileWinsOverTheEnvironment) {
  TempDir out;
  // The file has a CRLF line end, so success also shows the line end is stripped from the
  // password.
  test::WriteBytes(out / "password", "admin\r\n");
  CommandRun r = RunExport(layout_->root,
                           "--operator 10 --password-file " + Quoted(out / "password") + " --data " + Quoted(Folder(2)) +
                               " --output " + Quoted(out / "x.xml"),
                           "RENDO_PASSWORD=wrong");
  // Status 0 with RENDO_PASSWORD wrong shows the file's password took precedence.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(out / "x.xml"));
}

// The export must refuse a read-only output. Its stderr names the file and says the intermediate
// file could not be created; the file keeps its content and nothing is left beside it.
TEST_F(CommandFaults, AReadOnlyOutputFileIsRefusedAndKept) {
  TempDir out;
  std::string file = out / "a.xml";
  test::WriteBytes(file, "kept");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  CommandRun r = RunExport(layout_->root, "--operator 10 --data " + Quoted(Folder(2)) + " --output " + Quoted(file));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("ファイル " + file + " を保存できません"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("中間ファイルの作成に失敗しました。"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadBytes(file), "kept");
  EXPECT_EQ(FilesOf(out.Path()), std::set<std::string>{"a.xml"});
}

// A file system of its own, mounted for the test, with no more than about `free` bytes left: writes
// beyond fail with ENOSPC. Not mounted (Mounted() false) where this user may not mount.
class FullDisk {
 public:
  // Mounts a 2 MiB tmpfs over the temporary folder, which needs the right to mount. A filler file
  // is written in 4096-byte blocks until a write comes up short, then shortened by free bytes. For
  // example, if 510 full blocks fit (2088960 bytes) and free is 524288, the filler is cut to
  // 1564672 bytes.
  explicit FullDisk(size_t free = 0) {
    mounted_ = ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", 0, "size=2m,mode=0755") == 0;
    if (!mounted_) return;
    int fd = ::open((dir_ / ".filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    std::string block(4096, 'f');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += 4096;
    // Clamped at zero when more room is asked for than the filler took.
    off_t left = size - static_cast<off_t>(free);
    if (::ftruncate(fd, left > 0 ? left : 0) != 0) ADD_FAILURE() << "cannot free the space";
    ::close(fd);
  }
  ~FullDisk() {
    // A lazy detach succeeds even while files below are still open. Members are destroyed after
    // this body, so the TempDir is removed from the unmounted folder.
    if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Paths under the mount point, so output written there meets the limited space.
  std::string operator/(const std::string& name) const { return dir_ / name; }

 private:
  TempDir dir_;
  bool mounted_ = false;
};

// Six commands are each pointed at the five kinds of non-regular entry. Each must fail with its
// status and message, leave the entry as it was and write nothing beside it. Read-only batch
// outputs are checked after that.
TEST_F(CommandFaults, OutputsThatAreNotRegularFilesAreRefusedAndKept) {
  // The linkage file to print.
  TempDir made;
  // The inspector commands need a linkage file to print, so one is made first.
  ASSERT_EQ(RunExport(layout_->root, "--operator 10 --data " + Quoted(Folder(2)) + " --output " + Quoted(made / "x.xml")).status, 0);
  struct Command {
    const char* what;
    // Builds the shell command for the target path and its folder.
    std::function<std::string(const std::string& target, const std::string& folder)> line;
    int status;
    // Builds the substring stderr must contain. The batch's report, overview and combined PDF
    // check only the prefix, not the kind's reason.
    std::function<std::string(const std::string& target, const NotAFileKind& kind)> told;
  } commands[] = {
      {"the export's file",
       [&](const std::string& t, const std::string&) {
         // For the export's own file the message must carry the kind's reason, as the atomic
         // writer's test expects.
         return "CORVIX_ROOT=" + Quoted(layout_->root) + " RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY +
                " --operator 10 --data " + Quoted(Folder(2)) + " --output " + Quoted(t);
       },
       1, [](const std::string& t, const NotAFileKind& k) { return "ファイル " + t + " を保存できません: " + k.told; }},
      {"the batch's report",
       [&](const std::string& t, const std::string& folder) {
         return "CORVIX_ROOT=" + Quoted(layout_->root) + " RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY +
                " --operator 10 --batch --output-dir " + Quoted(folder + "/d") + " --report " + Quoted(t);
       },
       1, [](const std::string& t, const NotAFileKind&) { return "cannot write the report file " + t + ": "; }},
      {"the batch's combined PDF",
       [&](const std::string& t, const std::string& folder) {
         return "CORVIX_ROOT=" + Quoted(layout_->root) + " RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY +
                " --operator 10 --batch --output-dir " + Quoted(folder + "/d") + " --pdf-combined " + Quoted(t);
       },
       1, [](const std::string& t, const NotAFileKind&) { return "cannot write the combined PDF " + t + ": a "; }},
      {"the inspector's combined PDF",
       [&](const std::string& t, const std::string&) {
         // The offscreen platform lets the inspector paint PDFs without a display. Its failures
         // exit with 2.
         return std::string("QT_QPA_PLATFORM=offscreen ") + RENDO_INSPECT_BINARY + " --pdf-combined " + Quoted(t) + " " +
                Quoted(made / "x.xml");
       },
       2, [](const std::string& t, const NotAFileKind& k) { return "rendo-inspect: cannot write " + t + ": " + k.told; }},
      {"the batch's overview",
       [&](const std::string& t, const std::string& folder) {
         return "CORVIX_ROOT=" + Quoted(layout_->root) + " RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY +
                " --operator 10 --batch --output-dir " + Quoted(folder + "/d") + " --overview " + Quoted(t);
       },
       1, [](const std::string& t, const NotAFileKind&) { return "cannot write the overview file " + t + ": "; }},
      {"the inspector's PDF",
       [&](const std::string& t, const std::string&) {
         return std::string("QT_QPA_PLATFORM=offscreen ") + RENDO_INSPECT_BINARY + " --pdf " + Quoted(t) + " " +
                Quoted(made / "x.xml");
       },
       2, [](const std::string& t, const NotAFileKind& k) { return "rendo-inspect: cannot write " + t + ": " + k.told; }},
  };
  for (const auto& c : commands) {
    for (const auto& kind : NotAFileKinds()) {
      SCOPED_TRACE(std::string(c.what) + " on " + kind.what);
      TempDir dir;
      std::string target = dir / "target.out";
      ASSERT_TRUE(kind.make(target, dir.Path())) << std::strerror(errno);
      std::string there = WhatIsThere(target);
      std::set<std::string> before = FilesOf(dir.Path());
      // Opening a named pipe for writing blocks until a reader comes, so each command is killed
      // after 60 seconds rather than stalling the suite. A killed run fails the status check.
      CommandRun r = test::RunShell("timeout -s KILL 60 sh -c " + Quoted(c.line(target, dir.Path())));
      EXPECT_EQ(r.status, c.status) << r.err;
      EXPECT_NE(r.err.find(c.told(target, kind)), std::string::npos) << r.err;
      EXPECT_EQ(WhatIsThere(target), there) << "left as it is";
      EXPECT_EQ(FilesOf(dir.Path()), before) << "nothing written beside it";
      // A link's target must not have been written through.
      if (fs::exists(dir / "target")) EXPECT_EQ(test::ReadBytes(dir / "target"), "the link's target");
    }
  }
  // A read-only report, overview or combined PDF is refused as a read-only linkage file is, even for root.
  for (const auto& [option, what] : std::vector<std::pair<std::string, std::string>>{
           {"report", "the report file"}, {"overview", "the overview file"}, {"pdf-combined", "the combined PDF"}}) {
    SCOPED_TRACE(option);
    TempDir dir;
    std::string report = dir / "r.out";
    test::WriteBytes(report, "kept");
    ASSERT_EQ(::chmod(report.c_str(), 0444), 0);
    // Root ignores permission bits, so refusing a read-only file for root has to come from the
    // program's own check of the mode.
    CommandRun r = RunExport(layout_->root, "--operator 10 --batch --output-dir " + Quoted(dir / "d") + " --" + option + " " + Quoted(report));
    EXPECT_EQ(r.status, 1) << r.err;
    // The reason is the system text for EACCES.
    EXPECT_NE(r.err.find("cannot write " + what + " " + report + ": Permission denied"), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadBytes(report), "kept");
    EXPECT_EQ(FilesOf(dir.Path()), std::set<std::string>{"r.out"});
  }
  EXPECT_EQ(LogonRows(), 0);
}

// A report on a full file system: both data sets are written ("2 of 2"), but the run fails with 1
// and says the report is incomplete.
TEST_F(CommandFaults, AReportThatCannotBeWrittenFailsTheBatch) {
  TempDir out;
  FullDisk full;
  if (!full.Mounted()) GTEST_SKIP() << "a full file system cannot be mounted here";
  std::string report = full / "report.jsonl";
  CommandRun r = RunExport(layout_->root, "--operator 10 --batch --output-dir " + Quoted(out / "d") + " --report " + Quoted(report));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("cannot write the report file " + report + ": No space left on device"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 of 2 data sets written; the report is incomplete"), std::string::npos) << r.err;
  EXPECT_EQ(FilesOf(out / "d").size(), 2u);
  EXPECT_EQ(LogonRows(), 0);
}

// Build files are named ".rendo-batch-<pid>[-<tag>].part"; the doubled dot is the atomic writer's
// hidden temporary of such a hidden file. Those with a dead pid and a tag of the accepted forms
// (w2, n12, w1-pdf, pdf, or none) are removed. A live pid or a malformed tag (x prefix, empty, W#)
// keeps the file.
TEST_F(CommandFaults, TheBatchRemovesItsTemporaryFilesLeftByKilledBatches) {
  TempDir out;
  std::string folder = out / "d";
  fs::create_directories(folder);
  std::string dead = std::to_string(DeadPid()), alive = std::to_string(::getpid());
  std::vector<std::pair<std::string, bool>> files = {
      {".rendo-batch-" + dead + ".part", false},
      {"..rendo-batch-" + dead + ".part." + dead + ".Ab12Cd", false},
      {".rendo-batch-" + dead + "-w2.part", false},  // a worker's build
      {".rendo-batch-" + dead + "-n12.part", false},  // a file waiting for its name
      {".rendo-batch-" + dead + "-w1-pdf.part", false},
      {"..rendo-batch-" + dead + "-pdf.part." + dead + ".Ab12Cd", false},
      {".rendo-batch-" + alive + ".part", true},
      {".rendo-batch-" + alive + "-w1.part", true},
      {".rendo-batch-x" + dead + ".part", true},
      {".rendo-batch-" + dead + "-.part", true},
      {".rendo-batch-" + dead + "-W#.part", true},
      {"notes.txt", true},
  };
  for (const auto& [name, kept] : files) test::WriteBytes(JoinPath(folder, name), "partial");
  // One data set, so exactly one output file joins the kept entries.
  CommandRun r = RunExport(layout_->root, "--operator 10 --batch --numbers 2 --output-dir " + Quoted(folder));
  EXPECT_EQ(r.status, 0) << r.err;
  // The output's name joins the number, the company's name and the term.
  std::set<std::string> expected = {"0002_医療法人社団 緑風会_12期.xml"};
  for (const auto& [name, kept] : files)
    if (kept) expected.insert(name);
  EXPECT_EQ(FilesOf(folder), expected);
}

TEST_F(CommandFaults, TheLocalSettingsAreKeptPrivateAndNotRewrittenByARun) {
  ::chmod(layout_->localIni.c_str(), 0644);
  TempDir out;
  std::string args = "--operator 10 --data " + Quoted(Folder(2)) + " --output " + Quoted(out / "x.xml");
  ASSERT_EQ(RunExport(layout_->root, args).status, 0);
  struct stat first {}, second {};
  ASSERT_EQ(::stat(layout_->localIni.c_str(), &first), 0);
  EXPECT_EQ(first.st_mode & 07777, 0600u);
  ASSERT_EQ(RunExport(layout_->root, args).status, 0);
  ASSERT_EQ(::stat(layout_->localIni.c_str(), &second), 0);
  // The second run writes the same settings, so the file keeps its inode.
  EXPECT_EQ(second.st_ino, first.st_ino) << "the same bytes are not written again";
  EXPECT_EQ(second.st_mode & 07777, 0600u);
}

TEST_F(CommandFaults, TheExportStoresTheEquitySettingAsTheFinishDoes) {
  // The stored working file's SakuseiKubun as the page reads it (1 checked, anything else not) and
  // what leaving the page stores.
  auto setStored = [&](const std::string& value) {
    // Rewrites the stored value after "SakuseiKubun=" up to the CRLF: the length replaced is that
    // of the old value. For "SakuseiKubun=1\r\n" it is 1 byte after the 13-byte key.
    ASSERT_TRUE(db::DM().fnAccDatConnected("", Folder(1), db::InUse::Leave));
    std::string text = ReadStoredAssignments().value_or("");
    std::string key = std::string(kSakuseiKubunKey) + "=";
    size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at + key.size(), text.find("\r\n", at) - at - key.size(), value);
    StoreAssignments(text);
    db::DM().AccDatDisConnect("", db::OnClose::Close);
  };
  // Returns the whole "SakuseiKubun=<value>" line as stored after the run, or "(none)" when the
  // key is absent.
  auto stored = [&]() {
    EXPECT_TRUE(db::DM().fnAccDatConnected("", Folder(1), db::InUse::Leave));
    std::string text = ReadStoredAssignments().value_or("");
    db::DM().AccDatDisConnect("", db::OnClose::Close);
    size_t at = text.find(std::string(kSakuseiKubunKey) + "=");
    return at == std::string::npos ? std::string("(none)") : text.substr(at, text.find("\r\n", at) - at);
  };
  struct Case {
    std::string stored, after;
  } cases[] = {{"2", "SakuseiKubun=0"}, {"-1", "SakuseiKubun=0"}, {"1", "SakuseiKubun=1"}, {"0", "SakuseiKubun=0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    setStored(c.stored);
    TempDir out;
    CommandRun r = RunExport(layout_->root, "--operator 10 --data " + Quoted(Folder(1)) + " --output " + Quoted(out / "x.xml"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stored(), c.after);
    // The statement of changes in equity is built only for the checked setting.
    EXPECT_EQ(test::ReadBytes(out / "x.xml").find("<StatementChangesNetAssets>") != std::string::npos, c.after == "SakuseiKubun=1");
  }
}

TEST_F(CommandFaults, NoControlCharacterOfACompanyNameReachesTheTerminal) {
  // An escape sequence that clears the screen, and another that sets the window title ended by
  // BEL, hidden inside the company name.
  const std::string hostile = "医療法人\x1b[2J緑風\x1b]0;x\x07会";
  ExecOnDataSet(2, "UPDATE ACCDEF1 SET SHOUGOU=:P", hostile);
  // A shared_ptr holding null still calls its deleter when destroyed, so this restores the name
  // however the test leaves the scope.
  std::shared_ptr<void> restore(nullptr, [&](void*) { ExecOnDataSet(2, "UPDATE ACCDEF1 SET SHOUGOU=:P", "医療法人社団 緑風会"); });
  TempDir out;
  // Under a terminal of its own: the summary, the progress line and the boxes.
  std::string command = std::string(RENDO_EXPORT_BINARY) + " --operator 10 --batch --numbers 2 --output-dir " + Quoted(out / "d");
  // script gives the export a pseudo-terminal, so output meant only for a terminal (summary,
  // progress, boxes) is produced and captured into the file, with stdin from /dev/null.
  std::string shell = "CORVIX_ROOT=" + Quoted(layout_->root) + " RENDO_PASSWORD=admin script -qec " + Quoted(command) +
                      " /dev/null >" + Quoted(out / "out") + " 2>&1 </dev/null";
  std::system(shell.c_str());
  const std::string terminal = test::ReadBytes(out / "out");
  // Each ESC and BEL must come out as U+FFFD while the printable rest of the name is kept in
  // place.
  EXPECT_NE(terminal.find("医療法人\uFFFD[2J緑風\uFFFD]0;x\uFFFD会"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(terminal.find("\x1b]"), std::string::npos);
  EXPECT_EQ(terminal.find('\x07'), std::string::npos);
  EXPECT_EQ(LogonRows(), 0);
}

// Each case puts a bad text into a data set. The export must fail with 1, say where the text is
// (XML path, attribute, table column, key, folder) with control characters shown escaped, and
// write no file.
TEST_F(CommandFaults, ABadTextIsToldWithWhereItIs) {
  struct Case {
    const char* what;
    int rec;
    std::string change, undo, param;  // SQL on the data set, P the parameter
    std::vector<std::string> told;
  } cases[] = {
      {"a control character in the company name", 2, "UPDATE ACCDEF1 SET SHOUGOU=:P", "UPDATE ACCDEF1 SET SHOUGOU='医療法人社団 緑風会' WHERE SHOUGOU=:P",
       "医療法人社団\x07緑風会",
       {"REPORT/BASIC/KOMONSAKINAME のテキスト「医療法人社団\\x07緑風会」にXMLで使えない制御文字(U+0007)があります。"}},
      {"a control character in an account's name", 1, "UPDATE KAMOKUMST SET KNAME=:P WHERE KNAME='現金'",
       "UPDATE KAMOKUMST SET KNAME='現金' WHERE KNAME=:P", "現\x1b金",
       {"/Item の属性 Label の値「現\\x1B金」にXMLで使えない制御文字(U+001B)があります。", "REPORT/DATA/BalanceSheet"}},
      {"bytes that are not Shift_JIS in an account's name", 1,
       "UPDATE KAMOKUMST SET KNAME=CAST(x'8A948EAE' || x'FF' AS VARCHAR(10) CHARACTER SET OCTETS) WHERE KNAME=:P",
       "UPDATE KAMOKUMST SET KNAME=:P WHERE CAST(KNAME AS VARCHAR(40) CHARACTER SET OCTETS)=x'8A948EAEFF'", "現金",
       {"Shift_JIS(CP932)として読めないバイト列があります(位置 4: FF)", ".KNAME, ", "KCODE=", Folder(1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExecOnDataSet(c.rec, c.change, c.param);
    TempDir out;
    CommandRun r = RunExport(layout_->root, "--operator 10 --data " + Quoted(Folder(c.rec)) + " --output " + Quoted(out / "x.xml"));
    // Undone before any expectation is checked, so the data set is whole again for the next case.
    ExecOnDataSet(c.rec, c.undo, c.param);
    EXPECT_EQ(r.status, 1) << r.err;
    for (const auto& t : c.told) EXPECT_NE(r.err.find(t), std::string::npos) << t << "\n" << r.err;
    EXPECT_FALSE(fs::exists(out / "x.xml"));
  }
  EXPECT_EQ(LogonRows(), 0);
}

// Another connection's uncommitted update holds the rows of kStoreGroup, so the batch cannot store
// the assignments for Folder(1). That must be a warning on a written file, not a failure.
TEST_F(CommandFaults, AssignmentsHeldByAnotherConnectionAreAWarningOfAWrittenFile) {
  // Another program holds the stored assignments' row: an update of it not yet committed. The batch
  // runs in this process, as the embedded engine lets one process open the database at a time.
  fb::Database other;
  other.Connect(JoinPath(Folder(1), "ldacc.fdb"), {"LEDRA", "tarnel"});
  // Read committed, and left open until the batch is over, so the row lock lasts for the whole
  // run.
  fb::Transaction holding(other, fb::TransactionKind::ReadCommitted);
  holding.Start();
  fb::Query hold(other, holding);
  // FTYPE=FTYPE changes nothing but still locks the rows.
  hold.SetSQL("UPDATE ACCREG_BLOB_BINARY SET FTYPE=FTYPE WHERE FGROUP=:P");
  hold.SetParam("P", std::string(kStoreGroup));
  hold.ExecSQL();

  TempDir out;
  wizard::BatchOptions o = BatchOf(out / "d", {1, 2});
  std::vector<std::string> report;
  // Called as each item finishes; collects the line the report file would get.
  o.finished = [&](const wizard::BatchItem& item) { report.push_back(wizard::BatchReportLine(item)); };
  wizard::BatchOutcome outcome = RunBatchHere(o);
  // Rolled back and disconnected only after the batch, which releases the lock.
  holding.Rollback();
  other.Disconnect();

  EXPECT_TRUE(outcome.allWritten) << "every file was written";
  ASSERT_EQ(outcome.items.size(), 2u);
  // Items are in number order, so items[0] is Folder(1), the data set whose row is held.
  const wizard::BatchItem& held = outcome.items[0];
  EXPECT_EQ(held.status, wizard::BatchStatus::Warning);
  EXPECT_TRUE(fs::exists(held.file));
  EXPECT_EQ(held.warnings, std::vector<std::string>{wizard::kAssignmentsNotStored});
  EXPECT_EQ(held.reason, "");
  std::string told;
  for (const auto& m : held.messages) told += m + "\n";
  // The system's explanation of the lock, in the reporter's detail block.
  for (const std::string& part : {std::string(wizard::kAssignmentsNotStored), std::string("[詳細情報]\nIBXエラーコード:335544336"),
                                   std::string("（デッドロックが発生しました）"), std::string(wizard::kFileCreatedText).substr(0, 30)})
    EXPECT_NE(told.find(part), std::string::npos) << part << "\n" << told;
  EXPECT_EQ(outcome.items[1].status, wizard::BatchStatus::Ok);
  ASSERT_EQ(report.size(), 2u);
  // The report line carries the warning status and the warning text in its warnings array; the
  // other item's array is empty.
  EXPECT_NE(report[0].find("\"status\":\"warning\""), std::string::npos) << report[0];
  EXPECT_NE(report[0].find("\"warnings\":[\"" + std::string(wizard::kAssignmentsNotStored) + "\"]"), std::string::npos) << report[0];
  EXPECT_NE(report[1].find("\"warnings\":[]"), std::string::npos) << report[1];
  std::string table = wizard::BatchSummaryTable(outcome.items);
  EXPECT_NE(table.find("warning  " + ExtractFileName(held.file)), std::string::npos) << table;
}

// Messages here use CR as their line break; with no CR the whole text is returned.
std::string FirstLineOf(const std::string& text) { return text.substr(0, text.find('\r')); }

TEST_F(CommandFaults, ADataListThatCannotBeReadIsNotTakenForAMissingNumber) {
  // The system database's connection reaches a database without the data list.
  db::DM().DisconnectDef();
  db::DM().IBDatabaseDEF.Connect(JoinPath(Folder(1), "ldacc.fdb"), {"LEDRA", "tarnel"});
  selection::TDataListRec row;
  std::string problem = wizard::ListRowOfNumber(0, 1, row);
  db::DM().DisconnectDef();
  // rfind(prefix, 0) == 0 is a starts-with test: a failed read must not be told as a missing
  // number.
  EXPECT_EQ(problem.rfind("data list number 1: the data list could not be read: ", 0), 0u) << problem;
  EXPECT_EQ(SplitLines(problem).size(), 1u);
  // The failure is also shown once in a box, with the read failure and the engine's detail block.
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text.rfind(std::string(selection::kListReadFailed) + "\r\r[詳細情報]\rIBXエラーコード:", 0), 0u)
      << boxes_->Boxes()[0].text;
}

TEST_F(CommandFaults, AFullDiskIsToldWithTheFilesOwnName) {
  // The linkage file: the batch builds it under a hidden name, and tells the one it was to have.
  {
    FullDisk full;
    if (!full.Mounted()) GTEST_SKIP() << "a full file system cannot be mounted here";
    CommandRun r = RunExport(layout_->root, "--operator 10 --batch --numbers 2 --output-dir " + Quoted(full / "d"));
    EXPECT_EQ(r.status, 1) << r.err;
    // The message names the final file name and says free disk space ran out, never the hidden
    // build name.
    EXPECT_NE(r.err.find("ファイル " + full / "d/0002_医療法人社団 緑風会_12期.xml" + " を保存できません: ディスクの空き容量が不足しています。"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(".rendo-batch"), std::string::npos) << r.err;
  }
  // The PDF beside it: room for the linkage file, not for the PDF.
  FullDisk full(512 * 1024);
  wizard::BatchOptions o = BatchOf(full / "d", {2});
  // The PDF callback returns 1 MiB of bytes, twice the space left.
  o.pdf = [](const std::string&) { return std::string(1024 * 1024, '%'); };
  wizard::BatchOutcome outcome = RunBatchHere(o);
  ASSERT_EQ(outcome.items.size(), 1u);
  const wizard::BatchItem& item = outcome.items[0];
  EXPECT_EQ(item.status, wizard::BatchStatus::Failed);
  // A failed PDF fails the item but keeps the linkage file already written.
  EXPECT_TRUE(fs::exists(item.file)) << "the linkage file stays";
  std::string told;
  for (const auto& m : item.messages) told += m + "\n";
  EXPECT_NE(told.find("PDFファイルを作成できませんでした。\nファイル " + o.outputDir + "/0002_医療法人社団 緑風会_12期.pdf" +
                      " を保存できません: ディスクの空き容量が不足しています。"),
            std::string::npos)
      << told;
  EXPECT_EQ(told.find(".rendo-batch"), std::string::npos) << told;
  // Only the linkage file remains: no partial PDF and no temporary.
  EXPECT_EQ(FilesOf(o.outputDir), std::set<std::string>{ExtractFileName(item.file)});
}

// Work folders are named rendo-job-<pid>-<n>. Only folders with a dead pid and exactly one numeric
// index are removed; each kept entry breaks one of those conditions.
TEST_F(CommandFaults, TheBatchRemovesTheWorkFoldersOfKilledBatches) {
  std::string temp = layout_->root + "/tmp";
  std::string dead = std::to_string(DeadPid()), alive = std::to_string(::getpid());
  struct Entry {
    std::string name;
    bool folder, kept;
  } entries[] = {
      {"rendo-job-" + dead + "-1", true, false},   {"rendo-job-" + dead + "-2", true, false},
      {"rendo-job-" + alive + "-1", true, true},   // a batch still at work
      {"rendo-job-" + dead + "-3", false, true},   // not a folder
      {"rendo-job-" + dead, true, true},           {"rendo-job-x" + dead + "-1", true, true},
      {"rendo-job-" + dead + "-1-2", true, true},  {"other-" + dead + "-1", true, true},
  };
  for (const auto& e : entries) {
    if (e.folder) {
      fs::create_directories(JoinPath(temp, e.name));
      // Each folder gets a file, so removal has to handle folders that are not empty.
      test::WriteBytes(JoinPath(temp, e.name + "/KrRendo.ini"), "left");
    } else {
      test::WriteBytes(JoinPath(temp, e.name), "a file");
    }
  }
  TempDir out;
  // Two jobs, so the run uses work folders of its own and sweeps the stale ones.
  CommandRun r = RunExport(layout_->root, "--operator 10 --batch --jobs 2 --numbers 1,2 --output-dir " + Quoted(out / "d"));
  EXPECT_EQ(r.status, 0) << r.err;
  for (const auto& e : entries) {
    EXPECT_EQ(fs::exists(JoinPath(temp, e.name)), e.kept) << e.name;
    std::error_code ec;
    // Kept entries are removed afterwards, so the final check sees only what the run left.
    fs::remove_all(JoinPath(temp, e.name), ec);
  }
  // Nor are its own left.
  for (const auto& entry : fs::directory_iterator(temp)) EXPECT_EQ(entry.path().filename().string().rfind("rendo-job-", 0), std::string::npos);
}

// The open files of a process, as /proc names them.
std::vector<std::string> OpenFilesOf(pid_t pid) {
  std::vector<std::string> files;
  std::error_code ec;
  // Error codes keep a process that exits during the scan from throwing: its list just comes out
  // short or holds empty names.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code gone;
    files.push_back(fs::read_symlink(entry.path(), gone).string());
  }
  return files;
}

// The children of a process that run the program (after their exec).
std::vector<pid_t> ChildrenRunning(pid_t parent, const std::string& program) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    // Only all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string status;
    try {
      status = test::ReadBytes(entry.path() / "status");
    } catch (...) {
      continue;
    }
    size_t at = status.find("\nPPid:\t");
    // 7 is the length of "\nPPid:\t", so atol reads the parent pid that follows it.
    if (at == std::string::npos || std::atol(status.c_str() + at + 7) != parent) continue;
    std::error_code gone;
    // Before exec a child's exe still names the parent's program, so only children already running
    // the named program match.
    if (fs::read_symlink(entry.path() / "exe", gone).filename() == program) children.push_back(std::stoi(name));
  }
  return children;
}

// Five runs with PDFs and two jobs. A watcher polls every 5 ms and records any database or lock
// file open in an inspector child while the other job has its data set open.
TEST_F(CommandFaults, TheInspectorsOfABatchHoldNoDatabaseAndBatchesWithPdfsDoNotFail) {
  // The PDFs are painted by children while the other job has its data set open: a child holds
  // nothing of the engine (no database, no lock file), and no data set fails for a child's sake.
  std::set<std::string> held;
  int seen = 0;
  // Repeated to make it likelier that a child is caught while it runs.
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(run);
    TempDir out;
    test::ChildRun e = test::RunChild(
        {RENDO_EXPORT_BINARY, "--operator", "10", "--batch", "--pdf", "--jobs", "2", "--numbers", "1,2", "--output-dir",
         out / "d", "--report", out / "report.jsonl"},
        {{"CORVIX_ROOT", layout_->root}, {"RENDO_PASSWORD", "admin"}, {"QT_QPA_PLATFORM", "offscreen"}}, 180,
        [&](pid_t batch, const std::string&) {
          for (;;) {
            siginfo_t info{};
            // WNOWAIT checks for the batch's exit without reaping it, so RunChild can still
            // collect its status.
            if (::waitid(P_PID, batch, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == batch) return;
            for (pid_t child : ChildrenRunning(batch, "rendo-inspect")) {
              ++seen;
              for (const auto& file : OpenFilesOf(child))
                if (file.find(".fdb") != std::string::npos || file.find("fb_lock") != std::string::npos) held.insert(file);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        });
    ASSERT_FALSE(e.timedOut) << e.err;
    EXPECT_EQ(e.status, 0) << e.err << test::ReadBytes(out / "report.jsonl");
    EXPECT_EQ(FilesOf(out / "d").size(), 4u) << "two linkage files and their PDFs";
  }
  EXPECT_GT(seen, 0) << "a child was seen at work";
  // The streamed message is evaluated only when the expectation fails, so begin() is dereferenced
  // only when the set is not empty.
  EXPECT_TRUE(held.empty()) << *held.begin();
  EXPECT_EQ(LogonRows(), 0);
}

// ---- A connection lost during a batch ------------------------------------------------------------------

// A TCP relay on the loopback address to the test server, which the test can cut: the connections
// through it end and nothing listens any more, as when the network goes.
class Relay {
 public:
  // Port 0 in the zeroed address lets the kernel choose a free port, which getsockname reads back.
  Relay() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      throw std::runtime_error("relay: cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  // Cutting in the destructor makes sure the thread is joined before the object goes.
  ~Relay() { Cut(); }
  int Port() const { return port_; }
  void Cut() {
    // exchange makes Cut idempotent: the destructor after an explicit Cut neither joins twice nor
    // blocks.
    if (cut_.exchange(true)) return;
    thread_.join();
  }

 private:
  // The 20 ms poll timeout lets the loop see cut_ soon. Slot 0 is the listener and pair k uses
  // slots 2k+1 and 2k+2, so slot i maps to pairs[(i-1)/2]; i=3 is pair 1's client and i=4 its
  // server.
  void Run() {
    std::vector<std::pair<int, int>> pairs;  // client, server
    while (!cut_) {
      std::vector<pollfd> fds{{listener_, POLLIN, 0}};
      for (auto [c, srv] : pairs) {
        fds.push_back({c, POLLIN, 0});
        fds.push_back({srv, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int c = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        int srv = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(3050);
        // If the client cannot be accepted or the server cannot be reached, both ends are closed
        // and no pair is kept.
        if (c >= 0 && ::connect(srv, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) pairs.push_back({c, srv});
        else ::close(c), ::close(srv);
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        auto& [c, srv] = pairs[(i - 1) / 2];
        int from = fds[i].fd, to = from == c ? srv : c;
        char buffer[65536];
        ssize_t n = ::read(from, buffer, sizeof buffer);
        // End of stream, an error or a short write shuts both sides of the pair, so each side sees
        // the connection end.
        if (n <= 0 || ::write(to, buffer, static_cast<size_t>(n)) != n) ::shutdown(c, SHUT_RDWR), ::shutdown(srv, SHUT_RDWR);
      }
    }
    ::close(listener_);
    for (auto [c, srv] : pairs) ::close(c), ::close(srv);
  }

  int listener_ = -1, port_ = 0;
  std::atomic<bool> cut_{false};
  std::thread thread_;
};

// With one job and with two: a second worker may be at a data set of its own when the connection goes.
class LostConnection : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Jobs, LostConnection, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "Jobs"; });

// Needs a running database server. A separate installation in server mode with four data sets is
// built, and its local settings route every connection through the relay so the test can cut them.
TEST_P(LostConnection, TheBatchTellsTheLostConnectionAndTriesNoFurtherDataSet) {
  if (!std::getenv("RENDO_TEST_SERVER")) GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
  TempDir dir;
  standin::InstallOptions io;
  io.root = dir / "root";
  io.serverMode = 1;
  io.iterations = 1000;
  if (const char* pw = std::getenv("RENDO_DB_PASSWORD")) io.dbPassword = pw;
  std::vector<standin::DataListEntry> sets;
  for (auto& e : standin::DemoDataSets())
    if (e.place == 0 && (e.rec == 1 || e.rec == 2 || e.rec == 4 || e.rec == 5)) sets.push_back(e);
  standin::CreateInstallation(io, standin::DemoOperators(), sets);
  standin::Layout layout(io.root);
  Relay relay;
  // The host name carries the relay's port after a slash.
  IniFile(layout.localIni).WriteString("SERVER", "HOSTNAME", "localhost/" + std::to_string(relay.Port()));

  // The relay goes once the first data set is done.
  std::string report = dir / "report.jsonl";
  std::string cmd = "CORVIX_ROOT=" + Quoted(layout.root) + " RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY +
                    " --server --operator 10 --batch --jobs " + std::to_string(GetParam()) +
                    " --numbers 1,2,4,5 --output-dir " + Quoted(dir / "d") + " --report " +
                    Quoted(report) + " >" + Quoted(dir / "out") + " 2>" + Quoted(dir / "err");
  // Waits until the report holds a complete first line (the first data set is done), up to 6000 ×
  // 10 ms = 60 s, then cuts whether or not that line came.
  std::thread cutter([&] {
    for (int i = 0; i < 6000 && !(fs::exists(report) && test::ReadBytes(report).find('\n') != std::string::npos); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    relay.Cut();
  });
  // The run is bounded at 120 seconds.
  int status = std::system(("timeout 120 sh -c " + Quoted(cmd)).c_str());
  cutter.join();
  std::string err = test::ReadBytes(dir / "err");
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;

  std::vector<std::string> lines = SplitLines(test::ReadBytes(report));
  // One line per data set, including those never tried.
  ASSERT_EQ(lines.size(), 4u) << err;
  EXPECT_NE(lines[0].find("\"status\":\"ok\""), std::string::npos) << lines[0];
  // A data set the cut meets fails with the connection's failure told (one finished before it is
  // written), the reporter tells the connection lost for good, and the rest are not tried.
  size_t lost = 1;
  while (lost < lines.size() && lines[lost].find(std::string("\"reason\":\"") + db::kNetworkLostText) == std::string::npos) {
    if (lines[lost].find("\"status\":\"ok\"") == std::string::npos) {
      EXPECT_NE(lines[lost].find("\"status\":\"failed\""), std::string::npos) << lines[lost];
      // Either an operation's failure with its code, or a connection that could not be made.
      bool told = lines[lost].find("IBXエラーコード:") != std::string::npos ||
                  lines[lost].find(FirstLineOf(wizard::kConnectFailed)) != std::string::npos;
      EXPECT_TRUE(told) << lines[lost];
    }
    ++lost;
  }
  ASSERT_LT(lost, lines.size()) << "the lost connection is told\n" << test::ReadBytes(report);
  EXPECT_NE(lines[lost].find("\"status\":\"failed\""), std::string::npos) << lines[lost];
  // Every line after the lost one is stopped as not done, or, with two jobs, failed on the same
  // loss on the other worker.
  for (size_t i = lost + 1; i < lines.size(); ++i) {
    // Not tried; or, with two jobs, at hand on the other worker and failed on the same loss.
    bool atHand = GetParam() > 1 && lines[i].find("\"status\":\"failed\"") != std::string::npos &&
                  lines[i].find(std::string("\"reason\":\"") + db::kNetworkLostText) != std::string::npos;
    if (atHand) continue;
    EXPECT_NE(lines[i].find("\"status\":\"stopped\""), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(std::string("\"reason\":\"not done: ") + db::kNetworkLostText), std::string::npos) << lines[i];
  }
  // A lost connection must not be told as a data set without financial data.
  EXPECT_EQ(test::ReadBytes(report).find(FirstLineOf(selection::kNoFinancialData)), std::string::npos) << test::ReadBytes(report);
  // stderr tells the loss too.
  EXPECT_NE(err.find("the connection to the database was lost"), std::string::npos) << err;

}

}  // namespace
}  // namespace rendo
