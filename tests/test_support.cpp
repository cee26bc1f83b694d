#include "tests/test_support.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_info.h"
#include "platform/text.h"
#include "app/environment.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "platform/cp932.h"
#include "platform/caller_window.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"

namespace rendo::test {

namespace {
// Qt keeps its own settings (the file dialog's history) under XDG_CONFIG_HOME: the tests' go to a
// private folder of the run, never into the user's.
const bool kPrivateQtSettings = [] {
  // The folder is named after the user id, so runs by different users never share or fight over
  // it. The lambda runs during static initialisation, before any test starts Qt.
  std::string folder = (std::filesystem::temp_directory_path() / ("rendo-test-config-" + std::to_string(getuid()))).string();
  std::filesystem::create_directories(folder);
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  return true;
}();
}  // namespace


namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "rendo-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, which is why the path is read back from
  // tmpl.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are restored first, so that folders a test made unreadable or unwritable can
  // still be removed. The error_code overloads keep the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

CallerListener::CallerListener(uint32_t handle) {
  // An abstract-namespace address: sun_path[0] stays zero from the value initialisation, and the
  // name starts at byte 1.
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string name = SocketCallerWindow::SocketName(handle);
  std::memcpy(addr.sun_path + 1, name.data(), name.size());
  // The length counts only the bytes used, with no terminating NUL, since abstract names match
  // byte for byte. Bound is false when bind fails, e.g. when the name is already taken.
  bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
}

CallerListener::~CallerListener() { ::close(fd_); }

std::string CallerListener::Receive(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  // A timeout and a poll error both give an empty string, so an empty datagram looks the same as
  // none.
  if (::poll(&p, 1, timeoutMs) <= 0) return {};
  char buffer[256];
  // Longer datagrams are cut to 256 bytes.
  ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> CallerListener::Received() {
  std::vector<std::string> all;
  // With a zero timeout nothing is waited for, and the loop ends at the first empty result.
  for (std::string d; !(d = Receive(0)).empty();) all.push_back(d);
  return all;
}

// Each quote becomes close-quote, escaped quote, reopen-quote: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) { return "'" + ReplaceAll(s, "'", "'\\''") + "'"; }

CommandRun RunShell(const std::string& commandLine) {
  TempDir dir;
  // Output goes to files in a folder that is removed once the files are read on return.
  std::string cmd = commandLine + " >" + ShellQuoted(dir / "out") + " 2>" + ShellQuoted(dir / "err") + " </dev/null";
  int status = std::system(cmd.c_str());
  // A command ended by a signal reports -1.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(dir / "out"), ReadBytes(dir / "err")};
}

std::set<std::string> FilesOf(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                  int limitSeconds, const ChildStarted& started, bool closedOutput) {
  TempDir dir;
  std::string out = dir / "out", err = dir / "err";
  int closed[2] = {-1, -1};
  // A failed pipe returns a default run, with status -1.
  if (closedOutput && ::pipe(closed) != 0) return {};
  auto began = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    // The extra environment is set only in the child, so the test process keeps its own.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    int o = closedOutput ? closed[1] : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = closedOutput ? closed[1] : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child keeps only the write end, and the parent closes both ends below. Once that happens
    // no process holds the reader.
    if (closedOutput) ::close(closed[0]);
    ::dup2(o, STDOUT_FILENO);
    ::dup2(e, STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ChildRun run;
  if (closedOutput) ::close(closed[0]), ::close(closed[1]);
  if (child < 0) return run;
  // This runs right after the fork and can run before the child has reached execv.
  if (started) started(child, out);
  // The limit counts from before the fork.
  auto deadline = began + std::chrono::seconds(limitSeconds);
  int status = 0;
  for (;;) {
    // WNOHANG polls without blocking, and the loop checks again every 20 ms.
    if (::waitpid(child, &status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Status stays -1 and signal 0 unless the child exited or was signalled.
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // With closedOutput the output files were never opened, so nothing is read.
  if (!closedOutput) {
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
  }
  return run;
}

pid_t HoldMutexInChild(const std::string& name) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    // Only a successful Create is reported as 'y', and the child then holds the mutex in pause
    // until a signal ends it.
    auto m = NamedMutex::Create(name);
    char c = m ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  // The read blocks until the child has written its one byte.
  bool ok = ::read(ready[0], &c, 1) == 1 && c == 'y';
  ::close(ready[0]);
  ::close(ready[1]);
  if (!ok) {
    KillChild(child);
    return -1;
  }
  return child;
}

void KillChild(pid_t child) {
  // Non-positive pids are ignored, so the -1 returned by the failure paths can be passed in.
  // kill(-1, ...) would signal every process the user may signal.
  if (child <= 0) return;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // Missing parent folders are created first.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void WriteCp932(const std::string& path, const std::string& utf8) { WriteBytes(path, ToCp932(utf8)); }

std::string ReadBytes(const std::string& path) { return ReadWholeFile(path); }

// INI text with CRLF line ends, written to AppInfoPath as CP932 by SetUp.
std::string Installation::DefaultAppInfo() {
  return "[Application]\r\n"
         "OEM=Corvix\r\n"
         "RegKey=SOFTWARE\\Corvix\r\n"
         "[Zaimu]\r\n"
         "AppName=CorvixZaimu\r\n"
         "AppTitle=Corvix財務\r\n"
         "RegKey=CorvixZaimu\r\n"
         "HomeDir=CorvixZaimu\r\n"
         "DataDefFile=ldaccdef.fdb\r\n"
         "DataFile=ldacc.fdb\r\n"
         "DataListCnt=80\r\n"
         "[ZIziru]\r\n"
         "DataDir=ZIziru\r\n"
         "[Database]\r\n"
         "User=LEDRA\r\n"
         "Password=tarnel\r\n";
}

std::string Installation::DefaultRegistry() {
  return "[SOFTWARE\\Corvix\\CorvixZaimu10]\r\n"
         "Product=Corvix財務 10\r\n"
         "Version=10.2.1\r\n";
}

// Every folder lies under the root except systemDir. Only tempDir is created here, and the
// settings files create their own folders as they are written.
void Installation::SetUp() {
  SpecialFolders f;
  f.appDir = root_ / "app";
  f.appParentDir = root_.Path();
  f.commonAppData = root_ / "ProgramData";
  f.documents = root_ / "Documents";
  f.registryFile = RegistryPath();
  f.tempDir = root_ / "tmp";
  f.systemDir = "/usr";
  f.runDir = root_ / "run";
  fs::create_directories(f.tempDir);
  // The folders are installed before the writes below, which build their paths from root_ rather
  // than from these folders.
  SetFolders(f);
  SetMessageService(boxes_);
  // Resetting the process-wide values and hooks keeps one test's state from reaching the next.
  app::ResetAppValues();
  app::ResetSystemDef();
  app::ProcessHooks() = {};
  app::SetShowServerSettings(nullptr);

  WriteCp932(AppInfoPath(), DefaultAppInfo());
  WriteCp932(RegistryPath(), DefaultRegistry());
  WriteCp932(LocalIniPath(), "[LOCAL]\r\nHOSTNAME=\r\nSYSDIR=/srv/corvix/data\r\nUSER=ledra\r\nPASSWORD=TARNEL\r\n");
}

// The app values are left as they are; the next SetUp resets them.
void Installation::TearDown() {
  SetMessageService(nullptr);
  app::SetShowServerSettings(nullptr);
  app::ProcessHooks() = {};
}

void UseStandInInstallation(const std::string& root, const std::string& sysDir, const std::string& appDataDir,
                            std::shared_ptr<ScriptedMessageService> boxes) {
  // The message service is installed before the resets, and the fields are set after, so a reset
  // cannot wipe them.
  SetMessageService(std::move(boxes));
  app::ResetSystemDef();
  app::ResetAppValues();
  auto& def = app::SystemDef();
  def.SysDir = sysDir;
  def.DbUser = "LEDRA";
  def.DbPassword = "tarnel";
  def.AppParentDir = root;
  def.LogDir = appDataDir + "/log";
}

}  // namespace rendo::test
