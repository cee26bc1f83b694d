#pragma once

#include <cstdint>
#include <string>

namespace rendo::db {

// Japanese explanation, in full-width parentheses, for a Firebird status
// code; returns " " for codes without an entry.
std::string GetIBErrorText(int64_t status, int32_t sqlCode);

}  // namespace rendo::db
