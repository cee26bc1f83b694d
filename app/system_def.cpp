/*
 * Keeps the process-wide TSystemDef as a part of the current run context; ResetSystemDef restores
 * every initializer.
 */
#include "app/system_def.h"

#include "platform/run_context.h"

namespace rendo::app {

namespace {
TSystemDef& Instance() {
  return RunContext::Current().Part<TSystemDef>();
}
}  // namespace

TSystemDef& SystemDef() { return Instance(); }
void ResetSystemDef() { Instance() = TSystemDef{}; }

}  // namespace rendo::app
