// Ctrl-C and SIGTERM on the real commands, in child processes: the headless export at several moments
// of its run and the wizard with a data set open. Never a crash or a hang; the data set is released,
// the logon removed, the wizard's mutex let go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "db/data_info.h"
#include "db/data_module.h"
#include "export/linkage_inspect.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct Ended {
  bool exited = false;  // on its own, not killed by a signal
  int status = -1;
  int signal = 0;
  std::string err;
};

// Starts a program with the installation's root and the password, its output in dir.
pid_t Start(const std::string& root, const std::string& dir, const std::vector<std::string>& args) {
  pid_t child = ::fork();
  if (child != 0) return child;
  ::setenv("CORVIX_ROOT", root.c_str(), 1);
  ::setenv("RENDO_PASSWORD", "admin", 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int o = ::open((dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int e = ::open((dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(o, STDOUT_FILENO);
  ::dup2(e, STDERR_FILENO);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

std::string ReadIfAny(const std::string& path) { return fs::exists(path) ? test::ReadBytes(path) : ""; }

// Waits at most the time given; a child still running then is killed and reported as hanging.
Ended Wait(pid_t child, const std::string& dir, std::chrono::seconds limit) {
  Ended e;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    e.err = "still running after " + std::to_string(limit.count()) + " s\n";
  }
  e.exited = done == child && WIFEXITED(status);
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  e.err += ReadIfAny(dir + "/err");
  return e;
}

// Waits until the child prints the line (false when it ends first or the time is up).
bool WaitForLine(pid_t child, const std::string& file, const std::string& line, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ReadIfAny(file).find(line + "\n") != std::string::npos) return true;
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

struct FirstDataSet {
  bool operator()(const standin::DataListEntry& e) const { return e.place == 0 && e.rec == 1; }
};

class StopSignals : public test::DemoSuite<FirstDataSet> {
 protected:
  std::string InfoStatus() const {
    return IniFile(db::TDataInfomation::IniFileName(layout_->DataFolder(1))).ReadString("DATASTS", "STATUS");
  }
  // Nothing of the run is left behind.
  void ExpectReleased() {
    EXPECT_EQ(InfoStatus(), "1") << "the data set is marked free";
    EXPECT_EQ(test::LogonRows(), 0) << "the logon is removed";
    ::setenv("CORVIX_ROOT", layout_->root.c_str(), 1);
    EXPECT_FALSE(NamedMutex::CanOpen("KARUDEN_RENDO")) << "the wizard's mutex is let go";
    ::unsetenv("CORVIX_ROOT");
  }
};

TEST_F(StopSignals, TheExportEndsCleanlyWhereverTheSignalMeetsIt) {
  // From the start-up to the release: the signal stops it at the next safe point, or the build under
  // way is finished and the file written whole.
  struct Case {
    int signal;
    int delayMs;
  } cases[] = {{SIGINT, 100}, {SIGTERM, 200}, {SIGINT, 300}, {SIGTERM, 450}, {SIGINT, 600}, {SIGTERM, 800}, {SIGINT, 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + std::to_string(c.delayMs) + " ms");
    TempDir dir;
    std::string file = dir / "out.xml";
    pid_t child = Start(layout_->root, dir.Path(),
                        {RENDO_EXPORT_BINARY, "--operator", "10", "--data", layout_->DataFolder(1), "--output", file});
    std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
    ::kill(child, c.signal);
    Ended e = Wait(child, dir.Path(), std::chrono::seconds(60));
    ASSERT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.err;
    if (e.status == 0) {
      LinkageInspection written = InspectLinkage(test::ReadBytes(file));
      EXPECT_TRUE(written.WellFormed && written.Faults.empty()) << e.err;
    } else {
      EXPECT_EQ(e.status, 1) << e.err;
      EXPECT_NE(e.err.find("stopped by a signal: the file was not written"), std::string::npos) << e.err;
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(e.err.find("エラー"), std::string::npos) << e.err;
    // Only the file itself: no temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(dir.Path()))
      EXPECT_TRUE(entry.path().filename() == "out" || entry.path().filename() == "err" || entry.path() == file)
          << entry.path();
    ExpectReleased();
  }
}

TEST_F(StopSignals, TheWizardWithADataSetOpenEndsAsItsCancelDoes) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    TempDir dir;
    pid_t child = Start(layout_->root, dir.Path(), {WIZARD_SIGNAL_CHILD, "10", layout_->DataFolder(1)});
    ASSERT_TRUE(WaitForLine(child, dir / "out", "ready", std::chrono::seconds(60))) << ReadIfAny(dir / "err");
    EXPECT_EQ(InfoStatus(), "2") << "in use while the wizard runs";
    auto sent = std::chrono::steady_clock::now();
    ::kill(child, signal);
    Ended e = Wait(child, dir.Path(), std::chrono::seconds(30));
    ASSERT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
    ExpectReleased();
  }
}

}  // namespace
}  // namespace rendo
