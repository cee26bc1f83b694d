/*
 * Loads and saves one mode's section of the local settings file for the server settings dialog,
 * choosing LOCAL or SERVER through SectionOf. Load falls back to the database user and password of
 * the copied AppInfo when the section holds none. Save checks the entries before writing anything.
 */
#include "app/server_settings.h"

#include "app/app_info.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace rendo::app {

ServerSettingsModel::ServerSettingsModel(std::string iniPath, int mode) : iniPath_(std::move(iniPath)), mode_(mode) {}

ServerSettings ServerSettingsModel::Load() const {
  IniFile ini(iniPath_);
  const char* section = SectionOf(mode_);
  ServerSettings s;
  s.HostName = ini.ReadString(section, "HOSTNAME", "");
  s.SysDir = ini.ReadString(section, "SYSDIR", "");
  s.User = ini.ReadString(section, "USER", "");
  s.Password = ini.ReadString(section, "PASSWORD", "");
  s.GoGlobal = SameTextAscii(ini.ReadString(section, "GOGLOBAL", ""), "YES");
  s.Group = SameTextAscii(ini.ReadString(section, "GROUP", ""), "YES");
  // The fallbacks come from App().AppInfo, so they hold what CopyAppInfo last stored.
  if (s.User.empty()) s.User = App().AppInfo.Database.User;
  if (s.Password.empty()) s.Password = App().AppInfo.Database.Password;
  return s;
}

bool ServerSettingsModel::Save(const ServerSettings& s) const {
  const char* refusal = nullptr;
  // The checks run in order, and only the first failure is shown: user, then password, then the
  // host name, which is required for mode 1 only.
  if (Trim(s.User).empty()) refusal = kNoDbUserText;
  else if (Trim(s.Password).empty()) refusal = kNoDbPasswordText;
  else if (mode_ == 1 && Trim(s.HostName).empty()) refusal = kNoComputerNameText;
  if (refusal) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, refusal);
    return false;
  }
  // The file is opened only after every check has passed, so a refusal writes nothing.
  IniFile ini(iniPath_);
  const char* section = SectionOf(mode_);
  // Values are written in normalized form: host lower-cased, user upper-cased, and password
  // lower-cased but not trimmed; Load later returns these forms, not what was typed.
  ini.WriteString(section, "HOSTNAME", AsciiLower(Trim(s.HostName)));
  ini.WriteString(section, "SYSDIR", Trim(s.SysDir));
  ini.WriteString(section, "USER", AsciiUpper(Trim(s.User)));
  ini.WriteString(section, "PASSWORD", AsciiLower(s.Password));
  // The flags are stored as YES or NO; Load and ReadLocalSettings accept YES in any case as true.
  ini.WriteString(section, "GOGLOBAL", s.GoGlobal ? "YES" : "NO");
  ini.WriteString(section, "GROUP", s.Group ? "YES" : "NO");
  return true;
}

}  // namespace rendo::app
