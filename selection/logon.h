// The logon: the server mode, the server settings of that mode, the system database connection and
// the operator's identification through the system database.
#pragma once

#include <string>

namespace rendo::selection {

inline constexpr const char* kLogonCaption = "ログイン";
inline constexpr const char* kIniReadFailed = "iniファイルよりデータベース情報の取得に失敗しました。";
inline constexpr const char* kWrongCodeOrPassword = "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";
inline constexpr const char* kAlreadyLoggedOn = "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。";
inline constexpr const char* kServerSettingsHint = "[サーバー設定]ボタンを押して正しい情報を入力して下さい。";
inline constexpr const char* kNoHostName = "データサーバーのコンピュータ名が設定されていません。\r";
inline constexpr const char* kNoSysDir = "データサーバー上のデータパスが設定されていません。\r";

// The dialog's logic; the window only shows it.
class TLogonModel {
 public:
  enum class Result { Stay, LoggedOn, EndApplication };
  enum class Focus { None, Code };

  TLogonModel();

  // The mode chosen last time (CONNECT of the local settings), checked when the dialog opens.
  int InitialMode() const;
  // Checking a radio button: sets the server mode; the server settings button is enabled for 1.
  void SetMode(int mode);
  int Mode() const { return mode_; }
  bool ServerSettingsEnabled() const { return mode_ == 1; }
  std::string Greeting() const;

  // The OK button. Messages are shown here; Focus() tells where the cursor goes.
  Result Ok(const std::string& code, const std::string& password);
  Focus FocusAfter() const { return focus_; }
  // NUM of the last logon procedure run (0 new record, 1 taken over, negative refused).
  int LastNum() const { return lastNum_; }

 private:
  Result Fail(const std::string& text, Focus focus);
  int mode_ = 0;
  Focus focus_ = Focus::None;
  int lastNum_ = 0;
};

}  // namespace rendo::selection
