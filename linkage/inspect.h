// Checks a linkage file and prints its envelope and statements as tables (rendo-inspect).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "linkage/reader.h"
#include "platform/text.h"  // DisplayWidth

namespace rendo {

// An element's place in the tree: the child indices from the root down to it (empty: the root).
using LinkageLocation = std::vector<size_t>;

struct LinkageInspection {
  bool WellFormed = false;
  LinkageElement Root;              // the decoded tree; empty when not well-formed
  std::vector<std::string> Faults;  // each names the element path and the values
  // For each fault, the element at fault (for a missing element its parent); the root for the faults
  // of the file as a whole.
  std::vector<LinkageLocation> FaultAt;
};

// Runs every check on the file's bytes.
LinkageInspection InspectLinkage(const std::string& bytes);

// The element at a location, or nullptr when the tree has no such element.
const LinkageElement* LinkageAt(const LinkageElement& root, const LinkageLocation& at);

enum class LinkageValue { Text, Amount, Shares };

// One line of a printed table: the label indented by depth, the value as the file holds it.
struct LinkageRow {
  int Depth = 0;
  std::string Label, Value, Element;
  LinkageValue Kind = LinkageValue::Text;
  const LinkageElement* Node = nullptr;  // the element shown, inside the tree the rows were made from
};

// The Japanese label of an element (its Label attribute, else the known caption, else its name).
std::string LinkageLabel(const LinkageElement& e);
// What an element's value is: an amount of the statements or notes, a number of shares, or text.
LinkageValue LinkageValueKind(const LinkageElement& e);
// The rows of SYSTEM and BASIC, and of one statement in DATA (a note's lines below its caption).
std::vector<LinkageRow> LinkageEnvelopeRows(const LinkageElement& root);
std::vector<LinkageRow> LinkageStatementRows(const LinkageElement& statement);

// The envelope and each statement as aligned tables with Japanese labels.
std::string LinkageTables(const LinkageElement& root);
// The same as one HTML page (UTF-8), the faults listed first.
std::string LinkageHtml(const LinkageElement& root, const std::vector<std::string>& faults);

// Reads a file named on the command line; false after "rendo-inspect: cannot read <path>: <why>" on err.
bool ReadCommandFile(const std::string& path, std::string& bytes, std::ostream& err);

// The command: 0 every check passed, 1 a check failed (faults on err), 2 wrong usage or unreadable file.
int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The largest file the command reads: far above any linkage file.
inline constexpr size_t kLargestLinkageFile = 64 * 1024 * 1024;

}  // namespace rendo
