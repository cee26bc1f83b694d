// Data sets of the stand-in installation: the schema, the settings rows and a year of books.
//
// The books come from a small simulation run over two fiscal years: the year before the data set's
// (its totals become the previous-year columns, its closing balances the openings) and the data set's
// own year. Each kind of business (corporation, medical corporation, sole proprietor) keeps its own
// state from month to month: receivables due, bills in hand, payables, withheld taxes, loans. Amounts
// are whole yen; the random numbers come from std::mt19937 with our own range mapping, so the same
// settings give the same books everywhere.
#include "standin/books.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace rendo::standin {

namespace fs = std::filesystem;

namespace {

using Params = std::vector<std::pair<std::string, fb::Value>>;

// Throws for a day that does not exist, such as Ymd(2023, 2, 29), so a bad closing day or settings
// date fails at once.
Date Ymd(int y, int m, int d) {
  auto date = Date::Encode(y, m, d);
  if (!date) throw std::invalid_argument("no such date");
  return *date;
}

// Rounds half away from zero to a multiple of unit: RoundTo(1250, 100) is 1300, and RoundTo(-1250,
// 100) is -1300 because negatives are mirrored through the positive case.
int64_t RoundTo(int64_t v, int64_t unit) { return v >= 0 ? (v + unit / 2) / unit * unit : -RoundTo(-v, unit); }
// Rounds toward negative infinity: FloorTo(1299, 100) is 1200 and FloorTo(-1201, 100) is -1300.
int64_t FloorTo(int64_t v, int64_t unit) { return v >= 0 ? v / unit * unit : -((-v + unit - 1) / unit * unit); }

// ---- Random numbers ---------------------------------------------------------------------------------
// The engine's output is fixed by the standard; the distributions of the library are not, so the
// mapping to a range is done here.
class Rng {
 public:
  explicit Rng(unsigned seed) : engine_(seed) {}
  int64_t Between(int64_t lo, int64_t hi) {
    // Inclusive on both ends, by the remainder of one engine draw; hi must not be below lo.
    // Between(-10, 10) takes the draw modulo 21 and shifts it down by 10.
    return lo + static_cast<int64_t>(engine_() % static_cast<uint64_t>(hi - lo + 1));
  }
  // v moved by up to pct percent either way, rounded to the unit.
  int64_t Around(int64_t v, int pct, int64_t unit = 1000) {
    // Works in whole percent: Around(4000000, 30) picks a factor from 70 to 130, and 117 gives
    // 4680000. The result is never below one unit, so a zero or negative v comes out as unit,
    // which is why callers test for zero before calling it.
    return std::max<int64_t>(unit, RoundTo(v * (100 + Between(-pct, pct)) / 100, unit));
  }
  // Chance(25) is true for draws 1 to 25 of 1 to 100.
  bool Chance(int percent) { return Between(1, 100) <= percent; }

 private:
  std::mt19937 engine_;
};

// ---- Fiscal calendar --------------------------------------------------------------------------------
// Twelve months (fewer in a short year) laid on periods 1..16: months take 1-3, 5-7, 9-11, 13-15;
// the closings after months 3, 6 and 9 take 4, 8 and 12, and the year-end closing 16, also in a
// short year. A closing period carries the date of the month it closes.

struct Day {
  Date date;
  // The period number, 1 to 16, with closing periods included.
  int period = 1;
};

// Maps month indexes 0 to Months() - 1 to date ranges and period numbers. Months end on closing
// dates, so with closing day 20 a month runs from the 21st to the next 20th.
class Calendar {
 public:
  // A closing day outside 1 to 28, such as 0 or 31, is stored as 99, which means the last day of
  // each month; 1 to 28 exists in every month, so Ymd never throws for it.
  Calendar(Date start, Date end, int closingDay)
      : start_(start), end_(end), closingDay_((closingDay >= 1 && closingDay <= 28) ? closingDay : 99) {
    Date first = MonthClose(0);
    Date last = MonthCloseOf(end_);
    // Counts closing dates from the first one to the one that covers end_, clamped to 1 to 12.
    // April 1 to March 31 with month-end closing gives offset 11 and twelve months, and a year
    // ending earlier gives fewer.
    int offset = (last.Year() - first.Year()) * 12 + last.Month() - first.Month();
    months_ = std::clamp(offset + 1, 1, 12);
  }

  Date Start() const { return start_; }
  Date End() const { return end_; }
  int Months() const { return months_; }
  // Month 0 starts on the fiscal start, and every later month starts the day after the previous
  // closing date.
  Date First(int m) const { return m == 0 ? start_ : MonthClose(m - 1).AddDays(1); }
  // The last month always ends on end_, and no month runs past it, which shortens the final month
  // of a short year.
  Date Last(int m) const { return m >= months_ - 1 ? end_ : std::min(MonthClose(m), end_); }
  // Inclusive day count, so a month of the 1st to the 30th has length 30.
  int Length(int m) const { return static_cast<int>((Last(m).SysDays() - First(m).SysDays()).count()) + 1; }
  // Leaves one period free after every third month: months 0, 1 and 2 give 1, 2 and 3, month 3
  // gives 5, and month 11 gives 15.
  static int PeriodOfMonth(int m) { return m + m / 3 + 1; }

  // The day-th day (from 0) of month m, kept inside the month.
  Day At(int m, int day) const { return {First(m).AddDays(std::clamp(day, 0, Length(m) - 1)), PeriodOfMonth(m)}; }
  Day LastDay(int m) const { return {Last(m), PeriodOfMonth(m)}; }
  // The closing period after month m: 4, 8 or 12 after months 3, 6 and 9, 16 after the last month.
  std::optional<Day> ClosingAfter(int m) const {
    // The last month always closes into 16, even when it is not a third month, for example in a
    // seven-month year.
    if (m == months_ - 1) return YearEnd();
    // Months 2, 5 and 8 close into periods 4, 8 and 12, dated on the month's last day.
    if (m % 3 == 2) return Day{Last(m), PeriodOfMonth(m) + 1};
    return std::nullopt;
  }
  Day YearEnd() const { return {end_, 16}; }

 private:
  // Closing date of month k: the closing day of the month k (or k + 1, when the closing day comes
  // before the starting day) months after the start; 99 is the month's last day.
  Date MonthClose(int k) const {
    // When the closing day comes before the start's day, the first closing falls in the next
    // calendar month: a start of May 25 with closing day 20 gives June 20 for k = 0.
    int shift = k + (closingDay_ != 99 && closingDay_ < start_.Day() ? 1 : 0);
    Date d = start_.IncMonth(shift);
    return closingDay_ == 99 ? d.EndOfMonth() : Ymd(d.Year(), d.Month(), closingDay_);
  }
  // Closing date of the month that holds the day d.
  Date MonthCloseOf(Date d) const {
    // A day after the closing day belongs to the next month's closing: March 25 with closing day
    // 20 gives April 20.
    Date m = d.IncMonth(closingDay_ != 99 && closingDay_ < d.Day() ? 1 : 0);
    return closingDay_ == 99 ? m.EndOfMonth() : Ymd(m.Year(), m.Month(), closingDay_);
  }

  Date start_, end_;
  int closingDay_;
  // The constructor always overwrites this, and 12 is only the in-class default.
  int months_ = 12;
};

// Periods entered as figures before bookkeeping starts in month kaisiNo: 1 -> 0, 4 -> 4, 12 -> 14.
int PeriodsBeforeStart(int kaisiNo) {
  // A kaisiNo outside 1 to 12 counts as 1, which means no period comes before the start.
  int m = (kaisiNo >= 1 && kaisiNo <= 12) ? kaisiNo : 1;
  // Adds one closing period for each full quarter before the start: kaisiNo 7 gives 6 months plus
  // 2 closings, 8 periods.
  return (m - 1) + (m - 1) / 3;
}

// ---- Accounts, ledger and journal -------------------------------------------------------------------

struct Account {
  // Put and WriteOpenings treat 1 and 4 as debit-natured and every other value as credit-natured.
  int side = 1;  // TAISHAKU
  // True when the account's BSPL is "P".
  bool pl = false;
  // The account's GROUPM1, which the equity statement lines and the net asset sum key on.
  std::string group;
  int subrec = 0;
};
using Chart = std::map<std::string, Account>;  // by KCODE

using Key = std::pair<std::string, std::string>;  // account, facility
using Ledger = std::map<Key, int64_t>;            // debit minus credit, tax-exclusive, whole yen

// Tells Journal::Also how to split consumption tax out of a tax-inclusive amount.
enum class Tax {
  None,
  OnPurchase,     // debit side, tax paid
  OnSale,         // credit side, tax received
  OnSalesReturn,  // debit side, reduces the tax received
};

// The consumption tax accounts of the chart in use, corporate or medical.
struct TaxAccounts {
  std::string paid, received;
};

// One journal line as written to SIWAKE: amount includes the tax, and tax is the part of it that
// is contained.
struct Line {
  Day day;
  std::string facility, debit, credit;
  int64_t amount = 0, tax = 0;
  int taxSide = 0;         // 1 debit, 2 credit
  std::string taxAccount;  // where the tax goes; explicit on the line only when it is not the side's default
  // Set only for sales returns, whose tax is on the debit side but belongs to the received
  // account. WriteJournal writes ZEI_KCODE only then and leaves it null otherwise.
  bool explicitTax = false;
  std::string text;
  // voucher counts from 1 in posting order, and WriteJournal renumbers the vouchers by date.
  int voucher = 0, lineNo = 1;
};

// Collects the lines and keeps running balances per account and facility, starting from the
// opening ledger. The businesses can therefore decide postings from live balances, such as a short
// cash account or the loan left, while they post.
class Journal {
 public:
  // The calendar is held by reference and must outlive the journal. opening_ is declared before
  // balances_, so it copies the ledger before balances_ takes it by move.
  Journal(const Calendar& cal, TaxAccounts tax, Ledger opening)
      : cal_(cal), tax_(std::move(tax)), opening_(opening), balances_(std::move(opening)) {}

  const Calendar& Cal() const { return cal_; }
  // Stamps every following line until it is called again; the medical corporation switches it per
  // site.
  void Facility(const std::string& f) { facility_ = f; }

  // A new voucher with one line; Also adds a line to the same voucher.
  // Lines of no amount are left out (and take no voucher number).
  void Post(Day day, const std::string& debit, const std::string& credit, int64_t yen, Tax tax, const std::string& text) {
    // Only sets a flag: the number is taken by the first line that has an amount, so a zero Post
    // followed by Also lines still opens exactly one voucher.
    newVoucher_ = true;
    Also(day, debit, credit, yen, tax, text);
  }
  void Also(Day day, const std::string& debit, const std::string& credit, int64_t yen, Tax tax, const std::string& text) {
    // Zero and negative amounts are dropped. Callers rely on this when they post a derived figure
    // and its opposite, as with received - paid and paid - received, so that only the positive one
    // lands.
    if (yen <= 0) return;
    if (newVoucher_) {
      ++voucher_;
      lineNo_ = 0;
      newVoucher_ = false;
    }
    Line l;
    l.day = day;
    l.facility = facility_;
    l.debit = debit;
    l.credit = credit;
    l.amount = yen;
    l.text = text;
    l.voucher = voucher_;
    l.lineNo = ++lineNo_;
    if (tax != Tax::None) {
      // 110000 yen contains 10000 of tax, and 6601 contains 600.
      l.tax = yen * 10 / 110;  // 10 percent, contained, fractions dropped
      // Sales carry their tax on the credit side; purchases and sales returns carry it on the
      // debit side.
      l.taxSide = tax == Tax::OnSale ? 2 : 1;
      l.taxAccount = tax == Tax::OnPurchase ? tax_.paid : tax_.received;
      l.explicitTax = tax == Tax::OnSalesReturn;
    }
    int64_t debitTax = l.taxSide == 1 ? l.tax : 0, creditTax = l.taxSide == 2 ? l.tax : 0;
    // Balances stay tax-exclusive. For a 110000 purchase the expense grows by 100000, the credit
    // account falls by 110000 and the paid tax account grows by 10000, so the ledger still sums to
    // zero.
    balances_[{debit, facility_}] += yen - debitTax;
    balances_[{credit, facility_}] -= yen - creditTax;
    if (l.tax) balances_[{l.taxAccount, facility_}] += debitTax - creditTax;
    lines_.push_back(std::move(l));
  }

  // Debit and credit balances over every facility, or of one.
  int64_t Dr(const std::string& kcode) const {
    int64_t sum = 0;
    // All the facilities of one account sit together in the map, starting at the empty facility,
    // so the scan starts at {kcode, ""} and stops at the first other account.
    for (auto it = balances_.lower_bound({kcode, ""}); it != balances_.end() && it->first.first == kcode; ++it)
      sum += it->second;
    return sum;
  }
  // Credit-natured balances, such as loans or sales, read as positive through Cr.
  int64_t Cr(const std::string& kcode) const { return -Dr(kcode); }
  int64_t Dr(const std::string& kcode, const std::string& facility) const {
    // An account never touched at that facility reads 0.
    auto it = balances_.find({kcode, facility});
    return it == balances_.end() ? 0 : it->second;
  }
  int64_t Cr(const std::string& kcode, const std::string& facility) const { return -Dr(kcode, facility); }

  const Ledger& Opening() const { return opening_; }
  const Ledger& Balances() const { return balances_; }
  const std::vector<Line>& Lines() const { return lines_; }

 private:
  const Calendar& cal_;
  TaxAccounts tax_;
  Ledger opening_, balances_;
  std::vector<Line> lines_;
  std::string facility_;
  int voucher_ = 0, lineNo_ = 0;
  // Starts as true, so the first line with an amount opens voucher 1.
  bool newVoucher_ = true;
};

// Profit before the income taxes: revenue less expenses of the profit and loss accounts, the excluded
// ones (taxes, a carried profit) left out.
int64_t Profit(const Journal& j, const Chart& chart, const std::set<std::string>& excluded) {
  int64_t profit = 0;
  for (const auto& [key, raw] : j.Balances()) {
    auto it = chart.find(key.first);
    // Balances are debit minus credit, so credit-balanced revenue adds to the profit and expenses
    // subtract from it. Codes missing from the chart are skipped.
    if (it != chart.end() && it->second.pl && !excluded.count(key.first)) profit -= raw;
  }
  return profit;
}

// ---- Businesses -------------------------------------------------------------------------------------

struct EquityChange {
  int reason;  // KES_HENDOUKEISAN.REC
  std::string kcode;
  int64_t amount;  // positive: the line's balance grows
};

// Holds the shared generator and chart. A business is opened once, run for the previous year, and
// then run for the current year on the carried-forward ledger, keeping its own state such as dues
// and bills between the two runs.
class Business {
 public:
  // Both references must outlive the business.
  Business(Rng& rng, const Chart& chart) : rng_(rng), chart_(chart) {}
  virtual ~Business() = default;
  // The balances at the start of the first simulated year, and the state that goes with them.
  virtual Ledger Open(const Calendar& cal) = 0;
  // One fiscal year; `current` is the data set's own year.
  virtual void Run(Journal& j, bool current) = 0;
  // Where the year's result is carried at the year change.
  virtual Key Retained() const = 0;
  // Balance-sheet accounts that are closed into Retained() as well (the owner's drawings).
  virtual std::set<std::string> ClosedWithProfit() const { return {}; }

