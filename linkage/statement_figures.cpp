/*
 * Reads whole-yen amounts from linkage texts and attributes into 128-bit Yen, formats them back
 * with or without thousands separators, and sums them into key figures. KeyFiguresOf looks under
 * DATA: the income statement's figures come from each group's Amount attribute through
 * GroupAmount, and the balance sheet's from SectionTotal. SectionTotal adds Item texts recursively
 * through the groups and skips the net-asset subtotal lines.
 */
#include "linkage/statement_figures.h"

#include <regex>

#include "platform/text.h"

namespace rendo {

std::optional<Yen> YenOf(const std::string& text) {
  if (text.empty()) return Yen(0);
  // Optional minus, then digits without a leading zero: "1200" and "-1200" pass, "+1200", "1,200"
  // and "01200" do not.
  static const std::regex form("-?[1-9][0-9]*");
  if (!std::regex_match(text, form)) return std::nullopt;
  auto v = ParseInt64(text);
  if (!v) return std::nullopt;
  return Yen(*v);
}

std::string YenText(Yen v) {
  bool negative = v < 0;
  // Negating v itself would overflow for the smallest __int128, so v+1 is negated and 1 added in
  // unsigned arithmetic: -1200 gives 1199 + 1 = 1200.
  unsigned __int128 u = negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  std::string digits;
  // A do-while, so 0 still yields "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  return (negative ? "-" : "") + digits;
}

std::string GroupedYen(Yen v) {
  std::string digits = YenText(v);
  size_t sign = digits[0] == '-' ? 1 : 0;
  std::string out = digits.substr(0, sign);
  for (size_t i = sign; i < digits.size(); ++i) {
    // A comma goes before a digit, never the first, whose remaining count is a multiple of three:
    // "-1234567" becomes "-1,234,567".
    if (i > sign && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string GroupedAmount(const std::string& yen) {
  if (yen.empty() || yen == "-0") return yen;
  auto v = ParseInt64(yen);
  // The round trip leaves texts such as "+5" or "007" exactly as given instead of regrouping them.
  if (!v || std::to_string(*v) != yen) return yen;
  return GroupedYen(*v);
}

std::optional<Yen> GroupAmount(const LinkageElement& group) {
  const std::string* a = group.Attribute("Amount");
  return a ? YenOf(*a) : std::optional<Yen>(0);
}

bool IsNetAssetSubtotal(const LinkageElement& item) {
  const std::string* label = item.Attribute("Label");
  return item.Name == "Item" && label && label->ends_with("計");
}

std::optional<Yen> SectionTotal(const LinkageElement& section) {
  Yen sum = 0;
  for (const auto& c : section.Children) {
    if (IsNetAssetSubtotal(c)) continue;
    // An Item contributes its text; any other child is treated as a group and summed recursively,
    // its Amount attribute unused. One unreadable amount makes the whole section none.
    auto part = c.Name == "Item" ? YenOf(c.Text) : SectionTotal(c);
    if (!part) return std::nullopt;
    sum += *part;
  }
  return sum;
}

LinkageKeyFigures KeyFiguresOf(const LinkageElement& root) {
  LinkageKeyFigures figures;
  const LinkageElement* data = root.Child("DATA");
  if (!data) return figures;
  if (const LinkageElement* pl = data->Child("IncomeStatement")) {
    const char* groups[] = {"NetSales", "GrossProfit", "OperatingIncome", "OrdinaryIncome", "NetIncome"};
    // Indices 0 to 4 match kKeyFigureNames; a missing statement or group leaves its figure none.
    for (size_t i = 0; i < 5; ++i)
      if (const LinkageElement* g = pl->Child(groups[i])) figures[i] = GroupAmount(*g);
  }
  if (const LinkageElement* bs = data->Child("BalanceSheet")) {
    const char* sections[] = {"Assets", "Liabilities", "NetAssets"};
    for (size_t i = 0; i < 3; ++i)
      if (const LinkageElement* s = bs->Child(sections[i])) figures[5 + i] = SectionTotal(*s);
  }
  return figures;
}

}  // namespace rendo
