// The balance engine's own error reporters: a database error of a read with its log files, and a
// comma-separated text shown as lines.
#pragma once

#include <string>

#include "db/firebird/fb.h"
#include "platform/messages.h"

namespace rendo::balance {

// Shows the error with its codes and explanation, then saves the same text with the program, data
// and connection details as FB_ERROR.TXT (replaced) and appends it to FB_ERROR.LOG, both in the
// application's parent folder.
void ReportReadError(const fb::EFbError& e, const std::string& context);

// The text split at every "," (into at most 51 pieces), each piece on a line of its own, in a box
// of the given type with an OK button.
void ShowLinesDialog(const std::string& text, MsgType type);

}  // namespace rendo::balance
