// Checks a linkage file and prints its envelope and statements as tables (rendo-inspect).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "export/linkage_reader.h"
#include "platform/text.h"  // DisplayWidth

namespace rendo {

struct LinkageInspection {
  bool WellFormed = false;
  LinkageElement Root;              // the decoded tree; empty when not well-formed
  std::vector<std::string> Faults;  // each names the element path and the values
};

// Runs every check on the file's bytes.
LinkageInspection InspectLinkage(const std::string& bytes);

// The envelope and each statement as aligned tables with Japanese labels.
std::string LinkageTables(const LinkageElement& root);
// The same as one HTML page (UTF-8), the faults listed first.
std::string LinkageHtml(const LinkageElement& root, const std::vector<std::string>& faults);

// The command: 0 every check passed, 1 a check failed (faults on err), 2 wrong usage or unreadable file.
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rendo
