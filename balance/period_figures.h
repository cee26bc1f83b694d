// Pieces the two aggregations share: the five range figures of a row as one value, and the steps
// that treat every row alike.
#pragma once

#include <functional>
#include <vector>

#include "balance/balance_table.h"

namespace rendo::balance {

struct Figures {
  Amount opening, debit, credit, closing, prior;

  static Figures Of(const TBALANCE& r) { return {r.RangeOpening, r.RangeDebit, r.RangeCredit, r.RangeClosing, r.PriorYear}; }
  Figures operator+(const Figures& o) const {
    return {opening + o.opening, debit + o.debit, credit + o.credit, closing + o.closing, prior + o.prior};
  }
  Figures operator-(const Figures& o) const {
    return {opening - o.opening, debit - o.debit, credit - o.credit, closing - o.closing, prior - o.prior};
  }
  // A total row takes every figure (the previous year's only when asked).
  void SetTotal(TBALANCE& r, bool withPrior) const {
    r.RangeOpening = opening;
    r.RangeDebit = debit;
    r.RangeCredit = credit;
    r.RangeClosing = closing;
    if (withPrior) r.PriorYear = prior;
  }
  // A difference row takes opening and closing; its credit becomes the change, its debit stays.
  void SetDifference(TBALANCE& r, bool withPrior) const {
    r.RangeOpening = opening;
    r.RangeClosing = closing;
    if (withPrior) r.PriorYear = prior;
    r.RangeCredit = closing - opening;
  }
};

// A row added into a summary row: counted, its debits and credits added, its side code taken, its
// opening, closing and previous year's figure added for side codes 1 and 3 and subtracted for 2 and 4.
// priorOfAnySide: the previous year's figure is added for every side code but 2 and 4.
void AddRowInto(TBALANCE& target, const TBALANCE& source, bool priorOfAnySide);

// Range results of every row (and of its breakdown) back to 0.
void ClearRangeResults(std::vector<TBALANCE>& rows);
// Kind 0 with a start below 1 is told (and goes on); kinds 1..6 take their named range.
void CheckPeriodRange(int kind, int& start, int& end);
// Each leaf's closing from its opening and the range's debits and credits, in its own direction.
void ClosingsOfLeaves(std::vector<TBALANCE>& rows, size_t firstLeaf, size_t leafEnd);
// Each row's share of the row its denominator function names (0: none).
void ShareRows(std::vector<TBALANCE>& rows, size_t end, const std::function<int(const TBALANCE&)>& denominatorOf);

}  // namespace rendo::balance
