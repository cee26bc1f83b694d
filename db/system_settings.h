// The operator's system definition (SYSDEF) and the installation settings read with it after the logon.
#pragma once

#include <cstdint>
#include <string>

namespace rendo::db {

struct TSysDefRec {
  int32_t KingakuPlus = 0;   // 1: sign-dependent summary names end in "金額"
  int32_t SankakuPlus = 1;
  int32_t Reserve1 = 0, Reserve2 = 0, Reserve3 = 0, Reserve4 = 0, Reserve5 = 0;
  std::string DataDir;
  int32_t ShowDataSentaku = 1;
  std::string ZenkaiDrive;
  std::string SStr;

  bool AutoShared() const { return (Reserve4 & 1) != 0; }    // take out and store shared data by itself
  bool WarekiDates() const { return (Reserve4 & 512) != 0; }  // dates in Japanese era form
};

// The logged-on operator's settings; valid after fnGetSysDef.
TSysDefRec& SysDef();

// Reads the operator's SYSDEF row (created with the defaults when missing), the installation rows
// SYSTEMINI 10 and 20 (DataFreeSelect) and the data check switch. False after its message: the caller
// removes the logon record and ends the application.
bool fnGetSysDef();
bool fnPutSysDef();

inline constexpr const char* kSysDefReadFailed = "システム情報の取得に失敗しました。\rアプリケーションを終了します。";
inline constexpr const char* kSysDefWriteFailed = "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";

}  // namespace rendo::db
