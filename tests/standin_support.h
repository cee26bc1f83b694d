// Tests against a stand-in installation: its data list entries and the system definition pointed at it.
#pragma once

#include <memory>
#include <string>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/dates.h"
#include "tools/standin/installation.h"

namespace rendo::test {

// A data set of the fiscal year 2024/04/01 to 2025/03/31 with the data code "00<rec>", the company
// "会社<rec>" and journals seeded by its number, granted to 経理 花子 (login code 11).
inline standin::DataListEntry StandinEntry(int rec, const std::string& listName, standin::BookKind kind, int codeType,
                                           int fiscalYear = 1) {
  standin::DataListEntry e;
  e.rec = rec;
  e.listName = listName;
  e.plan.kind = kind;
  e.plan.codeType = codeType;
  e.plan.dataCode = "00" + std::to_string(rec);
  e.plan.companyName = "会社" + std::to_string(rec);
  e.plan.fiscalYear = fiscalYear;
  e.plan.start = *Date::Encode(2024, 4, 1);
  e.plan.end = *Date::Encode(2025, 3, 31);
  e.plan.seed = static_cast<unsigned>(rec);
  e.licensed = {11};
  return e;
}

// The process-wide values as a new process has them; boxes are answered by the script.
inline void ResetProcessValues(std::shared_ptr<ScriptedMessageService> boxes) {
  SetMessageService(std::move(boxes));
  app::ResetSystemDef();
  app::ResetAppValues();
  app::ProcessHooks() = {};
  db::ResetFatalDbError();
}

// The folders and the database user of the installation, as its stand-alone logon sets them.
inline void UseStandinInstallation(const standin::Layout& l) {
  auto& def = app::SystemDef();
  def.SysDir = l.sysDir;
  def.AppDir = l.appDir;
  def.DbUser = "LEDRA";
  def.DbPassword = "tarnel";
  def.AppParentDir = l.root;
  def.LogDir = l.appDataDir + "/log";
}

}  // namespace rendo::test
