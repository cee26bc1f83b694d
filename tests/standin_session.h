// A stand-in installation shared by the tests of a suite, and the process-wide values of an operator
// working in it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::test {

// A data set of the fiscal year 2024-04-01 .. 2025-03-31 granted to login code 11: list name
// "データ<rec>", company "会社<rec>", data code "00<rec>".
inline standin::DataListEntry DataSetEntry(int rec, standin::BookKind kind, int codeType, unsigned seed) {
  standin::DataListEntry e;
  e.rec = rec;
  e.listName = "データ" + std::to_string(rec);
  e.plan.kind = kind;
  e.plan.codeType = codeType;
  e.plan.dataCode = "00" + std::to_string(rec);
  e.plan.companyName = "会社" + std::to_string(rec);
  e.plan.start = *Date::Encode(2024, 4, 1);
  e.plan.end = *Date::Encode(2025, 3, 31);
  e.plan.seed = seed;
  e.licensed = {11};
  return e;
}

// Made by a suite's SetUpTestSuite, removed by its TearDownTestSuite.
class SuiteInstallation {
 public:
  void Create(const std::vector<standin::Operator>& operators, const std::vector<standin::DataListEntry>& dataSets) {
    dir_ = std::make_unique<TempDir>();
    standin::InstallOptions o;
    o.root = Root();
    o.iterations = 1000;
    standin::CreateInstallation(o, operators, dataSets);
  }
  void Remove() { dir_.reset(); }
  std::string Root() const { return *dir_ / "root"; }

 private:
  std::unique_ptr<TempDir> dir_;
};

// Creates the installation with the demo's corporation (1) and medical corporation (2) and returns
// the linkage files the export command writes for them (operator 11), by data-list number.
inline std::map<int, std::string> ExportDemoLinkageFiles(SuiteInstallation& installation, const std::string& exportBinary) {
  std::vector<standin::DataListEntry> sets;
  for (auto& e : standin::DemoDataSets())
    if (e.rec == 1 || e.rec == 2) sets.push_back(e);
  installation.Create(standin::DemoOperators(), sets);
  standin::Layout layout(installation.Root());
  std::map<int, std::string> files;
  for (int rec : {1, 2}) {
    TempDir dir;
    std::string file = dir / "out.xml";
    std::string cmd = "CORVIX_ROOT='" + installation.Root() + "' RENDO_PASSWORD=hanako " + exportBinary +
                      " --operator 11 --data '" + layout.DataFolder(rec) + "' --output '" + file + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("the export of data set " + std::to_string(rec) + " failed");
    files[rec] = ReadBytes(file);
  }
  return files;
}

// What start-up and the logon leave for an operator of the installation, with a fresh data module.
inline void BeginOperatorSession(const standin::Layout& layout, int32_t opCode, const std::string& opName) {
  app::ResetSystemDef();
  app::ResetAppValues();
  db::ResetFatalDbError();
  auto& def = app::SystemDef();
  def.SysDir = layout.sysDir;
  def.AppDir = layout.appDir;
  def.DbUser = "LEDRA";
  def.DbPassword = "tarnel";
  def.AppParentDir = layout.root;
  def.LogDir = layout.appDataDir + "/log";
  def.OpCode = opCode;
  def.OpName = opName;
  app::TAppInfoRec info;
  if (app::ReadAppInfo(layout.appDir, info) != 1) throw std::runtime_error("AppInfo.ini of the installation");
  app::CopyAppInfo(info, false);
  db::CreateDM();
}

}  // namespace rendo::test
