// Folders, connection defaults and the local settings file, set up once at start.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace rendo::app {

// A start-up failure whose message is shown to the user as it stands.
class EInitError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the server settings dialog modally; true when settings were saved. Unset (no windows) → false.
void SetShowServerSettings(std::function<bool()> fn);
bool ShowServerSettings();

// Fills the environment fields of the system definition and reads the local settings file.
// Raises EInitError with the text to show.
void InitEnvironment();

// Under an installation root (CORVIX_ROOT): the warning to show when the local settings name an
// existing system database outside the root (a copied installation that would work on the
// original's databases), for the stand-alone section and for a server on this computer; empty
// otherwise. The program still follows the settings.
std::string SettingsOutsideRootWarning();

// Reads the local settings file's section of a mode (LOCAL or SERVER) into the system definition.
void ReadLocalSettings(const std::string& section);
// Reads the waits on the database engine from the local settings file's section APPLICATION; a key
// that is missing or not a number of 0 or more keeps its default.
void ReadEngineTimeouts();

inline constexpr const char* kInitFailedText = "アプリケーションの初期化に失敗しました。\r%sを終了します。";
inline constexpr const char* kNoDataFolderText =
    "アプリケーションの初期化に失敗しました。\r%sを終了します。\rデータフォルダの取得に失敗しました。";
inline constexpr const char* kOutsideRootText =
    "設定ファイルのシステムデータベースの場所が、このインストール先の外にあります。\r"
    "別のインストールのデータを使用・変更するおそれがあります。\r\r"
    "設定ファイル: %s\rシステムデータベースの場所: %s\rインストール先: %s\r\r"
    "コピーしたインストールの場合は rendo-standin --relocate で場所を合わせて下さい。";
inline constexpr const char* kNotConfiguredText = "アプリケーションの初期設定がおこなわれていないため\r%sを終了します。";

}  // namespace rendo::app
