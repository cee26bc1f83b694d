#include "app/system_def.h"

namespace rendo::app {

namespace {
TSystemDef& Instance() {
  static TSystemDef def;
  return def;
}
}  // namespace

TSystemDef& SystemDef() { return Instance(); }
void ResetSystemDef() { Instance() = TSystemDef{}; }

}  // namespace rendo::app
