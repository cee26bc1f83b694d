// A data folder's information file (DATASTS, DATAINFO): what the data set is and whether it is in
// use, locked or damaged, readable without opening the database.
#pragma once

#include <cstdint>
#include <string>

namespace rendo::db {

inline constexpr const char* kInfoReadFailed = "基本情報の取得に失敗しました。\r(iniファイル)";
inline constexpr const char* kLockInfoFailed = "ロック情報の取得に失敗しました。";

// Data states of the information file.
enum DataState : int32_t {
  kStateNone = 0,
  kStateNormal = 1,
  kStateInUse = 2,
  kStateLocked = 3,
  kStateSaving = 4,
  kStateRestoring = 5,
  kStateCopying = 6,
  kStatePasting = 7,
  kStateDeleting = 8,
  kStateCreating = 9,
  kStateDamaged = 10,
};
// The state's name as the data list shows it ("－" for 0 and 1, "状態不明" for an unknown state).
std::string DataStateName(int32_t state);

struct TDataInfomationRec {
  int32_t Status = 1;
  int32_t StatusOpCode = 0;
  std::string StatusOperator;
  int32_t ShareStatus = 1;  // 1 normal, 2 taken out
  int32_t ShareOpCode = 0;
  std::string ShareOperator;
  // Where the share was taken out to: the computer and the folder of the working copy (empty in
  // files written before the machine was recorded).
  std::string ShareComputer, ShareCopy;
  int32_t UpdateLockFlag = 0;
  std::string ListName, Code;
  int32_t DataKbn = 0, CodeKbn = 0;
  std::string CompanyName, CompanyKana;
  int32_t FiscalYear = 0;
  std::string PeriodStart, PeriodEnd;  // "yyyy/mm/dd"
  int32_t Tanto = 0, Siten = 0, SitenCount = 0, Bumon = 0, BumonCount = 0;
  int32_t Siwake = 0, TotalSiwake = 0;
  int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
  std::string VerName;
  int32_t GassanKbn = 0;
  int32_t UseMyNumber = 0;
};

class TDataInfomation {
 public:
  TDataInfomation() = default;
  explicit TDataInfomation(int32_t mode) : Mode(mode) {}

  int32_t Mode = 0;  // copy of the server mode: the file is written only in stand-alone mode (0)

  static void ClearInfo(TDataInfomationRec& rec);
  // The information file of a data folder ("ldacc.ini" beside "ldacc.fdb").
  static std::string IniFileName(const std::string& folder);

  // Fills the record from the connected data database (connecting DataPath when none is). False after
  // the error was reported; a dynamic SQL error is raised to the caller instead.
  bool GetDataInfoRec(TDataInfomationRec& rec);
  // The folder's current information (both modes); creates a missing file in stand-alone mode.
  void ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
  // Writes "DATASTS", "DATAINFO" or, with an empty section, both, each erased first.
  void WriteIniFile(const std::string& folder, const std::string& section, const TDataInfomationRec& rec);
  // State 1 clears the holder; any other state records the current operator.
  void SetStatus(const std::string& folder, int32_t state);
  // State 2 records the current operator, this computer and the folder of the working copy.
  void SetShareStatus(const std::string& folder, int32_t state, const std::string& copyFolder = "");
  // The shared status and its holder as the folder's file has them, for a record about to replace
  // the file: a data set taken out stays taken out when it is opened and closed.
  void KeepShareStatus(const std::string& folder, TDataInfomationRec& rec) const;

 private:
  void ReadFromList(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
  void ReadFromFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec);
  void SetStatusPair(const std::string& folder, const char* stateKey, const char* opKey, const char* nameKey,
                     int32_t state, const std::string& copyFolder);
};

}  // namespace rendo::db
