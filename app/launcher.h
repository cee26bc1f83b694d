// The process launcher: window classes registered under a process name and started by that name
// through one interface, with key=value parameter lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace rendo::app {

inline constexpr const char* kSyoriFormIID = "{42B77FEA-D7D9-48D1-A3A2-095AB52ACC8A}";
inline constexpr const char* kNoInterfaceText =
    "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。";
// A launch refused because another launch or a long operation is under way.
inline constexpr const char* kLaunchBusyText = "他の処理を実行中のため、画面を開けませんでした。\r処理が終わってから、もう一度操作してください。";

// An instance of a registered window class.
class TProcessWindow {
 public:
  virtual ~TProcessWindow() = default;
};

// The interface every process window implements.
class ISyoriForm {
 public:
  virtual ~ISyoriForm() = default;
  // Shows the window: modal → the modal result (1 OK, -1 the window failed to start); modeless → 1.
  virtual int RunForm(bool modal) = 0;
  // The key=value lines, handed over before RunForm. May raise an exception whose text is the refusal.
  virtual void SetParams(const std::vector<std::string>& lines) = 0;
};

// A window class: its name (its identity in the registry) and how an instance is made. The instance
// belongs to the application: after RunForm the window ends its own life.
struct TProcessClass {
  std::string ClassName;
  std::function<TProcessWindow*()> Create;
};

// Appends the class with the name unless the class is registered already (it keeps its first name).
void RegisterProcess(const TProcessClass& processClass, const std::string& name);
// The registered names in registration order.
std::vector<std::string> RegisteredProcessNames();
// A new instance of the class registered under the name (exact match); nullptr when none.
TProcessWindow* CreateRegisteredProcess(const std::string& name);
// Empties the registry (process end).
void ClearProcessRegistry();

// Starts the registered process: mode 1 modal, any other modeless; params one key=value item a line.
// The result of RunForm, or -1 when nothing was started (always told: the busy cursor of another
// operation, an unknown name, refused parameters).
int LaunchProcess(const std::string& name, int mode, const std::string& params);

}  // namespace rendo::app
