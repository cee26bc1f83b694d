#include "app/environment.h"

#include <filesystem>

#include "app/app_info.h"
#include "app/system_def.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace rendo::app {

namespace fs = std::filesystem;

namespace {

std::function<bool()>& ServerSettingsFn() {
  static std::function<bool()> fn;
  return fn;
}

void CreateFolder(const std::string& path) {
  if (path.empty() || path == "/") return;
  std::error_code ec;
  fs::create_directories(path, ec);
}

// The program is named even before the window gives it its display name.
std::string ProgramName() { return App().AppDisplayName.empty() ? kAppDisplayName : App().AppDisplayName; }
std::string NotConfigured() { return FormatS(kNotConfiguredText, ProgramName()); }

}  // namespace

void SetShowServerSettings(std::function<bool()> fn) { ServerSettingsFn() = std::move(fn); }

bool ShowServerSettings() {
  auto& fn = ServerSettingsFn();
  return fn ? fn() : false;
}

void ReadLocalSettings(const std::string& section) {
  TSystemDef& def = SystemDef();
  IniFile ini(def.LocalIniPath);
  def.HostName = ini.ReadString(section, "HOSTNAME", "");
  def.UseGoGlobal = SameTextAscii(ini.ReadString(section, "GOGLOBAL", ""), "YES");
  def.UseGroup = SameTextAscii(ini.ReadString(section, "GROUP", ""), "YES");
  def.SysDir = ReplaceAll(ini.ReadString(section, "SYSDIR", ""), "\\", "/");
  def.DbUser = AsciiUpper(ini.ReadString(section, "USER", ""));
  def.DbPassword = AsciiLower(ini.ReadString(section, "PASSWORD", ""));
}

void ReadEngineTimeouts() {
  TSystemDef& def = SystemDef();
  IniFile ini(def.LocalIniPath);
  auto read = [&](const char* key, int32_t& value) {
    auto seconds = ParseInt32(Trim(ini.ReadString("APPLICATION", key, "")));
    if (seconds && *seconds >= 0) value = *seconds;
  };
  read("CONNECTTIMEOUT", def.ConnectTimeout);
  read("REQUESTTIMEOUT", def.RequestTimeout);
  read("OPENTIMEOUT", def.OpenTimeout);
}

namespace {

// Whether folder lies in root (or is root), after "." and ".." and symbolic links are resolved.
bool Within(const std::string& folder, const std::string& root) {
  std::error_code ec;
  fs::path f = fs::weakly_canonical(fs::path(folder), ec);
  if (ec) return false;
  fs::path r = fs::weakly_canonical(fs::path(root), ec);
  if (ec) return false;
  auto rel = f.lexically_relative(r);
  return !rel.empty() && *rel.begin() != "..";
}

// A host name that means this computer.
bool ThisComputer(const std::string& hostIn) {
  std::string host = Trim(hostIn.substr(0, hostIn.find('/')));
  return host.empty() || SameTextAscii(host, "localhost") || host == "127.0.0.1" || host == "::1" ||
         SameTextAscii(host, ComputerName());
}

}  // namespace

std::string SettingsOutsideRootWarning() {
  const std::string root = Folders().root;
  const std::string& path = SystemDef().LocalIniPath;
  if (root.empty() || path.empty()) return "";
  try {
    IniFile ini(path);
    for (const char* section : {"LOCAL", "SERVER"}) {
      std::string sysDir = ReplaceAll(ini.ReadString(section, "SYSDIR", ""), "\\", "/");
      if (IsBlank(sysDir) || !fs::path(sysDir).is_absolute()) continue;
      if (std::string(section) == "SERVER" && !ThisComputer(ini.ReadString(section, "HOSTNAME", ""))) continue;
      if (Within(sysDir, root)) continue;
      // Only a system database that is there can be worked on by mistake.
      std::string file = SystemDef().DataDefFile.empty() ? "ldaccdef.fdb" : SystemDef().DataDefFile;
      std::error_code ec;
      if (!fs::exists(JoinPath(sysDir, file), ec)) continue;
      std::string text = kOutsideRootText;
      size_t at = 0;
      for (const std::string& value : {path, sysDir, root}) {
        at = text.find("%s", at);
        text.replace(at, 2, value);
        at += value.size();
      }
      return text;
    }
  } catch (const std::exception&) {
    // settings that cannot be read are told by the start-up itself
  }
  return "";
}