  // The openings of the next year: the profit and loss accounts emptied into the retained earnings.
  Ledger CarryForward(const Journal& j) const {
    Ledger next;
    Key retained = Retained();
    std::set<std::string> closed = ClosedWithProfit();
    for (const auto& [key, raw] : j.Balances()) {
      // Zero balances are not carried, so the next opening ledger holds only live rows.
      if (raw == 0) continue;
      auto it = chart_.find(key.first);
      bool pl = it != chart_.end() && it->second.pl;
      // Profit and loss accounts and the closed balance-sheet accounts fold into the retained key,
      // whatever facility held them. Sales of -30000000 and expenses of 25000000 add -5000000, a
      // credit of 5000000, to it. The retained account itself keeps its own keys.
      if ((pl || closed.count(key.first)) && key.first != retained.first)
        next[retained] += raw;
      else
        next[key] += raw;
    }
    return next;
  }

  // Only Corporation fills this, and only during the current year's run.
  std::vector<EquityChange> equityChanges;  // of the current year

 protected:
  // Balances the opening ledger on the retained earnings.
  Ledger Balanced(Ledger l) const {
    int64_t sum = 0;
    for (const auto& [key, raw] : l) sum += raw;
    // Whatever the random openings leave unbalanced goes to the retained key, so the opening
    // ledger sums to zero: assets of 100 against liabilities of 70 put -30, a credit of 30, on it.
    l[Retained()] -= sum;
    return l;
  }
  void Put(Ledger& l, const std::string& kcode, int64_t ownDirectionYen, const std::string& facility = "") const {
    // Amounts are given in the account's own direction and stored as debit minus credit, so
    // 1000000 on a credit-natured loan is stored as -1000000. chart_.at throws for a code not in
    // the chart.
    int side = chart_.at(kcode).side;
    l[{kcode, facility}] += (side == 1 || side == 4) ? ownDirectionYen : -ownDirectionYen;
  }

  Rng& rng_;
  const Chart& chart_;
};

// Account codes of the corporate chart (seed_accounts.sql).
namespace corp {
constexpr const char *kCash = "0111", *kChecking = "0121", *kBank = "0122", *kTimeDeposit = "0123",
                     *kNotesReceivable = "0131", *kReceivable = "0132", *kGoods = "0141", *kProducts = "0142",
                     *kWip = "0143", *kMaterials = "0144", *kPrepaid = "0152", *kOtherReceivable = "0154",
                     *kTaxPaid = "0157", *kAllowance = "0159", *kBuilding = "0161", *kMachinery = "0164",
                     *kVehicles = "0165", *kTools = "0166", *kAccumulatedDepreciation = "0168", *kLand = "0169",
                     *kSoftware = "0181", *kSecurities = "0191", *kDeposits = "0194", *kNotesPayable = "0211",
                     *kPayable = "0212", *kShortLoan = "0213", *kIncomeTaxDue = "0216", *kConsumptionTaxDue = "0217",
                     *kWithheld = "0219", *kTaxReceived = "0221", *kDiscounted = "0223", *kEndorsed = "0224",
                     *kLongLoan = "0231", *kCapital = "0311", *kCapitalReserve = "0321", *kOtherCapitalSurplus = "0322",
                     *kLegalReserve = "0331", *kGeneralReserve = "0332", *kRetained = "0333", *kTreasury = "0341",
                     *kValuation = "0351", *kSales = "0411", *kSalesReturns = "0412", *kOpeningGoods = "0511",
                     *kPurchases = "0512", *kClosingGoods = "0513", *kOpeningMaterials = "0521",
                     *kMaterialPurchases = "0522", *kClosingMaterials = "0523", *kWages = "0531",
                     *kFactoryWelfare = "0533", *kSubcontract = "0541", *kPower = "0551", *kFactoryRepairs = "0553",
                     *kFactoryDepreciation = "0554", *kFactorySupplies = "0555", *kOpeningWip = "0561",
                     *kClosingWip = "0562", *kOfficerPay = "0601", *kSalaries = "0602", *kBonus = "0603",
                     *kWelfare = "0604", *kFreight = "0606", *kAdvertising = "0607", *kEntertainment = "0608",
                     *kMeetings = "0609", *kTravel = "0610", *kCommunication = "0611", *kSupplies = "0612",
                     *kStationery = "0613", *kUtilities = "0614", *kTaxesAndDues = "0615", *kDepreciation = "0616",
                     *kRent = "0617", *kLeases = "0618", *kInsurance = "0619", *kFees = "0621",
                     *kBadDebtProvision = "0622", *kMisc = "0629", *kInterestIncome = "0701", *kMiscIncome = "0703",
                     *kInterestExpense = "0711", *kBillDiscountLoss = "0712", *kIncomeTaxes = "0821";
// Added for sole proprietors.
constexpr const char *kDrawings = "0198", *kOwnerLoan = "0315", *kOwnerCapital = "0316";
}  // namespace corp

// Change reasons of the equity statement (KES_HENDOUKEISAN.REC).
enum Reason {
  kNewShares = 1,
  kDividends = 2,
  kLegalReserveSetAside = 3,
  kNetIncome = 4,
  kTreasuryAcquired = 5,
  kGeneralReserveSetAside = 6,
  kOtherThanShareholdersEquity = 7,
  kUnusedReason = 8,
  kTreasuryDisposed = 1000,  // added by the user: numbered from the generator
};

// Facts of the year the notes speak of.
struct CorporateFacts {
  int64_t sharesStart = 2000, sharesIssued = 0, treasuryStart = 0, treasuryIn = 0, treasuryOut = 0;
  int64_t dividendTotal = 0, dividendPerShare = 0;
  Date meeting, dividendPaid, recordDate;
  int64_t netIncome = 0;
};

// A trading and manufacturing company: credit sales collected by transfer and by bills, some bills
// discounted or endorsed, purchases paid by transfer and by notes, payroll, rent, loans, equity events
// and the year-end closing with inventories, depreciation, taxes.
class Corporation : public Business {
 public:
  using Business::Business;

  // Retained earnings at the empty facility.
  Key Retained() const override { return {corp::kRetained, ""}; }

  Ledger Open(const Calendar& cal) override {
    using namespace corp;
    Ledger l;
    // Each opening is the given figure moved by up to 10 percent and rounded to 10000.
    auto put = [&](const char* k, int64_t v) { Put(l, k, rng_.Around(v, 10, 10000)); };
    put(kCash, 350000);
    put(kChecking, 3000000);
    put(kBank, 14000000);
    put(kTimeDeposit, 5000000);
    put(kGoods, 3500000);
    put(kProducts, 1200000);
    put(kWip, 800000);
    put(kMaterials, 1500000);
    put(kBuilding, 32000000);
    put(kMachinery, 12000000);
    put(kVehicles, 3000000);
    put(kTools, 2000000);
    put(kAccumulatedDepreciation, 18000000);
    put(kLand, 20000000);
    put(kSoftware, 1200000);
    put(kSecurities, 2000000);
    put(kDeposits, 1000000);
    put(kAllowance, 150000);
    put(kLongLoan, 24000000);
    put(kCapital, 10000000);
    put(kCapitalReserve, 2000000);
    put(kLegalReserve, 1000000);
    put(kGeneralReserve, 5000000);
    put(kValuation, 200000);
    // Receivables and payables with their due dates.
    arDue_ = rng_.Around(12500000, 10);
    // The opening receivable is exactly what month 0 collects, since Month pays in the whole of
    // arDue_.
    Put(l, kReceivable, arDue_);
    // Three bills fall due in months 0 and 1: one held, one already discounted and one endorsed.
    // The discounted and endorsed ones also get their contra liabilities, so settling them in
    // Month clears both sides.
    Day d0 = cal.At(0, 9), d1 = cal.At(1, 9);
    for (auto [due, amount, fate] : {std::tuple{d0.date, int64_t{900000}, kHeld}, std::tuple{d1.date, int64_t{600000}, kDiscountedBill},
                                     std::tuple{d1.date.AddDays(5), int64_t{500000}, kEndorsedBill}}) {
      bills_.push_back({due, amount, fate});
      Put(l, kNotesReceivable, amount);
      if (fate == kDiscountedBill) Put(l, kDiscounted, amount);
      if (fate == kEndorsedBill) Put(l, kEndorsed, amount);
    }
    // Two notes payable fall due on day 14 of months 0 and 1.
    for (int m : {0, 1}) {
      notes_.push_back({cal.At(m, 14).date, 750000});
      Put(l, kNotesPayable, 750000);
    }
    apDue_ = rng_.Around(5800000, 10);
    Put(l, kPayable, apDue_);
    // Paid in month 0 by Month.
    withheldDue_ = 420000;
    Put(l, kWithheld, withheldDue_);
    // Last year's income tax; half of it becomes the interim payment in month 7.
    lastTax_ = 2400000;
    Put(l, kIncomeTaxDue, 1200000);
    Put(l, kConsumptionTaxDue, 800000);
    // Drives the dividend and reserves at the month-2 meeting of the first simulated year.
    lastNetIncome_ = 6500000;
    return Balanced(l);
  }

  void Run(Journal& j, bool current) override {
    current_ = current;
    // Only the per-year state is reset. Dues, bills and notes carry into the next year.
    interimTax_ = 0;
    amortized_ = 0;
    premium_ = 0;
    const Calendar& cal = j.Cal();
    for (int m = 0; m < cal.Months(); ++m) {
      Month(j, m);
      // Months 2, 5 and 8 get a quarter closing; the last month gets the year end instead, which
      // does the final premium share itself.
      if (auto closing = cal.ClosingAfter(m)) {
        if (m == cal.Months() - 1)
          YearEnd(j, *closing);
        else
          QuarterClosing(j, *closing, m + 1);
      }
    }
  }

  // Filled during the current year only, for the notes and the summary figures.
  CorporateFacts facts;

 private:
  enum Fate { kHeld, kDiscountedBill, kEndorsedBill };
  struct Bill {
    Date due;
    int64_t amount;
    Fate fate;
  };
  struct Note {
    Date due;
    int64_t amount;
  };

  // Zero amounts and events of the previous year are not recorded.
  void Record(int reason, const char* kcode, int64_t amount) {
    if (current_ && amount) equityChanges.push_back({reason, kcode, amount});
  }

