// Fixtures shared by the tests: a throw-away installation root and a scripted message service.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/folders.h"
#include "platform/messages.h"

namespace rendo::test {

// A private folder removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
};

// Listens where a caller window would: datagrams sent to the handle arrive here.
class CallerListener {
 public:
  explicit CallerListener(uint32_t handle);
  ~CallerListener();
  bool Bound() const { return bound_; }
  // The next datagram within the time; empty when none came.
  std::string Receive(int timeoutMs);
  // Every datagram already waiting.
  std::vector<std::string> Received();

 private:
  int fd_;
  bool bound_;
};

// A program run in a child process with extra environment, its output in files, killed when it runs
// longer than the limit.
struct ChildRun {
  int status = -1;         // the exit status; -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, when one did
  bool timedOut = false;   // killed at the limit
  double seconds = 0;      // how long it ran
  std::string out, err;
};
// started (when given) runs in the parent once the child runs, with its pid and the file its standard
// output goes to.
using ChildStarted = std::function<void(pid_t child, const std::string& outFile)>;
// With closedOutput its standard output and error go to a pipe whose reader is gone (as under
// `command 2>&1 | head` once head has ended): every write there fails; out and err stay empty.
ChildRun RunChild(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                  int limitSeconds, const ChildStarted& started = {}, bool closedOutput = false);

// Starts a process that takes the named mutex and holds it until killed; -1 when it could not.
pid_t HoldMutexInChild(const std::string& name);
// Kills and reaps a child.
void KillChild(pid_t child);

// A shell command's exit status (-1 when it did not exit by itself) and what it printed.
struct CommandRun {
  int status;
  std::string out, err;
};
// The text as one word of a shell command line.
std::string ShellQuoted(const std::string& s);
// Runs the command line in the shell, standard input from /dev/null, its output and errors captured.
CommandRun RunShell(const std::string& commandLine);
// The names in a folder, hidden ones included.
std::set<std::string> FilesOf(const std::string& folder);

// Writes UTF-8 text as CP932 bytes, creating the folder.
void WriteCp932(const std::string& path, const std::string& utf8);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// Starts a test on a stand-in installation (the folders of standin::Layout): the process-wide values
// reset, the installation's folders and database user (LEDRA) set, the boxes answered by script.
// The test then creates the data module.
void UseStandInInstallation(const std::string& root, const std::string& sysDir, const std::string& appDataDir,
                            std::shared_ptr<ScriptedMessageService> boxes);

// An installation under a temporary root, with AppInfo.ini, the registry file and the local settings
// file of a typical installed accounting program (version 10.2.1). Installs itself as the process's
// folders and resets the process-wide values.
class Installation : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string AppInfoPath() const { return root_ / "app/AppInfo.ini"; }
  std::string RegistryPath() const { return root_ / "registry.ini"; }
  std::string AppDataDir() const { return root_ / "ProgramData/CorvixZaimu"; }
  std::string LocalIniPath() const { return AppDataDir() + "/CorvixZaimu.ini"; }
  std::string KaruIniPath() const { return AppDataDir() + "/ini/Karuden.ini"; }
  std::string ExePath() const { return root_ / "app/rendo"; }

  static std::string DefaultAppInfo();
  static std::string DefaultRegistry();

  TempDir root_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};

}  // namespace rendo::test
