#include "app/launcher.h"

#include <memory>

#include "platform/cursor.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace rendo::app {

namespace {

struct Registry {
  std::vector<TProcessClass> classes;
  std::vector<std::string> names;  // the i-th name denotes the i-th class
};

Registry& Processes() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterProcess(const TProcessClass& processClass, const std::string& name) {
  auto& r = Processes();
  for (const auto& c : r.classes)
    if (c.ClassName == processClass.ClassName) return;
  r.classes.push_back(processClass);
  r.names.push_back(name);
}

std::vector<std::string> RegisteredProcessNames() { return Processes().names; }

TProcessWindow* CreateRegisteredProcess(const std::string& name) {
  auto& r = Processes();
  for (size_t i = 0; i < r.names.size(); ++i)
    if (r.names[i] == name) return r.classes[i].Create ? r.classes[i].Create() : nullptr;
  return nullptr;
}

void ClearProcessRegistry() { Processes() = {}; }

int LaunchProcess(const std::string& name, int mode, const std::string& params) {
  if (name.empty()) return -1;
  if (ScreenCursor().IsBusy()) {  // another launch or a long operation is under way
    ShowMessageBox(MsgType::Information, MsgButtons::Ok, kLaunchBusyText);
    return -1;
  }
  BusyCursor busy;

  std::unique_ptr<TProcessWindow> window(CreateRegisteredProcess(name));
  auto* form = dynamic_cast<ISyoriForm*>(window.get());
  if (!form) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, kNoInterfaceText);
    return -1;
  }
  // The window style is the launcher's: a caller's own line would make the key appear twice.
  std::vector<std::string> lines;
  for (auto& line : SplitLines(params))
    if (!StartsWith(line, "FormStyle=")) lines.push_back(std::move(line));
  lines.push_back("FormStyle=" + std::to_string(mode == 1 ? 2 : 0));
  try {
    form->SetParams(lines);
  } catch (const std::exception& e) {
    // The window refused its parameters and never ran: it is freed here.
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    return -1;
  }
  // From here on the window ends its own life.
  window.release();
  try {
    return form->RunForm(mode == 1);
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    return -1;
  }
}

}  // namespace rendo::app
