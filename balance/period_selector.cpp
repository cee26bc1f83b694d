/*
 * Keeps the selector's state for one fiscal year. SetKikanDates lays the 16 cells out from the
 * closing day, the fiscal start and the end date, labels them and resets the selection. The mouse
 * and key handlers then move the start and end cells only within 0..LastEnabledCell(), and a
 * finished press or keyboard move calls OnMouseUp. ApplyCorporatePeriodRule works on a panel that
 * is already laid out and rewrites its selection afterwards.
 */
#include "balance/period_selector.h"

#include <algorithm>

#include "balance/japanese_calendar.h"

namespace rendo::balance {

TxKikanPanel16::TxKikanPanel16() {
  int year = Clock().Today().Year();
  SetKikanDates(99, *Date::Encode(year, 1, 1), *Date::Encode(year, 12, 31), *Date::Encode(year, 1, 1));
}

void TxKikanPanel16::SetKikanMove(bool v) {
  kikanMove_ = v;
  if (!v) edno_ = stno_;
}

int TxKikanPanel16::SlotPeriod(int cell) const { return cell >= 0 && cell < 16 ? slotPeriod_[cell] : cell; }

int TxKikanPanel16::SlotOfDate(const Date& date) const {
  // Month offsets 0..11 skip every fourth cell, the closing one: offset 4 gives cell 5, and offset
  // 11 gives cell 14.
  int g = MonthOffset(closingDay_, date, fiscalStart_);
  if (g >= 0 && g <= 2) return g;
  if (g >= 3 && g <= 5) return g + 1;
  if (g >= 6 && g <= 8) return g + 2;
  if (g >= 9 && g <= 11) return g + 3;
  return 15;  // before the year, or a year longer than twelve months
}

void TxKikanPanel16::SetKikanDates(int closingDay, const Date& fiscalStart, const Date& endDate,
                                   const Date& selectedDate) {
  closingDay_ = closingDay;
  fiscalStart_ = fiscalStart;
  beeped_ = !ValidClosingDay(closingDay);
  int c = SlotOfDate(endDate);
  // The cell after the end date's cell is the year's closing cell: an end in offset 5 (cell 6)
  // gives lastNo_ 7, and with KESSAN that cell is also the last enabled one.
  lastNo_ = std::min(c + 1, 15);
  lastEnabled_ = KESSAN ? lastNo_ : c;
  stno_ = SlotOfDate(selectedDate);
  edno_ = kikanMove_ ? lastEnabled_ : stno_;
  for (int cell = 0; cell < 16; ++cell) {
    slotPeriod_[cell] = cell;
    if (cell == lastNo_ || cell == 15) {
      labels_[cell] = "決";
    } else if (IsClosingSlot(cell)) {
      labels_[cell] = "・";
    } else {
      // Cell 5 gives k = 4, the fifth month.
      int k = cell - cell / 4;  // the closing cells before it are not months
      labels_[cell] = std::to_string(MonthClosingDate(k, closingDay, fiscalStart).Month());
    }
  }
  // The year's closing cell reports slot 15's figures even when it sits earlier in the row.
  slotPeriod_[lastNo_] = 15;
  pressed_ = keyMoved_ = false;
}

void TxKikanPanel16::MouseDown(int cell) {
  if (cell < 0 || cell > lastEnabled_) return;  // beyond the year: the selection stays
  pressed_ = true;
  anchor_ = current_ = cell;
}

void TxKikanPanel16::MouseMove(int cell) {
  if (!pressed_ || !kikanMove_ || cell < 0 || cell > lastEnabled_) return;
  current_ = cell;
}

void TxKikanPanel16::MouseUp() {
  if (!pressed_) return;
  pressed_ = false;
  stno_ = std::min(anchor_, current_);
  edno_ = std::max(anchor_, current_);
  if (OnMouseUp) OnMouseUp();
}

void TxKikanPanel16::MoveBy(int step, bool extend) {
  if (extend && kikanMove_) {
    edno_ = std::clamp(edno_ + step, stno_, lastEnabled_);
  } else {
    // Without extend, both ends jump to the end cell plus the step, so a range collapses to a
    // single cell.
    stno_ = edno_ = std::clamp(edno_ + step, 0, lastEnabled_);
  }
  keyMoved_ = true;
}

void TxKikanPanel16::Complete() {
  if (!keyMoved_) return;
  keyMoved_ = false;
  if (OnMouseUp) OnMouseUp();
}

bool ApplyCorporatePeriodRule(TxKikanPanel16& panel, int startSlot, int kaisiNo) {
  if (panel.Stno() != startSlot) panel.SetStno(startSlot);
  if (kaisiNo == 1) {
    panel.SetEdno(panel.Edno() <= 7 ? 7 : 15);
    return false;
  }
  int fullYearEnd = std::min(15, panel.LastNo());
  if (panel.Stno() == startSlot && panel.Edno() == fullYearEnd) return false;
  panel.SetStno(startSlot);
  panel.SetEdno(15);
  return true;
}

}  // namespace rendo::balance
