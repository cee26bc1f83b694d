// What the server settings dialog ("データサーバーの設定") edits: one mode's section of the local
// settings file. The window only shows this model.
#pragma once

#include <string>

namespace rendo::app {

struct ServerSettings {
  std::string HostName;
  std::string SysDir;
  std::string User;
  std::string Password;
  bool GoGlobal = false;
  bool Group = false;
};

class ServerSettingsModel {
 public:
  // mode 0: section LOCAL (stand-alone); 1: section SERVER (client/server).
  ServerSettingsModel(std::string iniPath, int mode);

  int Mode() const { return mode_; }
  static const char* SectionOf(int mode) { return mode == 1 ? "SERVER" : "LOCAL"; }

  // The file's values; the configured database user and password are proposed when it holds none.
  ServerSettings Load() const;
  // Shows the refusal (an error box) and returns false, or writes the section and returns true.
  bool Save(const ServerSettings& settings) const;

 private:
  std::string iniPath_;
  int mode_;
};

inline constexpr const char* kServerSettingsTitle = "データサーバーの設定";
inline constexpr const char* kNoDbUserText = "データベースのユーザーが指定されていません。\r入力してください。";
inline constexpr const char* kNoDbPasswordText = "データベースのパスワードが指定されていません。\r入力してください。";
inline constexpr const char* kNoComputerNameText = "コンピュータ名が指定されていません。\r入力してください。";

}  // namespace rendo::app
