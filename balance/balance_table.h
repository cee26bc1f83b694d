// Records of the balance table: one row per account or summary line, and the print order beside it.
#pragma once

#include <array>
#include <cassert>
#include <string>
#include <vector>

#include "platform/amount.h"

namespace rendo::balance {

// The key of an entry that is not printed: the single Shift_JIS byte 0xDF, after every key made of
// digits, letters, "-" and "/" (as UTF-8 it keeps that place).
inline constexpr const char* kNoKey = "ﾟ";

// Amounts of the periods -15..16: 1..16 are this year's periods, -15..0 the previous year's
// (0 doubling as this year's opening). No period outside them is ever read or written: a row holds
// these 32 and reads any other as zero.
class TPeriodAmounts {
 public:
  static constexpr int kLow = -15, kHigh = 16;
  static constexpr bool Holds(int p) { return p >= kLow && p <= kHigh; }

  Amount& operator[](int p) {
    assert(Holds(p));
    return a_[static_cast<size_t>(p - kLow)];
  }
  Amount operator[](int p) const {
    assert(Holds(p));
    return a_[static_cast<size_t>(p - kLow)];
  }
  // Zero outside the periods held.
  Amount Get(int p) const { return Holds(p) ? a_[static_cast<size_t>(p - kLow)] : Amount(); }

 private:
  std::array<Amount, kHigh - kLow + 1> a_{};
};

// A sub-account's breakdown of a row; declared for the row's layout, never filled by this engine.
struct THOJOUTIWAKE {
  std::string HCODE, HNAME;
  Amount KAISIZAN;
  TPeriodAmounts KAR, KAS, NetChange, Balance;
  Amount RangeOpening, RangeDebit, RangeCredit, RangeClosing, Ratio;
};

struct TBALANCE {
  // Account part. GROUPM1 places the row, GROUPM2 decides the summary row it adds into; the third
  // and fourth group texts do the same for the facility form's business kinds 2 and 4.
  std::string KCODE;     // account code; empty on summary rows
  std::string USERCODE;  // the user's display code
  std::string GROUPM1, GROUPM2, GROUPR1, GROUPR2;
  std::string KNAME;     // print name
  int TAISHAKU = 0;      // side code: 1 and 4 grow with debits, 2 and 3 with credits
  std::string BSPL;      // "B" balance sheet, "P" profit and loss

  Amount KAISIZAN;  // opening balance of the fiscal year as read
  Amount KishuZan;  // opening at the fiscal start for a mid-year start
  int HojCount = 0;
  std::vector<THOJOUTIWAKE> HojItems;
  int MSTREC = 0, SUBREC = 0;
  int SumCount = 0;  // rows added into this summary row

  // Results of the period range.
  Amount RangeOpening, RangeDebit, RangeCredit, RangeClosing;
  Amount Ratio;  // share in its statement total, percent with one decimal
  Amount PriorYear;

  TPeriodAmounts KAR, KAS;  // debit and credit total of each period
  TPeriodAmounts NetChange;  // in the account's own direction; 0 holds KAISIZAN
  TPeriodAmounts Balance;    // running balance after each period; 0 holds KAISIZAN
  Amount OpeningAsRead;
};

// One entry of the print order: a key and the row of the table it stands for.
struct TQSORT {
  std::string Key;
  int Index = 0;
};

// Every text emptied, every number zero; the breakdown array kept as it is.
void ClearBalanceRow(TBALANCE& row);

// Balance of a side code's direction: debits less credits for 1 and 4, credits less debits otherwise.
inline bool GrowsWithDebits(int taishaku) { return taishaku == 1 || taishaku == 4; }
inline Amount NetOfSide(int taishaku, Amount debit, Amount credit) {
  return GrowsWithDebits(taishaku) ? debit - credit : credit - debit;
}

}  // namespace rendo::balance
