// Ctrl-C, SIGTERM, a closed terminal (SIGHUP) and a closed pipe (SIGPIPE) on the real commands, in
// child processes: the headless export at several moments of its run, the batch, and the wizard with a
// data set open. Never a crash or a hang; the data set is released, the logon removed, the wizard's
// mutex let go, no temporary file left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "db/data_info.h"
#include "db/data_module.h"
#include "db/firebird/fb.h"
#include "linkage/inspect_checks.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "platform/text.h"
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

// Waits until the child catches the signal (its handler is in place; before that the signal would end
// the process whatever the program does), so the delays below count from the program's own start-up
// and not from a loader slowed by a busy machine.
// Until the child has run its program, it is a copy of this test, whose handlers it shows.
bool WaitForHandler(pid_t child, int signal, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  const std::string proc = "/proc/" + std::to_string(child);
  const fs::path self = fs::read_symlink("/proc/self/exe");
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    if (fs::read_symlink(proc + "/exe", ec) == self || ec) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    std::ifstream in(proc + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("SigCgt:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The demo's corporation and medical corporation.
struct TwoDataSets {
  bool operator()(const standin::DataListEntry& e) const { return e.place == 0 && (e.rec == 1 || e.rec == 2); }
};

class StopSignals : public test::DemoSuite<TwoDataSets> {
 protected:
  std::string InfoStatus(int rec = 1) const {
    return IniFile(db::TDataInfomation::IniFileName(layout_->DataFolder(rec))).ReadString("DATASTS", "STATUS");
  }
  // Nothing of the run is left behind.
  void ExpectReleased() {
    EXPECT_EQ(InfoStatus(1), "1") << "the data set is marked free";
    EXPECT_EQ(InfoStatus(2), "1") << "the data set is marked free";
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
  } cases[] = {{SIGINT, 100},  {SIGTERM, 200}, {SIGHUP, 250},  {SIGINT, 300},  {SIGPIPE, 350}, {SIGTERM, 450},
               {SIGHUP, 500},  {SIGINT, 600},  {SIGPIPE, 700}, {SIGTERM, 800}, {SIGHUP, 950},  {SIGINT, 1100}};
  int stopped = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + std::to_string(c.delayMs) + " ms");
    TempDir dir;
    std::string file = dir / "out.xml";
    test::ChildRun e = test::RunChild(
        {RENDO_EXPORT_BINARY, "--operator", "10", "--data", layout_->DataFolder(1), "--output", file}, Env(layout_->root),
        60, [&](pid_t child, const std::string&) {
          EXPECT_TRUE(WaitForHandler(child, c.signal, std::chrono::seconds(30)));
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
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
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

TEST_F(StopSignals, TheBatchEndsCleanlyOnAClosedTerminalOrPipe) {
  // SIGHUP at several moments, and every message written to a pipe nobody reads any more: the data set
  // at hand is finished, the rest reported as stopped, nothing left marked, logged on or half-written.
  struct Case {
    int signal;  // 0: the output goes to a closed pipe
    int delayMs;
    int jobs;
  } cases[] = {{SIGHUP, 300, 1}, {SIGHUP, 900, 2}, {SIGPIPE, 600, 1}, {0, 0, 1}, {0, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.signal ? strsignal(c.signal) : "closed pipe") + " after " + std::to_string(c.delayMs) +
                 " ms on " + std::to_string(c.jobs) + " jobs");
    TempDir dir;
    std::string report = dir / "report.jsonl", folder = dir / "d";
    std::vector<std::string> args = {RENDO_EXPORT_BINARY, "--operator", "10",          "--batch", "--output-dir",
                                     folder,              "--report",   report,        "--jobs",  std::to_string(c.jobs)};
    test::ChildRun e = test::RunChild(
        args, Env(layout_->root), 90,
        [&](pid_t child, const std::string&) {
          if (c.signal == 0) return;
          EXPECT_TRUE(WaitForHandler(child, c.signal, std::chrono::seconds(30)));
          std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
          ::kill(child, c.signal);
        },
        c.signal == 0);
    ASSERT_FALSE(e.timedOut) << e.err;
    EXPECT_EQ(e.signal, 0) << e.err;
    EXPECT_TRUE(e.status == 0 || e.status == 1) << e.status << e.err;
    // A line for every data set, as done or stopped.
    std::vector<std::string> lines = SplitLines(test::ReadBytes(report));
    ASSERT_EQ(lines.size(), 2u) << test::ReadBytes(report) << e.err;
    size_t written = 0;
    for (const auto& line : lines) {
      bool ok = line.find("\"status\":\"ok\"") != std::string::npos;
      written += ok;
      EXPECT_TRUE(ok || line.find("\"status\":\"stopped\"") != std::string::npos) << line;
    }
    if (e.status == 0) {
      EXPECT_EQ(written, 2u) << e.err;
    }
    // Only the written files: no temporary file, no worker's folder.
    std::error_code ec;
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
      ++files;
    }
    EXPECT_EQ(files, written);
    for (const auto& entry : fs::directory_iterator(layout_->root + "/tmp", ec))
      EXPECT_EQ(entry.path().filename().string().rfind("rendo-job-", 0), std::string::npos) << entry.path();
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

TEST(StandInOnAClosedPipe, TheInstallationIsMadeAndTheProgramEndsByItself) {
  // Its only output, the root's path, goes to a reader that is gone.
  TempDir dir;
  test::ChildRun e = test::RunChild({RENDO_STANDIN_BINARY, "--root", dir / "root", "--iterations", "1000"}, {}, 300, {}, true);
  ASSERT_FALSE(e.timedOut);
  EXPECT_EQ(e.signal, 0);
  EXPECT_EQ(e.status, 0);
  EXPECT_TRUE(fs::exists(standin::Layout(dir / "root").registry));
}

// Ctrl-C, SIGTERM or a closed terminal while the stand-in is made: it is given up and removed, so the
// same root can be given again.
TEST(StandInStopped, NothingIsLeftAndTheRootCanBeGivenAgain) {
  TempDir dir;
  // SIGINT and SIGTERM have the same handler.
  for (int signal : {SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    std::string root = dir / ("控え①_" + std::to_string(signal));
    fs::create_directories(root);
    test::ChildRun e = test::RunChild({RENDO_STANDIN_BINARY, "--root", root, "--iterations", "1000"}, {}, 300,
                                      [&](pid_t child, const std::string&) {
                                        EXPECT_TRUE(WaitForHandler(child, signal, std::chrono::seconds(30)));
                                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                        ::kill(child, signal);
                                      });
    ASSERT_FALSE(e.timedOut);
    EXPECT_EQ(e.signal, 0);
    EXPECT_EQ(e.status, 1) << e.err;
    EXPECT_NE(e.err.find("stopped by a signal: nothing was made"), std::string::npos) << e.err;
    EXPECT_TRUE(fs::is_empty(root));
  }
}

void NothingOnSignal(int) {}

// The client library puts handlers of its own for the stop signals in place at its first attach; a
// signal would then start a thread of the library's that can still be inside it while the program
// exits (a crash at exit). A program that catches the stop signals keeps its own handlers.
TEST(StopSignalsAndTheClientLibrary, TheProgramsHandlersStayOnceItHasAttached) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction mine {};
        mine.sa_handler = NothingOnSignal;
        for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &mine, nullptr);
        fb::KeepAttachmentsOnSignals();
        TempDir dir;
        fb::Database db;
        db.Create(dir / "帳簿①.fdb", {"SYSDBA", "", "SJIS_0208", "", false});
        db.Disconnect();
        int kept = 0;
        for (int signal : {SIGINT, SIGTERM}) {
          struct sigaction now {};
          ::sigaction(signal, nullptr, &now);
          if (now.sa_handler == NothingOnSignal) ++kept;
        }
        std::fprintf(stderr, "%d of 2 kept\n", kept);
        std::fflush(stderr);
        ::_exit(kept == 2 && fb::ShutdownClient() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "2 of 2 kept");
}

// Client/server: SIGTERM soon after the start, while the client library's threads and the request
// watchdog are at work. The export ends by itself every time, with 0 when the file was written.
// A soak of forty runs, run by hand (--gtest_also_run_disabled_tests): the crash at exit it looked for
// came about once in forty to three hundred runs; its cause is covered above by
// StopSignalsAndTheClientLibrary.
TEST(StopSignalsThroughTheServer, DISABLED_AnEarlyStopNeverEndsInACrash) {
  if (!std::getenv("RENDO_TEST_SERVER")) GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
  TempDir dir;
  standin::InstallOptions io = test::TestServerInstallation(dir / "root");
  std::vector<standin::DataListEntry> sets;
  for (auto& e : standin::DemoDataSets())
    if (e.place == 0 && e.rec == 1) sets.push_back(e);
  standin::CreateInstallation(io, standin::DemoOperators(), sets);
  int written = 0, stopped = 0;
  for (int run = 0; run < 40; ++run) {
    int delayMs = 250 + (run * 37) % 700;
    SCOPED_TRACE("SIGTERM after " + std::to_string(delayMs) + " ms");
    std::string file = dir / ("out" + std::to_string(run) + ".xml");
    test::ChildRun e = test::RunChild(
        {RENDO_EXPORT_BINARY, "--server", "--operator", "10", "--number", "1", "--output", file}, Env(io.root), 60,
        [&](pid_t child, const std::string&) {
          EXPECT_TRUE(WaitForHandler(child, SIGTERM, std::chrono::seconds(30)));
          std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
          ::kill(child, SIGTERM);
        });
    ASSERT_FALSE(e.timedOut) << e.err;
    ASSERT_EQ(e.signal, 0) << e.err;
    if (e.status == 0) {
      ++written;
      LinkageInspection inspection = InspectLinkage(test::ReadBytes(file));
      EXPECT_TRUE(inspection.WellFormed && inspection.Faults.empty()) << e.err;
    } else {
      ++stopped;
      EXPECT_EQ(e.status, 1) << e.err;
      EXPECT_FALSE(fs::exists(file)) << e.err;
    }
  }
  std::cout << written << " written, " << stopped << " stopped\n";
}

}  // namespace
}  // namespace rendo
