/*
 * Maps closing days and dates onto the period slots of a fiscal year and converts dates to
 * Japanese eras. MonthClosingDate and MonthOffset count whole months between closing dates, and
 * PeriodNoOfOffset and MonthToSlot place a month among the slots, skipping one after every three
 * months. The era table is one shared immutable vector behind a mutex, replaced whole by
 * LoadEraTable and read by DateToWareki. NormalizePeriodRange turns selector cells into a period
 * range.
 */
#include "balance/japanese_calendar.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "db/data_module.h"

namespace rendo::balance {

// 99 stands for the month's last day; other days stop at 28, which every month has.
bool ValidClosingDay(int closingDay) { return (closingDay >= 1 && closingDay <= 28) || closingDay == 99; }

Date AddMonthsClamped(int n, const Date& date) { return date.IncMonth(n); }

Date MonthClosingDate(int k, int closingDay, const Date& fiscalStart) {
  if (!ValidClosingDay(closingDay)) return fiscalStart;
  // A closing day before the start's day pushes the closing into the next month; e.g. a start on
  // the 21st with closing day 20 closes on the 20th of the following month.
  int shift = k + (closingDay < fiscalStart.Day() ? 1 : 0);
  Date d = AddMonthsClamped(shift, fiscalStart);
  if (closingDay == 99) return d.EndOfMonth();
  return *Date::Encode(d.Year(), d.Month(), closingDay);
}

int MonthOffset(int closingDay, const Date& date, const Date& fiscalStart) {
  Date a = MonthClosingDate(0, closingDay, fiscalStart);
  Date b = MonthClosingDate(0, closingDay, date);
  // Days are ignored, so an April closing counted from a January closing gives 3.
  return (b.Year() - a.Year()) * 12 + b.Month() - a.Month();
}

// Months 1..12 map to slots 0..14, skipping 3, 7 and 11: 3 gives 2, 4 gives 4 and 12 gives 14;
// anything else gives 0.
int MonthToSlot(int m) {
  if (m >= 1 && m <= 3) return m - 1;
  if (m >= 4 && m <= 6) return m;
  if (m >= 7 && m <= 9) return m + 1;
  if (m >= 10 && m <= 12) return m + 2;
  return 0;
}

// Offsets 0..11 map to periods 1..15, skipping 4, 8 and 12: offset 3 gives 5 and 11 gives 15;
// anything else gives -1.
int PeriodNoOfOffset(int g) {
  if (g >= 0 && g <= 2) return g + 1;
  if (g >= 3 && g <= 5) return g + 2;
  if (g >= 6 && g <= 8) return g + 3;
  if (g >= 9 && g <= 11) return g + 4;
  return -1;
}

int ClosingSlotAfter(int closingDay, const Date& endDate, const Date& fiscalStart) {
  return PeriodNoOfOffset(MonthOffset(closingDay, endDate, fiscalStart));
}

namespace {
// Replaced whole at logon and read by the batch's workers: a table once made is never changed.
std::mutex& EraMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<const std::vector<TGengoRec>>& Eras() {
  static std::shared_ptr<const std::vector<TGengoRec>> eras = std::make_shared<const std::vector<TGengoRec>>(BuiltInEras());
  return eras;
}
}  // namespace

// The caller keeps its snapshot alive even if SetGengoArray replaces the table meanwhile.
std::shared_ptr<const std::vector<TGengoRec>> GengoArray() {
  std::lock_guard lock(EraMutex());
  return Eras();
}

void SetGengoArray(std::vector<TGengoRec> eras) {
  // The table is built outside the lock, and only the pointer swap is guarded.
  auto table = std::make_shared<const std::vector<TGengoRec>>(std::move(eras));
  std::lock_guard lock(EraMutex());
  Eras() = std::move(table);
}

std::vector<TGengoRec> BuiltInEras() {
  auto era = [](const char* name, const char* sign, int y, int m, int d) {
    return TGengoRec{name, sign, *Date::Encode(y, m, d), y};
  };
  // Newest first, the same order as the database load, which DateToWareki's walk depends on.
  return {era("平成", "H", 1989, 1, 8), era("昭和", "S", 1926, 12, 25), era("大正", "T", 1912, 7, 30),
          era("明治", "M", 1868, 9, 8)};
}

void LoadEraTable() {
  std::vector<TGengoRec> eras;
  if (db::HasDM() && db::DM().IBDatabaseDEF.Connected()) {
    db::TDM& dm = db::DM();
    try {
      fb::TransactionGuard guard(dm.IBTransactionDEF);
      auto q = dm.CreateAccQuery("ACCDEF", 0);
      q->SetSQL("SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO ORDER BY YEAROFFSET DESC");
      for (q->Open(); !q->Eof(); q->Next())
        eras.push_back({q->FieldByName("GNAME").AsString(), q->FieldByName("GSIGN").AsString(),
                        q->FieldByName("STARTDATE").AsDate(), q->FieldByName("YEAROFFSET").AsInteger()});
      q->Close();
      guard.Commit();
    } catch (const std::exception&) {
      // the built-in table below stands in
    }
  }
  // Without a connection, or with a failed or empty read, the built-in eras are used.
  if (eras.empty()) eras = BuiltInEras();
  SetGengoArray(std::move(eras));
}

TWarekiRec DateToWareki(const Date& date) {
  TWarekiRec r;
  if (date.DateNumber() > 0) {
    for (const auto& e : *GengoArray()) {
      if (e.name.empty()) break;
      r.name = e.name;
      r.sign = e.sign;
      // The walk stops at the first era starting on or before the date; e.g. 1990-05-01 falls in
      // 平成 with year 2. An earlier date ends on the oldest era.
      r.year = date.Year() - e.firstYear + 1;
      if (date >= e.start) break;
    }
  }
  if (r.name.empty()) r.year = date.Year();
  r.month = date.Month();
  r.day = date.Day();
  return r;
}

PeriodRange NormalizePeriodRange(int s, int e, int l, int kaisiNo) {
  PeriodRange r{};
  // The year-end cell was selected while it is not cell 15: the month comes from the cell before
  // it, and the end moves to 15 (period 16).
  bool shortYearEnd = l != 15 && e == l;
  r.endMonthOrdinal = kMonthOfSlot[std::clamp(shortYearEnd ? e - 1 : e, 0, 15)];
  r.rangeKind = 7;
  if (kaisiNo > 1) s = 0;
  if (shortYearEnd) e = 15;
  // Any end still below 15 yields periods 1..8; e.g. cells 3..15 with l = 15 and kaisiNo = 1 give
  // periods 4..16.
  if (e < 15) {
    s = 0;
    e = 7;
  }
  r.startPeriod = s + 1;
  r.endPeriod = e + 1;
  return r;
}

}  // namespace rendo::balance