  void Month(Journal& j, int m) {
    using namespace corp;
    const Calendar& cal = j.Cal();
    // Days are clamped into the month, so at(27) in a month of 25 days gives its last day.
    auto at = [&](int day) { return cal.At(m, day); };
    Day end = cal.LastDay(m);
    static const char* kCustomers[] = {"株式会社北斗商会", "有限会社みなと工業", "東西物産株式会社", "株式会社さくら販売"};
    static const char* kSuppliers[] = {"株式会社中央資材", "丸山産業株式会社"};

    // Money for the notes falling due.
    int64_t notesDue = 0;
    // Sums the notes due by the end of the month, including any that are already overdue.
    for (const auto& n : notes_)
      if (n.due <= cal.Last(m)) notesDue += n.amount;
    // Keeps checking at least 1000000 above the notes due: with 2200000 due and 2500000 on hand,
    // it moves RoundTo(4200000, 100000) = 4200000 from the bank.
    if (j.Dr(kChecking) < notesDue + 1000000) j.Post(at(0), kChecking, kBank, RoundTo(notesDue + 2000000, 100000), Tax::None, "当座預金へ資金移動");
    // Borrows 10000000 when the bank is below 6000000; the month-end check repays it once the bank
    // is above 30000000.
    if (j.Dr(kBank) < 6000000) j.Post(at(0), kBank, kShortLoan, 10000000, Tax::None, "短期借入 みらい銀行");

    // Last month's credit sales: three quarters by transfer, the rest by bills.
    if (arDue_ > 0) {
      // A quarter becomes a bill, rounded to 10000: 12500000 gives a bill of 3130000 and 9370000
      // by transfer.
      int64_t bill = RoundTo(arDue_ / 4, 10000);
      j.Post(at(9), kBank, kReceivable, arDue_ - bill, Tax::None, "売掛金回収 振込");
      j.Post(at(9), kNotesReceivable, kReceivable, bill, Tax::None, "売掛金回収 受取手形");
      // Fates cycle held, discounted, endorsed with each collection. An endorsement needs payables
      // at least as large as the bill, otherwise the bill is held.
      Fate fate = static_cast<Fate>(billCount_++ % 3);
      if (fate == kEndorsedBill && apDue_ < bill) fate = kHeld;
      // Each new bill falls due three months after the collection day.
      bills_.push_back({at(9).date.IncMonth(3), bill, fate});
      if (fate == kDiscountedBill) {
        // 3130000 * 6 / 1200 = 15650, which rounds to a fee of 15700.
        int64_t fee = RoundTo(bill * 2 * 3 / 1200, 100);  // two percent a year for three months
        // Discounted and endorsed bills stay in notes receivable, offset by a contra liability,
        // until the due loop settles them.
        j.Post(at(14), kChecking, kDiscounted, bill - fee, Tax::None, "手形割引 みらい銀行");
        j.Also(at(14), kBillDiscountLoss, kDiscounted, fee, Tax::None, "手形割引料");
      } else if (fate == kEndorsedBill) {
        j.Post(at(19), kPayable, kEndorsed, bill, Tax::None, "受取手形裏書譲渡 株式会社中央資材");
        // The endorsed bill settles part of last month's payables before the rest is paid on day
        // 24.
        apDue_ -= bill;
      }
      arDue_ = 0;
    }
    // Bills and notes that fall due.
    for (auto it = bills_.begin(); it != bills_.end();) {
      // Bills due after this month stay in the list, and the others settle now and are erased.
      if (it->due > cal.Last(m)) {
        ++it;
        continue;
      }
      // A due date before this month is settled on its first day, so the line stays inside this
      // month's period.
      Day due{it->due < cal.First(m) ? cal.First(m) : it->due, Calendar::PeriodOfMonth(m)};
      if (it->fate == kHeld) j.Post(due, kBank, kNotesReceivable, it->amount, Tax::None, "受取手形期日入金");
      if (it->fate == kDiscountedBill) j.Post(due, kDiscounted, kNotesReceivable, it->amount, Tax::None, "割引手形決済");
      if (it->fate == kEndorsedBill) j.Post(due, kEndorsed, kNotesReceivable, it->amount, Tax::None, "裏書手形決済");
      it = bills_.erase(it);
    }
    for (auto it = notes_.begin(); it != notes_.end();) {
      if (it->due > cal.Last(m)) {
        ++it;
        continue;
      }
      Day due{it->due < cal.First(m) ? cal.First(m) : it->due, Calendar::PeriodOfMonth(m)};
      // Notes are paid from checking, which the transfer at the top of the month has topped up.
      j.Post(due, kNotesPayable, kChecking, it->amount, Tax::None, "支払手形決済");
      it = notes_.erase(it);
    }
    // Withheld taxes and social insurance of last month.
    j.Post(at(9), kWithheld, kBank, withheldDue_, Tax::None, "源泉所得税等納付");
    // Post skips a zero amount, so a month after nothing was withheld posts nothing.
    withheldDue_ = 0;
    // Taxes of the previous year.
    if (m == 1) {
      j.Post(at(27), kIncomeTaxDue, kBank, j.Cr(kIncomeTaxDue), Tax::None, "法人税等確定納付");
      j.Post(at(27), kBank, kOtherReceivable, j.Dr(kOtherReceivable), Tax::None, "還付金入金");
      j.Post(at(27), kConsumptionTaxDue, kBank, j.Cr(kConsumptionTaxDue), Tax::None, "消費税等確定納付");
    }
    if (m == 7) {
      // Half of last year's tax floored to 100, so 2400000 gives 1200000; the year end deducts it.
      interimTax_ = FloorTo(lastTax_ / 2, 100);
      j.Post(at(27), kIncomeTaxes, kBank, interimTax_, Tax::None, "法人税等中間納付");
    }

    // Sales.
    int64_t credit = 0;
    // Four credit sales of about 4000000 each on random days 0 to 27; their total is collected
    // next month.
    for (const char* customer : kCustomers) {
      int64_t yen = rng_.Around(4000000, 30);
      j.Post(at(static_cast<int>(rng_.Between(0, 27))), kReceivable, kSales, yen, Tax::OnSale, std::string("売上 ") + customer);
      credit += yen;
    }
    j.Post(at(static_cast<int>(rng_.Between(0, 27))), kCash, kSales, rng_.Around(165000, 40, 100), Tax::OnSale, "現金売上");
    if (m % 4 == 2) {
      int64_t yen = rng_.Around(110000, 30, 100);
      // In months 2, 6 and 10 a return against kCustomers[2] lowers what is collected next month.
      j.Post(at(20), kSalesReturns, kReceivable, yen, Tax::OnSalesReturn, std::string("返品 ") + kCustomers[m % 4]);
      credit -= yen;
    }
    // Replaces last month's due, which was collected above.
    arDue_ = credit;

    // Purchases on credit, paid next month.
    int64_t purchased = 0;
    for (const char* supplier : kSuppliers) {
      int64_t yen = rng_.Around(2750000, 25);
      j.Post(at(static_cast<int>(rng_.Between(0, 25))), kPurchases, kPayable, yen, Tax::OnPurchase, std::string("仕入 ") + supplier);
      purchased += yen;
    }
    int64_t material = rng_.Around(1650000, 25), outsourced = rng_.Around(550000, 30);
    j.Post(at(12), kMaterialPurchases, kPayable, material, Tax::OnPurchase, "材料仕入 株式会社中央資材");
    j.Post(at(22), kSubcontract, kPayable, outsourced, Tax::OnPurchase, "外注加工 有限会社協和加工");
    // A fifth of last month's payables, rounded to 10000, is paid by a note due in three months
    // and the rest by transfer: 5800000 due gives 1160000 by note.
    int64_t byNote = RoundTo(apDue_ / 5, 10000);
    j.Post(at(24), kPayable, kBank, apDue_ - byNote, Tax::None, "買掛金支払 振込");
    if (byNote > 0) {
      j.Post(at(24), kPayable, kNotesPayable, byNote, Tax::None, "買掛金支払 支払手形振出");
      notes_.push_back({at(24).date.IncMonth(3), byNote});
    }
    // Next month pays this month's purchases, materials and subcontracting, after any endorsement
    // has lowered the amount.
    apDue_ = purchased + material + outsourced;

    // Payroll on the 25th; withholding and social insurance paid next month.
    auto pay = [&](const char* account, int64_t gross, int withholdingPercent, const char* text) {
      // Both lines share one voucher. 2400000 at 15 percent holds back 360000, pays 2040000, and
      // adds the 360000 to what is due next month.
      int64_t withheld = RoundTo(gross * withholdingPercent / 100, 100);
      j.Post(at(24), account, kBank, gross - withheld, Tax::None, text);
      j.Also(at(24), account, kWithheld, withheld, Tax::None, text);
      withheldDue_ += withheld;
    };
    int64_t salaries = rng_.Around(2400000, 5), wages = rng_.Around(1200000, 8);
    pay(kOfficerPay, 800000, 18, "役員報酬");
    pay(kSalaries, salaries, 15, "給料手当");
    pay(kWages, wages, 15, "賃金");
    // The employer's share is 15 percent of salaries plus officer pay; factory wages get their own
    // account below.
    j.Post(end, kWelfare, kBank, RoundTo((salaries + 800000) * 15 / 100, 100), Tax::None, "社会保険料 会社負担分");
    j.Post(end, kFactoryWelfare, kBank, RoundTo(wages * 15 / 100, 100), Tax::None, "社会保険料 会社負担分 工場");
    // Bonuses come in months 2 and 8, with no withholding.
    if (m == 2 || m == 8) j.Post(at(9), kBonus, kBank, rng_.Around(2500000, 10), Tax::None, m == 2 ? "夏季賞与" : "冬季賞与");

    // Running costs.
    j.Post(at(0), kRent, kBank, 330000, Tax::OnPurchase, "事務所家賃");
    // Fixed rent and lease amounts carry 10 percent contained tax.
    j.Post(at(0), kLeases, kBank, 55000, Tax::OnPurchase, "複合機リース料");
    j.Post(at(18), kUtilities, kBank, rng_.Around(88000, 25, 100), Tax::OnPurchase, "電気・水道料 事務所");
    j.Post(at(18), kPower, kBank, rng_.Around(165000, 25, 100), Tax::OnPurchase, "工場電力料");
    j.Post(at(20), kCommunication, kBank, rng_.Around(44000, 15, 100), Tax::OnPurchase, "電話・インターネット料");
    j.Post(at(21), kFreight, kBank, rng_.Around(110000, 30, 100), Tax::OnPurchase, "運送料");
    j.Post(at(21), kFees, kBank, rng_.Around(6600, 30, 10), Tax::OnPurchase, "振込手数料");
    j.Post(at(16), kFactorySupplies, kBank, rng_.Around(55000, 30, 100), Tax::OnPurchase, "工場消耗品");
    for (int i = 0; i < 3; ++i)
      j.Post(at(static_cast<int>(rng_.Between(0, 27))), kTravel, kCash, rng_.Around(22000, 40, 100), Tax::OnPurchase, "旅費交通費");
    j.Post(at(11), kSupplies, kCash, rng_.Around(33000, 40, 100), Tax::OnPurchase, "消耗品購入");
    j.Post(at(13), kStationery, kCash, rng_.Around(11000, 40, 100), Tax::OnPurchase, "事務用品");
    if (m % 2 == 1) j.Post(at(15), kEntertainment, kCash, rng_.Around(55000, 40, 100), Tax::OnPurchase, "得意先接待");
    if (rng_.Chance(50)) j.Post(at(17), kMeetings, kCash, rng_.Around(8800, 40, 100), Tax::OnPurchase, "打合せ飲食代");
    if (m % 3 == 0) j.Post(at(5), kAdvertising, kBank, rng_.Around(220000, 30, 100), Tax::OnPurchase, "広告掲載料");
    if (m == 4 || m == 10) j.Post(at(12), kFactoryRepairs, kBank, rng_.Around(330000, 30, 100), Tax::OnPurchase, "機械修繕");
    if (m == 2 || m == 5 || m == 8 || m == 10) j.Post(at(27), kTaxesAndDues, kBank, 152000, Tax::None, "固定資産税");
    j.Post(at(23), kMisc, kCash, rng_.Around(5500, 50, 100), Tax::OnPurchase, "雑費");
    // Paid in full in month 0 into prepaid; the quarter closings and the year end move it into
    // expense.
    if (m == 0) {
      premium_ = rng_.Around(1200000, 10);
      j.Post(at(4), kPrepaid, kBank, premium_, Tax::None, "火災保険料 年払");
    }

    // Loans.
    int64_t loan = j.Cr(kLongLoan);
    // Repays up to 400000 a month. Interest is 1.5 percent a year on the balance before repayment,
    // so 24000000 gives 30000.
    j.Post(at(26), kLongLoan, kBank, std::min<int64_t>(loan, 400000), Tax::None, "長期借入金返済 みらい銀行");
    j.Also(at(26), kInterestExpense, kBank, RoundTo(loan * 15 / 12000, 1), Tax::None, "借入金利息");
    // Deposit interest comes in months 5 and 11 only.
    if (m == 5 || m == 11) j.Post(end, kBank, kInterestIncome, rng_.Around(1200, 30, 1), Tax::None, "預金利息");

    // The year's equity events: dividends and reserves after the general meeting, a share issue, treasury shares.
    if (m == 2) Appropriation(j, at(25));
    // 200 new shares at 50000: half goes to capital and half to the capital reserve, 5000000 each.
    if (m == 5 && current_) {
      int64_t half = 200 * 50000 / 2;
      j.Post(at(14), kBank, kCapital, half, Tax::None, "新株発行 払込 200株");
      j.Also(at(14), kBank, kCapitalReserve, half, Tax::None, "新株発行 資本準備金");
      Record(kNewShares, kCapital, half);
      Record(kNewShares, kCapitalReserve, half);
      facts.sharesIssued = 200;
    }
    if (m == 8 && current_) {
      // 20 treasury shares at 50000 each.
      j.Post(at(10), kTreasury, kBank, 20 * 50000, Tax::None, "自己株式取得 20株");
      Record(kTreasuryAcquired, kTreasury, 20 * 50000);
      facts.treasuryIn = 20;
    }
    // Ten of those shares are sold in month 10 at 60000 each: 500000 comes off treasury and 100000
    // goes to surplus.
    if (m == 10 && current_ && facts.treasuryIn > 0) {
      j.Post(at(10), kBank, kTreasury, 10 * 50000, Tax::None, "自己株式処分 10株");
      j.Also(at(10), kBank, kOtherCapitalSurplus, 10 * 10000, Tax::None, "自己株式処分差益");
      // Treasury is a deduction line, so its disposal records a negative change.
      Record(kTreasuryDisposed, kTreasury, -10 * 50000);
      Record(kTreasuryDisposed, kOtherCapitalSurplus, 10 * 10000);
      facts.treasuryOut = 10;
    }

    // Money in hand and in the bank.
    if (j.Dr(kCash) < 300000) j.Post(end, kCash, kBank, 500000, Tax::None, "現金引出");
    // Repays the whole short loan once the bank holds more than 30000000.
    if (j.Cr(kShortLoan) > 0 && j.Dr(kBank) > 30000000)
      j.Post(end, kShortLoan, kBank, j.Cr(kShortLoan), Tax::None, "短期借入金返済 みらい銀行");
  }

  void Appropriation(Journal& j, Day meeting) {
    using namespace corp;
    // No distribution follows a loss or a break-even year.
    if (lastNetIncome_ <= 0) return;
    int64_t shares = facts.sharesStart - facts.treasuryStart;
    // A fifth of last year's net income per share, floored to 50 and held within 100 to 1000:
    // 6500000 over 2000 shares gives 650.
    int64_t perShare = std::clamp<int64_t>(FloorTo(lastNetIncome_ / 5 / shares, 50), 100, 1000);
    int64_t dividend = perShare * shares;
    // Withholding of 20.42 percent, to the yen: 1300000 holds back 265460.
    int64_t withheld = RoundTo(dividend * 2042 / 10000, 1);
    // Paid the day after the meeting, in the meeting's period.
    Day paid{meeting.date.AddDays(1), meeting.period};
    j.Post(paid, kRetained, kBank, dividend - withheld, Tax::None, "剰余金の配当");
    j.Also(paid, kRetained, kWithheld, withheld, Tax::None, "配当金 源泉所得税");
    withheldDue_ += withheld;
    Record(kDividends, kRetained, -dividend);
    // The legal reserve gets a tenth of the dividend, capped at what brings it to a quarter of
    // capital. With capital of 10000000 and a reserve of 1000000 the cap is 1500000, so 130000
    // goes in.
    int64_t reserve = std::min(dividend / 10, j.Cr(kCapital) / 4 - j.Cr(kLegalReserve));
    if (reserve > 0) {
      j.Post(meeting, kRetained, kLegalReserve, reserve, Tax::None, "利益準備金の積立");
      Record(kLegalReserveSetAside, kLegalReserve, reserve);
      Record(kLegalReserveSetAside, kRetained, -reserve);
    }
    // Above 3000000 of net income, a fifth floored to 100000 goes to the general reserve, so
    // 6500000 gives 1300000.
    if (lastNetIncome_ > 3000000) {
      int64_t general = FloorTo(lastNetIncome_ / 5, 100000);
      j.Post(meeting, kRetained, kGeneralReserve, general, Tax::None, "別途積立金の積立");
      Record(kGeneralReserveSetAside, kGeneralReserve, general);
      Record(kGeneralReserveSetAside, kRetained, -general);
    }
    if (current_) {
      facts.meeting = meeting.date;
      facts.dividendPaid = paid.date;
      facts.dividendTotal = dividend;
      facts.dividendPerShare = perShare;
      // The record date is the day before the fiscal year starts.
      facts.recordDate = j.Cal().Start().AddDays(-1);
    }
  }

  // The quarter closings amortise the insurance paid in advance.
  void QuarterClosing(Journal& j, Day day, int monthsDone) {
    // Cumulative share less what has already been taken: a 1200000 premium gives 300000 after 3
    // months and another 300000 after 6.
    int64_t due = premium_ * monthsDone / 12 - amortized_;
    j.Post(day, corp::kInsurance, corp::kPrepaid, due, Tax::None, "保険料 期間按分");
    // A negative catch-up is neither posted nor counted.
    amortized_ += std::max<int64_t>(due, 0);
  }

  void YearEnd(Journal& j, Day ye) {
    using namespace corp;
    const Calendar& cal = j.Cal();
    // The year end also takes the last quarter's share of the premium.
    QuarterClosing(j, ye, cal.Months());
    auto inventory = [&](const char* opening, const char* stock, const char* closing, const char* what) {
      // The opening stock moves to the opening inventory account, and a new closing stock within
      // 12 percent of it is booked, so the stock account ends at the new figure.
      int64_t before = j.Dr(stock);
      j.Post(ye, opening, stock, before, Tax::None, std::string("期首") + what + "振替");
      j.Post(ye, stock, closing, rng_.Around(before, 12, 1000), Tax::None, std::string("期末") + what + "計上");
    };
    inventory(kOpeningGoods, kGoods, kClosingGoods, "商品棚卸高");
    inventory(kOpeningMaterials, kMaterials, kClosingMaterials, "材料棚卸高");
    inventory(kOpeningWip, kWip, kClosingWip, "仕掛品棚卸高");
    int months = cal.Months();
    // The yearly rate is taken on the current balance and prorated by months: a 32000000 building
    // at 3 percent over twelve months gives 960000.
    auto depreciation = [&](const char* asset, int percent) { return RoundTo(j.Dr(asset) * percent * months / 1200, 100); };
    j.Post(ye, kDepreciation, kAccumulatedDepreciation,
           depreciation(kBuilding, 3) + depreciation(kVehicles, 20) + depreciation(kTools, 20), Tax::None, "減価償却費");
    // Machinery depreciation goes to the factory cost account.
    j.Post(ye, kFactoryDepreciation, kAccumulatedDepreciation, depreciation(kMachinery, 10), Tax::None, "減価償却費 工場");
    // Software is amortised directly, without an accumulated account.
    j.Post(ye, kDepreciation, kSoftware, depreciation(kSoftware, 20), Tax::None, "ソフトウェア償却");
    // The allowance is set to 1 percent of receivables and bills, rounded to 1000. With 14000000
    // of receivables and 150000 held, the difference of -10000 is released as income.
    int64_t allowance = RoundTo((j.Dr(kReceivable) + j.Dr(kNotesReceivable)) / 100, 1000) - j.Cr(kAllowance);
    if (allowance > 0) j.Post(ye, kBadDebtProvision, kAllowance, allowance, Tax::None, "貸倒引当金繰入");
    if (allowance < 0) j.Post(ye, kAllowance, kMiscIncome, -allowance, Tax::None, "貸倒引当金戻入");
    // An unrealised gain of about 300000 in 70 percent of years and a loss otherwise. It is
    // recorded as the change outside shareholders' equity.
    int64_t valuation = rng_.Around(300000, 50, 10000) * (rng_.Chance(70) ? 1 : -1);
    if (valuation > 0) j.Post(ye, kSecurities, kValuation, valuation, Tax::None, "その他有価証券評価差額");
    if (valuation < 0) j.Post(ye, kValuation, kSecurities, -valuation, Tax::None, "その他有価証券評価差額");
    Record(kOtherThanShareholdersEquity, kValuation, valuation);
    // Consumption tax of the year.
    int64_t paid = j.Dr(kTaxPaid), received = j.Cr(kTaxReceived);
    // Tax received offsets tax paid, and whichever side remains becomes tax due or a refund
    // receivable; the negative posting is skipped. 9000000 received against 6000000 paid leaves
    // 3000000 due.
    j.Post(ye, kTaxReceived, kTaxPaid, std::min(paid, received), Tax::None, "仮払消費税相殺");
    j.Post(ye, kTaxReceived, kConsumptionTaxDue, received - paid, Tax::None, "消費税等確定額");
    j.Post(ye, kOtherReceivable, kTaxPaid, paid - received, Tax::None, "消費税等還付額");
    // Income taxes.
    int64_t profit = Profit(j, chart_, {kIncomeTaxes});
    // 30 percent floored to 100, with a minimum of 70000, so a loss still pays 70000.
    int64_t tax = std::max<int64_t>(70000, FloorTo(profit * 30 / 100, 100));
    // Only what exceeds the interim payment is due; a larger interim payment becomes a refund on
    // the next line.
    j.Post(ye, kIncomeTaxes, kIncomeTaxDue, tax - interimTax_, Tax::None, "法人税、住民税及び事業税");
    j.Post(ye, kOtherReceivable, kIncomeTaxes, interimTax_ - tax, Tax::None, "法人税等還付額");
    lastTax_ = tax;
    // Feeds next year's dividend and reserves.
    lastNetIncome_ = profit - tax;
    if (current_) facts.netIncome = lastNetIncome_;
  }

