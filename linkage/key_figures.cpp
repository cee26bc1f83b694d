/*
 * Reads eight headline amounts from a linkage file's DATA block, using kPlaces to find each
 * figure's statement and element in the order of KeyFigure. Profit and loss figures come straight
 * from an element's Amount attribute. Balance sheet figures are summed by Total over a group's
 * direct children, skipping subtotal items. Unreadable text, or a sum that overflows int64_t,
 * leaves that figure empty.
 */
#include "linkage/key_figures.h"

#include <string_view>

#include "platform/text.h"

namespace rendo {

namespace {

struct Place {
  const char* statement;
  const char* element;
};
// The elements of each figure, in the order of KeyFigure.
constexpr Place kPlaces[kKeyFigureCount] = {
    {"IncomeStatement", "NetSales"},       {"IncomeStatement", "GrossProfit"}, {"IncomeStatement", "OperatingIncome"},
    {"IncomeStatement", "OrdinaryIncome"}, {"IncomeStatement", "NetIncome"},   {"BalanceSheet", "Assets"},
    {"BalanceSheet", "Liabilities"},       {"BalanceSheet", "NetAssets"},
};
// Must stay in the same order as KeyFigure and kPlaces, because KeyFigureName indexes all three by
// the same position.
constexpr const char* kNames[kKeyFigureCount] = {"売上高", "売上総利益", "営業利益", "経常利益",
                                                 "当期純利益", "資産合計", "負債合計", "純資産合計"};

// An amount of the file: whole yen, the empty text 0.
std::optional<int64_t> Yen(const std::string* text) {
  // Both a missing attribute and empty text count as 0. Other text is read by ParseInt64, which
  // can fail and return nothing.
  if (!text || text->empty()) return 0;
  return ParseInt64(*text);
}

bool Subtotal(const LinkageElement& item) {
  const std::string* label = item.Attribute("Label");
  return label && std::string_view(*label).ends_with("合計");
}

// What stands directly under a top group of the balance sheet.
std::optional<int64_t> Total(const LinkageElement& group) {
  int64_t sum = 0;
  for (const auto& c : group.Children) {
    bool item = c.Name == "Item";
    if (item && Subtotal(c)) continue;
    std::optional<int64_t> yen = item ? Yen(&c.Text) : Yen(c.Attribute("Amount"));
    // Any unreadable child, or an overflow, discards the whole total. For example, children with
    // Amount 500, an Item "300" and an Item labelled 株主資本合計 give 800.
    if (!yen || __builtin_add_overflow(sum, *yen, &sum)) return std::nullopt;
  }
  return sum;
}

}  // namespace

const char* KeyFigureName(KeyFigure figure) { return kNames[static_cast<size_t>(figure)]; }

KeyFigures LinkageKeyFigures(const LinkageElement& root) {
  KeyFigures figures;
  // Only a root named REPORT is searched. Any other root leaves all eight figures empty.
  const LinkageElement* data = root.Name == "REPORT" ? root.Child("DATA") : nullptr;
  if (!data) return figures;
  for (size_t i = 0; i < kKeyFigureCount; ++i) {
    const LinkageElement* statement = data->Child(kPlaces[i].statement);
    const LinkageElement* element = statement ? statement->Child(kPlaces[i].element) : nullptr;
    if (!element) continue;
    // The statement is chosen by its element name, so only BalanceSheet figures are summed.
    figures[i] = statement->Name == "BalanceSheet" ? Total(*element) : Yen(element->Attribute("Amount"));
  }
  return figures;
}

}  // namespace rendo
