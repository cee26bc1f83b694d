// The export without windows: logon, the data set connected and marked in use, authority and
// version checked, the file built through the Finish's road, everything released again.
#pragma once

#include <cstdint>
#include <string>

namespace rendo::wizard {

struct HeadlessOptions {
  std::string executablePath;  // the running program (its folder is the program folder)
  std::string operatorCode;
  std::string password;
  int serverMode = 0;           // 0 stand-alone, 1 client/server
  std::string dataFolder;
  bool firstHalf = false;       // else the full year
  int taxExcluded = -1;         // -1: the data set's own setting, 0 tax-inclusive, 1 tax-exclusive
  std::string outputPath;
};

inline constexpr const char* kNotCorporateData = "指定された会計データは法人データではありません。\r";
inline constexpr const char* kNoAuthority = "このデータを扱う権限がありません。\r";
inline constexpr const char* kConnectFailed = "データの接続に失敗しました。\r";

// Runs the export; messages go through the message-box service. Returns the process exit status:
// 0 the file was written, 1 refused or failed, 3 stopped with an information (such as inconsistent
// equity assignments).
int RunHeadlessExport(const HeadlessOptions& options);

}  // namespace rendo::wizard
