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

  // Connection and operator values (set by start-up and the logon).
  std::string DataDefFile = "ldaccdef.fdb";
  std::string DataFile = "ldacc.fdb";
  std::string SharePath;
  int32_t LoginCode = 0;
  int32_t OpCode = 0;  // GroupId * 10000 + LoginCode
  std::string OpName;
  int32_t JobLevel = 0;  // 9 = administrator
  bool Jimusho = false;
  bool MyNumberAdmin = false;
  std::string Okiniiri;  // the operator's favourites, kept for the suite's menu
  // Waits on the database engine in seconds, from the local settings ([APPLICATION] CONNECTTIMEOUT,
  // REQUESTTIMEOUT, OPENTIMEOUT); 0 waits without limit.
  int32_t ConnectTimeout = 15;  // reaching a server until it has answered
  int32_t RequestTimeout = 60;  // one request to a server; then the connection counts as lost
  int32_t OpenTimeout = 30;     // opening a file through the embedded engine
  int32_t DataCheckEnabled = 1;
  int32_t DataFreeSelect = 0;
  std::string DataVersion;  // the connected data set's version text
};

TSystemDef& SystemDef();
void ResetSystemDef();

}  // namespace rendo::app
