// The aggregation of the corporate table over a period range, and what both tables share.
#include <cstdio>
#include <limits>
#include <string_view>

#include "balance/balance_loader.h"
#include "balance/period_figures.h"
#include "balance/read_errors.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "db/system_settings.h"

namespace rendo::balance {

namespace {

// The summary row fed by each range of GROUPM2 (both bounds excluded), in the order they are tested.
struct SummaryRange {
  std::string_view low, high;
  int row;
};
// Codes compare as strings, and the first range that holds a code wins: "5810" lies in both
// 5790..5830 and 5800..5900 and feeds row 34. A code equal to a bound, such as "1120", feeds no
// row. Rows 22 and 35 are filled by the totals below instead.
constexpr SummaryRange kSummaryRanges[] = {
    {"1000", "1120", 1},  {"1120", "1180", 2},  {"1180", "1280", 3},  {"1280", "1380", 4},  {"1380", "1390", 5},
    {"1390", "1580", 6},  {"1580", "1680", 7},  {"1680", "1780", 8},  {"1780", "1790", 9},  {"1790", "1880", 10},
    {"1880", "1900", 11}, {"1900", "2180", 12}, {"2180", "2280", 13}, {"2280", "2380", 14}, {"2380", "2800", 15},
    {"2800", "3180", 16}, {"3180", "3210", 17}, {"3210", "3270", 18}, {"3270", "3280", 19}, {"3280", "3310", 20},
    {"3310", "3330", 21}, {"3380", "3480", 23}, {"3480", "3580", 24}, {"3580", "3680", 25}, {"3680", "3800", 26},
    {"3800", "3900", 27}, {"3900", "4800", 28}, {"4800", "5250", 29}, {"5250", "5400", 30}, {"5400", "5580", 31},
    {"5580", "5680", 32}, {"5680", "5688", 46}, {"5688", "5780", 33}, {"5790", "5830", 34}, {"5800", "5900", 36},
    {"5900", "6180", 37}, {"6180", "6200", 38}, {"6200", "7180", 39}, {"7180", "7280", 40}, {"7280", "7300", 41},
    {"7300", "8180", 42}, {"8180", "8280", 43}, {"8280", "8290", 44}, {"8290", "8400", 45},
};

// Gives -1 when no range holds the code; the caller adds only rows above 0.
int SummaryRowOf(std::string_view code) {
  for (const auto& r : kSummaryRanges)
    if (code > r.low && code < r.high) return r.row;
  return -1;
}

// The mid-year start's opening totals: the row each balance-sheet code feeds (bounds included, the
// first that holds the code wins; the codes between 3330 and 3380 feed the scratch row).
constexpr SummaryRange kOpeningRanges[] = {
    {"1000", "1900", 11}, {"1900", "2800", 15}, {"2800", "3180", 16}, {"3180", "3210", 17},
    {"3210", "3270", 18}, {"3270", "3280", 19}, {"3280", "3310", 20}, {"3310", "3330", 21},
    {"3380", "3480", 23}, {"3480", "3580", 24}, {"3580", "3680", 25}, {"3680", "3800", 26},
};

int OpeningRowOf(std::string_view code) {
  for (const auto& r : kOpeningRanges)
    if (code >= r.low && code <= r.high) return r.row;
  return 0;
}

bool Between(std::string_view code, std::string_view low, std::string_view high) { return code >= low && code <= high; }

}  // namespace

// Kinds 1..4 are the four quarters of periods 1..16 and kinds 5 and 6 are the halves; kind 3, for
// example, gives 9..12. Any other kind keeps start and end as they are.
void ApplyNamedRange(int kind, int& start, int& end) {
  static constexpr int kRanges[7][2] = {{0, 0}, {1, 4}, {5, 8}, {9, 12}, {13, 16}, {1, 8}, {9, 16}};
  if (kind >= 1 && kind <= 6) {
    start = kRanges[kind][0];
    end = kRanges[kind][1];
  }
}

// The share as a percent with one decimal, rounded half away from zero. For part 1 and whole 3,
// the value is 1000/3 tenths, and (2000 + 3) / 6 = 333, which is 33.3. The sign moves to the
// numerator so that the rounding divides by a positive number. Results are held between -999.0 and
// 9999.0, and a zero whole gives 0.
Amount ShareOf(Amount part, Amount whole) {
  if (whole.IsZero()) return Amount();
  __int128 n = static_cast<__int128>(part.Raw()) * 1000;
  __int128 d = whole.Raw();
  if (d < 0) {
    n = -n;
    d = -d;
  }
  __int128 tenths = n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
  if (tenths > 99990) tenths = 99990;
  if (tenths < -9990) tenths = -9990;
  return Amount::FromRaw(static_cast<int64_t>(tenths) * (Amount::kScale / 10));
}

void TZaimuDataLoad::ComputePeriodTotals(int noOpening, int kind, int start, int end, int jigyou) {
  if (db::AccInfo().IsFacilityBased()) ComputeFacilityTotals(noOpening, kind, start, end, jigyou);
  else ComputeCorporateTotals(noOpening, kind, start, end);
}

void ClearRangeResults(std::vector<TBALANCE>& rows) {
  for (TBALANCE& row : rows) {
    row.RangeOpening = row.RangeDebit = row.RangeCredit = row.RangeClosing = row.Ratio = row.PriorYear = Amount();
    for (THOJOUTIWAKE& item : row.HojItems)
      item.RangeOpening = item.RangeDebit = item.RangeCredit = item.RangeClosing = Amount();
  }
}

// The message does not stop the run; a named kind then overrides the start and end.
void CheckPeriodRange(int kind, int& start, int& end) {
  if (kind == 0 && start < 1) {
    char text[128];
    std::snprintf(text, sizeof text, kPeriodNumberText, start, end);
    ShowLinesDialog(text, MsgType::Error);
  }
  ApplyNamedRange(kind, start, end);
}

// Gives LastRow + 1 when LastRow lies in the table and is at least firstLeaf - 1 (the latter makes
// the leaf range empty); otherwise it gives the whole table.
size_t TZaimuDataLoad::LeafEnd(int firstLeaf) const {
  if (LastRow >= firstLeaf - 1 && static_cast<size_t>(LastRow) < Balances.size()) return static_cast<size_t>(LastRow) + 1;
  return Balances.size();
}

void TZaimuDataLoad::LeafRangeResults(int firstLeaf, int noOpening, int start, int end, bool priorBalanceKind) {
  for (size_t i = static_cast<size_t>(firstLeaf), leafEnd = LeafEnd(firstLeaf); i < leafEnd; ++i) {
    TBALANCE& row = Balances[i];
    // Unless noOpening is 1, the opening is KAISIZAN moved by each period before the start in the
    // row's own direction, so start 5 adds periods 1..4.
    if (noOpening == 1) {
      row.RangeOpening = Amount();
    } else {
      Amount opening = row.KAISIZAN;
      for (int p = 1; p < start; ++p) opening += NetOfSide(row.TAISHAKU, row.KAR.Get(p), row.KAS.Get(p));
      row.RangeOpening = opening;
    }
    Amount debit, credit;
    for (int p = start; p <= end; ++p) {
      debit += row.KAR.Get(p);
      credit += row.KAS.Get(p);
    }
    row.RangeDebit = debit;
    row.RangeCredit = credit;
    // Rows other than P take the balance 16 periods back, and so does every row when the range
    // counts as starting the year. Other P rows sum the net changes of the same periods 16 back: a
    // range of 5..8 reads -11..-8.
    if (priorBalanceKind || row.BSPL != "P") {
      row.PriorYear = row.Balance.Get(end - 16);
    } else {
      Amount prior;
      for (int p = start; p <= end; ++p) prior += row.NetChange.Get(p - 16);
      row.PriorYear = prior;
    }
  }
}

void ClosingsOfLeaves(std::vector<TBALANCE>& rows, size_t firstLeaf, size_t leafEnd) {
  for (size_t i = firstLeaf; i < leafEnd; ++i) {
    TBALANCE& row = rows[i];
    row.RangeClosing = row.RangeOpening + NetOfSide(row.TAISHAKU, row.RangeDebit, row.RangeCredit);
  }
}

void ShareRows(std::vector<TBALANCE>& rows, size_t end, const std::function<int(const TBALANCE&)>& denominatorOf) {
  for (size_t i = 0; i < end; ++i) {
    TBALANCE& row = rows[i];
    int d = denominatorOf(row);
    // Only a positive row number counts as a denominator, so the denominators' closings must be
    // final before this runs.
    if (d > 0) row.Ratio = ShareOf(row.RangeClosing, rows[static_cast<size_t>(d)].RangeClosing);
  }
}

void TZaimuDataLoad::ComputeCorporateTotals(int noOpening, int kind, int start, int end) {
  const db::TAccInfoRec& info = db::AccInfo();
  std::vector<TBALANCE>& B = Balances;
  if (B.size() < static_cast<size_t>(kFirstLeafRow)) RowAt(kFirstLeafRow - 1);

  const size_t leafEnd = LeafEnd(kFirstLeafRow);

  ClearRangeResults(B);
  CheckPeriodRange(kind, start, end);
  // Kinds -1, 0, 1 and 5 count as starting the year for the previous year's figure.
  LeafRangeResults(kFirstLeafRow, noOpening, start, end, kind == -1 || kind == 0 || kind == 1 || kind == 5);

  // Ranges that start mid-year drop the P rows' openings, so those rows hold only the range's
  // movement. Kind 7 keeps the openings when the range starts at the books' first period: start 1
  // with KaisiNo 1, or a start at most KaisiNo.
  if (kind == 2 || kind == 3 || kind == 4 || kind == 6 || kind == 7) {
    bool keep = kind == 7 && ((info.KaisiNo == 1 && start == 1) || (info.KaisiNo > 1 && info.KaisiNo >= start));
    if (!keep)
      for (size_t i = kFirstLeafRow; i < leafEnd; ++i)
        if (B[i].BSPL == "P") B[i].RangeOpening = Amount();
  }
  ClosingsOfLeaves(B, kFirstLeafRow, leafEnd);

  size_t balancing = 0;
  // The leaf of GROUPM2 3340 is emptied so that it can take the balancing difference below; when
  // there are several, the last one is used.
  for (size_t i = kFirstLeafRow; i < leafEnd; ++i) {
    if (B[i].GROUPM2 != "3340") continue;
    B[i].RangeOpening = B[i].RangeClosing = B[i].PriorYear = Amount();
    balancing = i;
  }
  for (size_t i = kFirstLeafRow; i < leafEnd; ++i)
    if (int row = SummaryRowOf(B[i].GROUPM2); row > 0) AddToSummary(row, static_cast<int>(i));

  // With BillOffset 1, rows 48 and 49 take their closing straight from the balance at the range's
  // end.
  if (BillOffset == 1)
    for (size_t row : {48, 49}) B[row].RangeClosing = B[row].Balance.Get(end);

  auto F = [&](size_t i) { return Figures::Of(B[i]); };
  auto total = [&](size_t i, const Figures& f) { f.SetTotal(B[i], true); };
  auto difference = [&](size_t i, const Figures& f) { f.SetDifference(B[i], true); };
  // The order matters: row 2 first becomes 1 + 2, and rows 5, 9 and 11 then read totals already
  // written above them.
  total(2, F(2) + F(1));
  total(5, F(2) + F(3) + F(4));
  total(9, F(6) + F(7) + F(8));
  total(11, F(5) + F(9) + F(10));
  total(15, F(12) + F(13) + F(14));
  total(19, F(17) + F(18));
  // DataType 1 puts the difference between row 11 and the other balance-sheet rows into the
  // balancing leaf and folds it into row 21; other data types put it into row 23.
  if (info.DataType == 1) {
    difference(balancing, F(11) - (F(15) + F(16) + F(19) + F(20) + F(21) + F(23) + F(24) + F(25)));
    total(21, F(21) + F(balancing));
    total(22, F(20) + F(21));
    total(23, F(23) + F(16) + F(19) + F(22));
    total(26, F(23) + F(24) + F(25));
  } else {
    total(22, F(20) + F(21));
    difference(23, F(11) - (F(15) + F(16) + F(19) + F(22)));
    total(26, F(16) + F(19) + F(22) + F(23));
  }
  total(27, F(15) + F(26));
  total(47, F(31) + F(32) + F(46) + F(33));
  total(35, F(31) + F(32) + F(46) + F(33) + F(34));
  total(30, F(29) + F(35) + F(30));
  // These difference rows chain, each one reading the row written just before it, so row 45 ends
  // as 28 - 30 - 37 + 39 - 40 + 42 - 43 - 45.
  difference(36, F(28) - F(30));
  difference(38, F(36) - F(37));
  difference(41, F(38) + F(39) - F(40));
  difference(44, F(41) + F(42) - F(43));
  difference(45, F(44) - F(45));

  // These rows take the plus or the minus name of their group according to the sign of their
  // closing.
  for (size_t row : {36, 38, 41, 44, 45}) B[row].KNAME = SignedTotalName(B[row].GROUPM2, B[row].KNAME, B[row].RangeClosing);

  // Codes 1000..1900 take their share of row 11, codes 2000..3900 of row 27, and codes above 4000
  // up to 8400 of row 28; the three denominators then show 100.
  ShareRows(B, leafEnd, [](const TBALANCE& row) {
    const std::string& g = row.GROUPM2;
    if (Between(g, "1000", "1900")) return 11;
    if (Between(g, "2000", "3900")) return 27;
    if (g > "4000" && g <= "8400") return 28;
    return 0;
  });
  for (size_t row : {11, 27, 28}) B[row].Ratio = Amount::FromYen(100);

  // A mid-year start (KaisiNo above 1) rebuilds the balance-sheet openings from the leaves'
  // KishuZan, added for side codes 1 and 3 and subtracted for 2 and 4. Codes strictly between 3330
  // and 3380 map to 0 in OpeningRowOf and gather in row 0.
  if (info.KaisiNo > 1 && (kind == -1 || kind == 7)) {
    for (size_t row : {11, 15, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26, 27}) B[row].RangeOpening = Amount();
    for (size_t i = kFirstLeafRow; i < leafEnd; ++i) {
      TBALANCE& leaf = B[i];
      if (!Between(leaf.GROUPM2, "1000", "3800")) continue;
      leaf.RangeOpening = leaf.KishuZan;
      Amount& opening = B[static_cast<size_t>(OpeningRowOf(leaf.GROUPM2))].RangeOpening;
      if (leaf.TAISHAKU == 1 || leaf.TAISHAKU == 3) opening += leaf.KishuZan;
      else if (leaf.TAISHAKU == 2 || leaf.TAISHAKU == 4) opening -= leaf.KishuZan;
    }
    // The derived openings are rebuilt in the same order as the totals, and row 45's credit
    // becomes the balancing leaf's change.
    if (info.DataType == 1) {
      auto O = [&](size_t i) { return B[i].RangeOpening; };
      B[19].RangeOpening = O(17) + O(18);
      B[balancing].RangeOpening = O(11) - (O(15) + O(16) + O(19) + O(20) + O(21) + O(23) + O(24) + O(25));
      B[21].RangeOpening = O(21) + O(balancing);
      B[22].RangeOpening = O(20) + O(21);
      B[23].RangeOpening = O(23) + O(16) + O(19) + O(22);
      B[26].RangeOpening = O(23) + O(24) + O(25);
      B[45].RangeCredit = B[balancing].RangeClosing - B[balancing].RangeOpening;
    }
  }
}

void AddRowInto(TBALANCE& target, const TBALANCE& source, bool priorOfAnySide) {
  // The target's side code ends as the last source's. A side code other than 1..4 changes no
  // opening or closing, and its previous year's figure is added only with priorOfAnySide;
  // AddToSummary passes false.
  target.SumCount += 1;
  target.RangeDebit += source.RangeDebit;
  target.RangeCredit += source.RangeCredit;
  target.TAISHAKU = source.TAISHAKU;
  bool adds = source.TAISHAKU == 1 || source.TAISHAKU == 3, subtracts = source.TAISHAKU == 2 || source.TAISHAKU == 4;
  if (adds) {
    target.RangeOpening += source.RangeOpening;
    target.RangeClosing += source.RangeClosing;
  } else if (subtracts) {
    target.RangeOpening -= source.RangeOpening;
    target.RangeClosing -= source.RangeClosing;
  }
  if (subtracts) target.PriorYear -= source.PriorYear;
  else if (adds || priorOfAnySide) target.PriorYear += source.PriorYear;
}

void TZaimuDataLoad::AddToSummary(int targetRow, int sourceRow) {
  AddRowInto(Balances[static_cast<size_t>(targetRow)], Balances[static_cast<size_t>(sourceRow)], false);
}

// With a matching ACCTOTALNAME row and MODIFY 1, an amount of zero or more takes PLUSNAME and a
// negative one takes MINUSNAME, with 金額 appended when KingakuPlus is 1. Any other MODIFY value
// takes PLUSNAME, and with no matching row the name stays.
std::string TZaimuDataLoad::SignedTotalName(const std::string& code, const std::string& name, Amount amount) {
  db::TDM& dm = db::DM();
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  q->SetSQL("SELECT PLUSNAME,MINUSNAME,MODIFY FROM ACCTOTALNAME WHERE (KGROUP=:KGROUP)");
  q->SetParam("KGROUP", code);
  q->Open();
  std::string result = name;
  if (!q->Eof()) {
    if (q->FieldByName("MODIFY").AsInteger() == 1) {
      result = q->FieldByName(amount >= Amount() ? "PLUSNAME" : "MINUSNAME").AsString();
      if (db::SysDef().KingakuPlus == 1) result += "金額";
    } else {
      result = q->FieldByName("PLUSNAME").AsString();
    }
  }
  q->Close();
  guard.Commit();
  return result;
}

}  // namespace rendo::balance
