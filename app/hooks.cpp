/*
 * Fetches the Hooks slots from the current run context on each call.
 */
#include "app/hooks.h"

#include "platform/run_context.h"

namespace rendo::app {

Hooks& ProcessHooks() {
  return RunContext::Current().Part<Hooks>();
}

}  // namespace rendo::app
