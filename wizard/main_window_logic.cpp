/*
 * Implements TForm1Logic's lifecycle and the ProgressScope guard. FormCreate installs the process
 * hooks, parses the command line (disabling a caller window), reads AppInfo, builds the export
 * frame and checks its version. InitApplication creates the environment and data module, and
 * FirstShown logs on and loads the system definitions. At the end, CloseConnections frees the data
 * set and the logon, and FormDestroy clears the hooks and posts WizardResult to the caller. The
 * expected order is FormCreate, InitApplication, FirstShown, CloseConnections, FormDestroy; the
 * guards let the last two run more than once.
 */
#include "wizard/main_window_logic.h"

#include <filesystem>
#include <system_error>

#include "app/app_info.h"
#include "app/environment.h"
#include "app/hooks.h"
#include "app/launcher.h"
#include "app/system_def.h"
#include "app/version.h"
#include "balance/japanese_calendar.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "platform/error_text.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "selection/data_list.h"

namespace rendo::wizard {

std::string VersionRefusalText(const std::string& appTitle, const std::string& minimumVersion) {
  return "このアプリケーションはインストールされている「" + appTitle + "」のバージョンに対応していません。" + "\r" +
         "バージョン:" + minimumVersion + "以降をインストールしてください。" + "\r" + "\r" +
         "アプリケーションを強制終了します。";
}

namespace {

// Why the registry file that is there cannot be read as one (unreadable, a byte-order mark, no key at
// all); empty when it can, or when there is none.
std::string RegistryFileProblem(const std::string& path) {
  std::error_code ec;
  // An error while testing existence counts as no file, so an empty problem is returned.
  if (!std::filesystem::exists(path, ec)) return {};
  try {
    // Only the first three bytes are read to test for a byte-order mark.
    if (ReadFileUpTo(path, 3) == "\xEF\xBB\xBF") return "先頭にバイト順マーク(BOM)があります";
    if (IniFile(path).SectionNames().empty()) return "キーがひとつもありません";
  } catch (const std::system_error& e) {
    // A system error's code is turned into file-error text; any other exception gives its own
    // message.
    return FileErrorText(e.code());
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

std::string RegistryUnreadableText(const std::string& appTitle, const std::string& path, const std::string& problem) {
  return "登録情報のファイル " + path + " を読み取れないため、インストールされている「" + appTitle +
         "」のバージョンを確認できません(" + problem + ")。" + "\r" + "\r" + "アプリケーションを強制終了します。";
}

}  // namespace

ProgressScope::ProgressScope(TForm1Logic& form, const std::string& caption, const std::string& text) : form_(form) {
  // Without a ShowProgress hook nothing is shown and open_ stays false, so End will not call
  // CloseProgress.
  if (!form_.ShowProgress) return;
  form_.ShowProgress(caption, text);
  open_ = true;
}

void ProgressScope::End() {
  if (!open_) return;
  // Cleared before closing so that the destructor's End after an explicit End does nothing,
  // keeping each ShowProgress paired with exactly one CloseProgress.
  open_ = false;
  if (form_.CloseProgress) form_.CloseProgress();
}

TForm1Logic::TForm1Logic(std::string executablePath, ICallerWindow& callerWindow)
    : executablePath_(std::move(executablePath)), caller_(callerWindow) {}

// Harmless after an explicit FormDestroy, because destroyed_ makes the second call return at once.
TForm1Logic::~TForm1Logic() { FormDestroy(); }

bool TForm1Logic::FormCreate(const std::vector<std::string>& args) {
  auto error = [](const std::string& text) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, text);
    return false;
  };

  app::ProcessHooks().LaunchHook = app::LaunchProcess;
  // The open-process count is always reported as 0; the data check answers 1 while no data module
  // exists.
  app::ProcessHooks().OpenProcessCountHook = [] { return 0; };
  app::ProcessHooks().DataCheckHook = [](const std::string& host, const std::string& folder, int quiet) {
    return db::HasDM() ? db::DM().DataCheck(host, folder, quiet) : 1;
  };
  selection::InstallDataListRefresh();
  SystemDrive = "/";  // the root stands in for the system drive
  // The result starts at 2 on every create and stays so unless Finish, cancel or close changes it.
  WizardResult = 2;

  switch (app::ParseCommandLine(args, Launch)) {
    case app::CommandLineKind::Invalid:
      return error(app::kInvalidArgumentText);
    case app::CommandLineKind::Launched:
      launched_ = true;
      // The caller window stays disabled while the wizard runs; FormDestroy enables it again.
      if (Launch.CallerWindow != 0) caller_.Disable(Launch.CallerWindow);
      break;
    case app::CommandLineKind::StandAlone:
      break;
  }

  app::TAppInfoRec info;
  int read = app::ReadAppInfo(Folders().appDir, info);
  // ReadAppInfo results: 0 missing file, -1 missing value, anything below -1 unreadable; positive
  // results go on.
  if (read == 0) return error(kAppInfoMissingText);
  if (read == -1) return error(kAppInfoNoValueText);
  if (read < -1) return error(kAppInfoUnreadableText);

  // The second argument is true only when the OEM entry equals that fixed name.
  app::CopyAppInfo(info, info.Application.OEM == "VestraData");

