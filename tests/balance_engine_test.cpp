// The corporate balance table: its load from the trial balance and its aggregation, on small books
// whose figures are worked out by hand next to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "balance/balance_loader.h"
#include "balance/read_errors.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "platform/cp932.h"
#include "tests/small_books.h"

namespace rendo::balance {
namespace {

using test::BookSettings;
using test::SmallBooks;

using test::Leaf;
using test::Pct;
using test::Y;

// Full year (cells 0..15) or first half (cells 0..7) of a twelve-month year.
std::unique_ptr<TZaimuDataLoad> Load(int taxMode, int endCell = 15) { return test::LoadYear(taxMode, endCell); }

// A small trading company. Openings and lines, with what they come to over the year (tax-exclusive):
//   現金 0111 (1110): 160 + 440 (p2) - 100 (p10) = 500      当座預金 0112 (1115): 300
//   0113 (1100, side 3): 40    0114 (1105, side 2): 10   0120 at exactly 1120: 70
//   売掛金 0132 (1140): 1000 (p5)    買掛金 0211: 600 (p6)   仮受消費税 0221: 40 (tax of the p2 sale)
//   資本金 0311: 1000    繰越利益剰余金 0334 (3340): opening 999, the balancing row
//   売上高 0411: 400 + 1000 = 1400 (1440 with tax)   仕入高 0511 (5200, sums at 5300): 600
//   期首仕掛品 0581 (5810): 25 (p14)   給料 0611: 100 (p10)   支払利息 0721: 2000 (p15)
//   諸口 0999 (9900): the other side of p14 and p15, never in the table
struct TradingCompany {
  // The default book settings; every test of this fixture reads the books through Load, whose
  // cells 0..15 are the full year.
  static BookSettings Settings() { return {}; }
  // Account takes code, name, group, side and optionally the group it sums at. The table places
  // accounts by group, not by code, so the leaves run 0113, 0114, 0111, 0112, 0120, 0131, 0132,
  // 0211, 0221, 0311, 0334, 0411, 0511, 0581, 0611, 0721 over rows 51 to 66.
  static void Write(SmallBooks& b) {
    b.Account("0111", "現金", "1110", 1);
    b.Account("0112", "当座預金", "1115", 1);
    // Side 3 here is added into the cash summary and side 2 below is taken off it, giving the 830
    // of row 1.
    b.Account("0113", "現金過不足", "1100", 3);
    b.Account("0114", "預金評価引当金", "1105", 2);
    // The 70 of this account reaches neither row 1 nor the asset total of 1830.
    b.Account("0120", "仮勘定", "1120", 1);
    b.Account("0131", "受取手形", "1130", 1);
    b.Account("0132", "売掛金", "1140", 1);
    b.Account("0211", "買掛金", "2110", 3);
    b.Account("0221", "仮受消費税", "2160", 3);
    b.Account("0311", "資本金", "3100", 3);
    b.Account("0334", "繰越利益剰余金", "3340", 3);
    b.Account("0411", "売上高", "4100", 3);
    // The fifth argument becomes GROUPM2, so purchases sum at 5300 although the account is filed
    // under 5200.
    b.Account("0511", "仕入高", "5200", 1, "5300");
    b.Account("0581", "期首仕掛品棚卸高", "5810", 1);
    b.Account("0611", "給料", "6100", 1);
    b.Account("0721", "支払利息", "7200", 1);
    // 諸口 stays out of the table, so the 25 and 2000 booked against it reach the profit and loss
    // rows but have no balance-sheet side.
    b.Account("0999", "諸口", "9900", 1);
    b.SystemAccount("仮受消費税", "0221");
    b.SystemAccount("諸口", "0999");
    // Opening balances in yen; the 999 on the balancing row is replaced by the load.
    for (auto [kcode, yen] : {std::pair{"0111", 160}, {"0112", 300}, {"0113", 40}, {"0114", 10}, {"0120", 70},
                              {"0311", 1000}, {"0334", 999}})
      b.Opening(kcode, yen);
    // A sale in period 2 of 440 with 40 tax: cash takes the full 440, tax-exclusive sales 400 and
    // 仮受消費税 the 40.
    b.Line(2, "0111", "0411", 440, 40, 2);
    b.Line(5, "0132", "0411", 1000);
    b.Line(6, "0511", "0211", 600);
    b.Line(10, "0611", "0111", 100);
    b.Line(14, "0581", "0999", 25);
    b.Line(15, "0721", "0999", 2000);
  }
};
using CorporateTable = test::SharedBooks<TradingCompany>;

TEST_F(CorporateTable, AccountsFollowTheSummaryRowsAndTheSundryAccountStaysOut) {
  auto t = Load(1);
  EXPECT_EQ(t->RowCount, kCorporateRows);
  EXPECT_EQ(t->LastRow, 66) << "16 accounts from row 51; 諸口 (9900) left out";
  for (const TBALANCE& row : t->Balances) EXPECT_NE(row.KCODE, "0999");
  EXPECT_EQ(t->Balances[51].KCODE, "0113") << "in the procedure's order: GROUPM1, SUBREC, MSTREC";
  const TBALANCE& cash = t->Balances[53];
  EXPECT_EQ(cash.KCODE, "0111");
  EXPECT_EQ(cash.USERCODE, "111");
  EXPECT_EQ(cash.KNAME, "現金");
  EXPECT_EQ(cash.GROUPM1, "1110");
  EXPECT_EQ(cash.BSPL, "B");
  EXPECT_EQ(cash.TAISHAKU, 1);
  EXPECT_EQ(cash.KAISIZAN, Y(160));
  EXPECT_EQ(cash.OpeningAsRead, Y(160));
  // KAR and KAS are per-period debit and credit, NetChange their difference and Balance the
  // running total: 160 + 440 = 600 through period 9, 600 - 100 = 500 at period 16.
  EXPECT_EQ(cash.KAR[2], Y(440));
  EXPECT_EQ(cash.KAS[10], Y(100));
  EXPECT_EQ(cash.NetChange[10], Y(-100));
  EXPECT_EQ(cash.Balance[9], Y(600));
  EXPECT_EQ(cash.Balance[16], Y(500));
  EXPECT_EQ(Leaf(*t, "0511").GROUPM2, "5300");

  // Summary rows from ACCTOTALNAME; rows 2 to 4 are neither printed nor found by their codes.
  EXPECT_EQ(t->Balances[1].KNAME, "現金及び預金合計");
  EXPECT_EQ(t->Balances[11].GROUPM1, "1900");
  for (int row : {2, 3, 4}) EXPECT_EQ(t->Balances[static_cast<size_t>(row)].GROUPM1, "") << row;
  EXPECT_EQ(t->Balances[29].KNAME, t->Balances[35].KNAME);
  // The other-surplus row is named from the row below it with その他 in front.
  EXPECT_EQ(t->Balances[18].KNAME, "その他" + t->Balances[19].KNAME);
  EXPECT_EQ(t->Balances[21].GROUPM1, "3330");
  EXPECT_EQ(t->Balances[31].KNAME, "【材料費】");
  EXPECT_EQ(t->Balances[32].KNAME, "【労務費】");
  EXPECT_EQ(t->Balances[46].KNAME, "【外注加工費】");
  EXPECT_EQ(t->Balances[33].KNAME, "【製造経費】");

  // The print order: sorted keys over rows 0..66, headings before their accounts, unprinted rows last.
  std::map<int, std::string> keyOf;
  // Entries 0..66 are sorted by key, and each table row appears once among them, so 67 distinct
  // indices.
  for (size_t i = 0; i <= 66; ++i) {
    if (i > 0) {
      EXPECT_LE(t->SortIndex[i - 1].Key, t->SortIndex[i].Key);
    }
    keyOf[t->SortIndex[i].Index] = t->SortIndex[i].Key;
  }
  EXPECT_EQ(keyOf.size(), 67u);
  // A heading's key ends in '/' or '-', both below '0' in ASCII, so heading 110/ sorts before its
  // first account 110001.
  EXPECT_EQ(keyOf[5], "110/");
  EXPECT_EQ(keyOf[9], "140-");
  EXPECT_EQ(keyOf[51], "110001");
  EXPECT_EQ(keyOf[53], "111001");
  EXPECT_LT(keyOf[5], keyOf[51]);
  // Rows with no print place get kNoKey, which sorts after every printed key.
  for (int row : {0, 2, 3, 4, 48, 49, 50}) EXPECT_EQ(keyOf[row], kNoKey) << row;
  // Entries past the sorted range keep their own row: index equals position.
  EXPECT_EQ(t->SortIndex[499].Index, 499);
}

TEST_F(CorporateTable, FullYearFiguresSummaryRowsAndTotals) {
  auto t = Load(1);
  const auto& B = t->Balances;
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(Leaf(*t, "0111").RangeOpening, Y(160));
  EXPECT_EQ(Leaf(*t, "0111").RangeDebit, Y(440));
  EXPECT_EQ(Leaf(*t, "0111").RangeCredit, Y(100));
  EXPECT_EQ(Leaf(*t, "0111").RangeClosing, Y(500));
  EXPECT_EQ(Leaf(*t, "0114").RangeClosing, Y(10));
  // Without prior-year periods the prior-year figure falls back to the opening.
  EXPECT_EQ(Leaf(*t, "0111").PriorYear, Y(160)) << "without the previous year's periods: the year's opening";

  // 1110 + 1115 + the side-3 row - the side-2 row; 1120 itself in no range.
  EXPECT_EQ(B[1].RangeClosing, Y(500 + 300 + 40 - 10));
  // The opening follows the same sum: 160 + 300 + 40 - 10 = 490.
  EXPECT_EQ(B[1].RangeOpening, Y(160 + 300 + 40 - 10));
  // Four accounts are counted: 0111, 0112, 0113 and 0114; 0120 is not.
  EXPECT_EQ(B[1].SumCount, 4);
  EXPECT_EQ(B[2].SumCount, 2) << "受取手形 and 売掛金";
  // Row 2 counts only its two accounts yet holds 1830: the cash row's 830 plus 売掛金's 1000, 受取手形
  // being empty.
  EXPECT_EQ(B[2].RangeClosing, Y(1830));
  EXPECT_EQ(B[5].RangeClosing, Y(1830));
  EXPECT_EQ(B[11].RangeClosing, Y(1830));
  // Liabilities: 買掛金 600 and 仮受消費税 40.
  EXPECT_EQ(B[12].RangeClosing, Y(640));
  EXPECT_EQ(B[16].RangeClosing, Y(1000));

  // The balancing row makes assets equal liabilities plus net assets, whatever it held.
  const TBALANCE& retained = Leaf(*t, "0334");
  // The balancing row is what assets leave after liabilities and capital: 490 - 0 - 1000 = -510 at
  // the opening, 1830 - 640 - 1000 = 190 at the close.
  EXPECT_EQ(retained.RangeOpening, Y(490 - 1000));
  EXPECT_EQ(retained.RangeClosing, Y(1830 - 640 - 1000));
  // The credit is the change from -510 to 190, that is 700. It is not the year's loss of 1325,
  // which includes the 2025 booked against the left-out 諸口.
  EXPECT_EQ(retained.RangeCredit, Y(190 + 510));
  EXPECT_EQ(B[21].RangeClosing, Y(190));
  EXPECT_EQ(B[22].RangeClosing, Y(190));
  // Row 23 adds capital, 190 + 1000; row 27 is then 640 + 1190 = 1830, equal to the assets.
  EXPECT_EQ(B[23].RangeClosing, Y(1190));
  EXPECT_EQ(B[26].RangeClosing, Y(1190));
  EXPECT_EQ(B[27].RangeClosing, B[11].RangeClosing);
  EXPECT_EQ(B[27].RangeOpening, B[11].RangeOpening);

  // Profit and loss: 5810 feeds row 34, which the cost of sales takes in; row 36 gets none of it.
  EXPECT_EQ(B[28].RangeClosing, Y(1400));
  EXPECT_EQ(B[34].RangeClosing, Y(25));
  EXPECT_EQ(B[34].SumCount, 1);
  EXPECT_EQ(B[36].SumCount, 0);
  EXPECT_EQ(B[35].RangeClosing, Y(25));
  EXPECT_EQ(B[47].RangeClosing, Y(0));
  // Cost of sales is 600 purchases plus 25 opening work in progress, 625. Gross profit is 1400 -
  // 625 = 775, operating 775 - 100 salary = 675, ordinary 675 - 2000 interest = -1325, carried
  // unchanged to the pre-tax and net rows.
  EXPECT_EQ(B[30].RangeClosing, Y(625));
  EXPECT_EQ(B[36].RangeClosing, Y(775));
  EXPECT_EQ(B[38].RangeClosing, Y(675));
  EXPECT_EQ(B[41].RangeClosing, Y(-1325));
  EXPECT_EQ(B[44].RangeClosing, Y(-1325));
  EXPECT_EQ(B[45].RangeClosing, Y(-1325));
  EXPECT_EQ(B[36].RangeCredit, Y(775)) << "a difference row's credit is its change";

  // Names by sign.
  EXPECT_EQ(B[36].KNAME, "売上総利益");
  EXPECT_EQ(B[38].KNAME, "営業利益");
  EXPECT_EQ(B[41].KNAME, "経常損失");
  EXPECT_EQ(B[44].KNAME, "税引前当期純損失");
  EXPECT_EQ(B[45].KNAME, "当期純損失");

  // Shares of the statement totals.
  EXPECT_EQ(B[1].Ratio, Pct(45.4)) << "830 / 1830";
  EXPECT_EQ(B[12].Ratio, Pct(35.0)) << "640 / 1830";
  EXPECT_EQ(retained.Ratio, Pct(10.4)) << "190 / 1830";
  EXPECT_EQ(Leaf(*t, "0721").Ratio, Pct(142.9)) << "2000 / 1400";
  EXPECT_EQ(B[41].Ratio, Pct(-94.6)) << "-1325 / 1400";
  for (size_t row : {11, 27, 28}) EXPECT_EQ(B[row].Ratio, Pct(100.0)) << row;
}

TEST_F(CorporateTable, TheFirstHalfEndsWithTheInterimClosing) {
  // An end cell of 5 is widened to the interim closing at cell 7, but EndMonth keeps the month of
  // cell 5.
  auto t = Load(1, 5);  // any cell up to 7 gives periods 1..8
  EXPECT_EQ(t->StartIndex, 0);
  EXPECT_EQ(t->EndIndex, 7);
  EXPECT_EQ(t->EndMonth, 5) << "the month of the chosen cell";
  const auto& B = t->Balances;
  // Through period 8 cash is 160 + 440 = 600, the salary of period 10 is not yet in, and ordinary
  // profit is 1400 - 600 = 800, hence a profit name.
  EXPECT_EQ(Leaf(*t, "0111").RangeClosing, Y(600));
  EXPECT_EQ(Leaf(*t, "0611").RangeClosing, Y(0));
  EXPECT_EQ(B[28].RangeClosing, Y(1400));
  EXPECT_EQ(B[41].RangeClosing, Y(800));
  EXPECT_EQ(B[41].KNAME, "経常利益");
  EXPECT_EQ(B[27].RangeClosing, B[11].RangeClosing);
}

TEST_F(CorporateTable, NamedRangesAndTheCheckedStart) {
  auto t = Load(1);
  // Over periods 5..8 cash opens at 600, its balance after period 4. Profit and loss accounts open
  // at zero, so sales show only the 1000 of period 5.
  t->ComputePeriodTotals(0, 2, 0, 0, 0);  // periods 5..8
  EXPECT_EQ(Leaf(*t, "0111").RangeOpening, Y(160 + 440));
  EXPECT_EQ(Leaf(*t, "0132").RangeDebit, Y(1000));
  EXPECT_EQ(Leaf(*t, "0411").RangeOpening, Y(0)) << "no profit and loss opening within the year";
  EXPECT_EQ(Leaf(*t, "0411").RangeClosing, Y(1000));
  EXPECT_TRUE(boxes_->Boxes().empty());

  // An out-of-range period number is told with the valid range and the values given, then the full
  // year is computed anyway, cash closing at 500.
  t->ComputePeriodTotals(0, 0, 0, 16, 0);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "期間番号は「1～16」です。 [0-16]\r");
  EXPECT_EQ(Leaf(*t, "0111").RangeClosing, Y(500)) << "and goes on";