  bool current_ = false;
  std::vector<Bill> bills_;
  std::vector<Note> notes_;
  // Counts collections across both years, so the cycle of bill fates continues over the year
  // change.
  int billCount_ = 0;
  int64_t arDue_ = 0, apDue_ = 0, withheldDue_ = 0;
  int64_t lastTax_ = 0, interimTax_ = 0, lastNetIncome_ = 0;
  int64_t premium_ = 0, amortized_ = 0;
};

// A small shop kept by its owner: cash and credit sales, purchases, one employee, private drawings.
class SoleProprietor : public Business {
 public:
  using Business::Business;

  // The result of the year is carried into the owner's capital.
  Key Retained() const override { return {corp::kOwnerCapital, ""}; }
  // Drawings and the owner's loan are emptied into owner's capital at the year change, so each
  // year starts them from zero.
  std::set<std::string> ClosedWithProfit() const override { return {corp::kDrawings, corp::kOwnerLoan}; }

  Ledger Open(const Calendar&) override {
    using namespace corp;
    Ledger l;
    auto put = [&](const char* k, int64_t v) { Put(l, k, rng_.Around(v, 10, 10000)); };
    put(kCash, 300000);
    put(kBank, 3200000);
    put(kGoods, 1200000);
    put(kTools, 1500000);
    put(kVehicles, 2000000);
    put(kAccumulatedDepreciation, 1200000);
    put(kDeposits, 500000);
    put(kLongLoan, 3000000);
    put(kConsumptionTaxDue, 200000);
    arDue_ = rng_.Around(1100000, 10);
    Put(l, kReceivable, arDue_);
    apDue_ = rng_.Around(1700000, 10);
    Put(l, kPayable, apDue_);
    withheldDue_ = 15000;
    Put(l, kWithheld, withheldDue_);
    return Balanced(l);
  }

  // There are no quarter closings and no income tax expense; the owner's income tax is paid as
  // drawings in month 2.
  void Run(Journal& j, bool) override {
    using namespace corp;
    const Calendar& cal = j.Cal();
    for (int m = 0; m < cal.Months(); ++m) {
      auto at = [&](int day) { return cal.At(m, day); };
      Day end = cal.LastDay(m);
      // Last month's receivables and payables are settled in full.
      j.Post(at(9), kBank, kReceivable, arDue_, Tax::None, "売掛金回収");
      j.Post(at(9), kWithheld, kBank, withheldDue_, Tax::None, "源泉所得税納付");
      j.Post(at(24), kPayable, kBank, apDue_, Tax::None, "買掛金支払");
      for (int week = 0; week < 4; ++week)
        j.Post(at(week * 7 + 6), kCash, kSales, rng_.Around(600000, 25, 100), Tax::OnSale, "店頭売上");
      arDue_ = 0;
      for (int i = 0; i < 2; ++i) {
        int64_t yen = rng_.Around(550000, 30, 100);
        j.Post(at(static_cast<int>(rng_.Between(0, 27))), kReceivable, kSales, yen, Tax::OnSale, i ? "売上 喫茶むさしの" : "売上 民宿あおば");
        arDue_ += yen;
      }
      apDue_ = 0;
      for (int i = 0; i < 2; ++i) {
        int64_t yen = rng_.Around(900000, 25, 100);
        j.Post(at(static_cast<int>(rng_.Between(0, 25))), kPurchases, kPayable, yen, Tax::OnPurchase, "仕入 青果卸 東都市場");
        apDue_ += yen;
      }
      // Deposits the cash above 300000, rounded to 10000: 1264000 on hand deposits 960000, and a
      // balance under 300000 deposits nothing.
      j.Post(at(27), kBank, kCash, RoundTo(std::max<int64_t>(j.Dr(kCash) - 300000, 0), 10000), Tax::None, "売上金預入");
      j.Post(at(24), kSalaries, kBank, 235000, Tax::None, "給料手当");
      j.Also(at(24), kSalaries, kWithheld, 15000, Tax::None, "給料手当 源泉所得税");
      // Replaces the due, since the same 15000 is withheld every month.
      withheldDue_ = 15000;
      j.Post(at(0), kRent, kBank, 165000, Tax::OnPurchase, "店舗家賃");
      j.Post(at(18), kUtilities, kBank, rng_.Around(42000, 25, 100), Tax::OnPurchase, "電気・ガス・水道料");
      j.Post(at(20), kCommunication, kBank, rng_.Around(15400, 15, 100), Tax::OnPurchase, "電話料");
      j.Post(at(12), kSupplies, kCash, rng_.Around(22000, 40, 100), Tax::OnPurchase, "消耗品購入");
      j.Post(at(14), kTravel, kCash, rng_.Around(16500, 40, 100), Tax::OnPurchase, "ガソリン代");
      j.Post(at(21), kFreight, kCash, rng_.Around(8800, 40, 100), Tax::OnPurchase, "配送料");
      int64_t loan = j.Cr(kLongLoan);
      // Repays up to 50000. Interest is 2 percent a year on the balance before repayment, so
      // 3000000 gives 5000.
      j.Post(at(26), kLongLoan, kBank, std::min<int64_t>(loan, 50000), Tax::None, "借入金返済 信用金庫");
      j.Also(at(26), kInterestExpense, kBank, RoundTo(loan * 2 / 1200, 1), Tax::None, "借入金利息");
      j.Post(at(25), kDrawings, kBank, 350000, Tax::None, "生活費");
      if (m == 2) {
        // The owner's income tax is a private cost and goes to drawings.
        j.Post(at(14), kDrawings, kBank, rng_.Around(280000, 20), Tax::None, "所得税 確定申告納付");
        j.Post(at(14), kConsumptionTaxDue, kBank, j.Cr(kConsumptionTaxDue), Tax::None, "消費税等確定納付");
      }
      if (m == 6) j.Post(at(3), kBank, kOwnerLoan, 500000, Tax::None, "事業用口座へ入金");
      // Deposit interest belongs to the owner and is credited to the owner's loan. In a
      // twelve-month year both conditions hit the same month, so it is posted once.
      if (m == 11 || m == cal.Months() - 1) j.Post(end, kBank, kOwnerLoan, rng_.Around(300, 30, 1), Tax::None, "普通預金利息");
      // The owner puts in 1000000 whenever the bank falls below 500000.
      if (j.Dr(kBank) < 500000) j.Post(end, kBank, kOwnerLoan, 1000000, Tax::None, "事業用口座へ入金");
    }
    Day ye = cal.YearEnd();
    int64_t goods = j.Dr(kGoods);
    j.Post(ye, kOpeningGoods, kGoods, goods, Tax::None, "期首商品棚卸高振替");
    j.Post(ye, kGoods, kClosingGoods, rng_.Around(goods, 12), Tax::None, "期末商品棚卸高計上");
    j.Post(ye, kDepreciation, kAccumulatedDepreciation,
           RoundTo((j.Dr(kTools) * 20 + j.Dr(kVehicles) * 25) * cal.Months() / 1200, 100), Tax::None, "減価償却費");
    int64_t paid = j.Dr(kTaxPaid), received = j.Cr(kTaxReceived);
    j.Post(ye, kTaxReceived, kTaxPaid, std::min(paid, received), Tax::None, "仮払消費税相殺");
    j.Post(ye, kTaxReceived, kConsumptionTaxDue, received - paid, Tax::None, "消費税等確定額");
    j.Post(ye, kOtherReceivable, kTaxPaid, paid - received, Tax::None, "消費税等還付額");
  }

 private:
  int64_t arDue_ = 0, apDue_ = 0, withheldDue_ = 0;
};

// ---- Medical corporation ----------------------------------------------------------------------------

namespace med {
constexpr const char *kCash = "0111", *kBank = "0121", *kTimeDeposit = "0122", *kReceivable = "0131",
                     *kDrugs = "0141", *kMaterials = "0142", *kPrepaid = "0152", *kOtherReceivable = "0132",
                     *kTaxPaid = "0157", *kAllowance = "0159", *kBuilding = "0161", *kMedicalEquipment = "0164",
                     *kOtherEquipment = "0166", *kAccumulatedDepreciation = "0168", *kLand = "0169",
                     *kSoftware = "0181", *kDeposits = "0194", *kPayable = "0212", *kShortLoan = "0213",
                     *kAccrued = "0214", *kIncomeTaxDue = "0216", *kConsumptionTaxDue = "0217", *kWithheld = "0219",
                     *kTaxReceived = "0221", *kBonusProvision = "0222", *kLongLoan = "0231",
                     *kRetirementProvision = "0232", *kFund = "0311", *kFacilityReserve = "0342",
                     *kGeneralReserve = "0341", *kInpatient = "0411", *kRoomCharge = "0412", *kOutpatient = "0413",
                     *kSelfPay = "0414", *kAssessmentCut = "0415", *kNursing = "0421", *kCareSupport = "0422",
                     *kDrugCost = "0611", *kMaterialCost = "0612", *kOfficerPay = "0621", *kSalaries = "0622",
                     *kBonus = "0623", *kBonusProvisionCost = "0624", *kRetirementCost = "0625", *kWelfare = "0626",
                     *kLabFees = "0631", *kCatering = "0632", *kDepreciation = "0641", *kLeases = "0642",
                     *kRent = "0643", *kRepairs = "0644", *kTraining = "0651", *kBenefits = "0661",
                     *kTravel = "0662", *kCommunication = "0663", *kSupplies = "0664", *kUtilities = "0665",
                     *kInsurance = "0666", *kTaxesAndDues = "0667", *kBadDebtProvision = "0668", *kMisc = "0669",
                     *kNonDeductibleTax = "0671", *kInterestIncome = "0711", *kMiscIncome = "0712",
                     *kInterestExpense = "0721", *kIncomeTaxes = "0911", *kCarried = "0931", *kSundry = "0999";

struct AccountRow {
  const char* kcode;
  const char* name;
  const char* group;
  // TAISHAKU: 1 debit-natured and 3 credit-natured. 4 is used for the assessment cut, a revenue
  // deduction that Put treats as debit-natured.
  int side;
};

// The chart of a medical corporation in the facility form's groups (GROUPM1 = GROUPM2 = GROUPM3).
// 前期繰越利益 sits at 9300, outside the balance sheet: it feeds 当期未処分利益 of both statements.
const AccountRow kAccounts[] = {
    {kCash, "現金", "1100", 1},
    {kBank, "普通預金", "1110", 1},
    {kTimeDeposit, "定期預金", "1110", 1},
    {kReceivable, "医業未収金", "1140", 1},
    {kOtherReceivable, "未収金", "1150", 1},
    {kDrugs, "医薬品", "1200", 1},
    {kMaterials, "診療材料", "1210", 1},
    {kPrepaid, "前払費用", "1310", 1},
    {kTaxPaid, "仮払消費税", "1360", 1},
    {kAllowance, "貸倒引当金", "1370", 2},
    {kBuilding, "建物", "1400", 1},
    {kMedicalEquipment, "医療用器械備品", "1430", 1},
    {kOtherEquipment, "その他の器械備品", "1450", 1},
    {kAccumulatedDepreciation, "減価償却累計額", "1500", 2},
    {kLand, "土地", "1540", 1},
    {kSoftware, "ソフトウェア", "1600", 1},
    {kDeposits, "差入保証金", "1730", 1},
    {kPayable, "買掛金", "2110", 3},
    {kShortLoan, "短期借入金", "2120", 3},
    {kAccrued, "未払金", "2130", 3},
    {kIncomeTaxDue, "未払法人税等", "2140", 3},
    {kConsumptionTaxDue, "未払消費税等", "2140", 3},
    {kWithheld, "預り金", "2150", 3},
    {kTaxReceived, "仮受消費税", "2160", 3},
    {kBonusProvision, "賞与引当金", "2160", 3},
    {kLongLoan, "長期借入金", "2200", 3},
    {kRetirementProvision, "退職給付引当金", "2210", 3},
    {kFund, "資本金", "3110", 3},  // printed as 基金 when the corporation has a fund
    {kGeneralReserve, "別途積立金", "3400", 3},
    {kFacilityReserve, "施設整備積立金", "3400", 3},
    {kInpatient, "入院診療収益", "4100", 3},
    {kRoomCharge, "室料差額収益", "4100", 3},
    {kOutpatient, "外来診療収益", "4100", 3},
    {kSelfPay, "その他の医業収益", "4110", 3},
    {kAssessmentCut, "保険等査定減", "4120", 4},
    {kNursing, "訪問看護収益", "4200", 3},
    {kCareSupport, "居宅介護支援収益", "4200", 3},
    {kDrugCost, "医薬品費", "6100", 1},
    {kMaterialCost, "診療材料費", "6100", 1},
    {kOfficerPay, "役員報酬", "6200", 1},
    {kSalaries, "給料", "6200", 1},
    {kBonus, "賞与", "6200", 1},
    {kBonusProvisionCost, "賞与引当金繰入額", "6200", 1},
    {kRetirementCost, "退職給付費用", "6200", 1},
    {kWelfare, "法定福利費", "6200", 1},
    {kLabFees, "検査委託費", "6300", 1},
    {kCatering, "給食委託費", "6300", 1},
    {kDepreciation, "減価償却費", "6400", 1},
    {kLeases, "器機賃借料", "6400", 1},
    {kRent, "地代家賃", "6400", 1},
    {kRepairs, "修繕費", "6400", 1},
    {kTraining, "研究研修費", "6500", 1},
    {kBenefits, "福利厚生費", "6600", 1},
    {kTravel, "旅費交通費", "6600", 1},
    {kCommunication, "通信費", "6600", 1},
    {kSupplies, "消耗品費", "6600", 1},
    {kUtilities, "水道光熱費", "6600", 1},
    {kInsurance, "保険料", "6600", 1},
    {kTaxesAndDues, "租税公課", "6600", 1},
    {kBadDebtProvision, "貸倒引当金繰入額", "6600", 1},
    {kMisc, "雑費", "6600", 1},
    {kNonDeductibleTax, "控除対象外消費税等負担額", "6700", 1},
    {kInterestIncome, "受取利息", "7100", 3},
    {kMiscIncome, "雑収入", "7100", 3},
    {kInterestExpense, "支払利息", "7200", 1},
    {kIncomeTaxes, "法人税、住民税及び事業税", "9100", 1},
    {kCarried, "前期繰越利益", "9300", 3},
    {kSundry, "諸口", "9900", 1},
};

// Monthly figures per facility; a zero means the site has no such revenue or cost.
struct Site {
  const char* code;
  const char* name;
  int kind;  // MB_JIGYOU: 8 main medical business, 4 ancillary
  int64_t inpatient, roomCharge, outpatient, selfPay, nursing, careSupport;
  int64_t drugs, materials, staffPay, officerPay, labFees, catering, rent, utilities, leases, travel;
};

const Site kSites[] = {
    {"001", "本院", 8, 15000000, 600000, 6500000, 330000, 0, 0, 3300000, 1100000, 7500000, 1200000, 550000, 1100000, 0,
     660000, 330000, 22000},
    {"002", "分院", 8, 0, 0, 8000000, 220000, 0, 0, 2000000, 440000, 3000000, 0, 330000, 0, 550000, 220000, 110000, 11000},
    {"003", "訪問看護ステーション", 4, 0, 0, 0, 0, 2900000, 500000, 0, 110000, 1800000, 0, 0, 0, 220000, 66000, 0,
     110000},
};

}  // namespace med

// Facts of the year the appropriation registers speak of.
struct MedicalFacts {
  int64_t netIncome = 0;
  int64_t proposedFacilityReserve = 0, proposedGeneralReserve = 0;
};

// A medical corporation with a hospital, a clinic and a visiting-nurse station. Insurance claims are
// paid two months later; everything of the corporation as a whole is kept at the hospital.
class MedicalCorporation : public Business {
 public:
  using Business::Business;