  try {
    // The frame gets the program folder joined with the executable's file name, not the folder of
    // the given path.
    std::string exe = JoinPath(Folders().appDir, ExtractFileName(executablePath_));
    Frame = std::make_unique<THojinZeiDataExport>(exe, Launch.CallerParam, Launch.CallerText, launched_);
  } catch (const std::exception&) {
    Frame.reset();
  }
  if (!Frame || Frame->TargetName.empty()) return error(kFrameFailedText);

  if (!app::CheckVersion(Frame->ProgramVer, Frame->MinimumVersion)) {
    // A registry file that cannot be read says so; it says nothing of the installed version.
    std::string problem = Frame->ProgramVer.empty() ? RegistryFileProblem(Folders().registryFile) : "";
    if (!problem.empty()) return error(RegistryUnreadableText(info.Zaimu.AppTitle, Folders().registryFile, problem));
    return error(VersionRefusalText(info.Zaimu.AppTitle, Frame->MinimumVersion));
  }

  InitialFileDir = Folders().documents;
  Caption = Frame->WindowTitle;
  return true;
}

bool TForm1Logic::InitApplication() {
  // The default text, formatted with an empty argument, remains for exceptions that are not
  // std::exception.
  std::string failure = FormatS(app::kInitFailedText, "");
  bool done = false;
  try {
    app::InitEnvironment();
    if (Frame) Caption = Frame->WindowTitle;
    db::CreateDM();
    done = true;
  } catch (const app::EInitError& e) {
    failure = e.what();
  } catch (const std::exception& e) {
    // The program, and the file with the cause (such as settings this user may not read).
    failure = FormatS(app::kInitFailedText, app::kAppDisplayName) + "\r" + e.what();
  } catch (...) {
  }
  // An initialisation failure is shown with a Yes button, and the function returns false.
  if (!done) ShowMessageBox(MsgType::Error, MsgButtons::Yes, failure);
  // A copied installation still naming the original's databases is told, not refused.
  else if (std::string warning = app::SettingsOutsideRootWarning(); !warning.empty())
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, warning);
  return done;
}

bool TForm1Logic::FirstShown() {
  app::App().AppDisplayName = app::kAppDisplayName;
  // A missing dialog hook counts as refused (2).
  int result = ShowLogonDialog ? ShowLogonDialog() : 2;
  if (result != 1) {
    if (db::HasDM()) db::DM().DisconnectDef();
    return false;
  }
  LoggedOn = true;
  // LoggedOn is set first; a failure to load the system definitions undoes the logon record, the
  // connection and the flag.
  if (!db::fnGetSysDef()) {
    db::DM().DeleteLogonInfo();
    db::DM().DisconnectDef();
    LoggedOn = false;
    return false;
  }
  // The era table is loaded only after a complete logon.
  balance::LoadEraTable();
  return true;
}

void TForm1Logic::ReleaseDataSet() {
  if (!db::HasDM() || !DataConnected) return;
  db::TDM& dm = db::DM();
  auto& def = app::SystemDef();
  // A closed data connection is reopened first, so the disconnect that writes the information and
  // marks the set free has a connection to work on.
  if (!dm.IBDatabaseDAT.Connected()) dm.fnAccDatConnected(def.HostName, def.DataPath, db::InUse::Leave);
  dm.AccDatDisConnect("", db::OnClose::WriteInfo);
  // Cleared so that a second call returns at once.
  DataConnected = false;
}

void TForm1Logic::CloseConnections() {
  if (!db::HasDM()) return;
  db::TDM& dm = db::DM();
  auto& def = app::SystemDef();
  ReleaseDataSet();
  if (LoggedOn) {
    // The logon record is removed only when the definition database is connected or can be
    // reconnected (errors are shown).
    bool connected = dm.IBDatabaseDEF.Connected() || dm.fnAccDefConnected(def.HostName, db::ConnectErrors::Tell);
    if (connected) dm.DeleteLogonInfo();
    // Not told apart by how the wizard was started: its launch mode is always 0.
    StoreSharedData();
    dm.DisconnectDef();
    // Cleared so that a later CloseConnections skips the logon tear-down.
    LoggedOn = false;
  }
}

bool TForm1Logic::CancelClicked() {
  // Any answer but Yes keeps the wizard open and the result unchanged.
  if (ShowMessageBox(MsgType::Information, MsgButtons::YesNo, kCancelQuestionText) != MsgResult::Yes) return false;
  WizardResult = 1;
  return true;
}

void TForm1Logic::SaveSettings() {
  if (!Frame) return;
  try {
    Frame->SaveTargetSettings();
  } catch (const std::exception&) {
    // The remembered values are a convenience; a settings file that cannot be written is not an error.
  }
}

void TForm1Logic::FormDestroy() {
  if (destroyed_) return;
  // Set before any work so that the destructor's call after an explicit one returns at once.
  destroyed_ = true;
  Frame.reset();
  auto& hooks = app::ProcessHooks();
  hooks.LaunchHook = nullptr;
  hooks.OpenProcessCountHook = nullptr;
  hooks.DataCheckHook = nullptr;
  db::SetDataListRefresh(nullptr);
  // Only a launch that named a caller window is notified; the window is raised and enabled before
  // the message carrying WizardResult is posted.
  if (Launch.CallerWindow != 0) {
    caller_.BringToForeground(Launch.CallerWindow);
    caller_.Enable(Launch.CallerWindow);
    caller_.PostMessage(Launch.CallerWindow, Launch.CallerMessage, Launch.CallerParam, WizardResult);
  }
}

}  // namespace rendo::wizard
