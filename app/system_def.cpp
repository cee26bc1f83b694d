#include "app/system_def.h"

namespace rendo::app {

namespace {
TSystemDef& Instance() {
  static thread_local TSystemDef def;  // per batch worker; one in the wizard
  return def;
}
}  // namespace

TSystemDef& SystemDef() { return Instance(); }
void ResetSystemDef() { Instance() = TSystemDef{}; }

}  // namespace rendo::app
