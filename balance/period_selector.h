// The model of the 16-cell period selector: which cells exist, their labels, the selected range and
// how a press, a drag, the arrow keys and Enter change it. The widget only paints this.
#pragma once

#include <functional>
#include <string>

#include "platform/dates.h"

namespace rendo::balance {

class TxKikanPanel16 {
 public:
  // Laid out for the current calendar year (January to December, month-end closing).
  TxKikanPanel16();

  void SetKikanDates(int closingDay, const Date& fiscalStart, const Date& endDate, const Date& selectedDate);

  int Stno() const { return stno_; }
  void SetStno(int v) { stno_ = v; }
  int Edno() const { return edno_; }
  void SetEdno(int v) { edno_ = v > lastNo_ ? lastNo_ : v; }
  int LastNo() const { return lastNo_; }
  int StMonthNo() const { return SlotPeriod(stno_); }
  int EdMonthNo() const { return SlotPeriod(edno_); }
  bool KikanMove() const { return kikanMove_; }
  void SetKikanMove(bool v);
  bool KESSAN = true;
  bool KBDMOUSE = false;
  bool KakuteiMode = false;
  int KakuteiMNo = 0;

  // The slot whose figures a cell stands for (the value itself outside 0..15).
  int SlotPeriod(int cell) const;
  const std::string& CellLabel(int cell) const { return labels_[cell]; }
  bool CellVisible(int cell) const { return cell <= lastEnabled_; }
  int LastEnabledCell() const { return lastEnabled_; }
  // True when the last layout met a closing day outside 1..28 and not 99 (the control beeps).
  bool Beeped() const { return beeped_; }

  // Mouse and keyboard. A completed selection calls OnMouseUp. The arrow keys move the end cell from
  // where it is, the selection becoming that cell as a press there makes it; with extend (Shift) and
  // a range that may be dragged, the start stays and the range grows or shrinks at its end, as in a
  // grid. Enter or leaving the control completes a keyboard move.
  void MouseDown(int cell);
  void MouseMove(int cell);
  void MouseUp();
  void KeyLeft(bool extend = false) { MoveBy(-1, extend); }
  void KeyRight(bool extend = false) { MoveBy(1, extend); }
  void KeyEnter() { Complete(); }
  void FocusLeft() { Complete(); }
  std::function<void()> OnMouseUp;

 private:
  int SlotOfDate(const Date& date) const;
  void MoveBy(int step, bool extend);
  void Complete();

  int closingDay_ = 99;
  Date fiscalStart_;
  int stno_ = 0, edno_ = 0, lastNo_ = 15, lastEnabled_ = 15;
  bool kikanMove_ = true;
  int slotPeriod_[16];
  std::string labels_[16];
  bool pressed_ = false, keyMoved_ = false, beeped_ = false;
  int anchor_ = 0, current_ = 0;
};

// The corporate-tax rule for the selector: the start stays at the data set's first bookkeeping slot;
// with the books starting with the year, an end in the first half becomes the interim closing (7) and
// a later one the year end (15); with a mid-year start the range is always the full year. True when a
// mid-year start changed the selection (the user is told).
bool ApplyCorporatePeriodRule(TxKikanPanel16& panel, int startSlot, int kaisiNo);

inline constexpr const char* kMidYearFullYearText = "期中開始のため、計算対象期間は通期に設定します。\r";

}  // namespace rendo::balance