  // With these arguments cash opens at 0 and closes at 440 - 100 = 340, the year's movements
  // alone.
  t->ComputePeriodTotals(1, 7, 1, 16, 0);
  EXPECT_EQ(Leaf(*t, "0111").RangeOpening, Y(0));
  EXPECT_EQ(Leaf(*t, "0111").RangeClosing, Y(440 - 100));
}

// Tax-inclusive keeps the 40 tax in sales instead of 仮受消費税, so every row differs by exactly +40,
// -40 or 0.
TEST_F(CorporateTable, TaxInclusiveAndExclusiveDifferByTheTax) {
  auto inclusive = Load(0);
  auto exclusive = Load(1);
  std::set<size_t> higher, lower;
  for (size_t r = 0; r < inclusive->Balances.size(); ++r) {
    Amount d = inclusive->Balances[r].RangeClosing - exclusive->Balances[r].RangeClosing;
    if (d == Y(40)) higher.insert(r);
    else if (d == Y(-40)) lower.insert(r);
    else EXPECT_TRUE(d.IsZero()) << "row " << r << " differs by " << d.ToString();
  }
  // Leaf positions follow the group order: 0221 (2160) is on row 59, 0334 (3340) on 61, 0411
  // (4100) on 62.
  size_t sales = 62, taxReceived = 59, retained = 61;
  ASSERT_EQ(inclusive->Balances[sales].KCODE, "0411");
  ASSERT_EQ(inclusive->Balances[taxReceived].KCODE, "0221");
  ASSERT_EQ(inclusive->Balances[retained].KCODE, "0334");
  // Sales gain 40 and liabilities lose it, so the balancing row gains 40 (1830 - 600 - 1000 =
  // 230), and every net-assets and profit summary with it.
  EXPECT_EQ(higher, (std::set<size_t>{21, 22, 23, 26, 28, 36, 38, 41, 44, 45, sales, retained}));
  EXPECT_EQ(lower, (std::set<size_t>{12, 15, taxReceived}));
  EXPECT_EQ(inclusive->Balances[28].RangeClosing, Y(1440));
}

TEST_F(CorporateTable, SignedNamesFollowTheSignTheModifyFlagAndTheOperatorSetting) {
  TZaimuDataLoad t;
  struct Case {
    const char* code;
    int64_t yen;
    int kingakuPlus;
    const char* expected;
  } cases[] = {
      {"7300", -1, 0, "経常損失"},     {"7300", 0, 0, "経常利益"},          {"7300", -1, 1, "経常損失金額"},
      {"5900", 5, 1, "売上総利益金額"}, {"9990", -1, 1, "（予備）"},          // MODIFY 0: the plus name
      {"9999", -1, 1, "元の名前"},                                          // no such row
  };
  // With KingakuPlus 1 the name gets 金額 appended, and zero counts as profit. A row with MODIFY 0
  // keeps its plus name whatever the sign, and a code with no row returns the name passed in.
  for (const auto& c : cases) {
    db::SysDef().KingakuPlus = c.kingakuPlus;
    EXPECT_EQ(t.SignedTotalName(c.code, "元の名前", Y(c.yen)), c.expected) << c.code << " " << c.yen;
  }
  // The setting stays 1 through the load, so the loaded rows carry the suffix.
  db::SysDef().KingakuPlus = 1;
  auto loaded = Load(1);
  EXPECT_EQ(loaded->Balances[41].KNAME, "経常損失金額");
  EXPECT_EQ(loaded->Balances[36].KNAME, "売上総利益金額");
}

TEST_F(CorporateTable, WithoutAssetsNoAssetRowGetsAShare) {
  auto t = Load(1);
  // Clears the opening and periods of every leaf below group 1900, leaving profit and loss
  // untouched.
  for (size_t r = kFirstLeafRow; r < t->Balances.size(); ++r) {
    TBALANCE& row = t->Balances[r];
    if (row.GROUPM2 >= "1900") continue;
    row.KAISIZAN = Amount();
    row.KAR = row.KAS = TPeriodAmounts();
  }
  // Total assets become 0. Shares over a zero base come out 0, and the balancing row falls with
  // the assets, so row 27 is 0 too.
  t->ComputePeriodTotals(0, 7, 1, 16, 0);
  const auto& B = t->Balances;
  EXPECT_EQ(B[11].RangeClosing, Y(0));
  for (size_t r : {1, 2, 5}) EXPECT_EQ(B[r].Ratio, Amount()) << r;
  EXPECT_EQ(Leaf(*t, "0132").Ratio, Amount());
  EXPECT_EQ(B[27].RangeClosing, Y(0)) << "the balancing row follows the assets";
  EXPECT_EQ(B[12].Ratio, Amount());
  EXPECT_EQ(B[41].Ratio, Pct(-94.6)) << "the income statement keeps its base";
  for (size_t r : {11, 27, 28}) EXPECT_EQ(B[r].Ratio, Pct(100.0)) << r;
}

// The reader reports a failed read and stops; the load then refuses to aggregate part of a trial balance.
TEST_F(CorporateTable, AFailedReadIsReportedLoggedAndNoStatementIsMadeOfPartOfIt) {
  TZaimuDataLoad t;
  t.StartIndex = 0;
  t.EndIndex = 15;
  t.LastIndex = 15;
  t.TaxMode = 2;  // the procedure refuses a tax mode other than 0 and 1
  // The failure raises EBalanceReadError after one OK-only error box. The box starts with the
  // caption and the database error codes and ends in a line break.
  EXPECT_THROW(t.LoadZaimuData(), EBalanceReadError);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  const auto& box = boxes_->Boxes()[0];
  EXPECT_EQ(box.type, MsgType::Error);
  EXPECT_EQ(box.buttons, MsgButtons::Ok);
  EXPECT_EQ(box.text.rfind("試算表読込\r\nErrCode<335544517>  SQLCODE<-836>\r\n", 0), 0u) << box.text;
  EXPECT_NE(box.text.find("E_SISANHYO_TAX"), std::string::npos);
  EXPECT_EQ(box.text.substr(box.text.size() - 2), "\r\n");

  // The same text heads FB_ERROR.TXT, followed by the version, database path and machine lines.
  std::string txt = FromCp932(test::ReadBytes(LogDir() + "/FB_ERROR.TXT"));
  EXPECT_EQ(txt.rfind(box.text, 0), 0u);
  EXPECT_NE(txt.find("PG_VERSION[0.1.0]\r\n"), std::string::npos);
  EXPECT_NE(txt.find("DatabaseName[" + books_->Path() + "]\r\n"), std::string::npos);
  EXPECT_NE(txt.find("\r\nPC-TEST\r\n100000010\r\n"), std::string::npos);
  // A second failure rewrites FB_ERROR.TXT but appends to FB_ERROR.LOG, doubling its size.
  EXPECT_THROW(t.LoadZaimuData(), EBalanceReadError);
  std::string log = FromCp932(test::ReadBytes(LogDir() + "/FB_ERROR.LOG"));
  EXPECT_EQ(log.size(), 2 * txt.size()) << "appended";

  // Installed, the program folder's parent only links FB_ERROR.LOG into the log folder: the last
  // error goes there too, nothing into the program folder's parent.
  test::TempDir logFolder;
  std::filesystem::remove(LogDir() + "/FB_ERROR.LOG");
  std::filesystem::remove(LogDir() + "/FB_ERROR.TXT");
  // With FB_ERROR.LOG a symbolic link, FB_ERROR.TXT is written beside the link's target. After one
  // error the two files there hold the same bytes.
  std::filesystem::create_symlink(logFolder / "FB_ERROR.LOG", LogDir() + "/FB_ERROR.LOG");
  EXPECT_THROW(t.LoadZaimuData(), EBalanceReadError);
  EXPECT_FALSE(std::filesystem::exists(LogDir() + "/FB_ERROR.TXT"));
  std::string last = FromCp932(test::ReadBytes(logFolder / "FB_ERROR.TXT"));
  EXPECT_EQ(last.rfind(txt.substr(0, txt.find("PG_VERSION")), 0), 0u) << last;
  EXPECT_EQ(test::ReadBytes(logFolder / "FB_ERROR.LOG"), test::ReadBytes(logFolder / "FB_ERROR.TXT"));
  // Neither transaction is left open after the failure.
  EXPECT_FALSE(db::DM().IBTransactionDATSS.Active());
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());

