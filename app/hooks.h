// Process-wide procedure slots that the main window fills when it is created and clears when it goes.
#pragma once

#include <functional>
#include <string>

namespace rendo::app {

// Starts a registered process by name; mode 1 is modal; params are key=value lines.
using LaunchHookFn = std::function<int(const std::string& name, int mode, const std::string& params)>;
// How many processes other than the menu are open.
using OpenProcessCountHookFn = std::function<int()>;
// Checks a data folder's database; returns 1 when sound, 0 when damaged.
using DataCheckHookFn = std::function<int(const std::string& host, const std::string& folder, int quiet)>;

struct Hooks {
  LaunchHookFn LaunchHook;
  OpenProcessCountHookFn OpenProcessCountHook;
  DataCheckHookFn DataCheckHook;
};

Hooks& ProcessHooks();

}  // namespace rendo::app
