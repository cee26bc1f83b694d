/*
 * Loads a trial balance from the accounting database into the Balances table of TZaimuDataLoad,
 * with SortIndex giving each row a text key and its row number. LoadZaimuData sizes both tables
 * for the chart kind and normalizes the period range. LoadBalanceTable then chooses the facility
 * reader or the corporate reader. The corporate reader works inside the snapshot transaction: it
 * first names the fixed summary rows from ACCTOTALNAME, then adds one leaf row per account from
 * kFirstLeafRow on, and may fold bill accounts into rows 48 and 49. Only a complete read goes on
 * to the period totals.
 */
#include "balance/balance_loader.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include "balance/read_errors.h"
#include "balance/japanese_calendar.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "db/registers.h"

namespace rendo::balance {

namespace {

// Column names of the per-period figures, made once: "KAR01".."KAR16" and the like.
struct PeriodColumns {
  // Index 0 of kar, kas and zanp stays empty because periods run 1 to 16, while zanm covers 0 to
  // 15 for the backward periods.
  std::string kar[17], kas[17], zanp[17], zanm[16];
  PeriodColumns() {
    char b[8];
    for (int p = 1; p <= 16; ++p) {
      // %2.2d pads to two digits, so period 1 gives "KAR01"; the longest name, "ZANP16", fits b
      // with its terminating nul.
      std::snprintf(b, sizeof b, "KAR%2.2d", p);
      kar[p] = b;
      std::snprintf(b, sizeof b, "KAS%2.2d", p);
      kas[p] = b;
      std::snprintf(b, sizeof b, "ZANP%2.2d", p);
      zanp[p] = b;
    }
    for (int k = 0; k < 16; ++k) {
      std::snprintf(b, sizeof b, "ZANM%2.2d", k);
      zanm[k] = b;
    }
  }
};
// Built on first use and then shared, so reading a row never formats column names again.
const PeriodColumns& Columns() {
  static const PeriodColumns c;
  return c;
}

// Individuals' income and expense groups move by account master number.
void MoveIndividualGroup(TBALANCE& row, int codeType) {
  // A row above upperBound moves from the first group to the second, and one at or below it moves
  // back; for example, with code type 1, a 4100 row with MSTREC 98 becomes 7100.
  auto move = [&](const char* from, const char* to, int upperBound) {
    if (row.MSTREC > upperBound && row.GROUPM1 == from) row.GROUPM1 = to;
    else if (row.MSTREC <= upperBound && row.GROUPM1 == to) row.GROUPM1 = from;
  };
  // Code types other than 1, 2 and 4 keep the group as read.
  if (codeType == 1) {
    move("4100", "7100", 97);
    move("6100", "7200", 97);
  } else if (codeType == 2) {
    move("6100", "7200", 63);
  } else if (codeType == 4) {
    move("4100", "7100", 78);
    move("6100", "7200", 78);
  }
}

// Returns a reference to a static empty string when the account is not defined; the reference
// stays valid, and an empty code never matches a leaf row.
const std::string& SystemAccountCode(const char* name) {
  static const std::string none;
  const db::TSysAccount* a = db::AccInfo().SystemAccount(name);
  return a ? a->KCode : none;
}

}  // namespace

// Appends SUBREC with at least two digits: group "4100" with subrec 3 gives "410003", so rows of
// one group sort by SUBREC up to 99.
std::string SortKey(const std::string& group, int subrec) {
  char b[16];
  std::snprintf(b, sizeof b, "%2.2d", subrec);
  return group + b;
}

// For a starting number from 1 to 12, counts the months before it plus one more for every three of
// them; for example, 7 gives 6 + 2 = 8. Any other number gives 0.
int CarriedPeriodCount(int kaisiNo) {
  if (kaisiNo < 1 || kaisiNo > 12) return 0;
  return (kaisiNo - 1) + (kaisiNo - 1) / 3;
}

// ---- The load ------------------------------------------------------------------------------------------

void TZaimuDataLoad::LoadZaimuData() {
  // Both tables get the fixed row count of the chart kind before the range is normalized.
  RowCount = BalanceRowCount();
  Balances.clear();
  SortIndex.clear();
  Balances.resize(static_cast<size_t>(RowCount));
  SortIndex.resize(static_cast<size_t>(RowCount));
  // The range is stored back 0-based: the normalized periods are 1-based, so period 1 becomes
  // index 0.
  PeriodRange range = NormalizePeriodRange(StartIndex, EndIndex, LastIndex, db::AccInfo().KaisiNo);
  EndMonth = range.endMonthOrdinal;
  RangeKind = range.rangeKind;
  StartIndex = range.startPeriod - 1;
  EndIndex = range.endPeriod - 1;
  InitBalanceTable();
  // The settings and the names by sign share one use of the ordinary transaction.
  fb::TransactionGuard ordinary(db::DM().IBTransactionDAT);
  // Table kind 1 with no comparison; the corporate reader scales it to 10.
  LoadBalanceTable(1, TaxMode, Jigyou, 0);
  // The reader has told what failed; statements from part of the trial balance would look whole.
  if (!ReadComplete) throw EBalanceReadError();
  // The totals take the 1-based periods again, hence the + 1.
  ComputePeriodTotals(0, RangeKind, StartIndex + 1, EndIndex + 1, Jigyou);
  // Reached only when the read was complete and the totals returned.
  ordinary.Commit();
}

int TZaimuDataLoad::BalanceRowCount() const {
  return db::AccInfo().IsFacilityBased() ? kFacilityRows : kCorporateRows;
}

// Clears every row while keeping its HojItems, and points sort entry i at row i with kNoKey.
void TZaimuDataLoad::InitBalanceTable() {
  RowCount = static_cast<int>(Balances.size());
  SortIndex.resize(Balances.size());
  for (int i = 0; i < RowCount; ++i) {
    ClearBalanceRow(Balances[static_cast<size_t>(i)]);
    SortIndex[static_cast<size_t>(i)] = {kNoKey, i};
  }
  LastRow = 0;
}

void TZaimuDataLoad::LoadBalanceTable(int tableKind, int taxMode, int jigyou, int comparison) {
  if (db::AccInfo().IsFacilityBased()) {
    // FundFlag is true only when the register text reads 有; the default 無 makes it false.
    FundFlag = std::get<std::string>(db::GetAccReg("法人概要", "基金", db::kTypeText, "無")) == "有";
    ReadFacilityTrialBalance(taxMode, jigyou);
  } else {
    // BillOffset is read as an integer with default 0; only the value 1 enables the bill merge of
    // the corporate reader.
    BillOffset = static_cast<int>(std::get<int64_t>(db::GetAccReg("決算書", "手形相殺区分", db::kTypeInteger, "0")));
    // Table kind is scaled by ten, so 1 becomes 10, the kind that ReadTrialBalance re-keys its
    // summary rows for.
    ReadTrialBalance(10 * tableKind, taxMode, comparison);
  }
}

// Grows both tables so that row r exists, giving each new sort entry kNoKey and its own row
// number; a reference returned earlier may no longer be valid after growth.
TBALANCE& TZaimuDataLoad::RowAt(int r) {
  if (r >= static_cast<int>(Balances.size())) {
    Balances.resize(static_cast<size_t>(r) + 1);
    for (int i = static_cast<int>(SortIndex.size()); i <= r; ++i) SortIndex.push_back({kNoKey, i});
    RowCount = r + 1;
  }
  return Balances[static_cast<size_t>(r)];
}

// The trial balance gives at most one row per account of the chart: the table is made room for
// before the read, in the read's own snapshot, so that growing never holds the old block and a
// doubled one at once (the peak memory of a large chart). A chart that cannot be counted leaves the
// table to grow by itself.
void TZaimuDataLoad::ReserveLeafRows(fb::Query& q, int firstLeaf) {
  size_t accounts = 0;
  try {
    q.SetSQL("SELECT COUNT(*) AS N FROM KAMOKUMST");
    q.Open();
    // A negative count is treated as 0.
    accounts = static_cast<size_t>(std::max<int64_t>(0, q.FieldByName("N").AsInt64()));
    q.Close();
  } catch (const fb::EFbError&) {
    q.Close();
    return;
  }
  // The fixed rows below firstLeaf plus one row per account.
  size_t rows = static_cast<size_t>(firstLeaf) + accounts;
  Balances.reserve(rows);
  SortIndex.reserve(rows);
}

// ---- Corporate reader ----------------------------------------------------------------------------------

void TZaimuDataLoad::ReadInSnapshot(int firstLeaf, const std::function<void(fb::Query&)>& read) {
  db::TDM& dm = db::DM();
  fb::Transaction& t = dm.IBTransactionDATSS;
  // The outcome sets ReadComplete; LoadZaimuData throws when it is false.
  ReadComplete = RunReportingReadErrors(t, kReadContext, [&] {
    // A snapshot left open is committed, so the read starts a new one and sees a single state of
    // the data.
    if (t.Active()) t.Commit();
    t.Start();
    auto q = dm.CreateAccQuery("ACCDAT", 1);
    ReserveLeafRows(*q, firstLeaf);
    // The table is cleared after the reserve and inside the snapshot, so the read always starts
    // from empty rows.
    InitBalanceTable();
    // The summary rows below firstLeaf count as in use; leaves follow them.
    LastRow = firstLeaf - 1;
    read(*q);
    t.Commit();
  });
}

int TZaimuDataLoad::ReadTrialBalance(int tableKind, int taxMode, int comparison) {
  ReadInSnapshot(kFirstLeafRow, [&](fb::Query& q) {
    ReadSummaryNames(q);
    // TAX is the tax mode; ZENTAX is 1 when a comparison is requested and -1 otherwise.
    q.SetSQL("SELECT * FROM SP_SISANHYO_KESSAN( :TAX , :ZENTAX ) ");
    q.SetParam("TAX", int64_t{taxMode});
    q.SetParam("ZENTAX", int64_t{comparison >= 1 ? 1 : -1});
    q.Open();
    ReadTrialBalanceRows(q, tableKind);
    q.Close();

    // Only kind 10 re-keys the summary rows. '/' and '-' sort before any digit, so "110/" comes
    // ahead of every key beginning "1100", and "140-" comes ahead of "140/".
    if (tableKind == 10) {
      const std::pair<int, const char*> keys[] = {
          {5, "110/"},  {9, "140-"},  {6, "140/"},  {7, "160/"},  {8, "170/"},  {10, "180/"}, {12, "210/"},
          {13, "220/"}, {14, "230/"}, {23, "310/"}, {19, "320/"}, {18, "322/"}, {22, "330/"}, {21, "332/"},
          {24, "350/"}, {25, "360/"}, {28, "410/"}, {30, "510/"}, {37, "610/"}, {39, "710/"}, {40, "720/"},
          {42, "810/"}, {43, "820/"}, {31, "551/"}, {32, "560/"}, {46, "565/"}, {33, "570/"}};
      for (const auto& [row, key] : keys) SortIndex[row].Key = key;
      // Rows 18 and 21 take the names of rows 19 and 22 with その他 in front.
      Balances[18].KNAME = "その他" + Balances[19].KNAME;
      Balances[21].KNAME = "その他" + Balances[22].KNAME;
      const auto& words = db::AccInfo().GenkaHword;
      const std::pair<int, int> headings[] = {{31, 2}, {32, 3}, {46, 5}, {33, 4}};
      // GenkaHword is indexed 2 to 5 here, and each name is framed in 【】.
      for (const auto& [row, word] : headings) Balances[row].KNAME = "【" + words[static_cast<size_t>(word)] + "】";
      // These three rows get fixed groups and count as balance-sheet rows.
      const std::pair<int, const char*> groups[] = {{18, "3270"}, {21, "3330"}, {25, "3680"}};
      for (const auto& [row, group] : groups) {
        Balances[row].GROUPM1 = Balances[row].GROUPM2 = group;
        Balances[row].BSPL = "B";
      }
    }
    // Sorts the whole used range, from row 0 to LastRow, summary rows included.
    SortBalanceIndex(0, LastRow);
  });
  return LastRow;
}

void TZaimuDataLoad::ReadSummaryNames(fb::Query& q) {
  // Frames the statement text by row: 【】 for headings, （） for rows 6 to 8, unchanged for rows 19
  // and 22, and nullopt for any other row, which then keeps PLUSNAME.
  auto decorated = [](int a, const std::string& text) -> std::optional<std::string> {
    switch (a) {
      case 5: case 9: case 10: case 12: case 13: case 14: case 23: case 24: case 25: case 28:
      case 30: case 31: case 32: case 33: case 37: case 39: case 40: case 42: case 43: case 46:
        return "【" + text + "】";
      case 6: case 7: case 8:
        return "（" + text + "）";
      case 19: case 22:
        return text;
      default:
        return std::nullopt;
    }
  };
  q.SetSQL("SELECT * FROM ACCTOTALNAME ORDER BY KGROUP ");
  for (q.Open(); !q.Eof(); q.Next()) {
    int a = q.FieldByName("ARRAYNUM").AsInteger();
    // An ARRAYNUM outside the table is skipped.
    if (a < 0 || a >= static_cast<int>(Balances.size())) continue;
    TBALANCE& row = Balances[static_cast<size_t>(a)];
    std::string group = q.FieldByName("KGROUP").AsString();
    row.GROUPM1 = row.GROUPM2 = group;
    row.KCODE.clear();
    row.KNAME = q.FieldByName("PLUSNAME").AsString();
    // KESSAN_TEXT replaces the name only when KESSAN_USE is 1 and the row is one that decorated
    // handles.
    if (q.FieldByName("KESSAN_USE").AsInteger() == 1)
      if (auto name = decorated(a, q.FieldByName("KESSAN_TEXT").AsString())) row.KNAME = *name;
    int kubun = q.FieldByName("KESKUBUN").AsInteger();
    // Only KESKUBUN 0 or 1 gives a row a side and a sort key; other rows keep kNoKey.
    if (kubun == 0 || kubun == 1) {
      // Text comparison: a group below "4000" is a balance-sheet row B, and any other is P.
      row.BSPL = group < "4000" ? "B" : "P";
      SortIndex[static_cast<size_t>(a)] = {group, a};
    }
  }
  q.Close();
  // Row 29 takes the name of row 35 once every name has been read.
  Balances[29].KNAME = Balances[35].KNAME;
  // Rows 2 to 4 are taken out of the sort and left without a group.
  for (int a : {2, 3, 4}) {
    SortIndex[static_cast<size_t>(a)].Key = kNoKey;
    Balances[static_cast<size_t>(a)].GROUPM1.clear();
    Balances[static_cast<size_t>(a)].GROUPM2.clear();
  }
}

void TZaimuDataLoad::ReadAccountFields(TBALANCE& row, const fb::Query& q) {
  row.USERCODE = q.FieldByName("USERCODE").AsString();
  row.KCODE = q.FieldByName("KCODE").AsString();
  row.KNAME = q.FieldByName("KNAME").AsString();
  row.BSPL = q.FieldByName("BSPL").AsString();
  row.TAISHAKU = q.FieldByName("TAISHAKU").AsInteger();
  row.MSTREC = q.FieldByName("MSTREC").AsInteger();
  row.SUBREC = q.FieldByName("SUBREC").AsInteger();
}

void TZaimuDataLoad::StoreAmounts(TBALANCE& row, const fb::Query& q) {
  const PeriodColumns& c = Columns();
  // Amounts are added, not assigned, so storing into the same row twice sums both reads.
  row.KAISIZAN += q.FieldByName("KAISIZAN").AsAmount();
  for (int p = 1; p <= 16; ++p) {
    row.KAR[p] += q.FieldByName(c.kar[p]).AsAmount();
    row.KAS[p] += q.FieldByName(c.kas[p]).AsAmount();
  }
  // NetChange[0] and Balance[0] start at the opening, and each period's balance is the previous
  // one plus its net change by side; for example, an opening of 100 and a net 30 in period 1 give
  // Balance[1] = 130.
  row.OpeningAsRead = row.KAISIZAN;
  row.NetChange[0] = row.Balance[0] = row.KAISIZAN;
  for (int p = 1; p <= 16; ++p) {
    row.NetChange[p] = NetOfSide(row.TAISHAKU, row.KAR[p], row.KAS[p]);
    row.Balance[p] = row.Balance[p - 1] + row.NetChange[p];
  }
}

int TZaimuDataLoad::ReadTrialBalanceRows(fb::Query& q, int tableKind) {
  const db::TAccInfoRec& info = db::AccInfo();
  const PeriodColumns& c = Columns();
  // References to the static codes of three bill accounts, each empty when that account is not
  // defined.
  const std::string& notesCode = SystemAccountCode("受取手形");
  const std::string& discountedCode = SystemAccountCode("割引手形");
  const std::string& endorsedCode = SystemAccountCode("裏書手形");
  int notes = 0, discounted = 0, endorsed = 0;
  int carried = CarriedPeriodCount(info.KaisiNo);

  // r starts one before the first leaf, so the first account goes to kFirstLeafRow.
  int r = kFirstLeafRow - 1;
  LastRow = r;
  for (; !q.Eof(); q.Next()) {
    std::string group = q.FieldByName("GROUPM1").AsString();
    // Group 9900 rows are skipped and use up no row.
    if (group == "9900") continue;
    // RowAt grows the table when the chart has more accounts than were reserved.
    TBALANCE& row = RowAt(++r);
    LastRow = r;
    row.GROUPM1 = std::move(group);
    row.GROUPM2 = q.FieldByName("GROUPM2").AsString();
    ReadAccountFields(row, q);
    // When a code appears more than once, the last row with it wins.
    if (!row.KCODE.empty()) {
      if (row.KCODE == notesCode) notes = r;
      if (row.KCODE == discountedCode) discounted = r;
      if (row.KCODE == endorsedCode) endorsed = r;
    }
    StoreAmounts(row, q);

    // Kind 30 also fills the backward periods -15 to 0 from ZANM15 down to ZANM00, chaining
    // balances from KISHU1.
    if (tableKind == 30) {
      Amount previous = q.FieldByName("KISHU1").AsAmount();
      for (int k = -15; k <= 0; ++k) {
        row.NetChange[k] = q.FieldByName(c.zanm[-k]).AsAmount();
        row.Balance[k] = row.NetChange[k] + (k == -15 ? previous : row.Balance[k - 1]);
      }
    }
    // With a starting number above 1, the first carried periods are overwritten from the ZANP
    // columns and chained from KISHU0; for example, KaisiNo 4 gives 3 + 1 = 4 periods.
    if (info.KaisiNo > 1) {
      row.KishuZan = q.FieldByName("KISHU0").AsAmount();
      for (int p = 1; p <= carried; ++p) {
        row.NetChange[p] = q.FieldByName(c.zanp[p]).AsAmount();
        row.Balance[p] = row.NetChange[p] + (p == 1 ? row.KishuZan : row.Balance[p - 1]);
      }
    }
    // Groups move before the key is made, so the key carries the new group.
    if (info.DataType == 2) MoveIndividualGroup(row, info.CodeType);
    SortIndex[static_cast<size_t>(r)] = {SortKey(row.GROUPM1, row.SUBREC), r};
  }

  // Codes not seen in this read are searched for again; when discounted and endorsed bills share
  // one row, it is merged only once, as discounted into row 48.
  if (info.DataType == 1 && BillOffset == 1) {
    if (!notes) notes = FindAccountRow(notesCode);
    if (!discounted) discounted = FindAccountRow(discountedCode);
    if (!endorsed) endorsed = FindAccountRow(endorsedCode);
    if (discounted && discounted == endorsed) endorsed = 0;
    if (notes) {
      if (discounted) MergeBillRow(notes, discounted, 48);
      if (endorsed) MergeBillRow(notes, endorsed, 49);
    }
  }
  // The last leaf row used.
  return r;
}

// Searches the leaf rows only, from kFirstLeafRow to LastRow; 0 means not found.
int TZaimuDataLoad::FindAccountRow(const std::string& kcode) const {
  if (kcode.empty()) return 0;
  for (int r = kFirstLeafRow; r <= LastRow && r < static_cast<int>(Balances.size()); ++r)
    if (Balances[static_cast<size_t>(r)].KCODE == kcode) return r;
  return 0;
}

// Adds the source's amounts into the target and copies the source's identity and amounts into
// destinationRow (48 or 49). The source is then zeroed and taken out of the sort.
void TZaimuDataLoad::MergeBillRow(int targetRow, int sourceRow, int destinationRow) {
  TBALANCE& target = Balances[static_cast<size_t>(targetRow)];
  TBALANCE& source = Balances[static_cast<size_t>(sourceRow)];
  TBALANCE& dest = Balances[static_cast<size_t>(destinationRow)];
  dest.GROUPM1 = source.GROUPM1;
  dest.GROUPM2 = source.GROUPM2;
  dest.USERCODE = source.USERCODE;
  dest.KCODE = source.KCODE;
  dest.KNAME = source.KNAME;
  dest.BSPL = source.BSPL;
  dest.TAISHAKU = source.TAISHAKU;
  dest.KAISIZAN = source.KAISIZAN;
  // TAISHAKU 3 subtracts the source's opening instead of adding it.
  if (source.TAISHAKU == 3) target.KAISIZAN -= source.KAISIZAN;
  else target.KAISIZAN += source.KAISIZAN;
  for (int p = 1; p <= 16; ++p) {
    target.KAR[p] += source.KAR[p];
    target.KAS[p] += source.KAS[p];
    // The target's net changes and balances are recomputed from its summed debits and credits,
    // chained from Balance[0].
    target.NetChange[p] = NetOfSide(target.TAISHAKU, target.KAR[p], target.KAS[p]);
    target.Balance[p] = target.Balance[p - 1] + target.NetChange[p];
    dest.KAR[p] = source.KAR[p];
    dest.KAS[p] = source.KAS[p];
    dest.NetChange[p] = source.NetChange[p];
    dest.Balance[p] = source.Balance[p];
    source.KAR[p] = source.KAS[p] = source.NetChange[p] = source.Balance[p] = Amount();
  }
  // For the backward periods, the source is subtracted when the target grows with debits and added
  // otherwise.
  for (int p = -15; p <= 0; ++p) {
    if (GrowsWithDebits(target.TAISHAKU)) {
      target.Balance[p] -= source.Balance[p];
      target.NetChange[p] -= source.NetChange[p];
    } else {
      target.Balance[p] += source.Balance[p];
      target.NetChange[p] += source.NetChange[p];
    }
    source.Balance[p] = source.NetChange[p] = Amount();
  }
  source.KAISIZAN = Amount();
  // The source row stays in the table but no longer carries a key.
  SortIndex[static_cast<size_t>(sourceRow)].Key = kNoKey;
}

void TZaimuDataLoad::SortBalanceIndex(int first, int last) {
  // last is clamped to the index, and a range of fewer than two entries is left as it is.
  last = std::min(last, static_cast<int>(SortIndex.size()) - 1);
  if (first < 0 || first >= last) return;
  // std::string compares its bytes as unsigned characters.
  std::sort(SortIndex.begin() + first, SortIndex.begin() + last + 1,
            [](const TQSORT& a, const TQSORT& b) { return a.Key < b.Key; });
}

}  // namespace rendo::balance