  // The reader itself goes on with what it stored before the failure.
  EXPECT_EQ(t.ReadTrialBalance(10, 2, 0), kFirstLeafRow - 1);
  EXPECT_FALSE(t.ReadComplete);
  EXPECT_EQ(t.Balances[1].KNAME, "現金及び預金合計");
  EXPECT_EQ(t.ReadTrialBalance(10, 1, 0), 66);
  EXPECT_TRUE(t.ReadComplete);
}

using BalanceLoad = test::EngineEnvironment;

TEST_F(BalanceLoad, StatementCaptionsAndAnEmptyTrialBalance) {
  SmallBooks b;
  // Every summary row is marked KESSAN_USE 1, so headings show their captions; row 1 has no
  // caption of its own and keeps its total name.
  b.Exec("UPDATE ACCTOTALNAME SET KESSAN_USE = 1");
  b.Open();
  auto t = Load(1);
  const auto& B = t->Balances;
  EXPECT_EQ(B[1].KNAME, "現金及び預金合計") << "no caption of its own";
  EXPECT_EQ(B[5].KNAME, "【流動資産】");
  EXPECT_EQ(B[6].KNAME, "（有形固定資産）");
  EXPECT_EQ(B[19].KNAME, "資本剰余金");
  EXPECT_EQ(B[18].KNAME, "その他資本剰余金");
  EXPECT_EQ(B[22].KNAME, "利益剰余金");
  EXPECT_EQ(B[21].KNAME, "その他利益剰余金");
  EXPECT_EQ(B[29].KNAME, "当期製品製造原価");
  // With no accounts the table ends at row 50, and no leaf row has a group.
  EXPECT_EQ(t->LastRow, 50);
  for (size_t r = kFirstLeafRow; r < B.size(); ++r) EXPECT_EQ(B[r].GROUPM1, "") << r;
  for (size_t i = 1; i <= 50; ++i) EXPECT_LE(t->SortIndex[i - 1].Key, t->SortIndex[i].Key) << i;
  // Only entries 0..50 are sorted; entry 51 keeps its own row.
  EXPECT_EQ(t->SortIndex[51].Index, 51) << "not sorted";
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// A summary table of an older layout without its caption column: told as lines, nothing logged.
TEST_F(BalanceLoad, AMissingColumnIsToldAsLines) {
  SmallBooks b;
  b.Account("0111", "現金", "1110", 1);
  b.Opening("0111", 5);
  // Without KESSAN_USE the read fails with a lines dialog naming the column. Only the summary rows
  // are read, and FB_ERROR.LOG is not written.
  b.Exec("ALTER TABLE ACCTOTALNAME DROP KESSAN_USE");
  b.Open();
  TZaimuDataLoad t;
  t.EndIndex = 15;
  EXPECT_THROW(t.LoadZaimuData(), EBalanceReadError);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "試算表読込\r列 KESSAN_USE はありません。\r");
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Error);
  EXPECT_EQ(t.LastRow, 50);
  EXPECT_FALSE(db::DM().IBTransactionDATSS.Active());
  EXPECT_FALSE(std::filesystem::exists(LogDir() + "/FB_ERROR.LOG")) << "not a database engine error";
}

