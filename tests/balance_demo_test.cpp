// The balance engine on the demo data sets, opened the way the wizard opens them: every statement
// balances and the profit rows hold what the income and expense accounts add up to.
#include <gtest/gtest.h>

#include "balance/balance_loader.h"
#include "balance/japanese_calendar.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "tests/small_books.h"
#include "standin/installation.h"

namespace rendo::balance {
namespace {

// The wizard's full-year choice: from the first bookkeeping month to the year-end closing cell.
std::unique_ptr<TZaimuDataLoad> LoadFullYear() {
  const db::TAccInfoRec& info = db::AccInfo();
  int lastSlot = ClosingSlotAfter(info.Sime, info.Kimatu, info.Kishu);
  auto t = std::make_unique<TZaimuDataLoad>();
  t->StartIndex = MonthToSlot(info.KaisiNo);
  t->EndIndex = lastSlot;
  t->LastIndex = lastSlot;
  t->TaxMode = 1;
  t->Jigyou = info.DataType == 3 ? 16 : 0;
  t->LoadZaimuData();
  return t;
}

// Revenue less expenses over the profit and loss accounts of the table.
Amount ProfitOfLeaves(const TZaimuDataLoad& t, int firstLeaf, const std::string& below) {
  Amount profit;
  for (size_t r = static_cast<size_t>(firstLeaf); r < t.Balances.size(); ++r) {
    const TBALANCE& row = t.Balances[r];
    if (row.BSPL != "P" || row.GROUPM1 >= below) continue;
    if (row.TAISHAKU == 2 || row.TAISHAKU == 3) profit += row.RangeClosing;
    else profit -= row.RangeClosing;
  }
  return profit;
}

class DemoBooks : public test::EngineEnvironment {
 protected:
  static void SetUpTestSuite() {
    root_ = new test::TempDir();
    standin::InstallOptions o;
    o.root = *root_ / "root";
    o.iterations = 1000;
    std::vector<standin::DataListEntry> sets;
    for (const auto& e : standin::DemoDataSets())
      if (e.rec == 1 || e.rec == 2 || e.rec == 4 || e.rec == 5 || e.rec == 7) sets.push_back(e);
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}}, sets);
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    EngineEnvironment::SetUp();
    layout_ = std::make_unique<standin::Layout>(*root_ / "root");
    test::UseStandInInstallation(layout_->root, layout_->sysDir, layout_->appDataDir, boxes_);
    ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  }
  void Open(int rec) {
    ASSERT_TRUE(db::DM().fnAccDatConnected("", layout_->DataFolder(rec), db::InUse::Leave));
    ASSERT_TRUE(db::fnGetAccInfo());
  }

  static test::TempDir* root_;
  std::unique_ptr<standin::Layout> layout_;
};
test::TempDir* DemoBooks::root_ = nullptr;

// One installation for both kinds of table (making it is the slow part).
TEST_F(DemoBooks, EveryStatementBalancesInEveryKindOfYear) {
  for (int rec : {1, 4, 5, 7}) {
    SCOPED_TRACE(rec);
    Open(rec);
    auto t = LoadFullYear();
    EXPECT_TRUE(boxes_->Boxes().empty());
    EXPECT_EQ(std::make_pair(t->StartIndex, t->EndIndex), std::make_pair(0, 15));
    const auto& B = t->Balances;
    EXPECT_GT(t->LastRow, 150);
    EXPECT_FALSE(B[11].RangeClosing.IsZero());
    EXPECT_EQ(B[27].RangeClosing, B[11].RangeClosing);
    EXPECT_EQ(B[45].RangeClosing, ProfitOfLeaves(*t, kFirstLeafRow, "9999"));
    EXPECT_NE(B[45].KNAME, "");
    if (rec == 4) {
      Amount assets;  // at the fiscal start, before bookkeeping began in July
      for (size_t r = kFirstLeafRow; r < B.size(); ++r)
        if (B[r].GROUPM2 > "1000" && B[r].GROUPM2 < "1900")
          assets += (B[r].TAISHAKU == 2 || B[r].TAISHAKU == 4) ? -B[r].KishuZan : B[r].KishuZan;
      EXPECT_EQ(B[11].RangeOpening, assets);
      EXPECT_FALSE(assets.IsZero());
    } else {
      EXPECT_EQ(B[27].RangeOpening, B[11].RangeOpening);
    }
    if (rec == 7) {
      EXPECT_EQ(t->BillOffset, 1);
      EXPECT_EQ(B[48].KCODE, db::AccInfo().SystemAccount("割引手形")->KCode);
      EXPECT_GT(B[48].RangeClosing, Amount());
    } else {
      EXPECT_EQ(B[48].KCODE, "");
    }
  }

  // The medical corporation: both 当期未処分利益 rows agree.
  Open(2);
  ASSERT_TRUE(db::AccInfo().IsFacilityBased());
  auto t = LoadFullYear();
  EXPECT_TRUE(boxes_->Boxes().empty());
  const auto& B = t->Balances;
  EXPECT_EQ(t->RowCount, kFacilityRows);
  EXPECT_FALSE(B[11].RangeClosing.IsZero());
  EXPECT_EQ(B[24].RangeClosing, B[11].RangeClosing);
  EXPECT_EQ(B[19].RangeClosing, B[50].RangeClosing);
  EXPECT_EQ(B[49].RangeClosing, ProfitOfLeaves(*t, kFacilityFirstLeafRow, "9300"));
  EXPECT_EQ(B[32].Ratio, Amount::FromYen(100));
}

}  // namespace
}  // namespace rendo::balance
