// The process-wide system definition: folders, connection settings and operator values.
#pragma once

#include <cstdint>
#include <string>

namespace rendo::app {

struct TSystemDef {
  int32_t GroupId = 10000;
  std::string LocalIniPath;
  std::string WinUserName;
  std::string WinSystemDir;
  std::string UserDocDir;
  std::string AppDataDir;
  std::string AppDir;
  std::string AppParentDir;
  std::string PrintDir, HelpDir, SqlDir;
  std::string IniDir, LogDir, TempDir;
  std::string WinTempDir;
  std::string ZIziruTempDir;
  std::string SysDir;
  std::string DataPath;
  std::string HostName;
  std::string PcName;
  bool UseGoGlobal = false;
  bool UseGroup = false;
  std::string DbUser;
  std::string DbPassword;
};

TSystemDef& SystemDef();
void ResetSystemDef();

}  // namespace rendo::app