// Notes receivable 100 at the start, 1000 received (p3); of them 300 discounted (p5: 290 to the bank,
// 10 charges) and 200 endorsed to a supplier (p6); 50 of last year's discounted notes still running.
TEST_F(BalanceLoad, TheBillOffsetMovesDiscountedAndEndorsedNotesIntoRows48And49) {
  SmallBooks b;
  b.Account("0122", "普通預金", "1110", 1);
  b.Account("0131", "受取手形", "1130", 1);
  b.Account("0132", "売掛金", "1140", 1);
  b.Account("0212", "買掛金", "2110", 3);
  b.Account("0223", "割引手形", "2165", 3);
  b.Account("0224", "裏書手形", "2166", 3);
  b.Account("0712", "手形売却損", "7200", 1);
  b.SystemAccount("受取手形", "0131");
  b.SystemAccount("割引手形", "0223");
  b.SystemAccount("裏書手形", "0224");
  // 手形相殺区分 1 turns on the offset of discounted and endorsed notes against 受取手形.
  b.Register("決算書", "手形相殺区分", "整数", "1");
  for (auto [kcode, yen] : {std::pair{"0131", 100}, {"0223", 50}, {"0132", 2000}, {"0212", 500}}) b.Opening(kcode, yen);
  b.Line(3, "0131", "0132", 1000);
  b.Line(5, "0122", "0223", 290);
  b.Line(5, "0712", "0223", 10);
  b.Line(6, "0212", "0224", 200);
  b.Open();

  auto t = Load(1);
  const auto& B = t->Balances;
  EXPECT_EQ(t->BillOffset, 1);
  const TBALANCE& notes = Leaf(*t, "0131");
  // The 50 still running from last year's discounts come off the notes' opening: 100 - 50 = 50.
  EXPECT_EQ(notes.KAISIZAN, Y(100 - 50));
  EXPECT_EQ(notes.KAR[3], Y(1000));
  // The discount (290 + 10) and the endorsement become credits of the notes: 50 + 1000 - 300 - 200
  // = 550.
  EXPECT_EQ(notes.KAS[5], Y(300));
  EXPECT_EQ(notes.KAS[6], Y(200));
  EXPECT_EQ(notes.RangeClosing, Y(50 + 1000 - 300 - 200));
  // Discounted notes move to row 48 (50 + 300 = 350) and endorsed notes to row 49 (200). Their own
  // leaves are zeroed and kept out of the print order.
  EXPECT_EQ(B[48].KCODE, "0223");
  EXPECT_EQ(B[48].KNAME, "割引手形");
  EXPECT_EQ(B[48].KAISIZAN, Y(50));
  EXPECT_EQ(B[48].KAS[5], Y(300));
  EXPECT_EQ(B[48].RangeClosing, Y(350));
  EXPECT_EQ(B[49].KCODE, "0224");
  EXPECT_EQ(B[49].RangeClosing, Y(200));
  const TBALANCE& discounted = Leaf(*t, "0223");
  EXPECT_EQ(discounted.KAISIZAN, Amount());
  EXPECT_EQ(discounted.RangeClosing, Amount());
  for (const TQSORT& e : t->SortIndex) {
    const std::string& kcode = B[static_cast<size_t>(e.Index)].KCODE;
    if (kcode == "0223" || kcode == "0224") {
      EXPECT_EQ(e.Key, kNoKey) << "not printed: row " << e.Index;
    }
  }
  // Assets are the cash row's 290, notes 550 and 売掛金 2000 - 1000 = 1000. Liabilities are only 買掛金
  // 500 - 200 = 300.
  EXPECT_EQ(B[2].RangeClosing, Y(550 + 1000 + 290));
  EXPECT_EQ(B[12].RangeClosing, Y(300));
  EXPECT_EQ(B[27].RangeClosing, B[11].RangeClosing);

  // Without the setting every bill stays where it was booked.
  b.Register("決算書", "手形相殺区分", "整数", "0");
  b.Open();
  auto plain = Load(1);
  EXPECT_EQ(Leaf(*plain, "0131").RangeClosing, Y(1100));
  EXPECT_EQ(Leaf(*plain, "0223").RangeClosing, Y(350));
  EXPECT_EQ(plain->Balances[12].RangeClosing, Y(300 + 350 + 200));
  EXPECT_EQ(plain->Balances[48].KCODE, "");
  EXPECT_EQ(plain->Balances[48].RangeClosing, Amount());
  // Without the offset the assets keep the 350 discounted and 200 endorsed notes, 550 more.
  EXPECT_EQ(plain->Balances[11].RangeClosing - B[11].RangeClosing, Y(550));
}

