/*
 * Reads AppInfo.ini from the application folder into a TAppInfoRec, and keeps the process-wide
 * AppValues as a part of the current RunContext. ReadAppInfo fills a fresh record and hands it
 * over only when OEM is set. CopyAppInfo then stores a record in those values together with the
 * edition's list colours, and ResetAppValues returns every value to its initializer. App,
 * ResetAppValues and CopyAppInfo all reach the values through Values, so they work on the object
 * of whichever RunContext is current at the call.
 */
#include "app/app_info.h"

#include <filesystem>

#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/run_context.h"

namespace rendo::app {

namespace {

// A missing key yields an empty string: no earlier text of the field survives the read.
void Read(const IniFile& ini, const char* section, const char* key, std::string& out) {
  out = ini.ReadString(section, key, "");
}
// The field's current value is passed as the default, so a missing key keeps the struct's
// initializer; for example, DataListCnt stays 120.
void Read(const IniFile& ini, const char* section, const char* key, int32_t& out) {
  out = ini.ReadInteger(section, key, out);
}

// Each field is read from the section and key of the same name; for example, [Zaimu] DataListCnt
// goes into r.Zaimu.DataListCnt.
void ReadAll(const IniFile& ini, TAppInfoRec& r) {
  Read(ini, "Application", "OEM", r.Application.OEM);
  Read(ini, "Application", "Since", r.Application.Since);
  Read(ini, "Application", "RegKey", r.Application.RegKey);
  Read(ini, "Application", "Zex", r.Application.Zex);
  Read(ini, "Application", "ZexAlias", r.Application.ZexAlias);
  Read(ini, "Application", "VerMajorDiff", r.Application.VerMajorDiff);
  Read(ini, "Application", "VerMinorDiff", r.Application.VerMinorDiff);
  Read(ini, "Application", "VerRevDiff", r.Application.VerRevDiff);
  Read(ini, "Application", "VerTest", r.Application.VerTest);
  Read(ini, "Application", "RoruvovaBlind", r.Application.RoruvovaBlind);
  Read(ini, "Application", "WebQuorisServer", r.Application.WebQuorisServer);

  Read(ini, "Company", "Name", r.Company.Name);
  Read(ini, "Company", "ZipCode", r.Company.ZipCode);
  Read(ini, "Company", "Addr", r.Company.Addr);
  Read(ini, "Company", "TEL", r.Company.TEL);
  Read(ini, "Company", "FAX", r.Company.FAX);
  Read(ini, "Company", "Mail", r.Company.Mail);
  Read(ini, "Company", "URL", r.Company.URL);

  Read(ini, "Zaimu", "AppName", r.Zaimu.AppName);
  Read(ini, "Zaimu", "AppTitle", r.Zaimu.AppTitle);
  Read(ini, "Zaimu", "AppTitle_CL", r.Zaimu.AppTitle_CL);
  Read(ini, "Zaimu", "RegKey", r.Zaimu.RegKey);
  Read(ini, "Zaimu", "HomeDir", r.Zaimu.HomeDir);
  Read(ini, "Zaimu", "ShareDir", r.Zaimu.ShareDir);
  Read(ini, "Zaimu", "ServerDir", r.Zaimu.ServerDir);
  Read(ini, "Zaimu", "ServerTempDir", r.Zaimu.ServerTempDir);
  Read(ini, "Zaimu", "DataDefFile", r.Zaimu.DataDefFile);
  Read(ini, "Zaimu", "DataFile", r.Zaimu.DataFile);
  Read(ini, "Zaimu", "DataBackupFile", r.Zaimu.DataBackupFile);
  Read(ini, "Zaimu", "DataInitFile", r.Zaimu.DataInitFile);
  Read(ini, "Zaimu", "DataIniFile", r.Zaimu.DataIniFile);
  Read(ini, "Zaimu", "DataListCnt", r.Zaimu.DataListCnt);

  Read(ini, "ZIziru", "AppTitle", r.ZIziru.AppTitle);
  Read(ini, "ZIziru", "DataDir", r.ZIziru.DataDir);
  Read(ini, "ZIziru", "WriteDirFmt", r.ZIziru.WriteDirFmt);

  Read(ini, "Quoris", "AppTitle", r.Quoris.AppTitle);
  Read(ini, "Quoris", "RegKey", r.Quoris.RegKey);
  Read(ini, "Quoris", "HomeDir", r.Quoris.HomeDir);

  Read(ini, "Roruvova", "AppTitle", r.Roruvova.AppTitle);
  Read(ini, "Roruvova", "RegKey", r.Roruvova.RegKey);
  Read(ini, "Roruvova", "DataDir", r.Roruvova.DataDir);
  Read(ini, "Roruvova", "DataBackupFile", r.Roruvova.DataBackupFile);

  Read(ini, "Menu", "DataCon", r.Menu.DataCon);
  Read(ini, "Menu", "DataCon01", r.Menu.DataCon01);
  Read(ini, "Menu", "DataCon02", r.Menu.DataCon02);
  Read(ini, "Menu", "DataCon03", r.Menu.DataCon03);
  Read(ini, "Menu", "DataConZex01", r.Menu.DataConZex01);
  Read(ini, "Menu", "DataConZex02", r.Menu.DataConZex02);

  Read(ini, "Database", "User", r.Database.User);
  Read(ini, "Database", "Password", r.Database.Password);
  Read(ini, "Protect", "PasswordKey", r.Protect.PasswordKey);
}

// Looked up in the current run context on every call, not cached, so the values follow a change of
// context.
AppValues& Values() {
  return RunContext::Current().Part<AppValues>();
}

}  // namespace

// Results are 1 read, 0 missing, -1 empty OEM and -10 unreadable; info changes only on 1 and -1.
int ReadAppInfo(const std::string& appDir, TAppInfoRec& info) {
  std::string path = JoinPath(appDir, "AppInfo.ini");
  std::error_code ec;
  // An error while checking existence (ec set) does not count as missing: the code goes on, and
  // the throwing is_regular_file below turns the failure into -10.
  if (!std::filesystem::exists(path, ec) && !ec) return 0;
  try {
    // A folder or any other non-file of that name counts as unreadable, not as missing.
    if (!std::filesystem::is_regular_file(path)) return -10;
    IniFile ini(path);
    // Reading into a local record keeps info untouched until the whole read has succeeded; an
    // exception part way leaves info as it was.
    TAppInfoRec read;
    ReadAll(ini, read);
    // With OEM empty, the record is unusable: info is reset to the built-in defaults rather than
    // given partly read values.
    if (read.Application.OEM.empty()) {
      info = TAppInfoRec{};
      return -1;
    }
    info = read;
    return 1;
  } catch (...) {
    return -10;
  }
}

AppValues& App() { return Values(); }

// Replaces every value, including the copied AppInfo, with a default-constructed AppValues.
void ResetAppValues() { Values() = AppValues{}; }

// The non-Vestra colours equal AppValues' initializers, so a reset and a copy with vestraEdition
// false show the same list.
void CopyAppInfo(const TAppInfoRec& info, bool vestraEdition) {
  AppValues& v = Values();
  v.AppInfo = info;
  v.VestraEdition = vestraEdition;
  if (vestraEdition) {
    v.ListColour1 = {238, 255, 242};
    v.ListColour2 = {200, 255, 214};
    v.ListColour3 = {0, 128, 0};
  } else {
    v.ListColour1 = {255, 240, 225};
    v.ListColour2 = {255, 199, 142};
    v.ListColour3 = {255, 107, 36};
  }
}

}  // namespace rendo::app
