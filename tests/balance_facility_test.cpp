// The facility-based table of a medical corporation, on small books worked out by hand.
#include <gtest/gtest.h>

#include "balance/balance_loader.h"
#include "db/acc_info.h"
#include "tests/small_books.h"

namespace rendo::balance {
namespace {

using test::BookSettings;
using test::SmallBooks;

using test::Leaf;
using test::Pct;
using test::Y;

// Scans the whole SortIndex for the entry whose Index is the row and gives its Key, or an empty
// text when no entry names that row.
std::string KeyOf(const TZaimuDataLoad& t, int row) {
  for (const TQSORT& e : t.SortIndex)
    if (e.Index == row) return e.Key;
  return "";
}

// A hospital and a clinic, both of the main medical business (kind 8), with a fund.
//   現金 0111 (1100): 500 + 1000 (p2, at the hospital) - 400 (p3) - 100 (p16) = 1000
//   仮払金 0120: 70 at exactly 1120, the code of summary row 1     資本金 0311 (3110): 300
//   入院診療収益 0411 (4100): 1000   給料 0622 (6200): 400   法人税等 0911 (9100): 100
//   前期繰越利益 0931 (9300): 200 carried     諸口 0999 (9900)
struct MedicalBooks {
  static BookSettings Settings() {
    BookSettings s;
    s.dataType = 3;
    return s;
  }
  static void Write(SmallBooks& b) {
    b.Facility("", "法人本部", 0);
    b.Facility("001", "本院", 8);
    b.Facility("002", "分院", 8);
    b.Account("0111", "現金", "1100", 1);
    b.Account("0120", "仮払金", "1120", 1);
    b.Account("0311", "資本金", "3110", 3);
    b.Account("0411", "入院診療収益", "4100", 3);
    b.Account("0622", "給料", "6200", 1);
    b.Account("0911", "法人税等", "9100", 1);
    b.Account("0931", "前期繰越利益", "9300", 3);
    b.Account("0999", "諸口", "9900", 1);
    b.SystemAccount("前期繰越利益", "0931");
    b.Register("法人概要", "基金", "文字", "有");
    // Opening balances of the books: 現金 500, 仮払金 70, 資本金 300 and 前期繰越利益 200, the figures the
    // expected totals below are traced from.
    for (auto [kcode, yen] : {std::pair{"0111", 500}, {"0120", 70}, {"0311", 300}, {"0931", 200}}) b.Opening(kcode, yen);
    // The only line tagged with facility "001": the hospital's 1000 of inpatient revenue, which is
    // the revenue of every total below.
    b.Line(2, "0111", "0411", 1000, 0, 0, "001");
    b.Line(3, "0622", "0111", 400);
    b.Line(16, "0911", "0111", 100);
  }
};

using FacilityTable = test::SharedBooks<MedicalBooks>;

// Every test loads through here with the same first two arguments; only the business kind changes
// from test to test.
std::unique_ptr<TZaimuDataLoad> Load(int jigyou) { return test::LoadYear(1, 15, jigyou); }

TEST_F(FacilityTable, TheReaderNamesAndHidesRowsOfTheWholeCorporation) {
  ASSERT_TRUE(db::AccInfo().IsFacilityBased());
  auto t = Load(16);
  // Kind 16 loads without a single message box; the kind test below shows which kind raises one.
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_TRUE(t->FundFlag);
  EXPECT_EQ(t->RowCount, kFacilityRows);
  // Eight accounts starting at row 61 end at row 68, so the 諸口 account is counted too.
  EXPECT_EQ(t->LastRow, 68) << "eight accounts from row 61, 諸口 among them";
  const auto& B = t->Balances;

  // The fund in place of capital: renamed and sorted under 3610 / 3680.
  const TBALANCE& fund = Leaf(*t, "0311");
  EXPECT_EQ(fund.KNAME, "基金");
  EXPECT_EQ(fund.GROUPM1, "3110");
  // The 資本金 leaf sorts under 361001, which puts it after 3610 and before the fund total's 3680 at
  // row 15.
  EXPECT_EQ(KeyOf(*t, 63), "361001");
  ASSERT_EQ(B[63].KCODE, "0311");
  EXPECT_EQ(B[15].KNAME, "基金合計");
  EXPECT_EQ(KeyOf(*t, 15), "3680");

  // Names of the whole corporation.
  EXPECT_EQ(B[25].KNAME, "医業収益合計");
  EXPECT_EQ(B[46].KNAME, "特別収益合計");
  EXPECT_EQ(B[31].KNAME, "その他事業収益合計");
  EXPECT_EQ(B[41].KNAME, "事業費用合計");
  EXPECT_EQ(B[23].KNAME, "純資産の部合計");
  EXPECT_EQ(B[24].KNAME, "負債純資産の部合計");
  EXPECT_EQ(B[18].GROUPM1, "3460");
  EXPECT_EQ(B[39].GROUPM1, "6780");

  // Only the main business has facilities: the other kinds and their total (row 32) are hidden.
  EXPECT_EQ(KeyOf(*t, 26), "4190");
  for (int row : {1, 28, 30, 31, 32, 55}) EXPECT_EQ(KeyOf(*t, row), kNoKey) << row;
  EXPECT_EQ(KeyOf(*t, 25), "4180");

  // Checks that the keys never go down from row 1 to row 68, so hidden rows and leaves both stay
  // in key order.
  for (size_t i = 2; i <= 68; ++i) EXPECT_LE(t->SortIndex[i - 1].Key, t->SortIndex[i].Key) << i;
}

TEST_F(FacilityTable, SummaryRangesComeFromTheSummaryCodes) {
  auto t = Load(16);
  const auto& B = t->Balances;
  EXPECT_EQ(Leaf(*t, "0111").RangeClosing, Y(1000));
  EXPECT_EQ(B[1].RangeClosing, Y(1000));
  // Row 1 counts only 現金 at 1100, because 仮払金 sits at 1120 and is not in its range.
  EXPECT_EQ(B[1].SumCount, 1) << "仮払金 at 1120 belongs to neither row 1 nor row 2";
  EXPECT_EQ(B[2].SumCount, 0);
  EXPECT_EQ(B[2].RangeClosing, Y(1000));
  EXPECT_EQ(B[11].RangeClosing, Y(1000));
  EXPECT_EQ(B[15].RangeClosing, Y(300));
  // Total assets of 1000 less the fund of 300 leave 700 for row 19.
  EXPECT_EQ(B[19].RangeClosing, Y(700)) << "1000 - 300";
  // The credit movement is the closing balance less the opening balance.
  EXPECT_EQ(B[19].RangeCredit, Y(700) - B[19].RangeOpening);
  EXPECT_EQ(B[21].RangeClosing, Y(700));
  EXPECT_EQ(B[23].RangeClosing, Y(1000));
  EXPECT_EQ(B[24].RangeClosing, B[11].RangeClosing);

  EXPECT_EQ(B[25].RangeClosing, Y(1000));
  EXPECT_EQ(B[26].RangeClosing, Y(1000));
  EXPECT_EQ(B[32].RangeClosing, Y(1000));
  EXPECT_EQ(B[34].RangeClosing, Y(400));
  EXPECT_EQ(B[41].RangeClosing, Y(400));
  // Revenue of 1000 less salaries of 400 gives 600.
  EXPECT_EQ(B[42].RangeClosing, Y(600));
  EXPECT_EQ(B[45].RangeClosing, Y(600));
  EXPECT_EQ(B[48].RangeClosing, Y(600));
  EXPECT_EQ(B[49].RangeClosing, Y(500)) << "after 100 of taxes";
  EXPECT_EQ(B[50].RangeClosing, Y(700)) << "with the 200 carried: the same as row 19";
  EXPECT_EQ(B[53].RangeClosing, Y(700));
  EXPECT_EQ(B[20].RangeClosing, Y(500));
  EXPECT_EQ(B[54].RangeClosing, Y(-100));

  // Ratios are taken against the 1000 of assets or revenue: 仮払金 70/1000 = 7%, fund 300/1000 = 30%,
  // salaries 400/1000 = 40%, net profit 500/1000 = 50%.
  EXPECT_EQ(B[1].Ratio, Pct(100.0));
  EXPECT_EQ(Leaf(*t, "0120").Ratio, Pct(7.0));
  EXPECT_EQ(B[15].Ratio, Pct(30.0));
  EXPECT_EQ(B[34].Ratio, Pct(40.0));
  EXPECT_EQ(B[49].Ratio, Pct(50.0));
  // The 諸口 account at code 9900 gets an empty Amount as its ratio.
  EXPECT_EQ(Leaf(*t, "0999").Ratio, Amount()) << "9900 lies beyond every base";
}

TEST_F(FacilityTable, SignedNamesByBusinessKind) {
  struct Case {
    int jigyou;
    const char* row42;
    bool told;
  } cases[] = {{16, "医業利益", false}, {0, "事業利益", false}, {255, "事業利益", false}, {3, "医業利益", true}};
  for (const auto& c : cases) {
    // The boxes are cleared before each load so the count checked below covers only that kind.
    boxes_->Clear();
    auto t = Load(c.jigyou);
    EXPECT_EQ(t->Balances[42].KNAME, c.row42) << c.jigyou;
    EXPECT_EQ(t->Balances[49].KNAME, "当期純利益") << c.jigyou;
    EXPECT_EQ(t->Balances[49].RangeClosing, Y(500)) << c.jigyou;
    ASSERT_EQ(boxes_->Boxes().size(), c.told ? 1u : 0u) << c.jigyou;
    if (c.told) {
      EXPECT_EQ(boxes_->Boxes()[0].text, "事業区分の設定が必要です。\r");
      EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Error);
    }
  }
  // A loss turns the signed rows to their minus names.
  auto t = Load(16);
  // Leaf returns a const reference, so const_cast is needed to overwrite the salary figure with
  // 5000 before the totals are worked out again.
  const_cast<TBALANCE&>(Leaf(*t, "0622")).KAR[3] = Y(5000);
  t->ComputePeriodTotals(0, 7, 1, 16, 16);
  // With salaries at 5000 against revenue of 1000, row 45 comes to 1000 - 5000 = -4000, and this
  // negative total switches the signed rows to their loss names.
  EXPECT_EQ(t->Balances[45].RangeClosing, Y(1000 - 5000));
  EXPECT_EQ(t->Balances[45].KNAME, "経常損失");
  EXPECT_EQ(t->Balances[49].KNAME, "当期純損失");
  EXPECT_EQ(t->Balances[50].KNAME, "当期未処理損失");
}

}  // namespace
}  // namespace rendo::balance
