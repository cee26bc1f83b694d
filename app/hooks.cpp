#include "app/hooks.h"

namespace rendo::app {

Hooks& ProcessHooks() {
  static thread_local Hooks hooks;  // per batch worker; one in the wizard
  return hooks;
}

}  // namespace rendo::app
