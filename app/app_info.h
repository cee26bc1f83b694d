// The application information file AppInfo.ini and the process-wide values start-up derives from it.
#pragma once

#include <cstdint>
#include <string>

namespace rendo::app {

struct TAppInfoRec {
  struct {
    std::string OEM, Since, RegKey, Zex, ZexAlias;
    int32_t VerMajorDiff = 0, VerMinorDiff = 0, VerRevDiff = 0;
    std::string VerTest;
    int32_t RoruvovaBlind = 0;
    std::string WebQuorisServer;
  } Application;
  struct {
    std::string Name, ZipCode, Addr, TEL, FAX, Mail, URL;
  } Company;
  struct {
    std::string AppName, AppTitle, AppTitle_CL, RegKey, HomeDir, ShareDir, ServerDir, ServerTempDir, DataDefFile,
        DataFile, DataBackupFile, DataInitFile, DataIniFile;
    int32_t DataListCnt = 120;
  } Zaimu;
  struct {
    std::string AppTitle, DataDir, WriteDirFmt;
  } ZIziru;
  struct {
    std::string AppTitle, RegKey, HomeDir;
  } Quoris;
  struct {
    std::string AppTitle, RegKey, DataDir, DataBackupFile;
  } Roruvova;
  struct {
    std::string DataCon, DataCon01, DataCon02, DataCon03, DataConZex01, DataConZex02;
  } Menu;
  // The database user and password of a new local settings file ([Database] User, Password). They are
  // settings, not built into the program: without them there is no default.
  struct {
    std::string User, Password;
  } Database;
  // The key word of the data password's scrambling ([Protect] PasswordKey), shared with the suite
  // program that scrambles it.
  struct {
    std::string PasswordKey;
  } Protect;
};

// Result: 1 read; 0 the file is missing; -1 OEM is empty (the record then holds the built-in defaults);
// -10 the file could not be read.
int ReadAppInfo(const std::string& appDir, TAppInfoRec& info);

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Process-wide values of the running application.
struct AppValues {
  std::string AppDisplayName;  // empty until the window is first shown
  bool VestraEdition = false;
  int32_t ServerMode = 0;  // 0 stand-alone, 1 client/server
  int32_t LaunchMode = 0;
  int32_t WinMajorVersion = 6;
  TAppInfoRec AppInfo;  // copied by CopyAppInfo
  // The three colours of the data list.
  Rgb ListColour1{255, 240, 225}, ListColour2{255, 199, 142}, ListColour3{255, 107, 36};
};

AppValues& App();
void ResetAppValues();

// Copies the record into the process-wide values and applies the edition's colours.
void CopyAppInfo(const TAppInfoRec& info, bool vestraEdition);

inline constexpr const char* kAppDisplayName = "カルデン連動コンポーネント";

}  // namespace rendo::app
