// Process start: the wizard refuses to run beside the accounting programs or twice.
#pragma once

#include <memory>

#include "platform/named_mutex.h"

namespace rendo::app {

inline constexpr const char* kMainProgramMutex = "MIRELA000";
inline constexpr const char* kToolsMutex = "MIRELA_TOOLS";
inline constexpr const char* kWizardMutex = "KARUDEN_RENDO";

inline constexpr const char* kMainProgramRunningText = "Corvix財務が起動しています。同時に起動することは出来ません。";
inline constexpr const char* kToolsRunningText = "Corvix財務ツールが起動しています。同時に起動することは出来ません。";
inline constexpr const char* kAlreadyRunningText = "アプリケーションは既に起動しています。";
inline constexpr const char* kApplicationTitle = "連動ﾃﾞｰﾀの作成";

// Shows the refusal (an information box) and returns nullptr when an accounting program or another
// wizard runs; otherwise holds the wizard's mutex until the returned object is freed.
std::unique_ptr<NamedMutex> AcquireWizardMutex();

}  // namespace rendo::app