  // Carried profit at the hospital's code, so the year's result lands there whatever site earned
  // it.
  Key Retained() const override { return {med::kCarried, kHead}; }

  Ledger Open(const Calendar&) override {
    using namespace med;
    Ledger l;
    auto put = [&](const char* k, int64_t v, const char* site) { Put(l, k, rng_.Around(v, 10, 10000), site); };
    for (const Site& s : kSites) {
      // Two claims are queued per site to match the two-month payment lag, and the opening
      // receivable is twice the monthly claim.
      int64_t claim = InsuranceClaim(s);
      claims_[s.code] = {claim, claim};
      Put(l, kReceivable, 2 * claim, s.code);
      apDue_[s.code] = Purchases(s);
      Put(l, kPayable, apDue_[s.code], s.code);
      // Withholding due in month 0, at 15 percent of staff and officer pay.
      withheldDue_[s.code] = RoundTo((s.staffPay + s.officerPay) * 15 / 100, 100);
      Put(l, kWithheld, withheldDue_[s.code], s.code);
      put(kCash, 300000, s.code);
      put(kBonusProvision, s.staffPay / 2, s.code);
      put(kRetirementProvision, s.staffPay * 3, s.code);
    }
    put(kBank, 25000000, "001");
    put(kBank, 6000000, "002");
    put(kBank, 3000000, "003");
    put(kTimeDeposit, 10000000, "001");
    put(kDrugs, 2000000, "001");
    put(kDrugs, 1000000, "002");
    put(kMaterials, 800000, "001");
    put(kMaterials, 200000, "002");
    put(kMaterials, 60000, "003");
    put(kBuilding, 150000000, "001");
    put(kMedicalEquipment, 60000000, "001");
    put(kMedicalEquipment, 15000000, "002");
    put(kOtherEquipment, 8000000, "001");
    put(kOtherEquipment, 4000000, "003");
    put(kAccumulatedDepreciation, 70000000, "001");
    put(kAccumulatedDepreciation, 6000000, "002");
    put(kAccumulatedDepreciation, 2000000, "003");
    put(kLand, 40000000, "001");
    put(kSoftware, 3000000, "001");
    put(kDeposits, 3000000, "002");
    put(kDeposits, 1000000, "003");
    put(kIncomeTaxDue, 3000000, "001");
    put(kLongLoan, 120000000, "001");
    put(kFund, 30000000, "001");
    put(kGeneralReserve, 5000000, "001");
    put(kFacilityReserve, 10000000, "001");
    lastTax_ = 6000000;
    // Last year's facility reserve proposal, carried out in month 2.
    proposal_ = 3000000;
    return Balanced(l);
  }

  void Run(Journal& j, bool current) override {
    const Calendar& cal = j.Cal();
    interimTax_ = 0;
    depreciatedMonths_ = 0;
    for (int m = 0; m < cal.Months(); ++m) {
      // Each month runs all three sites, then the postings of the corporation as a whole at the
      // hospital.
      for (const med::Site& s : med::kSites) Month(j, m, s);
      Head(j, m);
      if (auto closing = cal.ClosingAfter(m)) {
        // Depreciation runs at every closing, the year end included, for the months since the
        // previous one.
        Depreciate(j, *closing, m + 1);
        if (m == cal.Months() - 1) YearEnd(j, *closing, current);
      }
    }
  }

  MedicalFacts facts;

 private:
  static constexpr const char* kHead = "001";

  // The expected monthly claim: 90 percent of inpatient and nursing revenue, 70 percent of
  // outpatient and all of care support. The hospital claims 13500000 + 4550000 = 18050000.
  static int64_t InsuranceClaim(const med::Site& s) {
    return s.inpatient * 9 / 10 + s.outpatient * 7 / 10 + s.nursing * 9 / 10 + s.careSupport;
  }
  static int64_t Purchases(const med::Site& s) { return s.drugs + s.materials; }

  void Month(Journal& j, int m, const med::Site& s) {
    using namespace med;
    const Calendar& cal = j.Cal();
    auto at = [&](int day) { return cal.At(m, day); };
    Day end = cal.LastDay(m);
    // Every line from here until the next Facility call carries this site's code.
    j.Facility(s.code);
    std::string site = s.code;

    // Claims of two months ago are paid, less what the reviewers cut.
    auto& claims = claims_[site];
    // The queue holds two claims when a month starts (two from Open, one popped and one pushed
    // each month), so the oldest is paid less 0.3 percent: 18050000 loses 54150.
    if (claims.size() >= 2) {
      int64_t claim = claims.front(), cut = RoundTo(claim * 3 / 1000, 1);
      claims.pop_front();
      j.Post(at(19), kBank, kReceivable, claim - cut, Tax::None, "診療報酬入金 支払基金・国保連");
      j.Also(at(19), kAssessmentCut, kReceivable, cut, Tax::None, "保険査定減");
    }
    j.Post(at(9), kWithheld, kBank, withheldDue_[site], Tax::None, "源泉所得税等納付");
    j.Post(at(24), kPayable, kBank, apDue_[site], Tax::None, "買掛金支払 医薬品卸");
    // The site's own consumption tax due from last year's year end is paid in month 1.
    if (m == 1) j.Post(at(27), kConsumptionTaxDue, kBank, j.Cr(kConsumptionTaxDue, site), Tax::None, "消費税等確定納付");

    // This month's revenue: the insurance part is claimed, the patients pay the rest in cash.
    auto revenue = [&](const char* account, int64_t monthly, int insurancePercent, const char* text) {
      // A site without this revenue posts nothing and claims nothing.
      if (monthly == 0) return int64_t{0};
      int64_t yen = rng_.Around(monthly, 12);
      int64_t insured = RoundTo(yen * insurancePercent / 100, 1);
      // Revenue is posted on the month's last day, the insured part as a receivable and the rest
      // as cash taken at the window.
      j.Post(end, kReceivable, account, insured, Tax::None, std::string(text) + " 保険請求分");
      j.Post(end, kCash, account, yen - insured, Tax::None, std::string(text) + " 窓口収入");
      return insured;
    };
    int64_t claim = revenue(kInpatient, s.inpatient, 90, "入院診療");
    claim += revenue(kOutpatient, s.outpatient, 70, "外来診療");
    claim += revenue(kNursing, s.nursing, 90, "訪問看護");
    claim += revenue(kCareSupport, s.careSupport, 100, "居宅介護支援");
    // Paid two months from now.
    claims.push_back(claim);
    if (s.roomCharge) j.Post(end, kCash, kRoomCharge, rng_.Around(s.roomCharge, 20), Tax::None, "差額ベッド代");
    if (s.selfPay) j.Post(end, kCash, kSelfPay, rng_.Around(s.selfPay, 30, 100), Tax::OnSale, "自費診療・文書料");
    // Deposits the site's cash above 300000, rounded to 10000.
    j.Post(end, kBank, kCash, RoundTo(std::max<int64_t>(j.Dr(kCash, site) - 300000, 0), 10000), Tax::None, "窓口収入預入");

    // Purchases, paid next month.
    int64_t drugs = s.drugs ? rng_.Around(s.drugs, 15) : 0, materials = rng_.Around(s.materials, 15);
    // The drugs amount was set to 0 above for a site without drugs rather than passed through
    // Around, which would give one unit; Post then skips the zero.
    j.Post(at(14), kDrugCost, kPayable, drugs, Tax::OnPurchase, "医薬品仕入 株式会社メディカル東邦");
    j.Post(at(16), kMaterialCost, kPayable, materials, Tax::OnPurchase, "診療材料仕入 株式会社メディカル東邦");
    apDue_[site] = drugs + materials;

    // Payroll.
    auto pay = [&](const char* account, int64_t gross, const char* text) {
      // A site without officer pay posts nothing for it.
      if (gross == 0) return;
      int64_t withheld = RoundTo(gross * 15 / 100, 100);
      j.Post(at(24), account, kBank, gross - withheld, Tax::None, text);
      j.Also(at(24), account, kWithheld, withheld, Tax::None, text);
    };
    int64_t staff = rng_.Around(s.staffPay, 4);
    pay(kOfficerPay, s.officerPay, "役員報酬");
    pay(kSalaries, staff, "職員給料");
    // What is due next month, the two parts rounded separately as pay rounds them.
    withheldDue_[site] = RoundTo(staff * 15 / 100, 100) + RoundTo(s.officerPay * 15 / 100, 100);
    j.Post(end, kWelfare, kBank, RoundTo((staff + s.officerPay) * 15 / 100, 100), Tax::None, "社会保険料 法人負担分");
    if (m == 2 || m == 8) {
      // The summer bonus first uses up the provision made at the last year end, and the winter
      // bonus is all expense.
      int64_t bonus = RoundTo(s.staffPay, 10000), provided = m == 2 ? std::min(bonus, j.Cr(kBonusProvision, site)) : 0;
      j.Post(at(9), kBonusProvision, kBank, provided, Tax::None, "賞与支給 引当金取崩");
      j.Post(at(9), kBonus, kBank, bonus - provided, Tax::None, m == 2 ? "夏季賞与" : "冬季賞与");
    }

    // Running costs.
    j.Post(at(0), kRent, kBank, s.rent, Tax::OnPurchase, "建物賃借料");
    // Post skips the zero rent or lease of a site that has none.
    j.Post(at(0), kLeases, kBank, s.leases, Tax::OnPurchase, "医療機器リース料");
    if (s.labFees) j.Post(at(20), kLabFees, kBank, rng_.Around(s.labFees, 20, 100), Tax::OnPurchase, "検体検査委託");
    if (s.catering) j.Post(at(20), kCatering, kBank, rng_.Around(s.catering, 10, 100), Tax::OnPurchase, "患者給食委託");
    j.Post(at(18), kUtilities, kBank, rng_.Around(s.utilities, 20, 100), Tax::OnPurchase, "電気・ガス・水道料");
    j.Post(at(20), kCommunication, kBank, rng_.Around(33000, 20, 100), Tax::OnPurchase, "電話・通信料");
    j.Post(at(11), kSupplies, kCash, rng_.Around(44000, 40, 100), Tax::OnPurchase, "消耗品購入");
    j.Post(at(13), kTravel, kCash, rng_.Around(s.travel, 30, 100), Tax::OnPurchase, "交通費・ガソリン代");
    if (m % 3 == 1) j.Post(at(15), kBenefits, kCash, rng_.Around(33000, 40, 100), Tax::OnPurchase, "職員福利厚生");
    if (m % 4 == 3) j.Post(at(17), kTraining, kBank, rng_.Around(55000, 40, 100), Tax::OnPurchase, "学会参加費・研修費");
    if (rng_.Chance(25)) j.Post(at(12), kRepairs, kBank, rng_.Around(165000, 40, 100), Tax::OnPurchase, "設備修繕");
    j.Post(at(23), kMisc, kCash, rng_.Around(5500, 50, 100), Tax::OnPurchase, "雑費");
    if (m == 0) j.Post(at(4), kInsurance, kBank, rng_.Around(240000, 10), Tax::None, "医師賠償責任保険・火災保険");

    // Short loans are borrowed and repaid per site, on that site's own bank balance.
    if (j.Dr(kBank, site) < 2000000) j.Post(end, kBank, kShortLoan, 5000000, Tax::None, "短期借入 医療福祉銀行");
    if (j.Cr(kShortLoan, site) > 0 && j.Dr(kBank, site) > 20000000)
      j.Post(end, kShortLoan, kBank, j.Cr(kShortLoan, site), Tax::None, "短期借入金返済 医療福祉銀行");
  }

  // What belongs to the corporation as a whole, kept at the hospital.
  void Head(Journal& j, int m) {
    using namespace med;
    const Calendar& cal = j.Cal();
    auto at = [&](int day) { return cal.At(m, day); };
    j.Facility(kHead);
    // Interest is 1 percent a year on the balance before repayment, so 120000000 gives 100000.
    int64_t loan = j.Cr(kLongLoan);
    j.Post(at(26), kLongLoan, kBank, std::min<int64_t>(loan, 1000000), Tax::None, "長期借入金返済 福祉医療機構");
    j.Also(at(26), kInterestExpense, kBank, RoundTo(loan / 1200, 1), Tax::None, "借入金利息");
    if (m == 5 || m == 11) j.Post(cal.LastDay(m), kBank, kInterestIncome, rng_.Around(2500, 30, 1), Tax::None, "預金利息");
    if (m == 1) {
      // Income tax due and refunds are summed over every facility, but are kept only at the head.
      j.Post(at(27), kIncomeTaxDue, kBank, j.Cr(kIncomeTaxDue), Tax::None, "法人税等確定納付");
      j.Post(at(27), kBank, kOtherReceivable, j.Dr(kOtherReceivable), Tax::None, "還付金入金");
    }
    // Carries out last year's proposal by moving it from carried profit to the facility reserve.
    if (m == 2) j.Post(at(25), kCarried, kFacilityReserve, proposal_, Tax::None, "利益処分 施設整備積立金");
    if (m == 5) {
      // Equipment bought on account with tax; the whole accrued balance at the head, tax included,
      // is paid the next month.
      j.Post(at(7), kMedicalEquipment, kAccrued, rng_.Around(3300000, 10, 10000), Tax::OnPurchase, "超音波診断装置 購入");
      equipmentDue_ = j.Cr(kAccrued, kHead);
    }
    if (m == 6) j.Post(at(9), kAccrued, kBank, equipmentDue_, Tax::None, "器械購入代金支払");
    if (m == 7) {
      interimTax_ = FloorTo(lastTax_ / 2, 100);
      j.Post(at(27), kIncomeTaxes, kBank, interimTax_, Tax::None, "法人税等中間納付");
    }
  }

