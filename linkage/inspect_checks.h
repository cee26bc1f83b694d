// The checks of a linkage file (rendo-inspect, the preview, the tests): the bytes' encoding, the
// envelope, the statements' order and amounts, and the markup the format does not have.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "linkage/reader.h"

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

// The statements of DATA by their element names.
inline constexpr const char* kBalanceSheet = "BalanceSheet";
inline constexpr const char* kIncomeStatement = "IncomeStatement";
inline constexpr const char* kCostStatement = "ScheduleCostGoodsManufactured";
inline constexpr const char* kEquity = "StatementChangesNetAssets";
inline constexpr const char* kNotes = "ListNotesNonConsolidated";
inline constexpr const char* kAppropriation = "StatementAppropriationRetainedEarnings";

// True for the elements of the equity statement whose text is an amount.
bool IsEquityAmount(const std::string& name);

// Every element below e, depth first, with its path: the parent's path, "/", the name and, when it
// has one, "[<Label>]".
void WalkLinkage(const LinkageElement& e, const std::string& path,
                 const std::function<void(const LinkageElement&, const std::string&)>& visit);

}  // namespace rendo
