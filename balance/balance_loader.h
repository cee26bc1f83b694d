// The balance loader: reads the closing trial balance of the connected data set into the balance
// table, with its summary rows and print order, and aggregates it over a period range.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "balance/balance_table.h"

namespace rendo::fb {
class Query;
}

namespace rendo::balance {

// The corporate table: summary rows 1..50, the scratch row 0, leaf rows from 51.
inline constexpr int kCorporateRows = 500;
inline constexpr int kFirstLeafRow = 51;
// The facility-based table: summary rows 1..60, leaf rows from 61.
inline constexpr int kFacilityRows = 700;
inline constexpr int kFacilityFirstLeafRow = 61;

inline constexpr const char* kPeriodNumberText = "期間番号は「1～16」です。 [%d-%d]";
inline constexpr const char* kJigyouMissingText = "事業区分の設定が必要です。";
inline constexpr const char* kReadContext = "試算表読込";
inline constexpr const char* kTotalNameContext = "合計名称読込";
inline constexpr const char* kReadIncompleteText = "試算表を読み込めなかったため、残高を集計できません。";

// The trial balance was not read whole; the reader has reported why.
class EBalanceReadError : public std::runtime_error {
 public:
  EBalanceReadError() : std::runtime_error(kReadIncompleteText) {}
};

class TZaimuDataLoad {
 public:
  TZaimuDataLoad() = default;
  virtual ~TZaimuDataLoad() = default;
  TZaimuDataLoad(const TZaimuDataLoad&) = delete;
  TZaimuDataLoad& operator=(const TZaimuDataLoad&) = delete;

  int StartIndex = 0;   // first selected cell of the period selector
  int EndIndex = 0;     // last selected cell
  int LastIndex = 15;   // the selector's year-end closing cell
  int TaxMode = 0;      // 0 tax-inclusive, 1 tax-exclusive amounts
  int RangeKind = 7;
  int Jigyou = 0;       // business-kind mask: 16 for a medical corporation, else 0
  int EndMonth = 0;     // month ordinal of the last selected period
  int RowCount = 0;
  std::vector<TQSORT> SortIndex;
  std::vector<TBALANCE> Balances;

  // Statement settings of the data set, read by the load.
  int BillOffset = 0;     // 決算書手形相殺区分: 1 offsets discounted and endorsed notes
  bool FundFlag = false;  // the medical corporation has a fund (基金) in place of capital
  int LastRow = 0;        // the last row the reader stored
  bool ReadComplete = false;  // the last read stored the whole trial balance

  // Builds and aggregates the table for StartIndex..EndIndex; raises what the steps raise, and
  // EBalanceReadError after a reported read failure.
  void LoadZaimuData();

  int BalanceRowCount() const;
  void InitBalanceTable();
  // Reads the table with the reader of the data set's kind.
  void LoadBalanceTable(int tableKind, int taxMode, int jigyou, int comparison);

  // Corporate reader. tableKind 10 for the closing statements, 30 with the previous year.
  int ReadTrialBalance(int tableKind, int taxMode, int comparison);
  void ReadSummaryNames(fb::Query& q);
  int ReadTrialBalanceRows(fb::Query& q, int tableKind);
  int FindAccountRow(const std::string& kcode) const;
  void MergeBillRow(int target, int source, int destination);
  // Sorts SortIndex[first..last] by key, byte-wise.
  void SortBalanceIndex(int first, int last);

  // Facility reader.
  int ReadFacilityTrialBalance(int taxMode, int jigyou);

  // Range results, summary rows, totals, signed names and shares for periods start..end.
  void ComputePeriodTotals(int noOpening, int kind, int start, int end, int jigyou);
  void AddToSummary(int target, int source);
  std::string SignedTotalName(const std::string& code, const std::string& name, Amount amount);

 private:
  // One use of the snapshot transaction for a reader (committed first when active), on a cleared table;
  // database errors are reported and the load goes on with what was stored.
  void ReadInSnapshot(int firstLeaf, const std::function<void(fb::Query&)>& read);
  // Row r, the table grown when r lies beyond its end (an account is never dropped).
  TBALANCE& RowAt(int r);
  // Room for every account of the chart after the summary rows.
  void ReserveLeafRows(fb::Query& q, int firstLeaf);
  void ReadAccountFields(TBALANCE& row, const fb::Query& q);
  void StoreAmounts(TBALANCE& row, const fb::Query& q);
  void ReadFacilitySummaryNames(fb::Query& q, int jigyou);
  void ComputeCorporateTotals(int noOpening, int kind, int start, int end);
  void ComputeFacilityTotals(int noOpening, int kind, int start, int end, int jigyou);
  // One past the last leaf row that can hold figures: the reader's last row, or the table's end.
  size_t LeafEnd(int firstLeaf) const;
  void LeafRangeResults(int firstLeaf, int noOpening, int start, int end, bool priorBalanceKind);
  void FacilitySignedNames(int jigyou);
};

// The print-order key of an account: its group followed by its order as two digits ("%s%2.2d").
std::string SortKey(const std::string& group, int subrec);

// The periods before the first bookkeeping month KAISINO that carry figures: 1 -> 0, 4 -> 4, 12 -> 14.
int CarriedPeriodCount(int kaisiNo);

// Named period ranges 1..6 replace start and end; other kinds keep them.
void ApplyNamedRange(int kind, int& start, int& end);

// A share in tenths of a percent of a denominator, as the table holds it (percent with one decimal):
// 1000 * part / whole rounded half away from zero, divided by 10, within -999.0..9999.0.
Amount ShareOf(Amount part, Amount whole);

}  // namespace rendo::balance
