// The tables a print may be limited to (--statements of rendo-inspect --pdf and of the batch), by
// short names. Plain C++, for the commands that only pass the choice on.
#pragma once

#include <string>
#include <vector>

namespace rendo::wizard {

// The elements of the tables named in a comma list: info (the file's envelope), bs, pl, cost,
// equity, notes, appropriation (the medical corporation's appropriation of profit), in the list's
// order, each once. Raises std::invalid_argument for an empty list or an unknown name.
std::vector<std::string> PrintedElements(const std::string& names);
// The names PrintedElements takes, "info, bs, ...".
std::string PrintedElementNames();

}  // namespace rendo::wizard
