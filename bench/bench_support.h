// What the timing programs share: the run count from the command line, a throw-away installation
// (the demo corporation and a corporation of 1,000 accounts, with the operator's session on it, or
// data sets of the caller's choice), and the median.
#pragma once

#include <stdlib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "standin/installation.h"

namespace rendo::bench {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A sample's median with its spread: the quartiles and the extremes.
struct Spread {
  double median = 0, q1 = 0, q3 = 0, min = 0, max = 0;
};
inline double Quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  double at = q * static_cast<double>(sorted.size() - 1);
  size_t lo = static_cast<size_t>(at);
  size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}
inline Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return {};
  return {Quantile(v, 0.5), Quantile(v, 0.25), Quantile(v, 0.75), v.front(), v.back()};
}
// "12.34 (quartiles 12.00–12.80, range 11.90–14.00)" with the given printf format for each figure.
inline std::string ShowSpread(const Spread& s, const char* format = "%.2f") {
  auto f = [&](double x) {
    char b[64];
    std::snprintf(b, sizeof b, format, x);
    return std::string(b);
  };
  return f(s.median) + " (quartiles " + f(s.q1) + "–" + f(s.q3) + ", range " + f(s.min) + "–" + f(s.max) + ")";
}

struct ProcessResult {
  double seconds = 0;
  long maxRssKb = 0;
  int status = -1;
};

// Runs argv with the extra environment, its output (both streams) to outFile; poll (if any) is called about every 10 ms
// while it runs.
inline ProcessResult Run(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                  const std::string& outFile, const std::function<void(pid_t)>& poll = {}) {
  auto start = std::chrono::steady_clock::now();
  pid_t child = ::fork();
  if (child == 0) {
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ProcessResult r;
  if (child < 0) return r;
  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = ::wait4(child, &status, poll ? WNOHANG : 0, &usage);
    if (done == child) break;
    if (done < 0) return r;
    poll(child);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.maxRssKb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The machine's load averages over 1, 5 and 15 minutes, for the record of how busy it was.
inline std::string LoadAverage() {
  FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "unknown";
  char b[128] = {};
  if (!std::fgets(b, sizeof b, f)) b[0] = 0;
  std::fclose(f);
  std::string s = b;
  size_t third = 0;
  for (int i = 0; i < 3 && third != std::string::npos; ++i) third = s.find(' ', third + (i ? 1 : 0));
  return s.substr(0, third);
}

// --runs N (default defaultRuns); returns the exit status when the program is to end at once, else -1.
inline int ParseRuns(int argc, char** argv, const char* usage, int& runs, int defaultRuns = 20) {
  runs = defaultRuns;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      auto n = ParseInt32(argv[++i]);
      if (!n || *n < 1) {
        std::fputs(usage, stderr);
        return 2;
      }
      runs = *n;
    } else {
      bool help = a == "--help" || a == "-h";
      std::fputs(usage, help ? stdout : stderr);
      return help ? 0 : 2;
    }
  }
  return -1;
}

// A temporary folder removed at the end, holding an installation with the administrator (code 10,
// password admin) and the data sets. Made in a child process on request, so that the engine's work
// of creating them does not count in this process's memory.
class TempInstallation {
 public:
  // iterations: of the operators' password hashes; the real installation's 100,000 where the logon
  // is part of what is timed.
  TempInstallation(const std::string& prefix, const std::vector<standin::DataListEntry>& sets,
                   bool childProcess = false, int iterations = 1000) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = tmpl;
    options_.root = folder_ + "/root";
    options_.iterations = iterations;
    std::printf("creating the data sets in %s ...\n", folder_.c_str());
    std::fflush(stdout);
    if (childProcess) {
      pid_t child = ::fork();
      if (child == 0) {
        try {
          standin::CreateInstallation(options_, {{10, "管理者", "admin", 9}}, sets);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
          ::_exit(1);
        }
        ::_exit(0);
      }
      int status = 0;
      if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the installation could not be created");
    } else {
      standin::CreateInstallation(options_, {{10, "管理者", "admin", 9}}, sets);
    }
    layout_ = std::make_unique<standin::Layout>(options_.root);
  }
  ~TempInstallation() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TempInstallation(const TempInstallation&) = delete;
  TempInstallation& operator=(const TempInstallation&) = delete;

  const std::string& Folder() const { return folder_; }
  const std::string& Root() const { return options_.root; }
  std::string DataFolder(int rec) const { return layout_->DataFolder(rec); }
  const std::string& SysDir() const { return layout_->sysDir; }

 protected:
  std::string folder_;
  standin::InstallOptions options_;
  std::unique_ptr<standin::Layout> layout_;
};

// The demo corporation (data folder 1) and a corporation of 1,000 accounts (data folder 2).
inline std::vector<standin::DataListEntry> DemoAndLargeCorporation() {
  std::vector<standin::DataListEntry> sets;
  for (const auto& e : standin::DemoDataSets())
    if (e.rec == 1) sets.push_back(e);
  standin::DataListEntry large = sets.front();
  large.rec = 2;
  large.listName = "千科目 2025年3月期";
  large.plan.dataCode = "0011";
  large.plan.companyName = "株式会社千科目";
  large.plan.accountCount = 1000;
  sets.push_back(large);
  return sets;
}

// The installation of DemoAndLargeCorporation with the administrator's session set up and the data
// module created.
class BenchInstallation : public TempInstallation {
 public:
  explicit BenchInstallation(const std::string& prefix) : TempInstallation(prefix, DemoAndLargeCorporation()) {
    SetMessageService(std::make_shared<ConsoleMessageService>());
    auto& def = app::SystemDef();
    def.SysDir = layout_->sysDir;
    def.AppDir = layout_->appDir;
    def.DbUser = options_.dbUser;
    def.DbPassword = options_.dbPassword;
    def.AppParentDir = options_.root;
    def.WinTempDir = folder_;
    def.OpCode = 100000010;
    def.OpName = "管理者";
    def.JobLevel = 9;
    app::TAppInfoRec info;
    app::ReadAppInfo(layout_->appDir, info);
    app::CopyAppInfo(info, false);
    db::CreateDM();
  }
  ~BenchInstallation() { db::FreeDM(); }
};

}  // namespace rendo::bench