void InitEnvironment() {
  AppValues& app = App();
  TSystemDef& def = SystemDef();
  const SpecialFolders folders = Folders();
  const auto& info = app.AppInfo;

  app.AppDisplayName.clear();
  app.LaunchMode = 0;
  app.WinMajorVersion = 6;

  def.WinUserName = LogonUserName();
  std::string pc = ComputerName();
  def.PcName = pc.empty() ? "PCNAME-ERROR" : pc;
  def.AppDir = folders.appDir;
  def.AppParentDir = folders.appParentDir;
  def.PrintDir = JoinPath(def.AppParentDir, "print");
  def.HelpDir = JoinPath(def.AppParentDir, "help");
  def.SqlDir = JoinPath(def.AppParentDir, "sql");

  // An all-users data folder that cannot be had falls back to the executable's folder.
  std::string base = folders.commonAppData.empty() ? folders.appDir : folders.commonAppData;
  if (base.empty()) throw EInitError(FormatS(kNoDataFolderText, ProgramName()));
  def.AppDataDir = JoinPath(base, info.Zaimu.HomeDir);
  def.IniDir = JoinPath(def.AppDataDir, "ini");
  def.LogDir = JoinPath(def.AppDataDir, "log");
  def.TempDir = JoinPath(def.AppDataDir, "temp");
  std::error_code ec;
  def.WinTempDir = !folders.tempDir.empty() && fs::is_directory(folders.tempDir, ec) ? folders.tempDir : "";
  def.WinSystemDir = folders.systemDir;
  std::string documents = folders.documents.empty() ? folders.appDir : folders.documents;
  def.UserDocDir = JoinPath(documents, info.Zaimu.HomeDir);
  def.ZIziruTempDir = def.WinTempDir.empty() ? "" : JoinPath(def.WinTempDir, info.ZIziru.DataDir);
  def.SysDir = JoinPath(def.AppDataDir, "data");
  def.DataPath.clear();
  def.HostName = def.PcName;
  def.DbUser = info.Database.User;
  def.DbPassword = info.Database.Password;
  def.DataDefFile = info.Zaimu.DataDefFile.empty() ? "ldaccdef.fdb" : info.Zaimu.DataDefFile;
  def.DataFile = info.Zaimu.DataFile.empty() ? "ldacc.fdb" : info.Zaimu.DataFile;

  CreateFolder(def.IniDir);
  CreateFolder(def.LogDir);
  CreateFolder(def.TempDir);
  CreateFolder(def.UserDocDir);

  def.LocalIniPath = JoinPath(def.AppDataDir, info.Zaimu.AppName + ".ini");
  // It holds the database password: under a root of one's own (CORVIX_ROOT) it is kept private; the
  // all-users settings of an installation are shared by its group and keep the mode it gave them.
  if (!folders.root.empty()) KeepFilePrivate(def.LocalIniPath);

  if (!fs::exists(def.LocalIniPath, ec) && !ShowServerSettings()) throw EInitError(NotConfigured());
  if (IsBlank(IniFile(def.LocalIniPath).ReadSectionText("LOCAL"))) {
    if (!ShowServerSettings()) throw EInitError(NotConfigured());
  }
  ReadLocalSettings("LOCAL");
  ReadEngineTimeouts();

  // Stand-alone until the logon chooses a mode.
  def.HostName.clear();
  def.UseGoGlobal = false;
  def.GroupId = 10000;
}

}  // namespace rendo::app