// Bookkeeping starts in the fourth month (July): the months before are figures.
//   現金: 100 at the fiscal start, +50 (p1), -20 (p2), +5 (p4); +10 (p6) in the books
//   売上高: 50 (p1) and 5 (p4) before; 10 (p6)      給料: 20 (p2) before      資本金: 100
TEST_F(BalanceLoad, AFourthMonthStartTakesTheFirstPeriodsFromTheCarriedFigures) {
  BookSettings s;
  s.kaisiNo = 4;
  s.kaisi = *Date::Encode(2024, 7, 1);
  SmallBooks b(s);
  b.Account("0111", "現金", "1110", 1);
  b.Account("0311", "資本金", "3100", 3);
  b.Account("0334", "繰越利益剰余金", "3340", 3);
  b.Account("0411", "売上高", "4100", 3);
  b.Account("0611", "給料", "6100", 1);
  b.Opening("0111", 100);
  b.Opening("0311", 100);
  b.Carried("0111", 1, 50, 0);
  b.Carried("0411", 1, 0, 50);
  b.Carried("0111", 2, 0, 20);
  b.Carried("0611", 2, 20, 0);
  b.Carried("0111", 4, 5, 0);
  b.Carried("0411", 4, 0, 5);
  b.Line(6, "0111", "0411", 10);
  b.Open();

  auto t = std::make_unique<TZaimuDataLoad>();
  t->StartIndex = 4;  // the selector starts at the first bookkeeping month
  t->EndIndex = 15;
  t->LastIndex = 15;
  t->TaxMode = 1;
  t->LoadZaimuData();
  // The engine resets the start to cell 0, so the months before bookkeeping count in the year.
  EXPECT_EQ(t->StartIndex, 0) << "the engine takes the whole year";
  EXPECT_TRUE(boxes_->Boxes().empty());

  const TBALANCE& cash = Leaf(*t, "0111");
  EXPECT_EQ(cash.KishuZan, Y(100));
  // The carried months make the bookkeeping opening 100 + 50 - 20 + 0 + 5 = 135, while KishuZan
  // keeps the fiscal-start 100.
  EXPECT_EQ(cash.KAISIZAN, Y(135));
  const int64_t net[] = {50, -20, 0, 5}, balance[] = {150, 130, 130, 135};
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(cash.NetChange[p], Y(net[p - 1])) << p;
    EXPECT_EQ(cash.Balance[p], Y(balance[p - 1])) << p;
  }
  EXPECT_EQ(cash.Balance[5], Y(135));
  // 135 plus the 10 of period 6 gives 145.
  EXPECT_EQ(cash.Balance[16], Y(145));
  EXPECT_EQ(cash.RangeOpening, Y(100)) << "the opening at the fiscal start";
  EXPECT_EQ(cash.RangeClosing, Y(145));
  EXPECT_EQ(Leaf(*t, "0411").RangeOpening, Y(55)) << "the months before bookkeeping stay in the year's revenue";
  EXPECT_EQ(Leaf(*t, "0411").RangeClosing, Y(65));

  const auto& B = t->Balances;
  // Sales are 55 carried plus 10 booked, 65; less salary 20, the profit is 45.
  EXPECT_EQ(B[45].RangeClosing, Y(65 - 20));
  EXPECT_EQ(B[11].RangeOpening, Y(100));
  EXPECT_EQ(B[11].RangeClosing, Y(145));
  EXPECT_EQ(B[16].RangeOpening, Y(100));
  const TBALANCE& retained = Leaf(*t, "0334");
  // The balancing row is 100 assets - 100 capital = 0 at the start and 145 - 100 = 45 at the
  // close.
  EXPECT_EQ(retained.RangeOpening, Y(0));
  EXPECT_EQ(retained.RangeClosing, Y(45));
  EXPECT_EQ(B[45].RangeCredit, Y(45)) << "the year's change of the balancing row";
  EXPECT_EQ(B[26].RangeOpening, Y(100));
  EXPECT_EQ(B[27].RangeOpening, Y(0));
  EXPECT_EQ(B[27].RangeClosing, Y(145));
}

