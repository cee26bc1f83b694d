#include "app/hooks.h"

namespace rendo::app {

Hooks& ProcessHooks() {
  static Hooks hooks;
  return hooks;
}

}  // namespace rendo::app
