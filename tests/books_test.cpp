// The data sets of the stand-in installation: schema, settings and books as the trial balance
// procedures read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

#include "db/firebird/fb.h"
#include "platform/text.h"
#include "tests/test_support.h"
#include "standin/books.h"

namespace rendo::standin {
namespace {

using test::TempDir;
using Params = std::vector<std::pair<std::string, fb::Value>>;

// One set of connection parameters serves every database the tests create, so all data sets are
// opened the same way by DataSet's constructor.
const fb::ConnectParams kEmbedded{"SYSDBA", "", "SJIS_0208", "", false};

// The Encode result is dereferenced without a check, so D is only for valid calendar dates written
// into the test tables.
Date D(int y, int m, int d) { return *Date::Encode(y, m, d); }

// Every plan carries data code "0101", fiscal year 5 and a company name chosen by kind; the Kinds
// test expects ACCDEF1 to echo these as SCODE1 and NENDO. Tests that name no seed share seed 7.
DataSetPlan Plan(BookKind kind, Date start, Date end, unsigned seed = 7) {
  DataSetPlan plan;
  plan.kind = kind;
  plan.dataCode = "0101";
  plan.companyName = kind == BookKind::MedicalCorporation ? "医療法人社団 試験会" : "株式会社試験商事";
  plan.fiscalYear = 5;
  plan.start = start;
  plan.end = end;
  plan.seed = seed;
  return plan;
}

// A data set in a fresh database of its own.
struct DataSet {
  // The database file lives in this object's own temporary directory and is filled at
  // construction, so summary describes the generated books before any test step runs. Two DataSets
  // built from one plan get separate files.
  explicit DataSet(const DataSetPlan& plan) {
    db.Create(dir / "ldacc.fdb", kEmbedded);
    summary = CreateDataSet(db, plan);
  }
  // Each statement runs in its own read-committed transaction and is committed before returning,
  // so every insert or delete is visible to the next Rows or One call.
  void Exec(const std::string& sql, const Params& params = {}) {
    fb::Transaction t(db, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(db, t);
    q.SetSQL(sql);
    for (const auto& [k, v] : params) q.SetParam(k, v);
    q.ExecSQL();
    t.Commit();
  }
  // Every row of a select, each as its fields.
  std::vector<std::map<std::string, fb::Field>> Rows(const std::string& sql, const Params& params = {}) {
    // Reads use a snapshot transaction, so all rows of one select come from a single consistent
    // state of the books.
    fb::Transaction t(db, fb::TransactionKind::Snapshot);
    t.Start();
    fb::Query q(db, t);
    q.SetSQL(sql);
    for (const auto& [k, v] : params) q.SetParam(k, v);
    std::vector<std::map<std::string, fb::Field>> rows;
    // Each result row becomes a map keyed by field name. Because the map orders its keys, a row's
    // fields come back in name order rather than in select order.
    for (q.Open(); !q.Eof(); q.Next()) {
      auto& row = rows.emplace_back();
      for (const auto& name : q.FieldNames()) row[name] = q.FieldByName(name);
    }
    return rows;
  }
  // One returns the first field, in name order, of the first row. It is meant for single-column
  // selects. An empty result makes at(0) throw std::out_of_range.
  fb::Field One(const std::string& sql, const Params& params = {}) { return Rows(sql, params).at(0).begin()->second; }

  // dir is declared before db, so the directory exists before the database is created in it and
  // outlives the database on destruction.
  TempDir dir;
  fb::Database db;
  BooksSummary summary;
};

// One figure of a trial balance: the opening (O), the debits (D) or credits (C) of a period, or the
// closing balance (B), of an account, in whole yen.
struct Cell {
  // The account code, as the procedures return it in KCODE.
  std::string kcode;
  // One of 'O', 'D', 'C' or 'B'. Under the character ordering used by sorting, an account's
  // closing figure sorts before its credits, debits and opening.
  char what;
  // The opening uses period 0 and the closing balance uses 16; debits and credits carry their own
  // period from 1 to 16.
  int period;
  int64_t yen;
  bool operator==(const Cell&) const = default;
  // Ordering ignores yen, while == compares it too. Both the expected and the actual lists are
  // sorted the same way before they are compared.
  bool operator<(const Cell& o) const { return std::tie(kcode, what, period) < std::tie(o.kcode, o.what, o.period); }
};
// gtest prints mismatched cells with this, for example "0122 B16=1110000".
void PrintTo(const Cell& c, std::ostream* os) { *os << c.kcode << " " << c.what << c.period << "=" << c.yen; }

// Figures are rounded to whole yen, so the expected tables can be written as plain integers.
int64_t Yen(const fb::Field& f) { return f.AsAmount().RoundedYen(); }

// "%.2d" pads the period to two digits, so Col("KAS", 5) gives "KAS05". The eight-byte buffer fits
// a three-letter prefix, two digits and the terminator.
std::string Col(const char* prefix, int p) {
  char name[8];
  std::snprintf(name, sizeof name, "%s%.2d", prefix, p);
  return name;
}

// The non-zero figures of every row of a trial balance procedure.
std::vector<Cell> Figures(DataSet& ds, const std::string& select, const Params& params) {
  std::vector<Cell> cells;
  for (auto& row : ds.Rows(select, params)) {
    std::string k = row["KCODE"].AsString();
    // Sides 1 and 4 run debit-positive and every other side runs credit-positive. The direction
    // decides whether debits add to the closing balance or subtract from it.
    int direction = (row["TAISHAKU"].AsInteger() == 1 || row["TAISHAKU"].AsInteger() == 4) ? 1 : -1;
    int64_t balance = Yen(row["KAISIZAN"]);
    // Zero figures are never emitted, so the expected tables list only the figures that moved.
    if (balance) cells.push_back({k, 'O', 0, balance});
    for (int p = 1; p <= 16; ++p) {
      int64_t debit = Yen(row[Col("KAR", p)]), credit = Yen(row[Col("KAS", p)]);
      if (debit) cells.push_back({k, 'D', p, debit});
      if (credit) cells.push_back({k, 'C', p, credit});
      // Worked example, account 0122 of the corporation case with direction 1: 1000000 opening,
      // minus the 110000 credit in period 2, plus the 220000 debit in period 5, gives the closing
      // 1110000.
      balance += direction * (debit - credit);
    }
    if (balance) cells.push_back({k, 'B', 16, balance});
  }
  // Sorting makes the comparison independent of the order in which the procedure returns its rows.
  std::sort(cells.begin(), cells.end());
  return cells;
}

std::vector<Cell> TrialBalance(DataSet& ds, int tax) {
  // Tax flag 0 is compared against a case's inclusive table and 1 against its exclusive table.
  return Figures(ds, "SELECT * FROM SP_SISANHYO_KESSAN(:TAX, -1)", {{"TAX", int64_t{tax}}});
}

// The parameter is taken by value, so the expected tables in a case can be written in any order
// and are sorted here.
std::vector<Cell> Sorted(std::vector<Cell> cells) {
  std::sort(cells.begin(), cells.end());
  return cells;
}

// Clears the generated books, so that a test's own lines are all there is.
void ClearBooks(DataSet& ds) {
  // SIWAKE goes first among the four tables. Each delete commits on its own.
  for (const char* table : {"SIWAKE", "KAMOKU_KISHU", "KAMOKU_KAISIMAE", "KAMOKU_ZENKI"}) ds.Exec(std::string("DELETE FROM ") + table);
}

void Opening(DataSet& ds, const std::string& kcode, const std::string& facility, int64_t yen) {
  // KISHU1 is always written as 0, so only KISHU0 carries the opening amount.
  ds.Exec("INSERT INTO KAMOKU_KISHU (KCODE, SCODE, KISHU0, KISHU1) VALUES (:K, :S, :A, 0)",
          {{"K", kcode}, {"S", facility}, {"A", Amount::FromYen(yen)}});
}

// Posting lines in HandCases are written positionally in member order. A ninth value, when given,
// sets delflg.
struct Posting {
  Date date;
  int period;
  const char* facility;
  const char* debit;
  const char* credit;
  // These are in whole yen and converted with Amount::FromYen when posted.
  int64_t amount, tax;
  int taxSide;
  // The corporation's 999999 line sets this to 2. That line appears in none of the expected
  // figures.
  int delflg = 0;
};

void Post(DataSet& ds, const Posting& p) {
  // Every hand line goes in as voucher 1 with the same description and no line number. The checks
  // only use dates, periods, accounts, amounts and tax.
  ds.Exec("INSERT INTO SIWAKE (DENNO, DENDATE, KIKANNO, SCODE, KARI_KCODE, KASI_KCODE, KINGAKU, ZEIGAKU, ZEI_TAISHAKU, "
          "TEKIYOU, DELFLG) VALUES (1, :D, :P, :S, :DR, :CR, :A, :T, :TS, :X, :F)",
          {{"D", p.date}, {"P", int64_t{p.period}}, {"S", std::string(p.facility)}, {"DR", std::string(p.debit)},
           {"CR", std::string(p.credit)}, {"A", Amount::FromYen(p.amount)}, {"T", Amount::FromYen(p.tax)},
           {"TS", int64_t{p.taxSide}}, {"X", std::string("手入力")}, {"F", int64_t{p.delflg}}});
}

// ---- Lines posted by hand reach the trial balance, figure by figure ----------------------------

struct HandCase {
  const char* name;
  BookKind kind;
  std::vector<std::tuple<const char*, const char*, int64_t>> openings;  // account, facility, yen
  // Postings follow member order: date, period, facility, debit account, credit account, amount,
  // tax, tax side and optional delflg.
  std::vector<Posting> lines;
  std::vector<Cell> inclusive, exclusive;  // the whole trial balance, tax 0 and tax 1
  const char* facility;                    // and one facility's figures (tax 1)
  std::vector<Cell> facilityFigures;
};

// The expected tables follow from the postings. In the inclusive table, tax stays inside the
// amounts; in the exclusive table, it is moved to 0157 or 0221.
std::vector<HandCase> HandCases() {
  // Corporation, April to March, month-end closing: a sale with tax received, a purchase with tax
  // paid, depreciation in the closing after June, a collection in July, the tax settled at the year
  // end, and a deleted line that must not count.
  HandCase corporation{"Corporation", BookKind::Corporation,
                       {{"0122", "", 1000000}, {"0311", "", 1000000}},
                       {{D(2024, 4, 10), 1, "", "0132", "0411", 220000, 20000, 2},
                        {D(2024, 4, 11), 1, "", "0122", "0411", 999999, 0, 0, 2},
                        {D(2024, 5, 20), 2, "", "0512", "0122", 110000, 10000, 1},
                        {D(2024, 6, 30), 4, "", "0616", "0168", 50000, 0, 0},
                        {D(2024, 7, 15), 5, "", "0122", "0132", 220000, 0, 0},
                        {D(2025, 3, 31), 16, "", "0221", "0157", 10000, 0, 0}},
                       {},
                       {},
                       "",
                       {}};
  // Inclusive: 0157 and 0221 move only through the period-16 settlement line. For example, 0221 is
  // debited 10000 and, running credit-positive, closes at -10000.
  corporation.inclusive = {
      {"0122", 'O', 0, 1000000}, {"0122", 'C', 2, 110000}, {"0122", 'D', 5, 220000}, {"0122", 'B', 16, 1110000},
      {"0132", 'D', 1, 220000},  {"0132", 'C', 5, 220000},  {"0157", 'C', 16, 10000},  {"0157", 'B', 16, -10000},
      {"0168", 'C', 4, 50000},   {"0168", 'B', 16, 50000},  {"0221", 'D', 16, 10000},  {"0221", 'B', 16, -10000},
      {"0311", 'O', 0, 1000000}, {"0311", 'B', 16, 1000000}, {"0411", 'C', 1, 220000}, {"0411", 'B', 16, 220000},
      {"0512", 'D', 2, 110000},  {"0512", 'B', 16, 110000},  {"0616", 'D', 4, 50000},  {"0616", 'B', 16, 50000}};
  // Exclusive: the 220000 sale with tax 20000 on side 2 leaves 200000 on 0411 and 20000 credited
  // to 0221 in period 1. 0221 then closes at -(10000 - 20000) = 10000. The 10000 tax of the
  // purchase on side 1 debits 0157 in period 2, and the settlement clears it to zero, so 0157 has
  // no B cell.
  corporation.exclusive = {
      {"0122", 'O', 0, 1000000}, {"0122", 'C', 2, 110000}, {"0122", 'D', 5, 220000}, {"0122", 'B', 16, 1110000},
      {"0132", 'D', 1, 220000},  {"0132", 'C', 5, 220000},  {"0157", 'D', 2, 10000},   {"0157", 'C', 16, 10000},
      {"0168", 'C', 4, 50000},   {"0168", 'B', 16, 50000},  {"0221", 'C', 1, 20000},   {"0221", 'D', 16, 10000},
      {"0221", 'B', 16, 10000},  {"0311", 'O', 0, 1000000}, {"0311", 'B', 16, 1000000}, {"0411", 'C', 1, 200000},
      {"0411", 'B', 16, 200000}, {"0512", 'D', 2, 100000},  {"0512", 'B', 16, 100000},  {"0616", 'D', 4, 50000},
      {"0616", 'B', 16, 50000}};

  // Medical corporation: an outpatient claim of the clinic (002) collected in June, depreciation of
  // the nurse station (003) in the interim closing, supplies with tax bought in cash at the clinic.
  HandCase medical{"Medical", BookKind::MedicalCorporation,
                   {{"0121", "001", 500000}, {"0311", "001", 500000}},
                   {{D(2024, 4, 30), 1, "002", "0131", "0413", 300000, 0, 0},
                    {D(2024, 6, 20), 3, "002", "0121", "0131", 300000, 0, 0},
                    {D(2024, 9, 30), 8, "003", "0641", "0168", 12000, 0, 0},
                    {D(2024, 10, 5), 9, "002", "0664", "0111", 33000, 3000, 1}},
                   {},
                   {},
                   "002",
                   {}};
  // The supplies line keeps its full 33000 on 0664 here; no 0157 cell appears.
  medical.inclusive = {
      {"0111", 'C', 9, 33000},  {"0111", 'B', 16, -33000}, {"0121", 'O', 0, 500000}, {"0121", 'D', 3, 300000},
      {"0121", 'B', 16, 800000}, {"0131", 'D', 1, 300000},  {"0131", 'C', 3, 300000}, {"0168", 'C', 8, 12000},
      {"0168", 'B', 16, 12000}, {"0311", 'O', 0, 500000},  {"0311", 'B', 16, 500000}, {"0413", 'C', 1, 300000},
      {"0413", 'B', 16, 300000}, {"0641", 'D', 8, 12000},  {"0641", 'B', 16, 12000},  {"0664", 'D', 9, 33000},
      {"0664", 'B', 16, 33000}};
  // Excluding tax splits the 33000 into 30000 on 0664 and 3000 debited to 0157 in period 9. There
  // is no settlement line, so 0157 closes at 3000.
  medical.exclusive = {
      {"0111", 'C', 9, 33000},  {"0111", 'B', 16, -33000}, {"0121", 'O', 0, 500000}, {"0121", 'D', 3, 300000},
      {"0121", 'B', 16, 800000}, {"0131", 'D', 1, 300000},  {"0131", 'C', 3, 300000}, {"0157", 'D', 9, 3000},
      {"0157", 'B', 16, 3000},  {"0168", 'C', 8, 12000},   {"0168", 'B', 16, 12000},  {"0311", 'O', 0, 500000},
      {"0311", 'B', 16, 500000}, {"0413", 'C', 1, 300000}, {"0413", 'B', 16, 300000}, {"0641", 'D', 8, 12000},
      {"0641", 'B', 16, 12000}, {"0664", 'D', 9, 30000},   {"0664", 'B', 16, 30000}};
  // The clinic alone: no opening (that is the hospital's), no depreciation (the station's).
  medical.facilityFigures = {
      {"0111", 'C', 9, 33000},  {"0111", 'B', 16, -33000}, {"0121", 'D', 3, 300000}, {"0121", 'B', 16, 300000},
      {"0131", 'D', 1, 300000}, {"0131", 'C', 3, 300000},  {"0157", 'D', 9, 3000},   {"0157", 'B', 16, 3000},
      {"0413", 'C', 1, 300000}, {"0413", 'B', 16, 300000}, {"0664", 'D', 9, 30000},  {"0664", 'B', 16, 30000}};
  // The order of this list is the order of the instantiated tests.
  return {corporation, medical};
}

void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

// An empty fixture; all the data comes from the HandCase parameter.
class HandPosted : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandPosted, TrialBalanceHoldsExactlyTheFiguresWorkedOutByHand) {
  const HandCase& c = GetParam();
  // Both cases use the April 2024 to March 2025 year, which matches the period numbers in their
  // postings.
  DataSet ds(Plan(c.kind, D(2024, 4, 1), D(2025, 3, 31)));
  // The generated lines and openings would otherwise mix with the hand figures and break exact
  // equality.
  ClearBooks(ds);
  for (const auto& [kcode, facility, yen] : c.openings) Opening(ds, kcode, facility, yen);
  for (const auto& line : c.lines) Post(ds, line);