  // Depreciation by the quarter, at every closing period.
  void Depreciate(Journal& j, Day day, int monthsDone) {
    using namespace med;
    // Months since the last closing: 3 for each quarter, and a seven-month year ends with 1.
    int months = monthsDone - depreciatedMonths_;
    depreciatedMonths_ = monthsDone;
    for (const Site& s : kSites) {
      j.Facility(s.code);
      // Yearly rates of 3, 12 and 20 percent prorated by months: a building of 150000000 over
      // three months gives 1125000.
      int64_t yen = (j.Dr(kBuilding, s.code) * 3 + j.Dr(kMedicalEquipment, s.code) * 12 + j.Dr(kOtherEquipment, s.code) * 20) *
                    months / 1200;
      j.Post(day, kDepreciation, kAccumulatedDepreciation, RoundTo(yen, 100), Tax::None, "減価償却費 四半期計上");
    }
  }

  void YearEnd(Journal& j, Day ye, bool current) {
    using namespace med;
    for (const Site& s : kSites) {
      j.Facility(s.code);
      std::string site = s.code;
      auto stock = [&](const char* asset, const char* cost, const char* what) {
        int64_t before = j.Dr(asset, site);
        j.Post(ye, cost, asset, before, Tax::None, std::string("期首") + what + "振替");
        // A site with no stock books none, since Around would turn zero into one unit.
        j.Post(ye, asset, cost, before ? rng_.Around(before, 12) : 0, Tax::None, std::string("期末") + what + "計上");
      };
      stock(kDrugs, kDrugCost, "医薬品棚卸高");
      stock(kMaterials, kMaterialCost, "診療材料棚卸高");
      // Provisions of half and a quarter of the monthly staff pay, rounded to 10000.
      j.Post(ye, kBonusProvisionCost, kBonusProvision, RoundTo(s.staffPay / 2, 10000), Tax::None, "賞与引当金繰入");
      j.Post(ye, kRetirementCost, kRetirementProvision, RoundTo(s.staffPay / 4, 10000), Tax::None, "退職給付費用");
      // The allowance is set to 1 percent of the site's receivables, rounded to 1000, and the
      // difference is provided or released.
      int64_t allowance = RoundTo(j.Dr(kReceivable, site) / 100, 1000) - j.Cr(kAllowance, site);
      if (allowance > 0) j.Post(ye, kBadDebtProvision, kAllowance, allowance, Tax::None, "貸倒引当金繰入");
      if (allowance < 0) j.Post(ye, kAllowance, kMiscIncome, -allowance, Tax::None, "貸倒引当金戻入");
      // Medical fees are exempt: most of the tax paid cannot be deducted.
      int64_t paid = j.Dr(kTaxPaid, site), received = j.Cr(kTaxReceived, site);
      // Tax received offsets tax paid first. The rest of the tax paid is expensed as
      // non-deductible, and a surplus of tax received becomes tax due; only one of the last two
      // postings lands.
      j.Post(ye, kTaxReceived, kTaxPaid, std::min(paid, received), Tax::None, "仮払消費税相殺");
      j.Post(ye, kNonDeductibleTax, kTaxPaid, paid - received, Tax::None, "控除対象外消費税等");
      j.Post(ye, kTaxReceived, kConsumptionTaxDue, received - paid, Tax::None, "消費税等確定額");
    }
    j.Facility(kHead);
    // Carried profit is left out, so the month-2 move into the reserve does not count as profit or
    // loss.
    int64_t profit = Profit(j, chart_, {kIncomeTaxes, kCarried});
    int64_t tax = std::max<int64_t>(70000, FloorTo(profit * 30 / 100, 100));
    j.Post(ye, kIncomeTaxes, kIncomeTaxDue, tax - interimTax_, Tax::None, "法人税、住民税及び事業税");
    j.Post(ye, kOtherReceivable, kIncomeTaxes, interimTax_ - tax, Tax::None, "法人税等還付額");
    lastTax_ = tax;
    int64_t net = profit - tax;
    // Next year's facility reserve is 30 percent of net income floored to 100000, so 12340000
    // gives 3700000.
    proposal_ = net > 0 ? FloorTo(net * 3 / 10, 100000) : 0;
    if (current) {
      facts.netIncome = net;
      facts.proposedFacilityReserve = proposal_;
      // Written only to the appropriation registers and never posted.
      facts.proposedGeneralReserve = net > 0 ? FloorTo(net / 10, 100000) : 0;
    }
  }

  // Per site, the insured claims not yet paid, oldest first.
  std::map<std::string, std::deque<int64_t>> claims_;
  std::map<std::string, int64_t> apDue_, withheldDue_;
  int64_t lastTax_ = 0, interimTax_ = 0, proposal_ = 0, equipmentDue_ = 0;
  int depreciatedMonths_ = 0;
};

// ---- Writing the database ---------------------------------------------------------------------------

class Writer {
 public:
  Writer(fb::Database& db, fb::Transaction& t) : db_(db), t_(t) {}
  // A failure names the statement.
  void Exec(const std::string& sql, const Params& params = {}) {
    fb::Query q(db_, t_);
    q.SetSQL(sql);
    for (const auto& [name, value] : params) q.SetParam(name, value);
    try {
      q.ExecSQL();
    } catch (const fb::EFbError& e) {
      // Rethrows with the statement appended, keeping the original status and codes.
      throw fb::EFbError(std::string(e.what()) + "\n" + sql, e.Status, e.SqlCode, e.Codes);
    }
  }
  fb::Database& Db() { return db_; }
  fb::Transaction& Tr() { return t_; }

 private:
  fb::Database& db_;
  fb::Transaction& t_;
};

// Sets the write mode of a local database through the embedded services manager; false when it
// could not. The scripts commit every statement, and with forced writes every commit waits for the
// disk: a data set is built with them off and has them back when it is done.
bool SetForcedWrites(const std::string& path, bool on) noexcept {
  using namespace Firebird;
  // Any path with a colon returns false without attaching.
  if (path.find(':') != std::string::npos) return false;  // reached through a server
  IMaster* master = fb_get_master_interface();
  // Each call through st throws on failure, and the catch below turns that into a false result.
  ThrowStatusWrapper st(master->getStatus());
  IXpbBuilder *attach = nullptr, *start = nullptr;
  IService* service = nullptr;
  bool done = false;
  try {
    IUtil* util = master->getUtilInterface();
    attach = util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    attach->insertString(&st, isc_spb_user_name, "SYSDBA");
    service = master->getDispatcher()->attachServiceManager(&st, "service_mgr", attach->getBufferLength(&st),
                                                            attach->getBuffer(&st));
    start = util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    start->insertTag(&st, isc_action_svc_properties);
    start->insertString(&st, isc_spb_dbname, ToCp932(path).c_str());
    // Synchronous writes for on, asynchronous for off.
    unsigned char mode = on ? isc_spb_prp_wm_sync : isc_spb_prp_wm_async;
    start->insertBytes(&st, isc_spb_prp_write_mode, &mode, 1);
    service->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char buffer[1024];
    // Polls the service output; bytes 1 and 2 hold the length of the returned line, and a zero
    // length ends the loop.
    do {  // until the action has finished
      service->query(&st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
    } while (buffer[0] == isc_info_svc_line && (buffer[1] | buffer[2]) != 0);
    done = true;
  } catch (...) {
  }
  // Cleanup runs whether or not the action succeeded, and its own failures are swallowed so the
  // function keeps its noexcept.
  try {
    if (start) start->dispose();
    if (attach) attach->dispose();
    if (service) service->detach(&st);
  } catch (...) {
  }
  st.dispose();
  return done;
}

std::string ReadScript(const std::string& folder, const std::string& name) {
  std::string path = JoinPath(folder, name);
  std::string text;
  try {
    text = ReadWholeFile(path);
  } catch (const std::system_error& e) {
    // Read errors are rethrown with the path named.
    throw std::runtime_error("cannot read " + path + ": " + e.what());
  }
  // Text that is not valid UTF-8 is rejected before it reaches the database.
  if (!IsValidUtf8(text)) throw std::runtime_error(path + " is not UTF-8 text");
  return text;
}

// Corporation gives 1, an individual 2, and any other kind 3.
int DataType(BookKind k) { return k == BookKind::Corporation ? 1 : k == BookKind::Individual ? 2 : 3; }

// The first characters of a text that fit in the bytes of CP932.
std::string FitCp932(const std::string& utf8, size_t bytes) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Takes the whole UTF-8 sequence from its lead byte, so a character is added entirely or not
    // at all.
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    std::string next = out + utf8.substr(i, n);
    // Stops at the first character that would pass the limit, measured in CP932 bytes.
    if (Cp932Length(next) > bytes) break;
    out = std::move(next);
    i += n;
  }
  return out;
}

// Writes the account twice, as an EXTERKS row and a KAMOKUMST row, both numbered `number` and
// linked through EXT1_KS.
void AddAccount(Writer& w, int number, const std::string& kcode, const std::string& name, const std::string& group, int side,
                int subrec, const std::string& medicalGroup) {
  w.Exec("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAME1) VALUES (:REC, :KGROUP, :SUBREC, :KNAME)",
         {{"REC", int64_t{number}}, {"KGROUP", group}, {"SUBREC", int64_t{subrec}}, {"KNAME", name}});
  // USERCODE drops the first character, so 0111 becomes 111. BSPL compares the group as a string:
  // "3400" is B and "9300" is P.
  w.Exec("INSERT INTO KAMOKUMST (MSTREC, KCODE, USERCODE, KNAME, GROUPM1, GROUPM2, GROUPM3, GROUPR1, TAISHAKU, BSPL, "
         "SUBREC, USE, EXT1_KS) VALUES (:MSTREC, :KCODE, :USERCODE, :KNAME, :GROUP, :GROUP, :GROUPM3, :GROUPM3, "
         ":TAISHAKU, :BSPL, :SUBREC, 1, :MSTREC)",
         {{"MSTREC", int64_t{number}},
          {"KCODE", kcode},
          {"USERCODE", kcode.substr(1)},
          {"KNAME", name},
          {"GROUP", group},
          {"GROUPM3", medicalGroup},
          {"TAISHAKU", int64_t{side}},
          {"BSPL", std::string(group < "4000" ? "B" : "P")},
          {"SUBREC", int64_t{subrec}}});
}

void AddSystemAccount(Writer& w, const std::string& name, const std::string& kcode) {
  w.Exec("INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES (:KNAME, :KCODE)", {{"KNAME", name}, {"KCODE", kcode}});
}

// Moves a fresh generator so that its next value is `next`.
void StartGeneratorAt(Writer& w, const std::string& generator, int next) {
  fb::Query q(w.Db(), w.Tr());
  q.SetSQL("SELECT GEN_ID(" + generator + ", CAST(:STEP AS BIGINT)) AS V FROM RDB$DATABASE");
  // GEN_ID advances the generator by next - 1, so one at 0 hands out `next` on its next call; on a
  // generator already advanced the result lands further on.
  q.SetParam("STEP", int64_t{next - 1});
  q.Open();
}

void AddMedicalChart(Writer& w) {
  int number = 101;
  std::map<std::string, int> order;
  for (const auto& a : med::kAccounts)
    AddAccount(w, number++, a.kcode, a.name, a.group, a.side, ++order[a.group], a.group);
  // Both generators continue from the first number after the chart.
  StartGeneratorAt(w, "GEN_EXTERKS_REC", number);
  StartGeneratorAt(w, "GEN_KAMOKUMST_MSTREC", number);
  const std::pair<const char*, const char*> system[] = {
      {"現金", med::kCash},           {"仮払消費税", med::kTaxPaid},  {"仮受消費税", med::kTaxReceived},
      {"繰越利益剰余金", med::kCarried}, {"諸口", med::kSundry},        {"給料", med::kSalaries},
      {"賞与", med::kBonus},          {"賞与引当金繰入額", med::kBonusProvisionCost},
      {"退職給付費用", med::kRetirementCost}, {"前期繰越利益", med::kCarried}};
  // 前期繰越利益 and 繰越利益剰余金 both point at the same carried code.
  for (const auto& [name, kcode] : system) AddSystemAccount(w, name, kcode);
}

// Accounts added to a corporation's chart, spread over groups of assets, liabilities, revenue and
// expenses; their codes ("90001" …) in order.
std::vector<std::string> AddExtraAccounts(Writer& w, int count) {
  struct Group {
    const char* group;
    int side;
  };
  const Group groups[] = {{"1110", 1}, {"1140", 1}, {"1300", 1}, {"2130", 3}, {"4100", 3},
                          {"6100", 1}, {"6100", 1}, {"7100", 3}, {"7200", 1}};
  std::map<std::string, int> order;
  std::vector<std::string> codes;
  for (int i = 0; i < count; ++i) {
    // Groups are used in turn, so account 10 wraps back to 1110.
    const Group& g = groups[static_cast<size_t>(i) % std::size(groups)];
    char code[16];
    std::snprintf(code, sizeof code, "9%04d", i + 1);
    // MSTREC counts from 1001 and SUBREC from 100 within each group; the medical group is left
    // empty.
    AddAccount(w, 1001 + i, code, "追加科目" + std::to_string(i + 1), g.group, g.side, 100 + order[g.group]++, "");
    codes.push_back(code);
  }
  return codes;
}

// A line a month for each added account, against the bank account.
void PostExtraAccounts(Journal& j, const Chart& chart, const std::vector<std::string>& codes, Rng& rng) {
  for (const std::string& code : codes) {
    // A debit-natured account is debited against the bank and any other is credited, with one line
    // of about 30000 on day 14 of each month.
    bool debit = chart.at(code).side == 1;
    for (int m = 0; m < j.Cal().Months(); ++m)
      j.Post(j.Cal().At(m, 14), debit ? code : corp::kBank, debit ? corp::kBank : code, rng.Around(30000, 50, 100),
             Tax::None, "追加科目の取引");
  }
}

// A sole proprietor keeps the corporate chart with the owner's accounts and without the shareholders'.
void AdaptChartToSoleProprietor(Writer& w) {
  int number = 0;
  {
    fb::Query q(w.Db(), w.Tr());
    q.SetSQL("SELECT MAX(MSTREC) AS N FROM KAMOKUMST");
    q.Open();
    // The new accounts continue after the highest MSTREC that exists.
    number = q.FieldByName("N").AsInteger() + 1;
  }
  AddAccount(w, number++, corp::kDrawings, "事業主貸", "1760", 1, 1, "");
  AddAccount(w, number++, corp::kOwnerLoan, "事業主借", "3110", 3, 1, "");
  AddAccount(w, number++, corp::kOwnerCapital, "元入金", "3120", 3, 1, "");
  AddSystemAccount(w, "事業主貸", corp::kDrawings);
  AddSystemAccount(w, "事業主借", corp::kOwnerLoan);
  AddSystemAccount(w, "元入金", corp::kOwnerCapital);
  // The groups of shareholders' equity are hidden with USE = 0 rather than deleted.
  for (const char* group : {"3100", "3150", "3200", "3220", "3300", "3320", "3340", "3400", "3600", "8300"})
    w.Exec("UPDATE KAMOKUMST SET USE = 0 WHERE GROUPM1 = :G", {{"G", std::string(group)}});
  // Officer pay and the discounted and endorsed bill accounts are hidden as well.
  for (const char* kcode : {"0601", "0223", "0224"})
    w.Exec("UPDATE KAMOKUMST SET USE = 0 WHERE KCODE = :K", {{"K", std::string(kcode)}});
}

