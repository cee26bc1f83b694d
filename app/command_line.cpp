/*
 * Turns the caller's command-line arguments into a LaunchContext and a CommandLineKind. No
 * argument means a stand-alone start and more than one is invalid. A single argument is split at
 * commas into window, message, param and text.
 */
#include "app/command_line.h"

#include <limits>

#include "platform/text.h"

namespace rendo::app {

CommandLineKind ParseCommandLine(const std::vector<std::string>& args, LaunchContext& context) {
  // The context is reset first, so the stand-alone and invalid results always leave it at its
  // defaults.
  context = LaunchContext{};
  if (args.empty()) return CommandLineKind::StandAlone;
  if (args.size() > 1) return CommandLineKind::Invalid;
  const std::string& line = args[0];
  auto window = ParseInt64(GetDelimitedItem(line, ',', 1));
  auto message = ParseInt32(GetDelimitedItem(line, ',', 2));
  auto param = ParseInt32(GetDelimitedItem(line, ',', 3));
  // A window handle is a 32-bit value, written signed or unsigned by callers.
  if (!window || *window < std::numeric_limits<int32_t>::min() || *window > std::numeric_limits<uint32_t>::max() ||
      !message || !param)
    return CommandLineKind::Invalid;
  // The range check admits both spellings of a handle; for example, -1 converts to 4294967295, the
  // same value as the unsigned form.
  context.CallerWindow = static_cast<uint32_t>(*window);
  context.CallerMessage = *message;
  context.CallerParam = *param;
  // The fourth item is taken as it stands, empty or not.
  context.CallerText = GetDelimitedItem(line, ',', 4);
  return CommandLineKind::Launched;
}

}  // namespace rendo::app
