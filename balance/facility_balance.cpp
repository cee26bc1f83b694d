// The facility-based table of medical corporations: its reader and its aggregation.
#include <algorithm>
#include <cstdio>

#include "balance/balance_loader.h"
#include "balance/period_figures.h"
#include "balance/read_errors.h"
#include "balance/japanese_calendar.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "platform/text.h"

namespace rendo::balance {

namespace {

bool KnownJigyou(int jigyou) {
  return jigyou == 0 || jigyou == 1 || jigyou == 2 || jigyou == 4 || jigyou == 8 || jigyou == 16 || jigyou == 255;
}
// Business kinds 2 and 4 place the rows by the third group text.
bool ByThirdGroup(int jigyou) { return jigyou == 2 || jigyou == 4; }

}  // namespace

// ---- Reader --------------------------------------------------------------------------------------------

int TZaimuDataLoad::ReadFacilityTrialBalance(int taxMode, int jigyou) {
  // The lambda runs inside ReadInSnapshot on a table already cleared, so summary rows are named
  // first and the leaf rows are then stored from row 61 on.
  ReadInSnapshot(kFacilityFirstLeafRow, [&](fb::Query& q) {
    ReadFacilitySummaryNames(q, jigyou);

    // Each pair is a summary row and the business-kind bit whose facilities it totals. A kind with
    // no facility in SISETUMST leaves its row unprinted, and with fewer than two kinds present the
    // combined row 32 (built from 26, 28, 30 and 31 below) is hidden too.
    const std::pair<int, int> kinds[] = {{26, 8}, {28, 4}, {30, 2}, {31, 1}};
    int kept = 0;
    q.SetSQL("SELECT COUNT(*) AS RECCNT FROM SISETUMST WHERE MB_JIGYOU=:JIGYOU");
    for (const auto& [row, kind] : kinds) {
      q.SetParam("JIGYOU", int64_t{kind});
      q.Open();
      bool present = q.FieldByName("RECCNT").AsInteger() >= 1;
      q.Close();
      if (present) ++kept;
      else SortIndex[static_cast<size_t>(row)].Key = kNoKey;
    }
    if (kept < 2) SortIndex[32].Key = kNoKey;

    q.SetSQL("SELECT * FROM SP_SISETUHIKAKU_SISANHYO( '','' ,:TAX , 0, 0)");
    q.SetParam("TAX", int64_t{taxMode});
    // r starts one before the first leaf, so an empty result leaves LastRow at 60 and no leaf
    // rows.
    int r = kFacilityFirstLeafRow - 1;
    LastRow = r;
    for (q.Open(); !q.Eof(); q.Next()) {
      TBALANCE& row = RowAt(++r);
      LastRow = r;
      std::string group = q.FieldByName("GROUPM3").AsString();
      // The facility form has one group text, GROUPM3, which is copied into all four so every
      // later placement test reads the same code.
      row.GROUPM1 = row.GROUPM2 = row.GROUPR1 = row.GROUPR2 = group;
      ReadAccountFields(row, q);
      // With a fund, every 3110 row sorts under 3610, beside the 3680 fund total, but only the one
      // printed as 資本金 is renamed.
      bool capital = FundFlag && row.GROUPM1 == "3110";
      if (capital && row.KNAME == "資本金") row.KNAME = "基金";
      StoreAmounts(row, q);
      SortIndex[static_cast<size_t>(r)] = {SortKey(capital ? "3610" : row.GROUPM2, row.SUBREC), r};
    }
    q.Close();
    // Summary and leaf entries are sorted together; hidden entries keyed kNoKey end up after every
    // printed one.
    SortBalanceIndex(1, LastRow);
  });
  return LastRow;
}

void TZaimuDataLoad::ReadFacilitySummaryNames(fb::Query& q, int jigyou) {
  // A single business kind asks for its bit; the whole corporation (16, also 0 and 255) for 16.
  int bit = jigyou == 1 || jigyou == 2 || jigyou == 4 || jigyou == 8 ? jigyou : 16;
  bool whole = bit == 16;
  q.SetSQL("SELECT * FROM ACCTOTALNAME WHERE :JIGYOU=BIN_AND( MB_JIGYOU, :JIGYOU ) ORDER BY KGROUP ");
  q.SetParam("JIGYOU", int64_t{bit});
  for (q.Open(); !q.Eof(); q.Next()) {
    int a = q.FieldByName("ARRAYNUM").AsInteger();
    // An ARRAYNUM outside the table is skipped instead of growing it, since summary rows live
    // below the leaf rows.
    if (a < 0 || a >= static_cast<int>(Balances.size())) continue;
    TBALANCE& row = Balances[static_cast<size_t>(a)];
    std::string group = q.FieldByName("KGROUP").AsString();
    row.GROUPM1 = row.GROUPM2 = row.GROUPR1 = row.GROUPR2 = group;
    row.KCODE.clear();
    row.KNAME = q.FieldByName("PLUSNAME").AsString();
    int kubun = q.FieldByName("KESKUBUN").AsInteger();
    // Only KESKUBUN 0 and 2 get a statement side and a sort key; unprinted rows still receive
    // their group and name.
    bool printed = kubun == 0 || kubun == 2;
    if (printed) {
      row.BSPL = group < "4000" ? "B" : "P";
      SortIndex[static_cast<size_t>(a)] = {group, a};
      // For the whole corporation, 医業 becomes 事業 and 臨時 becomes 特別 in every printed name except
      // 4180.
      if (whole && group != "4180") row.KNAME = ReplaceAll(ReplaceAll(row.KNAME, "医業", "事業"), "臨時", "特別");
      if (whole && group == "4480") row.KNAME = "その他事業収益合計";
    }
    if (FundFlag && group == "3180") {
      row.KNAME = "基金合計";
      if (printed) SortIndex[static_cast<size_t>(a)].Key = "3680";
    }
    if (group == "3800") row.KNAME = "純資産の部合計";
    if (group == "3900") row.KNAME = "負債純資産の部合計";
  }
  q.Close();
  // Row 1 is never printed, though row 2 still adds it in below.
  SortIndex[1].Key = kNoKey;
  // These upper bounds replace the read group codes of rows 18, 32 and 39 for the placement loop
  // (which bounds by GROUPM1), so those rows collect up to 3460, 4800 and 6780.
  Balances[18].GROUPM1 = Balances[18].GROUPR1 = "3460";
  Balances[32].GROUPM1 = Balances[32].GROUPR1 = "4800";
  Balances[39].GROUPM1 = "6780";
}

// ---- Aggregation ---------------------------------------------------------------------------------------

void TZaimuDataLoad::ComputeFacilityTotals(int noOpening, int kind, int start, int end, int jigyou) {
  const db::TAccInfoRec& info = db::AccInfo();
  std::vector<TBALANCE>& B = Balances;
  // RowAt(60) grows a short table to at least 61 rows, so the fixed summary indices below are
  // valid.
  if (B.size() < static_cast<size_t>(kFacilityFirstLeafRow)) RowAt(kFacilityFirstLeafRow - 1);

  const size_t leafEnd = LeafEnd(kFacilityFirstLeafRow);

  ClearRangeResults(B);
  // An unknown mask is reported and then treated as the whole corporation.
  if (!KnownJigyou(jigyou)) {
    ShowLinesDialog(kJigyouMissingText, MsgType::Error);
    jigyou = 16;
  }
  CheckPeriodRange(kind, start, end);
  // PeriodNoOfOffset returns -1 for an offset outside 0..11, which also moves end to 16.
  if (kind > 0 && PeriodNoOfOffset(MonthOffset(info.Sime, info.Kimatu, info.Kishu)) < end) end = 16;

  LeafRangeResults(kFacilityFirstLeafRow, noOpening, start, end, kind == 0 || kind == 1 || kind == 5);
  // For these kinds, profit-and-loss openings are dropped and the retained-earnings account opens
  // at assets less liabilities and equity, each taken in its own direction; e.g. assets 1000 and
  // claims 700 give 300.
  if (kind == 2 || kind == 3 || kind == 4 || kind == 6) {
    Amount assets, claims;
    for (size_t i = kFacilityFirstLeafRow; i < leafEnd; ++i) {
      TBALANCE& row = B[i];
      if (row.BSPL == "P") row.RangeOpening = Amount();
      if (row.GROUPM1 < "2000") assets += GrowsWithDebits(row.TAISHAKU) ? row.RangeOpening : -row.RangeOpening;
      else if (row.GROUPM1 < "4000") claims += GrowsWithDebits(row.TAISHAKU) ? -row.RangeOpening : row.RangeOpening;
    }
    const db::TSysAccount* retained = info.SystemAccount("繰越利益剰余金");
    if (retained && !retained->KCode.empty())
      for (size_t i = kFacilityFirstLeafRow; i < leafEnd; ++i)
        if (B[i].KCODE == retained->KCode) B[i].RangeOpening = assets - claims;
  }
  ClosingsOfLeaves(B, kFacilityFirstLeafRow, leafEnd);

  // Summary rows 1..53 collect the leaves strictly between the previous summary code and their own.
  auto placeOf = [&](const TBALANCE& row) -> const std::string& { return ByThirdGroup(jigyou) ? row.GROUPR1 : row.GROUPM1; };
  std::string low = "1000";
  for (size_t s = 1; s <= 53 && s < B.size(); ++s) {
    const std::string high = B[s].GROUPM1;
    // A row without a code is skipped and leaves low unchanged, so the next row's band starts at
    // the last real code.
    if (high.empty()) continue;
    TBALANCE& target = B[s];
    for (size_t i = kFacilityFirstLeafRow; i < leafEnd; ++i) {
      const TBALANCE& leaf = B[i];
      const std::string& code = placeOf(leaf);
      // The bounds are strict, so a leaf whose code equals a summary code joins neither band; e.g.
      // after 1100, row 1200 takes 1150 but not 1100 or 1200.
      if (code > low && code < high) AddRowInto(target, leaf, true);
    }
    low = high;
  }

  auto F = [&](size_t i) { return Figures::Of(B[i]); };
  auto total = [&](size_t i, const Figures& f) { f.SetTotal(B[i], false); };
  auto difference = [&](size_t i, const Figures& f) { f.SetDifference(B[i], false); };
  // Order matters: each total reads rows already finished above it (row 11 reads 5 and 9). Where a
  // row appears on both sides, as in 26 = 25 + 26, its own figures are read before the write.
  total(2, F(2) + F(1));
  total(5, F(2) + F(3) + F(4));
  total(9, F(6) + F(7) + F(8));
  total(11, F(5) + F(9) + F(10));
  total(14, F(12) + F(13));
  difference(19, F(11) - (F(14) + F(15) + F(16) + F(17) + F(18) + F(22)));
  total(21, F(18) + F(19));
  total(23, F(15) + F(16) + F(17) + F(21) + F(22));
  total(24, F(14) + F(23));
  total(26, F(25) + F(26));
  total(28, F(27) + F(28));
  total(30, F(29) + F(30));
  total(32, F(26) + F(28) + F(30) + F(31));
  total(41, F(33) + F(34) + F(35) + F(36) + F(37) + F(38) + F(39) + F(40));
  difference(42, F(32) - F(41));
  difference(45, F(42) + F(43) - F(44));
  difference(48, F(45) + F(46) - F(47));
  difference(49, F(48) - F(49));
  difference(50, F(49) + F(50));
  difference(53, F(50) + F(51) - F(52));
  // Only the closing figure is set here for rows 20 and 54.
  B[20].RangeClosing = B[49].RangeClosing;
  B[54].RangeClosing = B[49].RangeClosing - B[45].RangeClosing - B[46].RangeClosing;

  // Names come after the closings because the chosen wording depends on each closing's sign.
  FacilitySignedNames(jigyou);

  // Each row's share is taken against row 11 (assets), 24 (liabilities and equity) or 32 (profit
  // and loss) by its code; a code outside these bands, or one that is not a number, maps to 0.
  ShareRows(B, leafEnd, [&](const TBALANCE& row) {
    int code = StrToIntDef(ByThirdGroup(jigyou) ? row.GROUPR1 : row.GROUPM1, 0);
    if (code >= 1000 && code <= 1900) return 11;
    if (code >= 2000 && code <= 3900) return 24;
    if (code >= 4000 && code <= 9500) return 32;
    return 0;
  });
}

void TZaimuDataLoad::FacilitySignedNames(int jigyou) {
  static const std::string kSigned[] = {"3480", "6950", "7300", "8300", "9280", "9380", "9600"};
  db::TDM& dm = db::DM();
  fb::Transaction& t = dm.IBTransactionDAT;
  RunReportingReadErrors(t, kTotalNameContext, [&] {
    fb::TransactionGuard guard(t);
    auto q = dm.CreateAccQuery("ACCDAT", 0);
    // The mask test passes on a row whose MB_JIGYOU contains every bit of jigyou; with 0 it passes
    // on every row.
    q->SetSQL("SELECT PLUSNAME,MINUSNAME,MODIFY FROM ACCTOTALNAME WHERE (BIN_AND( MB_JIGYOU,:JIGYOU)=:JIGYOU ) AND (KGROUP=:KGROUP)");
    q->SetParam("JIGYOU", int64_t{jigyou});
    for (TBALANCE& row : Balances) {
      if (std::find(std::begin(kSigned), std::end(kSigned), row.GROUPM1) == std::end(kSigned)) continue;
      q->SetParam("KGROUP", row.GROUPM1);
      q->Open();
      // When no name row matches, the name is left as read.
      if (!q->Eof()) {
        if (q->FieldByName("MODIFY").AsInteger() == 1) {
          // A zero closing counts as positive and takes PLUSNAME.
          row.KNAME = q->FieldByName(row.RangeClosing >= Amount() ? "PLUSNAME" : "MINUSNAME").AsString();
          if (jigyou == 0 || jigyou == 255) row.KNAME = ReplaceAll(row.KNAME, "医業", "事業");
        } else {
          row.KNAME = q->FieldByName("PLUSNAME").AsString();
        }
      }
      q->Close();
    }
    guard.Commit();
  });
}

}  // namespace rendo::balance