Chart ReadChart(Writer& w) {
  Chart chart;
  fb::Query q(w.Db(), w.Tr());
  q.SetSQL("SELECT KCODE, TAISHAKU, BSPL, GROUPM1, SUBREC FROM KAMOKUMST");
  // Reads every account, hidden ones included, so each posted code finds its side; Put,
  // WriteOpenings and WriteNotes throw on a code missing here.
  for (q.Open(); !q.Eof(); q.Next())
    chart[q.FieldByName("KCODE").AsString()] = {q.FieldByName("TAISHAKU").AsInteger(), q.FieldByName("BSPL").AsString() == "P",
                                                q.FieldByName("GROUPM1").AsString(), q.FieldByName("SUBREC").AsInteger()};
  return chart;
}

void WriteSettings(Writer& w, const DataSetPlan& plan, const Calendar& cal) {
  bool corporation = plan.kind == BookKind::Corporation, medical = plan.kind == BookKind::MedicalCorporation;
  bool individual = plan.kind == BookKind::Individual;
  // Bookkeeping starts on the first day of month kaisiNo when that month lies inside the year,
  // otherwise on the fiscal start. kaisiNo 4 with an April 1 start and month-end closing gives
  // July 1.
  Date kaisi = plan.kaisiNo > 1 && plan.kaisiNo <= cal.Months() ? cal.First(plan.kaisiNo - 1) : plan.start;
  // Column by column; the tax rates move 0 -> 3 -> 5 -> 8 -> 10 percent on the change days.
  Params row = {
      {"REC", int64_t{1}},
      {"GROUPID", int64_t{10000}},
      {"ENTTEXT", FitCp932(plan.companyName, 40)},
      {"TANTOU", int64_t{1}},
      {"GYOUSHU", std::string(medical ? "医療業" : individual ? "小売業" : "製造・卸売業")},
      {"DATATYPE", int64_t{DataType(plan.kind)}},
      {"CODETYPE", int64_t{plan.codeType}},
      {"SCODE1", plan.dataCode},
      {"SHOUGOU", plan.companyName},
      {"POST", std::string("150-0002")},
      {"ADD1", std::string("東京都渋谷区渋谷二丁目1番1号")},
      {"TEL", std::string("03-3400-1234")},
      {"AO_SIMEI", individual ? plan.companyName : std::string()},
      {"AO_GYOUSHU", std::string(individual ? "青果小売業" : "")},
      {"AO_YAGO", std::string(individual ? "やまだ青果店" : "")},
      {"ZZKISHU", plan.start.IncMonth(-24)},
      {"ZKISHU", plan.start.IncMonth(-12)},
      {"NENDO", int64_t{plan.fiscalYear}},
      {"KISHU", plan.start},
      {"KIMATU", plan.end},
      {"KAISI", kaisi},
      {"SIME", int64_t{plan.closingDay}},
      {"KAISINO", int64_t{plan.kaisiNo}},
      {"YAKUMEI1", std::string(medical ? "理事長" : corporation ? "代表取締役" : "")},
      {"YAKUMEI2", std::string(medical ? "理事" : corporation ? "取締役" : "")},
      {"YAKUMEI3", std::string(medical ? "監事" : corporation ? "監査役" : "")},
      {"OLD_TAX_RATE1", int64_t{0}},
      {"NEW_TAX_RATE1", int64_t{3}},
      {"OLD_TAX_RATE2", int64_t{3}},
      {"NEW_TAX_RATE2", int64_t{5}},
      {"OLD_TAX_RATE3", int64_t{5}},
      {"NEW_TAX_RATE3", int64_t{8}},
      {"OLD_TAX_RATE4", int64_t{8}},
      {"NEW_TAX_RATE4", int64_t{10}},
      {"CHG_DAYS1", Ymd(1989, 4, 1)},
      {"CHG_DAYS2", Ymd(1997, 4, 1)},
      {"CHG_DAYS3", Ymd(2014, 4, 1)},
      {"CHG_DAYS4", Ymd(2019, 10, 1)},
      {"CALCU", int64_t{1}},
      {"TAXU_HASUU", int64_t{0}},  // fractions of tax dropped
      {"TAXH_HASUU", int64_t{0}},
      {"TAXDEFUH", int64_t{1}},  // tax-exclusive entry
      {"TAXKANNI", int64_t{0}},  // general, not simplified, taxation
      {"TAXJIGYOU", int64_t{0}},
      {"GENKAPRINT", int64_t{corporation ? 1 : 0}},
      {"TEGATADICSW", int64_t{corporation ? 1 : 0}},
      {"SITEN", int64_t{medical ? 1 : 0}},
      {"BUMON", int64_t{0}},
      {"DATALOCK", int64_t{0}},
      {"FUMEI_KCODE", std::string(medical ? med::kSundry : "0999")},
      {"GENKA_USE", int64_t{corporation ? 1 : 0}},
      {"GENKA_HWORD1", std::string("当期製品製造原価")},
      {"GENKA_HWORD2", std::string("製造原価")},
      {"GENKA_HWORD3", std::string("材料費")},
      {"GENKA_HWORD4", std::string("労務費")},
      {"GENKA_HWORD5", std::string("経費")},
      {"GENKA_HWORD6", std::string("外注費")},
  };
  std::string columns, values;
  // Builds the column list and its :name placeholders from the same pairs, so they stay in step,
  // as in "REC, GROUPID" and ":REC, :GROUPID".
  for (const auto& [column, value] : row) {
    columns += (columns.empty() ? "" : ", ") + column;
    values += (values.empty() ? ":" : ", :") + column;
  }
  w.Exec("INSERT INTO ACCDEF1 (" + columns + ") VALUES (" + values + ")", row);

  std::vector<std::string> parts;
  for (const auto& item : SplitDelimitedText(plan.version, '.')) parts.push_back(item);
  // A version like "3.2" is padded to three parts, and a missing or non-numeric part reads as 0.
  parts.resize(3);
  int major = StrToIntDef(parts[0], 0);
  w.Exec("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, :A, :B, :C)",
         {{"A", int64_t{major}}, {"B", int64_t{StrToIntDef(parts[1], 0)}}, {"C", int64_t{StrToIntDef(parts[2], 0)}}});
  // A second row for the previous major version: 3.2.1 adds 2.0.0, and major 1 or 0 adds nothing.
  if (major > 1) w.Exec("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (2, :A, 0, 0)", {{"A", int64_t{major - 1}}});

  auto reg = [&](const std::string& group, const std::string& code, const std::string& type, const std::string& text) {
    w.Exec("INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, :C, :T, :X)",
           {{"G", group}, {"C", code}, {"T", type}, {"X", text}});
  };
  reg("基本設定", "合算データ区分", "整数", std::to_string(plan.gassan));
  reg("基本設定", "科目コード桁数", "整数", "3");
  if (plan.billOffset) reg("決算書", "手形相殺区分", "整数", "1");
  if (corporation) reg("法人決算書", "個別注記表テンプレート", "文字", "カルデン連動");
  if (medical) {
    reg("法人概要", "基金", "文字", "有");
    // The general meeting and the audit two months after the year end, in years of Heisei.
    Date meeting = plan.end.IncMonth(2).AddDays(-3), audit = plan.end.IncMonth(2).AddDays(-17);
    // Year minus 1988, so 2019 gives 31 and later years go on counting.
    auto heisei = [](Date d) { return std::to_string(d.Year() - 1988); };
    reg("決算書", "総会年", "文字", heisei(meeting));
    reg("決算書", "総会月", "文字", std::to_string(meeting.Month()));
    reg("決算書", "総会日", "文字", std::to_string(meeting.Day()));
    const char* directors[] = {"緑川 正一", "木村 恵子", "佐々木 誠", "森田 一郎", "　", ""};
    const char* keys[] = {"理事１", "理事２", "理事３", "理事４", "理事５", "理事６"};
    for (int i = 0; i < 6; ++i) reg("決算書", keys[i], "文字", directors[i]);
    reg("決算書", "監査年", "文字", heisei(audit));
    reg("決算書", "監査月", "文字", std::to_string(audit.Month()));
    reg("決算書", "監査日", "文字", std::to_string(audit.Day()));
    reg("決算書", "監査１", "文字", "林 和夫");
    reg("決算書", "監査２", "文字", "");
  }
}

void WriteFacilities(Writer& w, const DataSetPlan& plan) {
  auto add = [&](const std::string& code, const std::string& name, int kind) {
    w.Exec("INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU) VALUES (:S, :N, :K)",
           {{"S", code}, {"N", name}, {"K", int64_t{kind}}});
  };
  // The empty code stands for the whole corporation. Only the medical kind names it, and it has
  // MB_JIGYOU 0.
  add("", plan.kind == BookKind::MedicalCorporation ? "法人本部" : "", 0);
  if (plan.kind == BookKind::MedicalCorporation)
    for (const auto& s : med::kSites) add(s.code, s.name, s.kind);
}

// The appropriation proposal and its headings, as the statement screens of the suite keep them.
void WriteAppropriation(Writer& w, const MedicalFacts& f) {
  // Every register row is written for the empty facility code, under one group.
  auto reg = [&](const std::string& code, const std::string& type, const std::string& text) {
    w.Exec("INSERT INTO SISETREG (SCODE, RGROUP, RCODE, RTYPE, RTEXT) VALUES (:S, :G, :C, :T, :X)",
           {{"S", std::string()}, {"G", std::string("施設別決算書")}, {"C", code}, {"T", type}, {"X", text}});
  };
  reg("タイトル＋(0)", "文字", "利益処分（案）");
  reg("利益金処分＋(0)", "文字", "【利益処分額】");
  reg("タイトル－(0)", "文字", "損失金処理（案）");
  reg("利益金処分－(0)", "文字", "【損失金処理額】");
  reg("積立金取崩１(0)", "文字", "施設整備積立金取崩額");
  // A fixed drawdown of 500000, not derived from the books.
  reg("積立金取崩１￥(0)", "金額", "500000");
  reg("利益金処分１(0)", "文字", "施設整備積立金");
  reg("利益金処分１￥(0)", "金額", std::to_string(f.proposedFacilityReserve));
  reg("利益金処分２(0)", "文字", "別途積立金");
  reg("利益金処分２￥(0)", "金額", std::to_string(f.proposedGeneralReserve));
}

// Per account, facility and period: debit and credit, tax-inclusive and tax-exclusive.
struct Sums {
  // Debit and credit with tax included (Komi) and with tax excluded (Nuki).
  int64_t kariKomi = 0, kasiKomi = 0, kariNuki = 0, kasiNuki = 0;
};
using PeriodSums = std::map<std::tuple<std::string, std::string, int>, Sums>;

void AddTo(PeriodSums& sums, const Line& l) {
  // The tax-included columns take the whole amount on each side. The tax-excluded columns remove
  // the tax from its side and give it to the tax account: a 110000 purchase shows 100000 on the
  // expense, 110000 on the credit account and 10000 on the paid tax account.
  int64_t debitTax = l.taxSide == 1 ? l.tax : 0, creditTax = l.taxSide == 2 ? l.tax : 0;
  Sums& d = sums[{l.debit, l.facility, l.day.period}];
  d.kariKomi += l.amount;
  d.kariNuki += l.amount - debitTax;
  Sums& c = sums[{l.credit, l.facility, l.day.period}];
  c.kasiKomi += l.amount;
  c.kasiNuki += l.amount - creditTax;
  if (l.tax) {
    Sums& t = sums[{l.taxAccount, l.facility, l.day.period}];
    t.kariNuki += debitTax;
    t.kasiNuki += creditTax;
  }
}

void WritePeriodSums(Writer& w, const std::string& table, const PeriodSums& sums) {
  // One prepared insert is reused for every key, and rows go out in key order: account, facility,
  // period.
  fb::Query q(w.Db(), w.Tr());
  q.SetSQL("INSERT INTO " + table + " (KCODE, SCODE, KIKANNO, KARI_ZEIKOMI, KASI_ZEIKOMI, KARI_ZEINUKI, KASI_ZEINUKI) "
           "VALUES (:K, :S, :P, :A, :B, :C, :D)");
  for (const auto& [key, s] : sums) {
    q.SetParam("K", std::get<0>(key));
    q.SetParam("S", std::get<1>(key));
    q.SetParam("P", int64_t{std::get<2>(key)});
    q.SetParam("A", Amount::FromYen(s.kariKomi));
    q.SetParam("B", Amount::FromYen(s.kasiKomi));
    q.SetParam("C", Amount::FromYen(s.kariNuki));
    q.SetParam("D", Amount::FromYen(s.kasiNuki));
    q.ExecSQL();
  }
}

void WriteOpenings(Writer& w, const Chart& chart, const Ledger& current, const Ledger& previous) {
  // Merges the two openings by key; an account present in only one of them gets 0 for the other.
  std::map<Key, std::pair<int64_t, int64_t>> rows;
  for (const auto& [key, raw] : current) rows[key].first = raw;
  for (const auto& [key, raw] : previous) rows[key].second = raw;
  fb::Query q(w.Db(), w.Tr());
  q.SetSQL("INSERT INTO KAMOKU_KISHU (KCODE, SCODE, KISHU0, KISHU1) VALUES (:K, :S, :A, :B)");
  for (const auto& [key, figures] : rows) {
    // Rows that are zero in both years are not written.
    if (figures.first == 0 && figures.second == 0) continue;
    int side = chart.at(key.first).side;
    // Stored in the account's own direction, so a credit-natured loan of -24000000 is written as
    // 24000000.
    int sign = (side == 1 || side == 4) ? 1 : -1;
    q.SetParam("K", key.first);
    q.SetParam("S", key.second);
    q.SetParam("A", Amount::FromYen(sign * figures.first));
    q.SetParam("B", Amount::FromYen(sign * figures.second));
    q.ExecSQL();
  }
}