// More accounts than the table has leaf rows: the table grows and every account is summed. It is
// made room for once, from the chart, not doubled as it fills; its rows hold no period beyond those
// a row can have.
TEST_F(BalanceLoad, EveryAccountFindsARowBeyondTheFixedTable) {
  EXPECT_LE(sizeof(TBALANCE), 1536u) << "four arrays of the periods -15..16 and the row's own fields";
  struct Case {
    BookSettings settings;
    int accounts, firstLeaf, fixedRows;
  };
  BookSettings medical;
  medical.dataType = 3;
  // 470 and 660 deposit accounts each exceed the fixed leaf rows of their table kind.
  std::vector<Case> cases = {{BookSettings(), 470, kFirstLeafRow, kCorporateRows},
                             {medical, 660, kFacilityFirstLeafRow, kFacilityRows}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.dataType);
    SmallBooks b(c.settings);
    b.Account("0311", "資本金", "3100", 3);
    int64_t total = 0;
    for (int i = 1; i <= c.accounts; ++i) {
      char kcode[16];
      // Codes 10001, 10002 and on, all in group 1110, each opening with its own number. The total
      // is n(n+1)/2: 110,685 for 470 and 218,130 for 660.
      std::snprintf(kcode, sizeof kcode, "1%04d", i);
      b.Account(kcode, "預金" + std::to_string(i), "1110", 1);
      b.Opening(kcode, i);
      total += i;
    }
    b.Open();
    auto t = Load(1);
    // One leaf per deposit plus 資本金 fills rows firstLeaf to firstLeaf + accounts.
    EXPECT_EQ(t->LastRow, c.firstLeaf + c.accounts);
    EXPECT_GT(t->RowCount, c.fixedRows);
    EXPECT_EQ(t->Balances.size(), static_cast<size_t>(t->RowCount));
    EXPECT_EQ(t->SortIndex.size(), t->Balances.size());
    EXPECT_EQ(t->Balances.capacity(), t->Balances.size()) << "room for the chart's accounts, no more";
    char last[16];
    std::snprintf(last, sizeof last, "1%04d", c.accounts);
    EXPECT_EQ(t->Balances[static_cast<size_t>(t->LastRow) - 1].KCODE, last) << "資本金 (3100) comes last";
    std::set<std::string> printed;
    for (const TQSORT& e : t->SortIndex)
      if (e.Key != kNoKey && !t->Balances[static_cast<size_t>(e.Index)].KCODE.empty())
        printed.insert(t->Balances[static_cast<size_t>(e.Index)].KCODE);
    // Every deposit and the capital account get a print key.
    EXPECT_EQ(printed.size(), static_cast<size_t>(c.accounts + 1));
    EXPECT_EQ(t->Balances[1].SumCount, c.accounts);
    EXPECT_EQ(t->Balances[1].RangeClosing, Y(total));
    EXPECT_EQ(t->Balances[11].RangeClosing, Y(total));
    EXPECT_EQ(t->Balances[1].KNAME, "現金及び預金合計") << "summary rows keep their numbers";
    EXPECT_TRUE(boxes_->Boxes().empty());
  }
}

