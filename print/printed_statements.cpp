/*
 * Maps the short statement names of --statements to element names through the fixed kPrinted
 * table. PrintedElements checks a comma list against it, and PrintedElementNames lists the
 * accepted names for the error texts.
 */
#include "print/printed_statements.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "platform/text.h"
#include "platform/translation.h"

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
  if (Trim(names).empty()) throw std::invalid_argument(Arg(Tr("rendo-inspect", "--statements names no statement (names: %1)"), {PrintedElementNames()}));
  std::vector<std::string> elements;
  // Blanks also separate items, and a trailing comma yields an empty item, which is then an
  // unknown name.
  for (const auto& part : SplitDelimitedText(names, ',')) {
    std::string name = Trim(part);
    auto known = std::find_if(std::begin(kPrinted), std::end(kPrinted), [&](const Printed& p) { return name == p.name; });
    if (known == std::end(kPrinted))
      throw std::invalid_argument(
          Arg(Tr("rendo-inspect", "unknown statement \"%1\" in --statements (names: %2)"), {name, PrintedElementNames()}));
    // Repeats are dropped and the first order is kept: "pl,bs,pl" gives IncomeStatement,
    // BalanceSheet.
    if (std::find(elements.begin(), elements.end(), known->element) == elements.end()) elements.push_back(known->element);
  }
  return elements;
}

std::string PrintedElementNames() {
  std::string names;
  // Joined in table order: "info, bs, pl, ...".
  for (const auto& p : kPrinted) names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}

}  // namespace rendo::wizard
