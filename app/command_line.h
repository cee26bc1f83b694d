// The caller's command line: none, or one argument "window,message,param,output path".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rendo::app {

struct LaunchContext {
  uint32_t CallerWindow = 0;
  int32_t CallerMessage = 0;
  int32_t CallerParam = 0;
  std::string CallerText;
};

enum class CommandLineKind { StandAlone, Launched, Invalid };

// args excludes the program name. A path holding a comma is cut at that comma, as the caller's
// format dictates. Non-numeric window, message or param items make the line invalid.
CommandLineKind ParseCommandLine(const std::vector<std::string>& args, LaunchContext& context);

inline constexpr const char* kInvalidArgumentText = "不正な引数が渡されました。\r\rアプリケーションを強制終了します。";

}  // namespace rendo::app
