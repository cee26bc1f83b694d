// The life of the main window without its widgets: creation (command line, AppInfo.ini, export frame,
// version check), the application's initialisation, the cancel question and destruction (settings
// written, caller notified). The window only shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/caller_window.h"
#include "statements/hj21_export.h"

namespace rendo::wizard {

inline constexpr const char* kAppInfoMissingText =
    "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。";
inline constexpr const char* kAppInfoNoValueText =
    "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。";
inline constexpr const char* kAppInfoUnreadableText =
    "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。";
inline constexpr const char* kFrameFailedText = "起動情報の初期化に失敗しました。アプリケーションを強制終了します。";
inline constexpr const char* kCancelQuestionText =
    "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r";

// "このアプリケーションはインストールされている「<title>」のバージョンに対応していません。..."
std::string VersionRefusalText(const std::string& appTitle, const std::string& minimumVersion);

class TForm1Logic {
 public:
  TForm1Logic(std::string executablePath, ICallerWindow& callerWindow);
  ~TForm1Logic();
  TForm1Logic(const TForm1Logic&) = delete;
  TForm1Logic& operator=(const TForm1Logic&) = delete;

  // False when the process must end; the message has been shown.
  bool FormCreate(const std::vector<std::string>& args);
  // False when the process must end; the message has been shown.
  bool InitApplication();
  // Writes the frame's settings, clears the hooks and tells the caller how the wizard ended. Runs once.
  void FormDestroy();

  // The window's first appearance: the display name is set and the operator logs on. False when the
  // logon was refused and the application is to end.
  bool FirstShown();
  // Closes the connected data set, marking it free with its information written.
  void ReleaseDataSet();
  // Closes the data set (marking it free) and removes the logon record. Runs when the window closes.
  void CloseConnections();
  // Shows the logon dialog modally: 1 logged on, 2 refused. Set by the window.
  std::function<int()> ShowLogonDialog;

  // The title-bar close button.
  void CloseRequested() { WizardResult = 1; }
  // The cancel button: true when the user confirmed and the window is to close.
  bool CancelClicked();

  // Started by another program with its command line.
  bool Launched() const { return launched_; }

  app::LaunchContext Launch;
  std::string SystemDrive;
  int32_t WizardResult = 2;
  bool DataConnected = false;
  bool LoggedOn = false;
  std::string Caption;
  std::string InitialFileDir;  // the file dialog's first folder
  std::unique_ptr<THojinZeiDataExport> Frame;

 private:
  std::string executablePath_;
  ICallerWindow& caller_;
  bool launched_ = false;
  bool destroyed_ = false;
};

}  // namespace rendo::wizard