  EXPECT_EQ(TrialBalance(ds, 0), Sorted(c.inclusive));
  EXPECT_EQ(TrialBalance(ds, 1), Sorted(c.exclusive));
  // The corporation case leaves facility empty, so only the medical case checks one facility's
  // trial balance.
  if (*c.facility) {
    EXPECT_EQ(Figures(ds, "SELECT * FROM SP_SISETUHIKAKU_SISANHYO(:S, '', 1, 0, 0)", {{"S", std::string(c.facility)}}),
              Sorted(c.facilityFigures));
  }
  // The deleted line stays in the journal but counts nowhere.
  EXPECT_EQ(ds.One("SELECT SUM(SIWAKECOUNT) FROM SISETUMST").AsInteger(), ds.One("SELECT COUNT(*) FROM SIWAKE WHERE DELFLG = 0").AsInteger());
}

// Instances are named after HandCase::name, for example
// Books/HandPosted.TrialBalanceHoldsExactlyTheFiguresWorkedOutByHand/Corporation.
INSTANTIATE_TEST_SUITE_P(Books, HandPosted, ::testing::ValuesIn(HandCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The generated books balance and agree with the summary ------------------------------------

TEST(Books, GeneratedCorporationBalancesEveryPeriodAndMatchesItsSummary) {
  DataSet ds(Plan(BookKind::Corporation, D(2024, 4, 1), D(2025, 3, 31), 11));
  // ASSERT stops the test here so that the balance checks below never pass over near-empty books.
  ASSERT_GT(ds.summary.journalLines, 400);
  for (int tax : {0, 1}) {
    std::vector<std::map<std::string, fb::Field>> rows =
        ds.Rows("SELECT * FROM SP_SISANHYO_KESSAN(:TAX, -1)", {{"TAX", int64_t{tax}}});
    int64_t openingDebits = 0, openingCredits = 0;
    for (int p = 1; p <= 16; ++p) {
      int64_t debits = 0, credits = 0;
      for (auto& row : rows) {
        // Raw amounts are summed unrounded, so the per-period balance check is exact and cannot be
        // hidden by rounding.
        debits += row[Col("KAR", p)].AsAmount().Raw();
        credits += row[Col("KAS", p)].AsAmount().Raw();
      }
      EXPECT_EQ(debits, credits) << "period " << p << " tax " << tax;
    }
    for (auto& row : rows) {
      int side = row["TAISHAKU"].AsInteger();
      ((side == 1 || side == 4) ? openingDebits : openingCredits) += row["KAISIZAN"].AsAmount().Raw();
    }
    EXPECT_EQ(openingDebits, openingCredits) << "tax " << tax;
    // A positive total keeps the opening check from passing on all-zero openings.
    EXPECT_GT(openingDebits, 0);
  }
  // Deleted lines are excluded from the count, so the summary's line count must match only live
  // lines, both directly and through SIWAKECOUNT.
  EXPECT_EQ(ds.One("SELECT COUNT(*) FROM SIWAKE WHERE DELFLG = 0").AsInteger(), ds.summary.journalLines);
  EXPECT_EQ(ds.One("SELECT SUM(SIWAKECOUNT) FROM SISETUMST").AsInteger(), ds.summary.journalLines);
  EXPECT_EQ(ds.One("SELECT SUM(KINGAKU) FROM SIWAKE WHERE DELFLG = 0").AsAmount(), ds.summary.totalAmount);
  // No journal line may fall outside the fiscal year given in the plan.
  EXPECT_EQ(ds.One("SELECT COUNT(*) FROM SIWAKE WHERE DENDATE < :A OR DENDATE > :B",
                   {{"A", D(2024, 4, 1)}, {"B", D(2025, 3, 31)}}).AsInteger(), 0);
  // Tax-bearing lines carry a tenth of the tax-exclusive amount, on the account the side names.
  EXPECT_GT(ds.One("SELECT COUNT(*) FROM SIWAKE WHERE ZEIGAKU <> 0").AsInteger(), 100);
  // Tax is TRUNC(KINGAKU * 10 / 110); for example, 220000 gives 20000. The tax account is 0221
  // when the debit account is 0412. Otherwise it is 0157 for side 1 and 0221 for any other side.
  EXPECT_EQ(ds.One("SELECT COUNT(*) FROM SIWAKE WHERE ZEIGAKU <> 0 AND (ZEIGAKU <> TRUNC(KINGAKU * 10 / 110) OR "
                   "ZEI_KCODE <> IIF(KARI_KCODE = '0412', '0221', IIF(ZEI_TAISHAKU = 1, '0157', '0221')))").AsInteger(), 0);
  // The year was settled: received and paid tax are cleared into the tax due.
  std::vector<Cell> exclusive = TrialBalance(ds, 1);
  // A B cell for either tax account would mean the year-end settlement left a balance.
  for (const auto& c : exclusive) EXPECT_FALSE(c.what == 'B' && (c.kcode == "0157" || c.kcode == "0221")) << c.kcode;
}

// An account's year in the tax-exclusive trial balance.
struct AccountYear {
  std::string line;  // GROUPM1/SUBREC, the statement line
  // True only when BSPL is "P".
  bool pl = false;
  int64_t opening = 0, closing = 0;  // in the account's direction
  // The closing with debits positive whatever the account's side. This lets all accounts be summed
  // together.
  int64_t debitPositiveClosing = 0;
};

// Example for a credit-side account: with opening 1000 and net debits minus credits of -300,
// closing is 1000 + 300 = 1300 and debitPositiveClosing is -1000 - 300 = -1300.
std::map<std::string, AccountYear> Accounts(DataSet& ds) {
  std::map<std::string, AccountYear> accounts;
  // Only the tax-exclusive trial balance, flag 1, is read.
  for (auto& row : ds.Rows("SELECT * FROM SP_SISANHYO_KESSAN(1, -1)")) {
    int direction = (row["TAISHAKU"].AsInteger() == 1 || row["TAISHAKU"].AsInteger() == 4) ? 1 : -1;
    int64_t net = 0;
    for (int p = 1; p <= 16; ++p) net += Yen(row[Col("KAR", p)]) - Yen(row[Col("KAS", p)]);
    AccountYear& a = accounts[row["KCODE"].AsString()];
    a.line = row["GROUPM1"].AsString() + "/" + row["SUBREC"].AsString();
    a.pl = row["BSPL"].AsString() == "P";
    a.opening = Yen(row["KAISIZAN"]);
    a.closing = a.opening + direction * net;
    a.debitPositiveClosing = direction * a.opening + net;
  }
  return accounts;
}

// Every change of a net-asset line is a change reason of the equity statement: the opening plus the
// reasons' amounts is the closing balance; retained earnings, which the statements balance, take
// the year's net income besides. The notes speak of the same books.
TEST(Books, EquityChangeReasonsAndNotesAgreeWithTheBooks) {
  DataSet ds(Plan(BookKind::Corporation, D(2024, 4, 1), D(2025, 3, 31), 5));
  std::map<std::string, AccountYear> accounts = Accounts(ds);
  std::map<std::string, int64_t> changes;
  // Amounts are summed per statement line, counting only the calculations that carry a reason in
  // JIYUU.
  for (auto& row : ds.Rows("SELECT K.GROUPM1, K.SUBREC, K.KINGAKU FROM KES_HENDOUKAMOKU K "
                           "JOIN KES_HENDOUKEISAN H ON H.REC = K.REC WHERE H.JIYUU <> ''"))
    changes[row["GROUPM1"].AsString() + "/" + row["SUBREC"].AsString()] += Yen(row["KINGAKU"]);
  // At least seven distinct lines must carry changes, so the per-line check below is not vacuous.
  EXPECT_GE(changes.size(), 7u);

  int64_t netIncome = 0, othersDebitPositive = 0;
  for (const auto& [kcode, a] : accounts) {
    // P/L accounts net to a credit when there is a profit, so the sign is flipped to make profit
    // positive.
    if (a.pl) netIncome += -a.debitPositiveClosing;
    if (a.pl || kcode == "0333") continue;
    othersDebitPositive += a.debitPositiveClosing;
    // This is a string comparison. Lines whose GROUPM1 sorts at or after "3000" must reconcile
    // opening plus change reasons with closing.
    if (a.line >= "3000") {
      EXPECT_EQ(a.opening + changes[a.line], a.closing) << kcode << " " << a.line;
    }
  }
  const AccountYear& retained = accounts.at("0333");
  // The debit-positive closings of all accounts net to zero, and the profit is not yet closed into
  // 0333. So the other balance-sheet accounts total 0333's credit balance (opening plus its reason
  // changes) plus the net income.
  EXPECT_EQ(retained.opening + changes["3340/1"] + netIncome, othersDebitPositive);
  EXPECT_GT(netIncome, 0);

  // Notes are read from rows with FRENDO_ID 1 and the given key. The value comes back as text.
  auto note = [&](const char* key) {
    return ds.One("SELECT FVALUE FROM KESSAN_CHUKIHYO_RENDO WHERE FRENDO_ID = 1 AND FXBRL_KEY = :K", {{"K", std::string(key)}})
        .AsString();
  };
  // Note amounts are stored as decimal text, so each closing is compared through std::to_string.
  EXPECT_EQ(note("AmountNotesReceivableDiscounted"), std::to_string(accounts.at("0223").closing));
  EXPECT_EQ(note("AmountNotesReceivableEndorsed"), std::to_string(accounts.at("0224").closing));
  EXPECT_EQ(note("DepreciationTangibleAssets"), std::to_string(accounts.at("0168").closing));
  EXPECT_GT(accounts.at("0223").closing, 0);
  EXPECT_GT(accounts.at("0224").closing, 0);
  std::set<std::string> types;
  for (auto& row : ds.Rows("SELECT DISTINCT FTYPE FROM KESSAN_CHUKIHYO_RENDO")) types.insert(row["FTYPE"].AsString());
  // The set of FTYPE values must match these five exactly: none missing and none extra.
  EXPECT_EQ(types, (std::set<std::string>{"文字", "金額", "株", "日付", "割合"}));
  EXPECT_EQ(ds.One("SELECT ATEXT FROM ACCREG WHERE AGROUP = '法人決算書' AND ACODE = '個別注記表テンプレート'").AsString(), "カルデン連動");
}

// ---- Journal lines fall in the periods of the fiscal calendar --------------------------------

struct Window {
  int period;
  Date first, last;
};

struct CalendarCase {
  const char* name;
  Date start, end;
  // The MonthEnd, ShortYear and StartInTheFourthMonth cases pass 99 and expect it back unchanged
  // in SIME.
  int closingDay, kaisiNo;
  Date kaisi;
  std::vector<Window> journal;  // the periods of the journal lines and the dates each may carry
  std::set<int> carried;        // periods entered as figures before bookkeeping starts
};

std::vector<CalendarCase> CalendarCases() {
  // Periods 4, 8, 12 and 16 are one-day closing periods on the last day of their quarter. In
  // ClosingOnThe20th, period 1 runs 2024-03-21 to 2024-04-20 and period 4 is only 2024-06-20.
  return {
      {"MonthEnd", D(2024, 4, 1), D(2025, 3, 31), 99, 1, D(2024, 4, 1),
       {{1, D(2024, 4, 1), D(2024, 4, 30)},   {2, D(2024, 5, 1), D(2024, 5, 31)},   {3, D(2024, 6, 1), D(2024, 6, 30)},
        {4, D(2024, 6, 30), D(2024, 6, 30)},  {5, D(2024, 7, 1), D(2024, 7, 31)},   {6, D(2024, 8, 1), D(2024, 8, 31)},
        {7, D(2024, 9, 1), D(2024, 9, 30)},   {8, D(2024, 9, 30), D(2024, 9, 30)},  {9, D(2024, 10, 1), D(2024, 10, 31)},
        {10, D(2024, 11, 1), D(2024, 11, 30)}, {11, D(2024, 12, 1), D(2024, 12, 31)}, {12, D(2024, 12, 31), D(2024, 12, 31)},
        {13, D(2025, 1, 1), D(2025, 1, 31)},  {14, D(2025, 2, 1), D(2025, 2, 28)},  {15, D(2025, 3, 1), D(2025, 3, 31)},
        {16, D(2025, 3, 31), D(2025, 3, 31)}},
       {}},
      {"ClosingOnThe20th", D(2024, 3, 21), D(2025, 3, 20), 20, 1, D(2024, 3, 21),
       {{1, D(2024, 3, 21), D(2024, 4, 20)},  {2, D(2024, 4, 21), D(2024, 5, 20)},  {3, D(2024, 5, 21), D(2024, 6, 20)},
        {4, D(2024, 6, 20), D(2024, 6, 20)},  {5, D(2024, 6, 21), D(2024, 7, 20)},  {6, D(2024, 7, 21), D(2024, 8, 20)},
        {7, D(2024, 8, 21), D(2024, 9, 20)},  {8, D(2024, 9, 20), D(2024, 9, 20)},  {9, D(2024, 9, 21), D(2024, 10, 20)},
        {10, D(2024, 10, 21), D(2024, 11, 20)}, {11, D(2024, 11, 21), D(2024, 12, 20)}, {12, D(2024, 12, 20), D(2024, 12, 20)},
        {13, D(2024, 12, 21), D(2025, 1, 20)}, {14, D(2025, 1, 21), D(2025, 2, 20)}, {15, D(2025, 2, 21), D(2025, 3, 20)},
        {16, D(2025, 3, 20), D(2025, 3, 20)}},
       {}},
      // Eight months: the year-end closing is still period 16, periods 11 to 15 stay empty.
      {"ShortYear", D(2024, 4, 1), D(2024, 11, 30), 99, 1, D(2024, 4, 1),
       {{1, D(2024, 4, 1), D(2024, 4, 30)},   {2, D(2024, 5, 1), D(2024, 5, 31)},   {3, D(2024, 6, 1), D(2024, 6, 30)},
        {4, D(2024, 6, 30), D(2024, 6, 30)},  {5, D(2024, 7, 1), D(2024, 7, 31)},   {6, D(2024, 8, 1), D(2024, 8, 31)},
        {7, D(2024, 9, 1), D(2024, 9, 30)},   {8, D(2024, 9, 30), D(2024, 9, 30)},  {9, D(2024, 10, 1), D(2024, 10, 31)},
        {10, D(2024, 11, 1), D(2024, 11, 30)}, {16, D(2024, 11, 30), D(2024, 11, 30)}},
       {}},
      // Bookkeeping from the fourth month: the first quarter and its closing are figures.
      {"StartInTheFourthMonth", D(2024, 4, 1), D(2025, 3, 31), 99, 4, D(2024, 7, 1),
       {{5, D(2024, 7, 1), D(2024, 7, 31)},   {6, D(2024, 8, 1), D(2024, 8, 31)},   {7, D(2024, 9, 1), D(2024, 9, 30)},
        {8, D(2024, 9, 30), D(2024, 9, 30)},  {9, D(2024, 10, 1), D(2024, 10, 31)}, {10, D(2024, 11, 1), D(2024, 11, 30)},
        {11, D(2024, 12, 1), D(2024, 12, 31)}, {12, D(2024, 12, 31), D(2024, 12, 31)}, {13, D(2025, 1, 1), D(2025, 1, 31)},
        {14, D(2025, 2, 1), D(2025, 2, 28)},  {15, D(2025, 3, 1), D(2025, 3, 31)},  {16, D(2025, 3, 31), D(2025, 3, 31)}},
       {1, 2, 3, 4}},
  };
}

void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.name; }

class FiscalCalendar : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(FiscalCalendar, JournalLinesFallInThePeriodsOfTheirDates) {
  const CalendarCase& c = GetParam();
  // Seed 3 for every calendar case, with the calendar settings laid over the base plan before the
  // data set is built.
  DataSetPlan plan = Plan(BookKind::Corporation, c.start, c.end, 3);
  plan.closingDay = c.closingDay;
  plan.kaisiNo = c.kaisiNo;
  DataSet ds(plan);

  std::vector<Window> journal;
  for (auto& row : ds.Rows("SELECT KIKANNO, MIN(DENDATE) AS A, MAX(DENDATE) AS B FROM SIWAKE GROUP BY KIKANNO"))
    journal.push_back({row["KIKANNO"].AsInteger(), row["A"].AsDate(), row["B"].AsDate()});
  // Windows are matched by position, so each case lists its periods in ascending order. The size
  // check fails if lines land in a period the case does not list, such as 11 to 15 of ShortYear.
  ASSERT_EQ(journal.size(), c.journal.size());
  for (size_t i = 0; i < journal.size(); ++i) {
    const Window &seen = journal[i], &allowed = c.journal[i];
    EXPECT_EQ(seen.period, allowed.period);
    // Only the bounds are checked: a period's dates must fall within its window, but they need not
    // fill it.
    EXPECT_GE(seen.first, allowed.first) << "period " << seen.period << " starts " << seen.first.Format("yyyy-mm-dd");
    EXPECT_LE(seen.last, allowed.last) << "period " << seen.period << " ends " << seen.last.Format("yyyy-mm-dd");
  }
  std::set<int> carried;
  // Only StartInTheFourthMonth expects carried periods, 1 to 4; the other cases expect none.
  for (auto& row : ds.Rows("SELECT DISTINCT KIKANNO FROM KAMOKU_KAISIMAE")) carried.insert(row["KIKANNO"].AsInteger());
  EXPECT_EQ(carried, c.carried);
  auto settings = ds.Rows("SELECT KISHU, KIMATU, KAISI, SIME, KAISINO FROM ACCDEF1 WHERE REC = 1");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0]["KAISI"].AsDate(), c.kaisi);
  EXPECT_EQ(settings[0]["SIME"].AsInteger(), c.closingDay);
  EXPECT_EQ(settings[0]["KAISINO"].AsInteger(), c.kaisiNo);

