#include "app/process_start.h"

#include "platform/messages.h"

namespace rendo::app {

std::unique_ptr<NamedMutex> AcquireWizardMutex() {
  const char* refusal = nullptr;
  if (NamedMutex::CanOpen(kMainProgramMutex)) refusal = kMainProgramRunningText;
  else if (NamedMutex::CanOpen(kToolsMutex)) refusal = kToolsRunningText;
  else if (NamedMutex::CanOpen(kWizardMutex)) refusal = kAlreadyRunningText;
  std::unique_ptr<NamedMutex> held;
  // Another wizard may take the mutex between the look and the take: that is the same refusal.
  if (!refusal && !(held = NamedMutex::Create(kWizardMutex))) refusal = kAlreadyRunningText;
  if (refusal) ShowMessageBox(MsgType::Information, MsgButtons::Ok, refusal);
  return held;
}

}  // namespace rendo::app