// The year's journal lines; those before the start of bookkeeping become figures instead. A few
// superseded and deleted versions stay behind as history, as the suite keeps them.
BooksSummary WriteJournal(Writer& w, const Journal& j, int kaisiNo) {
  int before = PeriodsBeforeStart(kaisiNo);
  PeriodSums carried;
  BooksSummary summary;
  fb::Query q(w.Db(), w.Tr());
  q.SetSQL("INSERT INTO SIWAKE (DENNO, GYONO, DENDATE, KIKANNO, SCODE, KARI_KCODE, KASI_KCODE, KINGAKU, ZEIGAKU, "
           "ZEI_TAISHAKU, ZEI_KCODE, TEKIYOU, DELFLG) VALUES (:DENNO, :GYONO, :DENDATE, :KIKANNO, :SCODE, :KARI, :KASI, "
           ":KINGAKU, :ZEIGAKU, :ZEI_TAISHAKU, :ZEI_KCODE, :TEKIYOU, :DELFLG)");
  auto insert = [&](const Line& l, int64_t amount, int64_t tax, int delflg) {
    q.SetParam("DENNO", int64_t{l.voucher});
    q.SetParam("GYONO", int64_t{l.lineNo});
    q.SetParam("DENDATE", l.day.date);
    q.SetParam("KIKANNO", int64_t{l.day.period});
    q.SetParam("SCODE", l.facility);
    q.SetParam("KARI", l.debit);
    q.SetParam("KASI", l.credit);
    q.SetParam("KINGAKU", Amount::FromYen(amount));
    q.SetParam("ZEIGAKU", Amount::FromYen(tax));
    q.SetParam("ZEI_TAISHAKU", int64_t{l.taxSide});
    if (l.explicitTax)
      q.SetParam("ZEI_KCODE", l.taxAccount);
    else
      q.SetNull("ZEI_KCODE");
    q.SetParam("TEKIYOU", l.text);
    q.SetParam("DELFLG", int64_t{delflg});
    q.ExecSQL();
  };
  std::vector<Line> lines;
  for (const Line& l : j.Lines()) {
    // Lines in periods up to the start of bookkeeping are not written as lines; they are summed
    // into KAMOKU_KAISIMAE instead.
    if (l.day.period <= before)
      AddTo(carried, l);
    else
      lines.push_back(l);
  }
  // Vouchers in date order, numbered from 1.
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    // Period first, so closing lines dated on a month's last day follow every line of that month,
    // and year-end lines in 16 follow the last month.
    return std::tie(a.day.period, a.day.date, a.voucher, a.lineNo) < std::tie(b.day.period, b.day.date, b.voucher, b.lineNo);
  });
  std::map<int, int> numbers;
  // Renumbers vouchers by their first appearance after sorting. emplace keeps an existing entry,
  // so old numbers 7, 3, 7 become 1, 2, 1.
  for (Line& l : lines) l.voucher = numbers.emplace(l.voucher, static_cast<int>(numbers.size()) + 1).first->second;
  int history = 0;
  for (const Line& l : lines) {
    // The first line of every 97th voucher, at most three times, also gets an earlier version; the
    // second of these is marked deleted (2) and the others corrected (1).
    if (history < 3 && l.lineNo == 1 && l.voucher % 97 == 0) {
      // An earlier version of the line, corrected (1) or deleted (2) later.
      int64_t amount = RoundTo(l.amount * 9 / 10, 10);
      // 90 percent rounded to 10, so 110000 becomes 99000 with 9000 of tax.
      insert(l, amount, l.tax ? amount * 10 / 110 : 0, history++ == 1 ? 2 : 1);
    }
    insert(l, l.amount, l.tax, 0);
    // Only live lines, with DELFLG 0, count toward the summary.
    ++summary.journalLines;
    summary.totalAmount += Amount::FromYen(l.amount);
  }
  WritePeriodSums(w, "KAMOKU_KAISIMAE", carried);
  return summary;
}

// Change reasons of the equity statement with their amounts per statement line.
void WriteEquityChanges(Writer& w, const Chart& chart, const std::vector<EquityChange>& changes) {
  struct ReasonRow {
    int rec;
    int sortKey;
    const char* text;
  };
  // Sort keys put 別途積立金 (35) between the legal reserve (30) and net income (40); the user's own
  // reason gets 55.
  const ReasonRow reasons[] = {
      {kNewShares, 10, "新株の発行"},
      {kDividends, 20, "剰余金の配当"},
      {kLegalReserveSetAside, 30, "利益準備金の積立"},
      {kNetIncome, 40, "当期純利益"},
      {kTreasuryAcquired, 50, "自己株式の取得"},
      {kGeneralReserveSetAside, 35, "別途積立金の積立"},
      {kOtherThanShareholdersEquity, 70, "株主資本以外の項目の当期変動額（純額）"},
      {kUnusedReason, 80, ""},
  };
  for (const auto& r : reasons)
    w.Exec("INSERT INTO KES_HENDOUKEISAN (REC, SORTKEY, JIYUU) VALUES (:R, :S, :J)",
           {{"R", int64_t{r.rec}}, {"S", int64_t{r.sortKey}}, {"J", std::string(r.text)}});
  // A reason of the user's own: its number comes from the generator (1000).
  w.Exec("INSERT INTO KES_HENDOUKEISAN (SORTKEY, JIYUU) VALUES (:S, :J)",
         {{"S", int64_t{55}}, {"J", std::string("自己株式の処分")}});

  std::map<std::tuple<int, std::string, int>, int64_t> amounts;
  for (const auto& c : changes) {
    const Account& a = chart.at(c.kcode);
    // Summed per reason and statement line, the line being the account's group and subrec.
    amounts[{c.reason, a.group, a.subrec}] += c.amount;
  }
  for (const auto& [key, yen] : amounts)
    w.Exec("INSERT INTO KES_HENDOUKAMOKU (REC, GROUPM1, SUBREC, KINGAKU) VALUES (:R, :G, :S, :K)",
           {{"R", int64_t{std::get<0>(key)}}, {"G", std::get<1>(key)}, {"S", int64_t{std::get<2>(key)}},
            {"K", Amount::FromYen(yen)}});
}

// Notes to the statements: texts of several lines (one with an empty line between paragraphs),
// amounts, share counts, dates, ratios and repeated groups, one nested in another.
void WriteNotes(Writer& w, const Chart& chart, const Journal& j, const CorporateFacts& f) {
  int64_t netAssets = 0;
  for (const auto& [key, raw] : j.Balances())
    if (chart.at(key.first).group < "3000") netAssets += raw;
  int64_t shares = f.sharesStart + f.sharesIssued;
  // Shares after the year's issue and treasury moves: 2000 + 200 - (0 + 20 - 10) = 2190.
  int64_t outstanding = shares - (f.treasuryStart + f.treasuryIn - f.treasuryOut);
  auto perShare = [&](int64_t yen) {  // to the sen
    // Integer division truncates to the sen, and the result is scaled by 100 into Amount's raw
    // units; 25000000 over 2190 shares gives 1141552 sen before scaling.
    return Amount::FromRaw(RoundTo(yen * 100 / outstanding, 1) * 100).ToString();
  };
  // Dates are stored as their day numbers.
  auto day = [](Date d) { return std::to_string(d.DateNumber()); };
  std::vector<std::tuple<const char*, const char*, std::string>> notes = {
      {"NotesSignificantAccountingPolicy", "文字", "重要な会計方針に係る事項に関する注記"},
      {"ValuationBasisValuationMethodInventories", "文字",
       "商品・製品・原材料・仕掛品\r\n　総平均法による原価法（貸借対照表価額は収益性の低下に基づく簿価切下げの方法）"},
      {"DepreciationMethodFixedAssets", "文字",
       "有形固定資産　定率法（ただし、建物は定額法）\r\n無形固定資産　定額法（自社利用のソフトウェアは５年）"},
      {"RecordingBasisReserves", "文字", "貸倒引当金　債権の貸倒れによる損失に備えるため、一般債権について貸倒実績率により計上しています。"},
      {"AccountingMethodConsumptionTaxes", "文字", "税抜方式によっています。"},
      {"ChangesPresentation", "文字",
       "（損益計算書）\r\n前期まで営業外収益の「雑収入」に含めていた「受取保険金」は、重要性が増したため区分掲記しています。"
       "\r\n\r\n（貸借対照表）\r\n前期まで流動資産の「その他」に含めていた「前払費用」は、区分掲記しています。"},
      {"DepreciationTangibleAssets", "金額", std::to_string(j.Cr(corp::kAccumulatedDepreciation))},
      {"AmountNotesReceivableDiscounted", "金額", std::to_string(j.Cr(corp::kDiscounted))},
      {"AmountNotesReceivableEndorsed", "金額", std::to_string(j.Cr(corp::kEndorsed))},
      {"NumberSharesIssuanceNewOrdinaryShares-P", "株", std::to_string(f.sharesStart)},
      {"NumberSharesIncreasedDuringPeriodIssuanceNewOrdinaryShares", "株", std::to_string(f.sharesIssued)},
      {"NumberSharesDecreasedDuringPeriodIssuanceNewOrdinaryShares", "株", "0"},
      {"NumberSharesIssuanceNewOrdinaryShares", "株", std::to_string(shares)},
      {"NumberSharesTreasuryOrdinaryShares-P", "株", std::to_string(f.treasuryStart)},
      {"NumberSharesIncreasedDuringPeriodTreasuryOrdinaryShares", "株", std::to_string(f.treasuryIn)},
      {"NumberSharesDecreasedDuringPeriodTreasuryOrdinaryShares", "株", std::to_string(f.treasuryOut)},
      {"NumberSharesTreasuryOrdinaryShares", "株", std::to_string(f.treasuryStart + f.treasuryIn - f.treasuryOut)},
  };
  // The dividend rows appear only when a dividend was paid in the current year.
  if (f.dividendTotal > 0) {
    notes.insert(notes.end(),
                 {{"TypeStocksCashDividend", "文字", "普通株式"},
                  {"ResolutionCashDividend", "文字", f.meeting.Format("yyyy年m月d日") + " 定時株主総会"},
                  {"TotalDividendCashDividend", "金額", std::to_string(f.dividendTotal)},
                  {"DividendsPerShareCashDividend", "金額", std::to_string(f.dividendPerShare)},
                  {"RecordDateCashDividend", "日付", day(f.recordDate)},
                  {"EffectiveDateCashDividend", "日付", day(f.dividendPaid)}});
  }
  notes.insert(notes.end(),
               {{"NameRelatedParty", "文字", "代表取締役 北村 浩"},
                {"RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany", "割合", "62.5"},
                {"RelationshipCompanyRelatedParty", "文字", "当社代表取締役\r\n債務被保証"},
                {"DetailsTransactions", "文字", "当社銀行借入に対する債務被保証"},
                {"TransactionType", "文字", "債務被保証"},
                {"TransactionAmount", "金額", std::to_string(j.Cr(corp::kLongLoan))},
                {"NetAssetsPerShare", "金額", perShare(netAssets)},
                {"NetIncomeNetLossPerShare", "金額", perShare(f.netIncome)},
                {"ItemNameOtherNotes", "文字", "記載金額の端数処理"},
                {"ItemDescriptionOtherNotes", "文字", "記載金額は円未満を切り捨てて表示しています。"},
                {"NotesMaterialSubsequentEvents", "文字", "該当事項はありません。"}});
  int row = 0;
  // Rows are numbered 10, 20, 30 and on in list order, all under FRENDO_ID 1.
  for (const auto& [key, type, value] : notes)
    w.Exec("INSERT INTO KESSAN_CHUKIHYO_RENDO (FRENDO_ID, FXBRL_KEY, FROW_NO, FTYPE, FVALUE) VALUES (1, :K, :R, :T, :V)",
           {{"K", std::string(key)}, {"R", int64_t{++row * 10}}, {"T", std::string(type)}, {"V", value}});
}

void RunSchemaScripts(fb::Database& db, const std::string& folder, BookKind kind) {
  // data.sql runs first, then the totals seed that matches the kind.
  db.ExecuteScript(ReadScript(folder, "data.sql"));
  db.ExecuteScript(ReadScript(folder, kind == BookKind::MedicalCorporation ? "seed_totals_facility.sql" : "seed_totals.sql"));
}

}  // namespace

void CreateDataSchema(fb::Database& db, BookKind kind) {
  // Forced writes are switched off and left off, and the result is ignored.
  SetForcedWrites(db.Name(), false);
  RunSchemaScripts(db, SchemaFolder(), kind);
}

std::string SchemaFolder() {
  // A non-empty RENDO_SCHEMA_DIR overrides the folder beside the program.
  if (const char* env = std::getenv("RENDO_SCHEMA_DIR"); env && *env) return env;
  // The schema beside the program: the package's, or in the build tree a link to the sources'.
  return JoinPath(ExtractFileDir(ExecutablePath()), "schema");
}

BooksSummary CreateDataSet(fb::Database& db, const DataSetPlan& plan) {
  if (plan.end < plan.start) throw std::invalid_argument("the fiscal year ends before it starts");
  std::string folder = SchemaFolder();
  bool medical = plan.kind == BookKind::MedicalCorporation;
  // Restores forced writes on every exit, exceptions included, but only when this call switched
  // them off.
  struct WriteModeGuard {
    std::string path;
    bool changed;
    ~WriteModeGuard() {
      if (changed) SetForcedWrites(path, true);
    }
  } writeMode{db.Name(), SetForcedWrites(db.Name(), false)};
  RunSchemaScripts(db, folder, plan.kind);
  // Non-medical kinds get the corporate chart from its script, while the medical chart is written
  // inside the transaction.
  if (!medical) db.ExecuteScript(ReadScript(folder, "seed_accounts.sql"));

  // Everything after the scripts goes into one snapshot transaction, which is committed only at
  // the end.
  fb::Transaction t(db, fb::TransactionKind::Snapshot);
  t.Start();
  Writer w(db, t);
  if (medical) AddMedicalChart(w);
  if (plan.kind == BookKind::Individual) AdaptChartToSoleProprietor(w);
  std::vector<std::string> extraAccounts;
  if (plan.kind == BookKind::Corporation && plan.accountCount > 0) {
    fb::Query q(w.Db(), w.Tr());
    q.SetSQL("SELECT COUNT(*) AS N FROM KAMOKUMST");
    q.Open();
    // Extra accounts fill the chart up to accountCount: 150 wanted with 120 seeded adds 30, and
    // fewer wanted adds none.
    extraAccounts = AddExtraAccounts(w, std::max(0, plan.accountCount - q.FieldByName("N").AsInteger()));
  }
  // Read after every account is added, so the later steps see the whole chart.
  Chart chart = ReadChart(w);

  Calendar current(plan.start, plan.end, plan.closingDay);
  // Twelve months before the current year, ending the day before it starts.
  Calendar previous(plan.start.IncMonth(-12), plan.start.AddDays(-1), plan.closingDay);
  WriteSettings(w, plan, current);
  WriteFacilities(w, plan);

  // One generator drives both years and the extra postings, so the seed fixes the whole data set,
  // and changing the order of these calls changes every figure that follows.
  Rng rng(plan.seed);
  std::unique_ptr<Business> business;
  Corporation* corporation = nullptr;
  MedicalCorporation* medicalCorporation = nullptr;
  if (plan.kind == BookKind::Corporation) {
    business = std::make_unique<Corporation>(rng, chart);
    corporation = static_cast<Corporation*>(business.get());
  } else if (medical) {
    business = std::make_unique<MedicalCorporation>(rng, chart);
    medicalCorporation = static_cast<MedicalCorporation*>(business.get());
  } else {
    business = std::make_unique<SoleProprietor>(rng, chart);
  }
  TaxAccounts tax = medical ? TaxAccounts{med::kTaxPaid, med::kTaxReceived} : TaxAccounts{corp::kTaxPaid, corp::kTaxReceived};

  // Last year opens on random balances and runs, and its balances closed into retained earnings
  // become this year's openings.
  Journal lastYear(previous, tax, business->Open(previous));
  business->Run(lastYear, false);
  Journal thisYear(current, tax, business->CarryForward(lastYear));
  business->Run(thisYear, true);
  // Extra-account lines come after the business run, so they play no part in its decisions.
  PostExtraAccounts(thisYear, chart, extraAccounts, rng);

  // KISHU0 holds this year's openings and KISHU1 last year's.
  WriteOpenings(w, chart, thisYear.Opening(), lastYear.Opening());
  PeriodSums lastYearSums;
  // Last year's lines go in whole to KAMOKU_ZENKI, every period included.
  for (const Line& l : lastYear.Lines()) AddTo(lastYearSums, l);
  WritePeriodSums(w, "KAMOKU_ZENKI", lastYearSums);
  BooksSummary summary = WriteJournal(w, thisYear, plan.kaisiNo);
  if (corporation) {
    WriteEquityChanges(w, chart, corporation->equityChanges);
    WriteNotes(w, chart, thisYear, corporation->facts);
  }
  if (medicalCorporation) WriteAppropriation(w, medicalCorporation->facts);
  t.Commit();
  return summary;
}

}  // namespace rendo::standin