TEST(BalanceShares, RoundHalfAwayFromZeroWithinTheLimits) {
  struct Case {
    int64_t part, whole;  // ten-thousandths
    double percent;
  } cases[] = {
      {12345, 100000, 12.3},  {-12350, 100000, -12.4}, {15000000, 100000, 9999.0}, {-2000000, 100000, -999.0},
      {1, 3, 33.3},           {2, 3, 66.7},            {-1, -3, 33.3},           {5, 0, 0.0},
      {100000, 100000, 100.0}, {int64_t{1} << 60, 1, 9999.0},
  };
  // ShareOf rounds half away from zero to a tenth of a percent: 12.345 gives 12.3, -12.35 gives
  // -12.4. Results clamp to 9999.0 and -999.0, a zero whole gives 0, and 2^60 over 1 gives the
  // upper limit.
  for (const auto& c : cases)
    EXPECT_EQ(ShareOf(Amount::FromRaw(c.part), Amount::FromRaw(c.whole)), Pct(c.percent)) << c.part << "/" << c.whole;
}

TEST(BalanceDialogs, LinesAreTheCommaSeparatedPieces) {
  auto boxes = std::make_shared<ScriptedMessageService>();
  SetMessageService(boxes);
  // ShowLinesDialog splits on commas, each piece becoming a line ended by \r; an empty text gives
  // one empty line.
  ShowLinesDialog("合計名称読込,列 X はありません。", MsgType::Error);
  ShowLinesDialog("", MsgType::Warning);
  std::string many;
  for (int i = 0; i < 60; ++i) many += std::to_string(i) + ",";
  ShowLinesDialog(many, MsgType::Information);
  SetMessageService(nullptr);
  ASSERT_EQ(boxes->Boxes().size(), 3u);
  EXPECT_EQ(boxes->Boxes()[0].text, "合計名称読込\r列 X はありません。\r");
  EXPECT_EQ(boxes->Boxes()[0].type, MsgType::Error);
  EXPECT_EQ(boxes->Boxes()[1].text, "\r");
  const std::string& text = boxes->Boxes()[2].text;
  // Sixty pieces give 51 line ends: the first 50 pieces each on a line, the rest left joined with
  // their commas on the last.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 51);
  EXPECT_EQ(text.substr(text.rfind('\r', text.size() - 2) + 1), "50,51,52,53,54,55,56,57,58,59,\r");
}

}  // namespace
}  // namespace rendo::balance
