// The statement of changes in equity ("StatementChangesNetAssets"): built from the balance table, the
// data set's change amounts and the assignments of KrRendo.ini, and written under DATA.
//
// The statement builder calls two things:
//
//   MakeNetAssetsChanges (when NetAssetsFlag is 1):
//     TNetAssetsResult r = MakeNetAssetsChanges(Balances, SortIndex);
//     NetAssetsFlag = r.NetAssetsFlag;
//     ResultCode = r.ResultCode;            // 9: return 9 at once, write nothing
//     NetAssetsItems = std::move(r.Items);
//
//   writing, after the account statements, when NetAssetsFlag is 1:
//     WriteNetAssetsChanges(doc, dataNode, NetAssetsItems);
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>
#include <string>
#include <vector>

#include "balance/balance_table.h"
#include "linkage/xml_writer.h"
#include "platform/amount.h"
#include "statements/equity_assignments.h"

namespace rendo {

namespace fb {
class Query;
}

// One change line of an item.
struct THojinZeiHendouJiyuuItemValue {
  std::string ReasonText;    // the data set's reason text
  std::string ReasonName;    // from ReasonNames
  std::string ChangeAmount;  // amount format ("#")
};

// One item of the statement. Amount texts are in the amount format: whole yen, empty for zero.
struct THojinZeiKabunusiSisanItemValue {
  bool HasAmounts = false;  // the item is written
  std::string AccountName;  // the last account folded in
  std::string ItemName;     // from ItemNames
  std::string Opening;      // balance at the end of the previous period
  std::string TotalChanges;
  std::vector<THojinZeiHendouJiyuuItemValue> Changes;
  std::string Closing;      // balance at the end of the period
};

inline constexpr int kNetAssetsBuilt = 1;
inline constexpr int kNetAssetsInconsistent = 9;

// The statement's groups, each with its own position counter.
inline constexpr std::array<int, 12> kNetAssetsGroups = {3100, 3150, 3200, 3220, 3300, 3320,
                                                         3340, 3360, 3370, 3400, 3500, 3600};
// The group whose line receives the period's net income, the reason number that carries it, and the
// summary row holding it.
inline constexpr const char* kRetainedEarningsGroup = "3340";
inline constexpr const char* kNetIncomeReasonCode = "4";
inline constexpr int kNetIncomeRow = 45;

inline constexpr const char* kInconsistentHead =
    "株主資本等変動計算書の[勘定科目]または[変動事由]の割り当てが正しく行われていません。\r"
    "（法人税のカルデンでは、勘定科目ごとに使用できる変動事由は制限されています。）\r\r"
    "割り当て設定を見直して下さい。\r\r\r"
    "[エラー割り当て項目の情報 (財務 → カルデン)]\r";

// Element names in the order they are written; "Select" holds the fixed text "1".
inline constexpr const char* kStatementElement = "StatementChangesNetAssets";
inline constexpr const char* kSelectElement = "Select";
inline constexpr std::array<const char*, 9> kNetAssetsElements = {
    "ChangesNetAssetsItem", "AccountList", "BalanceEndPreviousPeriod",      "ChangesItemsDuringPeriod",
    "TotalChangesItemsDuringPeriod", "ChangesItem", "Reason", "Amount", "BalanceEndCurrentPeriod"};

struct TNetAssetsResult {
  int ResultCode = kNetAssetsBuilt;  // 1 built (or not wanted), 9 inconsistent assignments
  int32_t NetAssetsFlag = 1;         // SakuseiKubun of the assignments: 0 = the statement is not written
  std::vector<THojinZeiKabunusiSisanItemValue> Items;
};

// The builder step. Loads a fresh assignment model (accounts, reasons, then the assignments of
// iniPath; load errors are shown in their boxes and the build goes on with what was read). With
// SakuseiKubun 0 it gives result 1, flag 0 and no items. Otherwise it walks the print order in
// IBTransactionDAT (started and committed here when not active, also when a database error
// propagates), folds each row of the statement's groups into the item its account is assigned to,
// and checks every change line of the items with amounts against IsValidCombination: at the first
// pair that fails, a warning box names it and the result is 9.
TNetAssetsResult MakeNetAssetsChanges(const std::vector<balance::TBALANCE>& balances,
                                      const std::vector<balance::TQSORT>& sortIndex, const std::string& iniPath);
// The same with the working file of the assignments (AssignmentFilePath()).
TNetAssetsResult MakeNetAssetsChanges(const std::vector<balance::TBALANCE>& balances,
                                      const std::vector<balance::TQSORT>& sortIndex);

// The warning of an inconsistent pair.
std::string InconsistencyWarning(const THojinZeiKabunusiSisanItemValue& item,
                                 const THojinZeiHendouJiyuuItemValue& line);

// Writes "StatementChangesNetAssets" under data: "Select" and every item with amounts.
void WriteNetAssetsChanges(TXmlSaveDoc& doc, XmlNode data, const std::vector<THojinZeiKabunusiSisanItemValue>& items);

// The walk of one build over a loaded model; queries the connected data set in IBTransactionDAT.
class TNetAssetsWalk {
 public:
  // netIncome: the period's net income (summary row 45's closing amount).
  TNetAssetsWalk(const THojinZeiKabunusiSihonHendouKeisansyo& model, Amount netIncome);
  ~TNetAssetsWalk();

  // Folds the row into the item of the account that is the counter-th of the row's group, when that
  // account is assigned to an item; the counter moves on in every case.
  void AddNetAssetsRow(int& counter, const balance::TBALANCE& row);
  // Adds the row's change amounts (and, for the retained earnings line, the net income) to the item's
  // lines; nothing for a free item or a line without an account.
  void AddNetAssetsChanges(THojinZeiKabunusiSisanItemValue& item, int32_t subRec, const balance::TBALANCE& row);

  std::vector<THojinZeiKabunusiSisanItemValue> Items;

 private:
  const THojinZeiKabunusiSihonHendouKeisansyo& model_;
  Amount netIncome_;
  bool netIncomeAdded_ = false;
  // Read at the first line that needs them, in one query each: the (group, sub-record) pairs with an
  // account, and each pair's change amounts (reason record, amount) in the reasons' order.
  void ReadLines();
  bool linesRead_ = false;
  std::set<std::pair<std::string, int64_t>> withAccount_;
  std::map<std::pair<std::string, int64_t>, std::vector<std::pair<int64_t, Amount>>> changes_;
};

// The amount text plus an amount, in the amount format (an empty text counts as 0).
std::string AddAmountText(const std::string& text, Amount amount);

}  // namespace rendo
