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
#include "statements/corporate_tax_frame.h"

namespace rendo::selection {
class TDataSentakuListCtl;
enum class ShareResult;
}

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

inline constexpr const char* kSharePathRetryText =
    "共有データパスの変換に失敗しました。\rデータ選択画面を開き、選択しなおしますか？\r";
inline constexpr const char* kSharePathReceiveText = "共有データパスの変換に失敗しました。データ選択画面を開きます。";
inline constexpr const char* kSharePathStoreText = "共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。";
inline constexpr const char* kNotTakenOutText = "このデータは共有取得が行われていません。データ選択画面を開きます。";
inline constexpr const char* kDamagedStoreText =
    "合算・分散データに破損したデータが存在するため、共有データの自動保管を中止します。";
inline constexpr const char* kDamagedStoreAdvice =
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
// The title of the two shared-data information boxes.
inline constexpr const char* kInformationTitle = "情報";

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
  // Writes the remembered settings (Karuden.ini) of the frame; a file that cannot be written only loses
  // them. Called when the wizard closes.
  void SaveSettings();
  // Clears the hooks and tells the caller how the wizard ended. Runs once.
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

  // A shared data set's local copy received from the share before it is connected (stand-alone with
  // the automatic setting). Done: it may be connected; else the selection dialog must open again; a
  // failed receive makes `remembered` the data set's local folder.
  selection::ShareResult ReceiveSharedData(std::string& remembered);
  // A received shared data set stored back to the share once it is closed. Done: nothing to store or
  // stored; Failed otherwise (the message has been shown).
  selection::ShareResult StoreSharedData();
  // The window's data list controller, made on first use.
  selection::TDataSentakuListCtl& DataList();

  // The progress dialog over the window. Set by the window. Starts nest: each ShowProgress is ended
  // by one CloseProgress (see ProgressScope).
  std::function<void(const std::string& caption, const std::string& text)> ShowProgress;
  std::function<void()> CloseProgress;

  // The title-bar close button or a stop signal: cancelled, unless the Finish has written the file,
  // which stays the result the caller is told.
  void CloseRequested() {
    if (WizardResult != 0) WizardResult = 1;
  }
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
  std::unique_ptr<selection::TDataSentakuListCtl> dataList_;
  std::string executablePath_;
  ICallerWindow& caller_;
  bool launched_ = false;
  bool destroyed_ = false;
};

// One start of the window's progress dialog, closed exactly once: by End or on leaving the scope, also
// by an exception. A progress opened inside it closes before it and leaves it shown.
class ProgressScope {
 public:
  ProgressScope(TForm1Logic& form, const std::string& caption, const std::string& text);
  ~ProgressScope() { End(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  void End();

 private:
  TForm1Logic& form_;
  bool open_ = false;
};

}  // namespace rendo::wizard
