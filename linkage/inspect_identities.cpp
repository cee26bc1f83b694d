#include "linkage/inspect_identities.h"

#include <algorithm>
#include <optional>

#include "linkage/statement_figures.h"

namespace rendo {
namespace {

// A group of deductions and additions with more items than this is checked only by the stages.
constexpr size_t kMostSignedItems = 16;

std::string LabelOf(const LinkageElement& e, const char* fallback) {
  const std::string* label = e.Attribute("Label");
  return label && !label->empty() ? *label : fallback;
}

// The direct Item children's amounts; none when one cannot be read.
std::optional<std::vector<Yen>> ItemAmounts(const LinkageElement& group) {
  std::vector<Yen> out;
  for (const auto& c : group.Children) {
    if (c.Name != "Item") continue;
    auto v = YenOf(c.Text);
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

Yen Total(const std::vector<Yen>& values) {
  Yen sum = 0;
  for (Yen v : values) sum += v;
  return sum;
}

// True when target is the values' sum with some of them subtracted instead of added (the file does not
// mark deductions such as 売上値引 or 期末商品棚卸高); none when there are too many values to try.
std::optional<bool> SignedSumReaches(const std::vector<Yen>& values, Yen target) {
  if (values.size() > kMostSignedItems) return std::nullopt;
  Yen gap = Total(values) - target;  // twice the sum of the values subtracted
  if (gap % 2 != 0) return false;
  gap /= 2;
  std::vector<Yen> sums = {0};
  for (Yen v : values) {
    size_t n = sums.size();
    for (size_t i = 0; i < n; ++i) sums.push_back(sums[i] + v);
  }
  for (Yen s : sums)
    if (s == gap) return true;
  return false;
}

class Identities {
 public:
  std::vector<StatementFault> faults;

  void Check(const LinkageElement& data) {
    const LinkageElement* bs = data.Child("BalanceSheet");
    const LinkageElement* pl = data.Child("IncomeStatement");
    const LinkageElement* cost = data.Child("ScheduleCostGoodsManufactured");
    const LinkageElement* appropriation = data.Child("StatementAppropriationRetainedEarnings");
    bool medical = appropriation != nullptr;
    if (bs) BalanceSheet(*bs);
    std::optional<Yen> productCost = Yen(0);
    if (cost) productCost = CostStatement(*cost);
    if (pl) IncomeStatement(*pl, medical, productCost);
    for (const auto& s : data.Children)
      if (s.Name == "StatementChangesNetAssets") Equity(s, bs);
    if (appropriation) Appropriation(*appropriation, bs);
  }

 private:
  // "<statement>: <left> X と <right> Y<note> が一致しません（差額 D）。" when X differs from Y.
  void Equal(const LinkageElement* at, const std::string& statement, const std::string& left, Yen l,
             const std::string& right, Yen r, const std::string& note = "") {
    if (l == r) return;
    Yen d = l > r ? l - r : r - l;
    faults.push_back({at, statement + ": " + left + " " + GroupedYen(l) + " と " + right + " " + GroupedYen(r) + note +
                              (note.empty() ? " " : "") + "が一致しません（差額 " + GroupedYen(d) + "）。"});
  }

  // A group that holds no deductions: its amount is the sum of its items.
  void AddsUp(const std::string& statement, const LinkageElement* group, const char* fallback) {
    if (!group) return;
    auto amount = GroupAmount(*group);
    auto items = ItemAmounts(*group);
    if (!amount || !items) return;
    std::string name = "「" + LabelOf(*group, fallback) + "」";
    Equal(group, statement, name, *amount, "その科目の合計", Total(*items));
  }

  // A group whose items may be deductions: its amount less extra is its items, some subtracted.
  void AddsUpWithDeductions(const std::string& statement, const LinkageElement* group, const char* fallback, Yen extra,
                            const std::string& extraName) {
    if (!group) return;
    auto amount = GroupAmount(*group);
    auto items = ItemAmounts(*group);
    if (!amount || !items) return;
    auto reaches = SignedSumReaches(*items, *amount - extra);
    if (!reaches || *reaches) return;
    faults.push_back({group, statement + ": 「" + LabelOf(*group, fallback) + "」 " + GroupedYen(*amount) + " は、その科目" +
                                 "（控除の科目は差し引いて）" + (extraName.empty() ? "" : "と" + extraName + " " + GroupedYen(extra) + " ") +
                                 "から合計できません（科目の合計 " + GroupedYen(Total(*items)) + "）。"});
  }

  void BalanceSheet(const LinkageElement& bs) {
    const LinkageElement* sections[] = {bs.Child("Assets"), bs.Child("Liabilities"), bs.Child("NetAssets")};
    Yen totals[3] = {0, 0, 0};
    bool readable = true;
    for (int i = 0; i < 3; ++i) {
      if (!sections[i]) continue;
      auto t = SectionTotal(*sections[i]);
      if (t) totals[i] = *t;
      else readable = false;
    }
    if (readable && (sections[0] || sections[1] || sections[2]))
      Equal(sections[0] ? sections[0] : &bs, "貸借対照表", "資産合計", totals[0], "負債純資産合計", totals[1] + totals[2],
            "（負債合計 " + GroupedYen(totals[1]) + "、純資産合計 " + GroupedYen(totals[2]) + "）");
    if (sections[2]) NetAssetSubtotals(*sections[2]);
  }

  // Each subtotal of the net assets (資本剰余金合計, 株主資本合計) is the sum of the lines directly
  // above it, from some line on: the lines since the last subtotal or further up.
  void NetAssetSubtotals(const LinkageElement& net) {
    std::vector<Yen> lines;
    size_t sinceSubtotal = 0;
    for (const auto& c : net.Children) {
      if (c.Name != "Item") continue;
      auto v = YenOf(c.Text);
      if (!v) return;
      if (!IsNetAssetSubtotal(c)) {
        lines.push_back(*v);
        continue;
      }
      Yen run = 0;
      bool found = *v == 0;
      for (size_t k = lines.size(); k-- > 0 && !found;) {
        run += lines[k];
        found = run == *v;
      }
      if (!found) {
        Yen nearest = 0;
        for (size_t k = sinceSubtotal; k < lines.size(); ++k) nearest += lines[k];
        Equal(&c, "貸借対照表", "「" + LabelOf(c, "") + "」", *v, "その上の科目の合計", nearest);
      }
      sinceSubtotal = lines.size();
    }
  }

  // The product cost (当期製品製造原価, the schedule's item of its own); none when unreadable.
  std::optional<Yen> CostStatement(const LinkageElement& cs) {
    const std::string s = "製造原価報告書";
    AddsUpWithDeductions(s, cs.Child("MaterialCost"), "材料費", 0, "");
    for (const char* g : {"LaborCost", "SubcontractCost", "OverheadExpenses", "WorkProcessBeginningInventories",
                          "WorkProcessClosingInventories"})
      AddsUp(s, cs.Child(g), g);
    auto own = ItemAmounts(cs);
    if (!own) return std::nullopt;
    Yen product = Total(*own);
    // Without its groups (books without manufacturing headings) the product cost is not derived here.
    bool groups = std::any_of(cs.Children.begin(), cs.Children.end(), [](const LinkageElement& c) { return c.Name != "Item"; });
    if (!groups) return product;
    Yen parts = 0;
    const char* added[] = {"MaterialCost", "LaborCost", "SubcontractCost", "OverheadExpenses",
                           "WorkProcessBeginningInventories"};
    for (const char* g : added) {
      const LinkageElement* e = cs.Child(g);
      auto v = e ? GroupAmount(*e) : std::optional<Yen>(0);
      if (!v) return std::nullopt;
      parts += *v;
    }
    const LinkageElement* closing = cs.Child("WorkProcessClosingInventories");
    auto end = closing ? GroupAmount(*closing) : std::optional<Yen>(0);
    if (!end) return std::nullopt;
    parts -= *end;
    const LinkageElement* at = &cs;
    for (const auto& c : cs.Children)
      if (c.Name == "Item") at = &c;
    Equal(at, s, "当期製品製造原価", product, "材料費 + 労務費 + 外注費 + 経費 + 期首仕掛品たな卸高 − 期末仕掛品たな卸高",
          parts);
    return product;
  }

  void IncomeStatement(const LinkageElement& pl, bool medical, std::optional<Yen> productCost) {
    const std::string s = "損益計算書";
    auto amount = [&](const char* name) -> std::optional<Yen> {
      const LinkageElement* g = pl.Child(name);
      return g ? GroupAmount(*g) : std::optional<Yen>(0);
    };
    auto present = [&](const char* name) { return pl.Child(name) != nullptr; };
    auto sales = amount("NetSales"), cos = amount("CostOfSales"), gross = amount("GrossProfit");
    auto sga = amount("SellingGeneralAndAdministrativeExpenses"), operating = amount("OperatingIncome");
    auto nonOpIncome = amount("NonOperatingIncome"), nonOpExpenses = amount("NonOperatingExpenses");
    auto ordinary = amount("OrdinaryIncome"), extraIncome = amount("ExtraordinaryIncome");
    auto extraLoss = amount("ExtraordinaryLoss"), beforeTax = amount("IncomeBeforeIncomeTaxes");
    auto taxes = amount("IncomeTaxes"), net = amount("NetIncome");

    AddsUpWithDeductions(s, pl.Child("NetSales"), "売上高", 0, "");
    if (productCost)
      AddsUpWithDeductions(s, pl.Child("CostOfSales"), "売上原価", *productCost,
                           *productCost == 0 ? "" : "製造原価報告書の当期製品製造原価");
    // A medical corporation's expenses of groups 6200 to 6870 stand under 販売費及び一般管理費
    // without being in its amount; they are checked through 営業利益.
    if (!medical) AddsUp(s, pl.Child("SellingGeneralAndAdministrativeExpenses"), "販売費及び一般管理費");
    for (const char* g : {"NonOperatingIncome", "NonOperatingExpenses", "ExtraordinaryIncome", "ExtraordinaryLoss"})
      AddsUp(s, pl.Child(g), g);
    AddsUpWithDeductions(s, pl.Child("IncomeTaxes"), "法人税等", 0, "");

    if (present("GrossProfit") && sales && cos && gross)
      Equal(pl.Child("GrossProfit"), s, "売上総利益", *gross, "売上高 − 売上原価", *sales - *cos);
    if (present("OperatingIncome") && operating && sales && cos && gross) {
      Yen base = present("GrossProfit") ? *gross : *sales - *cos;
      std::string baseName = present("GrossProfit") ? "売上総利益" : present("CostOfSales") ? "売上高 − 売上原価" : "売上高";
      if (!medical && sga) {
        Equal(pl.Child("OperatingIncome"), s, "営業利益", *operating, baseName + " − 販売費及び一般管理費", base - *sga);
      } else if (medical) {
        const LinkageElement* g = pl.Child("SellingGeneralAndAdministrativeExpenses");
        auto items = g ? ItemAmounts(*g) : std::optional<std::vector<Yen>>(std::vector<Yen>{});
        if (items)
          Equal(pl.Child("OperatingIncome"), s, "営業利益", *operating, baseName + " − 販売費及び一般管理費の科目の合計",
                base - Total(*items));
      }
    }
    if (present("OrdinaryIncome") && ordinary && operating && nonOpIncome && nonOpExpenses)
      Equal(pl.Child("OrdinaryIncome"), s, "経常利益", *ordinary, "営業利益 + 営業外収益 − 営業外費用",
            *operating + *nonOpIncome - *nonOpExpenses);
    if (present("IncomeBeforeIncomeTaxes") && beforeTax && ordinary && extraIncome && extraLoss)
      Equal(pl.Child("IncomeBeforeIncomeTaxes"), s, "税引前当期利益", *beforeTax, "経常利益 + 特別利益 − 特別損失",
            *ordinary + *extraIncome - *extraLoss);
    // A medical corporation's statement carries no income taxes, so its net income is not checked.
    if (present("NetIncome") && present("IncomeTaxes") && net && beforeTax && taxes)
      Equal(pl.Child("NetIncome"), s, "当期純利益", *net, "税引前当期利益 − 法人税等", *beforeTax - *taxes);
  }

  // The balance sheet's net-asset line of that label when there is exactly one; for 純資産合計 the
  // section's total.
  static std::optional<Yen> NetAssetLine(const LinkageElement* bs, const std::string& label) {
    const LinkageElement* net = bs ? bs->Child("NetAssets") : nullptr;
    if (!net) return std::nullopt;
    if (label == "純資産合計") return SectionTotal(*net);
    const LinkageElement* found = nullptr;
    for (const auto& c : net->Children) {
      const std::string* l = c.Attribute("Label");
      if (c.Name != "Item" || !l || *l != label) continue;
      if (found) return std::nullopt;
      found = &c;
    }
    return found ? YenOf(found->Text) : std::nullopt;
  }

  void Equity(const LinkageElement& eq, const LinkageElement* bs) {
    const std::string s = "株主資本等変動計算書";
    for (const auto& item : eq.Children) {
      if (item.Name != "ChangesNetAssetsItem") continue;
      const LinkageElement* account = item.Child("AccountList");
      std::string name = "「" + (account ? account->Text : std::string()) + "」";
      auto text = [](const LinkageElement* e) { return e ? YenOf(e->Text) : std::optional<Yen>(0); };
      const LinkageElement* changes = item.Child("ChangesItemsDuringPeriod");
      const LinkageElement* totalAt = changes ? changes->Child("TotalChangesItemsDuringPeriod") : nullptr;
      const LinkageElement* closingAt = item.Child("BalanceEndCurrentPeriod");
      auto opening = text(item.Child("BalanceEndPreviousPeriod")), total = text(totalAt), closing = text(closingAt);
      if (changes && total) {
        std::optional<Yen> lines = Yen(0);
        bool any = false;
        for (const auto& c : changes->Children) {
          if (c.Name != "ChangesItem") continue;
          any = true;
          auto v = text(c.Child("Amount"));
          lines = v && lines ? std::optional<Yen>(*lines + *v) : std::nullopt;
        }
        if (any && lines)
          Equal(totalAt ? totalAt : changes, s, name + "の当期変動額合計", *total, "変動事由の金額の合計", *lines);
      }
      if (!opening || !total || !closing) continue;
      const LinkageElement* at = closingAt ? closingAt : &item;
      Equal(at, s, name + "の当期末残高", *closing, "前期末残高 + 当期変動額合計", *opening + *total);
      // A deduction from the net assets (自己株式) stands with its sign in the balance sheet and as its
      // balance here.
      if (account)
        if (auto line = NetAssetLine(bs, account->Text); line && *line != -*closing)
          Equal(at, s, name + "の当期末残高", *closing, "貸借対照表の" + name, *line);
    }
  }

  void Appropriation(const LinkageElement& ap, const LinkageElement* bs) {
    const std::string s = "利益処分計算書";
    const LinkageElement* abstract = ap.Child("AppropriationUnappropriatedRetainedEarningsEndYearAbstract");
    if (!abstract) return;
    for (const auto& g : abstract->Children) AddsUp(s, &g, g.Name.c_str());
    const LinkageElement* unappropriated = abstract->Child("UnappropriatedRetainedEarningsEndYear");
    if (!unappropriated) return;
    auto amount = GroupAmount(*unappropriated);
    if (!amount) return;
    for (const char* label : {"当期未処分利益", "当期未処理損失"})
      if (auto line = NetAssetLine(bs, label)) {
        // A loss may stand with the balance sheet's sign there.
        if (*line == -*amount) break;
        Equal(unappropriated, s, "「" + LabelOf(*unappropriated, "当期未処分利益") + "」", *amount,
              std::string("貸借対照表の「") + label + "」", *line);
        break;
      }
  }
};

}  // namespace

std::vector<StatementFault> CheckStatementIdentities(const LinkageElement& data) {
  Identities check;
  check.Check(data);
  return std::move(check.faults);
}

}  // namespace rendo
