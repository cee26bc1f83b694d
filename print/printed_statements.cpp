#include "print/printed_statements.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/text.h"

namespace rendo::wizard {

namespace {

struct Printed {
  const char* name;
  const char* element;
};
const Printed kPrinted[] = {
    {"info", "REPORT"},
    {"bs", "BalanceSheet"},
    {"pl", "IncomeStatement"},
    {"cost", "ScheduleCostGoodsManufactured"},
    {"equity", "StatementChangesNetAssets"},
    {"notes", "ListNotesNonConsolidated"},
    {"appropriation", "StatementAppropriationRetainedEarnings"},
};

}  // namespace

std::vector<std::string> PrintedElements(const std::string& names) {
  if (Trim(names).empty()) throw std::invalid_argument("--statements names no statement (names: " + PrintedElementNames() + ")");
  std::vector<std::string> elements;
  for (const auto& part : SplitDelimitedText(names, ',')) {
    std::string name = Trim(part);
    auto known = std::find_if(std::begin(kPrinted), std::end(kPrinted), [&](const Printed& p) { return name == p.name; });
    if (known == std::end(kPrinted))
      throw std::invalid_argument("unknown statement \"" + name + "\" in --statements (names: " + PrintedElementNames() + ")");
    if (std::find(elements.begin(), elements.end(), known->element) == elements.end()) elements.push_back(known->element);
  }
  return elements;
}

std::string PrintedElementNames() {
  std::string names;
  for (const auto& p : kPrinted) names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}

}  // namespace rendo::wizard
