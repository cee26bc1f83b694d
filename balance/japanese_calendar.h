// The fiscal calendar: dates laid onto the 16 periods of a fiscal year, and the Japanese era table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dates.h"

namespace rendo::balance {

// Month ordinal of each period slot (a closing slot belongs to the month before it).
inline constexpr int kMonthOfSlot[16] = {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12};
inline constexpr bool kIsClosingSlot[16] = {false, false, false, true, false, false, false, true,
                                            false, false, false, true, false, false, false, true};
inline bool IsClosingSlot(int slot) { return slot >= 0 && slot < 16 && kIsClosingSlot[slot]; }

Date AddMonthsClamped(int n, const Date& date);
// The closing date of the fiscal year's month k (0 = the first). A closing day outside 1..28 and
// not 99 (month end) gives the fiscal start unchanged.
Date MonthClosingDate(int k, int closingDay, const Date& fiscalStart);
int MonthOffset(int closingDay, const Date& date, const Date& fiscalStart);
int MonthToSlot(int monthOrdinal);
int PeriodNoOfOffset(int offset);
int ClosingSlotAfter(int closingDay, const Date& endDate, const Date& fiscalStart);
bool ValidClosingDay(int closingDay);

struct TGengoRec {
  std::string name, sign;
  Date start;
  int firstYear = 0;
};
struct TWarekiRec {
  std::string name, sign;
  int year = 0, month = 0, day = 0;
};

// The process-wide era table, newest era first: the table at the time of the call, kept as it is.
std::shared_ptr<const std::vector<TGengoRec>> GengoArray();
void SetGengoArray(std::vector<TGengoRec> eras);
std::vector<TGengoRec> BuiltInEras();
// Loads the era table from the system database (the built-in table when it yields nothing).
void LoadEraTable();
TWarekiRec DateToWareki(const Date& date);

// The engine's input from the selector's start, end and last cells.
struct PeriodRange {
  int endMonthOrdinal;
  int rangeKind;  // always 7: explicit, not validated
  int startPeriod, endPeriod;
};
PeriodRange NormalizePeriodRange(int startCell, int endCell, int lastCell, int kaisiNo);

}  // namespace rendo::balance
