// What the timing programs share: the run count from the command line, a throw-away installation
// with the demo corporation and a corporation of 1,000 accounts, the operator's session on it, and
// the median.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "tools/standin/installation.h"

namespace rendo::bench {

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// --runs N (default 20); returns the exit status when the program is to end at once, else -1.
inline int ParseRuns(int argc, char** argv, const char* usage, int& runs) {
  runs = 20;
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

// A temporary folder removed at the end, holding an installation with the demo corporation (data
// folder 1) and a corporation of 1,000 accounts (data folder 2), with the administrator's session set
// up and the data module created.
class BenchInstallation {
 public:
  explicit BenchInstallation(const std::string& prefix) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = tmpl;
    standin::InstallOptions o;
    o.root = folder_ + "/root";
    o.iterations = 1000;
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
    std::printf("creating the data sets in %s ...\n", folder_.c_str());
    std::fflush(stdout);
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}}, sets);

    SetMessageService(std::make_shared<ConsoleMessageService>());
    layout_ = std::make_unique<standin::Layout>(o.root);
    auto& def = app::SystemDef();
    def.SysDir = layout_->sysDir;
    def.AppDir = layout_->appDir;
    def.DbUser = o.dbUser;
    def.DbPassword = o.dbPassword;
    def.AppParentDir = o.root;
    def.WinTempDir = folder_;
    def.OpCode = 100000010;
    def.OpName = "管理者";
    def.JobLevel = 9;
    app::TAppInfoRec info;
    app::ReadAppInfo(layout_->appDir, info);
    app::CopyAppInfo(info, false);
    db::CreateDM();
  }
  ~BenchInstallation() {
    db::FreeDM();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  BenchInstallation(const BenchInstallation&) = delete;
  BenchInstallation& operator=(const BenchInstallation&) = delete;

  const std::string& Folder() const { return folder_; }
  std::string DataFolder(int rec) const { return layout_->DataFolder(rec); }

 private:
  std::string folder_;
  std::unique_ptr<standin::Layout> layout_;
};

}  // namespace rendo::bench
