// Ctrl-C and SIGTERM on the real commands, in child processes: the headless export at several moments
// of its run and the wizard with a data set open. Never a crash or a hang; the data set is released,
// the logon removed, the wizard's mutex let go.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "db/data_info.h"
#include "db/data_module.h"
#include "linkage/inspect.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::pair<std::string, std::string>> Env(const std::string& root) {
  return {{"CORVIX_ROOT", root}, {"RENDO_PASSWORD", "admin"}, {"QT_QPA_PLATFORM", "offscreen"}};
}

// Waits until the child prints the line (false when it ends first or the time is up); the child is
// left for its runner to reap.
bool WaitForLine(pid_t child, const std::string& file, const std::string& line, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(file) && test::ReadBytes(file).find(line + "\n") != std::string::npos) return true;
    siginfo_t info{};
    if (::waitid(P_PID, child, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) return false;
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
  int stopped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + std::to_string(c.delayMs) + " ms");
    TempDir dir;
    std::string file = dir / "out.xml";
    test::ChildRun e = test::RunChild(
        {RENDO_EXPORT_BINARY, "--operator", "10", "--data", layout_->DataFolder(1), "--output", file}, Env(layout_->root),
        60, [&](pid_t child, const std::string&) {
          std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
          ::kill(child, c.signal);
        });
    ASSERT_FALSE(e.timedOut) << e.err;
    ASSERT_EQ(e.signal, 0) << e.err;
    if (e.status == 0) {
      LinkageInspection written = InspectLinkage(test::ReadBytes(file));
      EXPECT_TRUE(written.WellFormed && written.Faults.empty()) << e.err;
    } else {
      ++stopped;
      EXPECT_EQ(e.status, 1) << e.err;
      EXPECT_NE(e.err.find("stopped by a signal: the file was not written"), std::string::npos) << e.err;
      EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(e.err.find("エラー"), std::string::npos) << e.err;
    // Only the file itself: no temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(dir.Path())) EXPECT_EQ(entry.path(), file);
    ExpectReleased();
  }
  // Early signals meet the export before its build: some runs must have stopped.
  EXPECT_GE(stopped, 1);
}

TEST_F(StopSignals, TheWizardWithADataSetOpenEndsAsItsCancelDoes) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    bool ready = false;
    std::chrono::steady_clock::time_point sent;
    test::ChildRun e = test::RunChild(
        {WIZARD_SIGNAL_CHILD, "10", layout_->DataFolder(1)}, Env(layout_->root), 90,
        [&](pid_t child, const std::string& out) {
          ready = WaitForLine(child, out, "ready", std::chrono::seconds(60));
          if (!ready) return;
          EXPECT_EQ(InfoStatus(), "2") << "in use while the wizard runs";
          sent = std::chrono::steady_clock::now();
          ::kill(child, signal);
        });
    ASSERT_TRUE(ready) << e.err;
    ASSERT_FALSE(e.timedOut) << e.err;
    ASSERT_EQ(e.signal, 0) << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
    ExpectReleased();
  }
}

// A signal during the Finish of a launched wizard: the file is written whole and the caller is told it
// was (result 0), whether the signal came as the progress dialog opened or while the file was built.
TEST_F(StopSignals, ASignalDuringTheFinishTellsTheCallerTheFileWasWritten) {
  for (const char* when : {"during", "before"}) {
    SCOPED_TRACE(when);
    TempDir dir;
    const std::string file = dir / "連動①.xml";
    const uint32_t handle = 810000 + static_cast<uint32_t>(getpid() % 100000);
    test::CallerListener listener(handle);
    ASSERT_TRUE(listener.Bound());
    bool building = false;
    test::ChildRun e = test::RunChild(
        {WIZARD_SIGNAL_CHILD, "10", layout_->DataFolder(1), "finish", std::to_string(handle) + ",1100,9," + file, when},
        Env(layout_->root), 90, [&](pid_t child, const std::string& out) {
          building = WaitForLine(child, out, "building", std::chrono::seconds(60));
          if (building) ::kill(child, SIGTERM);
        });
    ASSERT_TRUE(building) << e.err;
    ASSERT_FALSE(e.timedOut) << e.err;
    ASSERT_EQ(e.signal, 0) << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    ASSERT_TRUE(fs::exists(file)) << e.err;
    LinkageInspection written = InspectLinkage(test::ReadBytes(file));
    EXPECT_TRUE(written.WellFormed && written.Faults.empty());
    std::vector<std::string> posts;
    for (const std::string& d : listener.Received())
      if (d.rfind("POST", 0) == 0) posts.push_back(d);
    EXPECT_EQ(posts, std::vector<std::string>{"POST 1100 9 0"}) << "the caller hears that the file was written";
    ExpectReleased();
  }
}

}  // namespace
}  // namespace rendo