  // The balance when bookkeeping begins still balances: the carried figures are whole vouchers.
  int64_t debits = 0, credits = 0;
  // The same debit-side rule as in Figures is applied to the opening balances at the start of
  // bookkeeping.
  for (auto& row : ds.Rows("SELECT TAISHAKU, KAISIZAN FROM SP_SISANHYO_KESSAN(1, -1)")) {
    int side = row["TAISHAKU"].AsInteger();
    ((side == 1 || side == 4) ? debits : credits) += row["KAISIZAN"].AsAmount().Raw();
  }
  EXPECT_EQ(debits, credits);
}

INSTANTIATE_TEST_SUITE_P(Books, FiscalCalendar, ::testing::ValuesIn(CalendarCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Each kind of data set carries the settings the wizard reads --------------------------------

struct KindCase {
  const char* name;
  BookKind kind;
  // codeType is set in the plan. The same value must come back in CODETYPE, and dataType must
  // match DATATYPE.
  int codeType;
  int dataType;
  std::set<std::string> systemAccounts;               // ACCDEF2 names that find their account
  std::set<std::pair<std::string, int>> facilities;  // facilities with journal lines, with their kind
  int summaryRows;                                    // ACCTOTALNAME
  std::map<std::pair<std::string, std::string>, std::string> registers;  // ACCREG
};

std::vector<KindCase> KindCases() {
  // Every kind's expected system accounts include these five names.
  const std::set<std::string> always = {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口"};
  // Each case's own names are merged with the common five into one set.
  auto with = [&](std::set<std::string> more) {
    more.insert(always.begin(), always.end());
    return more;
  };
  return {
      {"Corporation", BookKind::Corporation, 1, 1, with({"受取手形", "割引手形", "裏書手形"}), {{"", 0}}, 50,
       {{{"決算書", "手形相殺区分"}, "1"}, {{"法人決算書", "個別注記表テンプレート"}, "カルデン連動"}}},
      {"Medical", BookKind::MedicalCorporation, 1, 3, with({"給料", "賞与", "賞与引当金繰入額", "退職給付費用", "前期繰越利益"}),
       {{"001", 8}, {"002", 8}, {"003", 4}}, 60,
       {{{"法人概要", "基金"}, "有"},
        {{"決算書", "総会年"}, "37"},  // Heisei 37 = 2025
        {{"決算書", "総会月"}, "5"},
        {{"決算書", "総会日"}, "28"},
        {{"決算書", "理事１"}, "緑川 正一"},
        {{"決算書", "監査年"}, "37"},
        {{"決算書", "監査１"}, "林 和夫"}}},
      // The corporate chart underneath keeps its bill accounts.
      {"Individual", BookKind::Individual, 3, 2, with({"受取手形", "割引手形", "裏書手形", "事業主貸", "事業主借", "元入金"}),
       {{"", 0}}, 50, {}},
  };
}

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class Kinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(Kinds, DataSetCarriesTheSettingsOfItsKind) {
  const KindCase& c = GetParam();
  DataSetPlan plan = Plan(c.kind, D(2024, 4, 1), D(2025, 3, 31));
  plan.codeType = c.codeType;
  // Only the corporation plan turns billOffset on. Its register row for 手形相殺区分 is then expected to
  // read "1".
  plan.billOffset = c.kind == BookKind::Corporation;
  plan.version = "10.2.3";
  DataSet ds(plan);

  auto settings = ds.Rows("SELECT * FROM ACCDEF1");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0]["DATATYPE"].AsInteger(), c.dataType);
  EXPECT_EQ(settings[0]["CODETYPE"].AsInteger(), c.codeType);
  EXPECT_EQ(settings[0]["SHOUGOU"].AsString(), plan.companyName);
  EXPECT_EQ(settings[0]["SCODE1"].AsString(), "0101");
  EXPECT_EQ(settings[0]["NENDO"].AsInteger(), 5);
  EXPECT_EQ(settings[0]["SITEN"].AsInteger(), c.kind == BookKind::MedicalCorporation ? 1 : 0);
  auto version = ds.Rows("SELECT MAJOR, MINOR1, MINOR2 FROM ACCVERSION WHERE REC = 1");
  ASSERT_EQ(version.size(), 1u);
  // Version "10.2.3" packs as 10 * 10000 + 2 * 100 + 3 = 100203.
  EXPECT_EQ(version[0]["MAJOR"].AsInteger() * 10000 + version[0]["MINOR1"].AsInteger() * 100 + version[0]["MINOR2"].AsInteger(),
            100203);

  std::set<std::string> system;
  // The inner join drops any ACCDEF2 row whose KCODE has no account in KAMOKUMST. A missing
  // account therefore shows up as a missing name.
  for (auto& row : ds.Rows("SELECT A.KNAME FROM ACCDEF2 A INNER JOIN KAMOKUMST K ON (A.KCODE = K.KCODE)"))
    system.insert(row["KNAME"].AsString());
  EXPECT_EQ(system, c.systemAccounts);
  std::set<std::pair<std::string, int>> facilities;
  // Only facilities that have journal lines count. Each is paired with its MB_JIGYOU kind.
  for (auto& row : ds.Rows("SELECT SCODE, MB_JIGYOU FROM SISETUMST WHERE SIWAKECOUNT > 0"))
    facilities.insert({row["SCODE"].AsString(), row["MB_JIGYOU"].AsInteger()});
  EXPECT_EQ(facilities, c.facilities);
  EXPECT_EQ(ds.One("SELECT COUNT(*) FROM ACCTOTALNAME").AsInteger(), c.summaryRows);
  // Every register entry a case lists must be present with exactly this text. The key is printed
  // on failure.
  for (const auto& [key, text] : c.registers)
    EXPECT_EQ(ds.One("SELECT ATEXT FROM ACCREG WHERE AGROUP = :G AND ACODE = :C", {{"G", key.first}, {"C", key.second}}).AsString(),
              text)
        << key.first << "/" << key.second;
  if (c.kind == BookKind::MedicalCorporation) {
    // The proposal of the year's appropriation, in the facility register of the corporation as a whole.
    auto line = ds.Rows("SELECT RTYPE, RTEXT FROM SISETREG WHERE SCODE = '' AND RGROUP = '施設別決算書' AND RCODE = '利益金処分１￥(0)'");
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0]["RTYPE"].AsString(), "金額");
    // The appropriation amount must read as a positive integer.
    EXPECT_GT(StrToIntDef(line[0]["RTEXT"].AsString(), 0), 0);
    // Every account prints in the facility form.
    EXPECT_EQ(ds.One("SELECT COUNT(*) FROM KAMOKUMST WHERE GROUPM3 = '' OR GROUPM3 <> GROUPM1").AsInteger(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Books, Kinds, ::testing::ValuesIn(KindCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The same settings give the same books ---------------------------------------------------------

std::vector<std::string> JournalText(DataSet& ds) {
  std::vector<std::string> lines;
  // The ordering fixes the line order, so two identical journals produce identical lists.
  for (auto& row : ds.Rows("SELECT DENNO, GYONO, DENDATE, KIKANNO, SCODE, KARI_KCODE, KASI_KCODE, KINGAKU, ZEIGAKU, "
                           "TEKIYOU, DELFLG FROM SIWAKE ORDER BY DENNO, GYONO, DELFLG")) {
    std::string text;
    // Fields are joined in the name order of the row map, not in select order, each followed by
    // "|".
    for (auto& [name, field] : row) text += field.AsString() + "|";
    lines.push_back(text);
  }
  return lines;
}

TEST(Books, TheSameSettingsGiveTheSameBooksAndAnotherSeedOthers) {
  DataSetPlan plan = Plan(BookKind::MedicalCorporation, D(2024, 4, 1), D(2025, 3, 31), 21);
  // Two databases built from the same plan must produce the same summary and journal, field by
  // field.
  DataSet first(plan), second(plan);
  EXPECT_EQ(first.summary.journalLines, second.summary.journalLines);
  EXPECT_EQ(first.summary.totalAmount, second.summary.totalAmount);
  EXPECT_EQ(JournalText(first), JournalText(second));
  plan.seed = 22;
  DataSet other(plan);
  // Only the total amount is compared for the other seed, since seed 22 only has to change the
  // books somewhere.
  EXPECT_NE(other.summary.totalAmount, first.summary.totalAmount);
}

}  // namespace
}  // namespace rendo::standin
