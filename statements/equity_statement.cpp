/*
 * Builds the items of the statement of changes in equity and writes them as XML.
 * MakeNetAssetsChanges loads the assignment model, then feeds the balance rows in print order to a
 * TNetAssetsWalk, with one position counter per group deciding which account each row stands for.
 * AddNetAssetsRow folds a row's opening and closing into the item its account is assigned to, and
 * AddNetAssetsChanges adds per-reason change lines from the data set. ReadLines reads those change
 * lines once, on first need, into maps owned by the walk. Amounts travel as amount-format text,
 * and each sum is made through AddAmountText.
 */
#include "statements/equity_statement.h"

#include <algorithm>
#include <stdexcept>

#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "statements/data_access.h"
#include "statements/equity_assignments_file.h"

namespace rendo {

namespace {

Amount AmountOfText(const std::string& text) {
  // An empty text is the amount format's zero.
  if (text.empty()) return Amount();
  auto a = Amount::Parse(text);
  // The exception leaves the build, and MakeNetAssetsChanges passes it on to its caller.
  if (!a) throw std::invalid_argument("金額ではありません: " + text);
  return *a;
}

template <typename T, typename Pred>
T& FindOrAppend(std::vector<T>& list, Pred pred) {
  auto it = std::find_if(list.begin(), list.end(), pred);
  // The reference is to a match or to a new default element; it stays valid only until the vector
  // grows again.
  return it != list.end() ? *it : list.emplace_back();
}

// The assigned reason's name, or "do not assign".
std::string ReasonNameOf(const THojinZeiWariateItem& reason) {
  int i = reason.AssignedIndex;
  return i >= 0 && i < static_cast<int>(ReasonNames.size()) ? ReasonNames[static_cast<size_t>(i)] : kNoAssignment;
}

const THojinZeiWariateItem* FindReason(const THojinZeiKabunusiSihonHendouKeisansyo& model, const std::string& code) {
  // Codes are compared as text, so a numeric reason record is looked up through std::to_string.
  for (const auto& r : model.ChangeReasons)
    if (r.Code == code) return &r;
  return nullptr;
}

}  // namespace

std::string AddAmountText(const std::string& text, Amount amount) { return (AmountOfText(text) + amount).FormatHash(); }

TNetAssetsWalk::TNetAssetsWalk(const THojinZeiKabunusiSihonHendouKeisansyo& model, Amount netIncome)
    : model_(model), netIncome_(netIncome) {}

namespace {
// Groups compare as the database compares them: trailing blanks do not count.
std::string GroupKey(const std::string& s) {
  // "3340  " gives "3340"; a text of blanks only gives the empty key.
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}
}  // namespace

void TNetAssetsWalk::ReadLines() {
  linesRead_ = true;
  // MIN(KCODE) IS NOT NULL keeps only the pairs that join at least one account with a code.
  auto accounts = DataQuery(
      "SELECT K3.KGROUP, K3.SUBREC FROM EXTERKS K3\n"
      "INNER JOIN KAMOKUMST K ON (K3.REC=K.EXT1_KS)\n"
      "GROUP BY K3.KGROUP, K3.SUBREC\n"
      "HAVING MIN(K.KCODE) IS NOT NULL");
  for (accounts->Open(); !accounts->Eof(); accounts->Next())
    withAccount_.emplace(GroupKey(accounts->FieldByName("KGROUP").AsString()), accounts->FieldByName("SUBREC").AsInt64());
  accounts->Close();
  auto changes = DataQuery(
      "SELECT H1.REC, H2.GROUPM1, H2.SUBREC, H2.KINGAKU FROM KES_HENDOUKEISAN H1\n"
      "INNER JOIN KES_HENDOUKAMOKU H2 ON (H1.REC=H2.REC)\n"
      "ORDER BY H1.REC");
  // Ordering by REC lists each pair's amounts by rising reason record, which fixes the order in
  // which change lines are first appended.
  for (changes->Open(); !changes->Eof(); changes->Next())
    changes_[{GroupKey(changes->FieldByName("GROUPM1").AsString()), changes->FieldByName("SUBREC").AsInt64()}]
        .emplace_back(changes->FieldByName("REC").AsInt64(), changes->FieldByName("KINGAKU").AsAmount());
  changes->Close();
}

TNetAssetsWalk::~TNetAssetsWalk() = default;

void TNetAssetsWalk::AddNetAssetsRow(int& counter, const balance::TBALANCE& row) {
  // Group "3100" with counter 1 gives "31001", and the next row of that group gives "31002".
  std::string seqCode = row.GROUPM1 + std::to_string(counter++);
  auto entry = std::find_if(model_.AccountItems.begin(), model_.AccountItems.end(),
                            [&](const THojinZeiWariateItem& a) { return a.GroupSeqCode == seqCode; });
  if (entry == model_.AccountItems.end()) return;
  int index = entry->AssignedIndex;
  // Negative, "no assignment" and out-of-range indexes leave the row unused.
  if (index < 0 || index == kItemNoAssignment || index >= static_cast<int>(ItemNames.size())) return;
  std::string name = ItemNames[static_cast<size_t>(index)];

  // Accounts assigned to the same item name are summed into one entry.
  auto& item = FindOrAppend(Items, [&](const THojinZeiKabunusiSisanItemValue& i) { return i.ItemName == name; });
  item.AccountName = entry->SourceName;
  item.ItemName = name;
  item.Opening = AddAmountText(item.Opening, row.RangeOpening);
  AddNetAssetsChanges(item, entry->SubRec, row);
  item.Closing = AddAmountText(item.Closing, row.RangeClosing);
  // With no change lines, the total is closing minus opening, replacing what AddNetAssetsChanges
  // added. For example, opening 1000 and closing 1500 give 500.
  if (item.Changes.empty()) item.TotalChanges = (AmountOfText(item.Closing) - AmountOfText(item.Opening)).FormatHash();
  // A zero amount formats as empty text, so an item whose amounts are all zero is neither written
  // nor checked.
  if (!item.Opening.empty() || !item.TotalChanges.empty() || !item.Closing.empty()) item.HasAmounts = true;
}

void TNetAssetsWalk::AddNetAssetsChanges(THojinZeiKabunusiSisanItemValue& item, int32_t subRec,
                                         const balance::TBALANCE& row) {
  // A free item gets no lines, so AddNetAssetsRow derives its total from its balances.
  if (IsFreeItem(item.ItemName)) return;
  if (!linesRead_) ReadLines();
  std::pair<std::string, int64_t> line{GroupKey(row.GROUPM1), subRec};
  // A line without an account also skips the net income below.
  if (!withAccount_.count(line)) return;

  // The line is returned so that the caller can set ReasonText before anything else is appended.
  auto addToLine = [&item](const std::string& reasonName, Amount amount) -> THojinZeiHendouJiyuuItemValue& {
    auto& line = FindOrAppend(item.Changes,
                              [&](const THojinZeiHendouJiyuuItemValue& l) { return l.ReasonName == reasonName; });
    line.ReasonName = reasonName;
    line.ChangeAmount = AddAmountText(line.ChangeAmount, amount);
    return line;
  };

  Amount total;
  if (auto found = changes_.find(line); found != changes_.end())
    for (const auto& [rec, amount] : found->second) {
      const THojinZeiWariateItem* reason = FindReason(model_, std::to_string(rec));
      // An amount whose record is not among the model's reasons counts neither in the lines nor in
      // the total.
      if (!reason) continue;
      // Records with the same reason name merge into one line, and ReasonText ends up as the last
      // record's source name.
      addToLine(ReasonNameOf(*reason), amount).ReasonText = reason->SourceName;
      total += amount;
    }

  // The period's net income belongs to retained earnings once, however many lines the group has.
  if (row.GROUPM1 == kRetainedEarningsGroup && !netIncomeAdded_) {
    if (const THojinZeiWariateItem* reason = FindReason(model_, kNetIncomeReasonCode)) {
      addToLine(ReasonNameOf(*reason), netIncome_);
      total += netIncome_;
      netIncomeAdded_ = true;
    }
  }
  // Change amounts of 300 and -100, plus a net income of 1000, add 1200 to the total.
  item.TotalChanges = AddAmountText(item.TotalChanges, total);
}

std::string InconsistencyWarning(const THojinZeiKabunusiSisanItemValue& item,
                                 const THojinZeiHendouJiyuuItemValue& line) {
  return std::string(kInconsistentHead) + "勘定科目: " + item.AccountName + " → " + item.ItemName + "\r" +
         "変動事由: " + line.ReasonText + " → " + line.ReasonName + "\r" + "金額: " + line.ChangeAmount + " 円";
}

TNetAssetsResult MakeNetAssetsChanges(const std::vector<balance::TBALANCE>& balances,
                                      const std::vector<balance::TQSORT>& sortIndex, const std::string& iniPath) {
  TNetAssetsResult result;
  THojinZeiKabunusiSihonHendouKeisansyo model;
  model.LoadAccountItems();
  model.LoadChangeReasons();
  model.LoadAssignments(iniPath);
  result.NetAssetsFlag = model.SakuseiKubun;
  if (model.SakuseiKubun == 0) return result;

  InDataTransaction([&] {
    // With 45 rows or fewer, the net income is zero.
    Amount netIncome = balances.size() > kNetIncomeRow ? balances[kNetIncomeRow].RangeClosing : Amount();
    TNetAssetsWalk walk(model, netIncome);
    std::map<int, int> counters;
    // Rows whose group is not numeric, or is not listed here, find no counter and are skipped.
    for (int code : kNetAssetsGroups) counters[code] = 1;
    for (const auto& entry : sortIndex) {
      // An index beyond the table throws std::out_of_range from at().
      const balance::TBALANCE& row = balances.at(static_cast<size_t>(entry.Index));
      auto counter = counters.find(StrToIntDef(row.GROUPM1, 0));
      if (counter != counters.end()) walk.AddNetAssetsRow(counter->second, row);
    }
    // The items are moved out before the walk ends with the transaction lambda.
    result.Items = std::move(walk.Items);
  });

  for (const auto& item : result.Items) {
    if (!item.HasAmounts) continue;
    for (const auto& line : item.Changes) {
      // The check stops at the first failing pair, and the items built so far are still returned
      // with code 9.
      if (IsValidCombination(item.ItemName, line.ReasonName)) continue;
      ShowMessageBox(MsgType::Warning, MsgButtons::Ok, InconsistencyWarning(item, line));
      result.ResultCode = kNetAssetsInconsistent;
      return result;
    }
  }
  return result;
}

TNetAssetsResult MakeNetAssetsChanges(const std::vector<balance::TBALANCE>& balances,
                                      const std::vector<balance::TQSORT>& sortIndex) {
  return MakeNetAssetsChanges(balances, sortIndex, AssignmentFilePath());
}

void WriteNetAssetsChanges(TXmlSaveDoc& doc, XmlNode data, const std::vector<THojinZeiKabunusiSisanItemValue>& items) {
  const auto& e = kNetAssetsElements;
  XmlNode statement = doc.AddNode(data, kStatementElement);
  doc.AddTextNode(statement, kSelectElement, "", "", "1");
  for (const auto& item : items) {
    if (!item.HasAmounts) continue;
    // The elements nest as follows: the item holds the item name (under AccountList), the opening,
    // a changes block with the total and then one ChangesItem per line, and the closing.
    XmlNode node = doc.AddNode(statement, e[0]);
    doc.AddTextNode(node, e[1], "", "", item.ItemName);
    doc.AddTextNode(node, e[2], "", "", item.Opening);
    XmlNode changes = doc.AddNode(node, e[3]);
    doc.AddTextNode(changes, e[4], "", "", item.TotalChanges);
    for (const auto& line : item.Changes) {
      XmlNode change = doc.AddNode(changes, e[5]);
      doc.AddTextNode(change, e[6], "", "", line.ReasonName);
      doc.AddTextNode(change, e[7], "", "", line.ChangeAmount);
    }
    doc.AddTextNode(node, e[8], "", "", item.Closing);
  }
}

}  // namespace rendo
