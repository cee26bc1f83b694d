// The statement builder's rows and their XML, on small balance tables made by hand.
#include <gtest/gtest.h>

#include "statements/export_frame.h"
#include "platform/cp932.h"
#include "statements/statement_builder.h"
#include "statements/equity_assignments.h"

namespace rendo {
namespace {

using balance::TBALANCE;
using balance::TQSORT;

// A balance table of the corporate size whose walk order is the order rows are added.
class Table {
 public:
  // DataType 3 gets 700 balance rows and any other type 500, so the fixed summary rows used below
  // (up to 40) and the leaf rows from 51 upward all exist.
  explicit Table(int dataType = 1) {
    m.DataType = dataType;
    m.Balances.resize(dataType == 3 ? 700 : 500);
  }
  // A leaf account; returns its row.
  int Account(const std::string& group, const std::string& name, int taishaku, int64_t closingYen, int mstrec = 30) {
    // Leaf rows are handed out from 51 upward, so an account never lands on one of the fixed
    // summary rows the tests place by hand.
    int row = next_++;
    TBALANCE& b = m.Balances[static_cast<size_t>(row)];
    // "K" plus the row number gives each leaf a distinct code.
    b.KCODE = "K" + std::to_string(row);
    b.GROUPM1 = b.GROUPM2 = group;
    b.KNAME = name;
    b.TAISHAKU = taishaku;
    b.MSTREC = mstrec;
    b.RangeClosing = Amount::FromYen(closingYen);
    // Appending here rather than sorting makes the order of calls the order the builder walks the
    // table.
    m.SortIndex.push_back({group, row});
    return row;
  }
  // A summary row at its fixed place.
  void Summary(int row, const std::string& group, const std::string& name, int64_t closingYen, int taishaku = 0) {
    // Unlike Account, this takes no row from the counter and leaves KCODE and MSTREC untouched, so
    // the row keeps whatever the table was built with.
    TBALANCE& b = m.Balances[static_cast<size_t>(row)];
    b.GROUPM1 = b.GROUPM2 = group;
    b.KNAME = name;
    b.TAISHAKU = taishaku;
    b.RangeClosing = Amount::FromYen(closingYen);
    m.SortIndex.push_back({group, row});
  }
  // DATA as written, without the declaration and the root.
  std::string Data() {
    // The document is saved in CP932, as Shift_JIS declares, and converted back to UTF-8 so the
    // expectations can be written as plain literals.
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootNode("REPORT", "");
    m.WriteData(doc);
    std::string xml = FromCp932(doc.SaveToString());
    // The cut runs from "<DATA>" through the end of "</DATA>", which is 7 characters long; when
    // there is no DATA element the whole text is returned so a failure still shows it.
    size_t from = xml.find("<DATA>"), to = xml.find("</DATA>");
    return from == std::string::npos ? xml : xml.substr(from, to + 7 - from);
  }
  static std::vector<std::string> Keys(const std::vector<THojinZeiItemValue>& rows) {
    std::vector<std::string> keys;
    for (const auto& r : rows) keys.push_back(r.Key);
    return keys;
  }

  THojinZeiDataMake m;

 private:
  // Starts above every summary row the tests use.
  int next_ = 51;
};

// Keys compare as plain strings, so shorter prefixes come first: "1100000" precedes "11000005",
// and "1100001" follows "11000005" because at the seventh character '1' beats '0'. The two cash
// accounts share key "11000005" and keep the order they were added.
TEST(BalanceSheet, KeysOrderOrdinallyAndEqualKeysKeepTheWalkOrder) {
  Table t;
  t.Summary(5, "1390", "流動資産合計", 1000);
  t.Account("1110", "預金", 1, 100, 7);
  t.Account("1100", "現金", 1, 300, 5);
  t.Summary(11, "1900", "資産合計", 0);
  t.Account("1100", "小口現金", 1, 200, 5);
  // For these accounts the expected keys are the group followed by MSTREC as four digits, e.g.
  // 1110 with 7 gives "11100007".
  t.m.MakeBalanceSheet();
  EXPECT_EQ(Table::Keys(t.m.BalanceSheetRows),
            (std::vector<std::string>{"1100000", "11000005", "11000005", "1100001", "11100007"}));
  EXPECT_EQ(t.m.BalanceSheetRows[1].Label, "現金");
  EXPECT_EQ(t.m.BalanceSheetRows[2].Label, "小口現金");
  EXPECT_EQ(t.m.ResultCode, 1);
  // Accounts whose key sorts ahead of their group have no group yet: they go under the statement.
  EXPECT_EQ(t.Data(),
            "<DATA><BalanceSheet><Assets Label=\"資産の部\"><CurrentAssets Label=\"流動資産\" Amount=\"1000\">"
            "<Item Label=\"預金\">100</Item></CurrentAssets></Assets><Item Label=\"現金\">300</Item>"
            "<Item Label=\"小口現金\">200</Item></BalanceSheet><IncomeStatement/>"
            "<ScheduleCostGoodsManufactured/></DATA>")
      << "the rows of level 2 find no group of level 1 in this statement";
}

// The expectation shows the sign rule. A TAISHAKU 2 account is written with its sign turned
// (-150000 becomes 150000), and a TAISHAKU 4 account is negated. Accounts of zero are left out. A
// group summed to zero has no Amount attribute. Spaces and 【】 are stripped from labels. Neither
// the TAISHAKU 3 account nor rows 1 to 3 appear.
TEST(BalanceSheet, GroupsHoldTheirAccountsWithTheSignRule) {
  Table t;
  t.Summary(5, "1390", "流動資産合計", 0);
  t.Account("1100", "現金", 1, -150000);
  t.Account("1170", "貸倒引当金", 2, -150000);
  t.Account("1150", "ゼロ", 1, 0);
  t.Summary(11, "1900", "資産合計", 0);
  t.Summary(6, "1580", "有形固定資産計", 4200);
  t.Account("1400", "建　物", 1, 4200);
  t.Summary(9, "1790", "固定資産合計", 4200);
  t.Summary(19, "3280", "【資本剰余金合計】", 6960000, 4);
  t.Account("3360", "自己株式", 4, 500000);
  t.Account("3170", "基金", 3, 999);
  t.Summary(16, "3800", "純資産合計", 0);
  // These summary rows share a group with the current assets, yet none of their "小計" rows reaches
  // the output.
  for (int r : {1, 2, 3}) t.Summary(r, "1390", "小計", 77);
  t.m.MakeBalanceSheet();
  EXPECT_EQ(t.Data(),
            "<DATA><BalanceSheet><Assets Label=\"資産の部\">"
            "<CurrentAssets Label=\"流動資産\"><Item Label=\"現金\">-150000</Item>"
            "<Item Label=\"貸倒引当金\">150000</Item></CurrentAssets>"
            "<NoncurrentAssets Label=\"固定資産\" Amount=\"4200\">"
            "<PropertyPlantAndEquipment Label=\"有形固定資産\" Amount=\"4200\"><Item Label=\"建物\">4200</Item>"
            "</PropertyPlantAndEquipment></NoncurrentAssets></Assets>"
            "<NetAssets Label=\"純資産の部\"><Item Label=\"資本剰余金合計\">6960000</Item>"
            "<Item Label=\"自己株式\">-500000</Item></NetAssets></BalanceSheet>"
            "<IncomeStatement/><ScheduleCostGoodsManufactured/></DATA>");
}

// Under DataType 3 the keys carry one more digit than the corporate ones (compare "11100007"
// above).
TEST(BalanceSheet, MedicalCorporationsKeysAndNetAssetRanges) {
  Table t(3);
  t.Account("1110", "現金", 1, 10, 7);
  t.Account("3170", "基金", 3, 999, 7);
  t.m.MakeBalanceSheet();
  EXPECT_EQ(Table::Keys(t.m.BalanceSheetRows), (std::vector<std::string>{"11100070", "31700070"}));
  // The build writes into row 0 as a scratch row.
  EXPECT_EQ(t.m.Balances[0].KNAME, "特別法上の引当金") << "the scratch row holds the reserves' name";
}

// An account with an empty name stops the build only when its amount is nonzero. Each raising
// group tried belongs to one of the three statements, or to none, and every raise carries code 2
// and an empty place.
TEST(Statements, AnEmptyPrintNameWithAnAmountStopsTheBuild) {
  struct Case {
    const char* group;
    int64_t closing;
    bool raises;
  } cases[] = {{"1100", 1, true}, {"1100", 0, false}, {"9999", 5, true}, {"2990", 5, true}, {"4100", 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    // A fresh table per case, so a build left half done by a throw cannot leak into the next case.
    Table t;
    t.Account(c.group, "", 1, c.closing);
    try {
      t.m.MakeBalanceSheet();
      t.m.MakeIncomeStatement();
      t.m.MakeCostStatement();
      EXPECT_FALSE(c.raises);
    } catch (const EDataExportError& e) {
      EXPECT_TRUE(c.raises);
      EXPECT_STREQ(e.what(), kEmptyPrintName);
      EXPECT_EQ(e.ErrorCode, 2);
      EXPECT_EQ(e.ErrorPlace, "");
    }
  }
}

// The 8300 group's amount is 300000 - 20000 = 280000. The debit tax and the credit refund are both
// written as positive items, and the zero item is dropped. In 5300 the debit closing stock turns
// to -500 while the credit return stays 500. The 4500 account falls outside every group and is not
// written.
TEST(IncomeStatement, IncomeTaxesAddUpAndReversedAccountsTurn) {
  Table t;
  t.Summary(28, "4800", "売上高合計", 1000000);
  t.Account("4100", "売上高", 3, 1000000);
  t.Account("4500", "範囲外", 3, 7);
  t.Account("5200", "仕入高", 1, 500);
  t.Account("5300", "期末商品", 1, 500);
  t.Account("5300", "返品", 2, 500);
  t.Account("8300", "法人税", 1, 300000);
  t.Account("8300", "還付", 2, 20000);
  t.Account("8300", "ゼロ", 1, 0);
  t.m.MakeIncomeStatement();
  std::string data = t.Data();
  // Without a cost-of-sales group the cost accounts stay with the last group of their level.
  EXPECT_NE(data.find("<NetSales Label=\"売上高\" Amount=\"1000000\"><Item Label=\"売上高\">1000000</Item><Item"),
            std::string::npos)
      << data;
  EXPECT_EQ(data.find("範囲外"), std::string::npos);
  EXPECT_NE(data.find("<Item Label=\"仕入高\">500</Item><Item Label=\"期末商品\">-500</Item><Item Label=\"返品\">500</Item>"),
            std::string::npos)
      << data;
  EXPECT_NE(data.find("<IncomeTaxes Label=\"法人税等\" Amount=\"280000\"><Item Label=\"法人税\">300000</Item>"
                      "<Item Label=\"還付\">20000</Item></IncomeTaxes>"),
            std::string::npos)
      << data;
  // The build leaves a group name in row 37, as it does in rows 0 and 32 in the other tests.
  EXPECT_EQ(t.m.Balances[37].KNAME, "販売費及び一般管理費");
}

// Even with nothing to show, the income-tax group is written as an empty element.
TEST(IncomeStatement, IncomeTaxesOfZeroStillWriteTheGroup) {
  Table t;
  t.Account("8300", "法人税", 1, 0);
  t.m.MakeIncomeStatement();
  EXPECT_NE(t.Data().find("<IncomeStatement><IncomeTaxes Label=\"法人税等\"/></IncomeStatement>"), std::string::npos);
}

// The medical account's key "66500030" sorts between the summaries' "6100000" and "6900000". It
// therefore sits inside the selling-expense group, and that group closes before operating income.
TEST(IncomeStatement, MedicalCostsOfFacilitiesFollowTheSellingExpenses) {
  Table t(3);
  t.Summary(40, "6950", "営業利益", 90);
  t.Account("6650", "医療費用", 1, 10, 3);
  t.Summary(38, "6180", "販売費計", 10);
  t.m.MakeIncomeStatement();
  EXPECT_EQ(Table::Keys(t.m.IncomeStatementRows), (std::vector<std::string>{"6100000", "66500030", "6900000"}));
  EXPECT_NE(t.Data().find("<SellingGeneralAndAdministrativeExpenses Label=\"販売費及び一般管理費\" Amount=\"10\">"
                          "<Item Label=\"医療費用\">10</Item></SellingGeneralAndAdministrativeExpenses>"
                          "<OperatingIncome Label=\"営業利益\" Amount=\"90\"/>"),
            std::string::npos);
  EXPECT_EQ(t.m.Balances[32].KNAME, "売上高");
}

// With every amount zero, the groups are still written, bare, while zero leaves, the
// finished-goods one included, are dropped. The second table shows the closing work in process
// negated at both group and item. A TAISHAKU 3 material account is negated too, and the
// finished-goods leaf comes last as a plain Item.
TEST(CostStatement, WorkInProcessGroupsAndTheFinishedGoodsLeaf) {
  Table t;
  t.Summary(31, "5580", "材料費計", 0);
  t.Account("5810", "期首仕掛品", 1, 0);
  t.Account("5820", "期末仕掛品", 1, 0);
  t.Account("5880", "当期製品製造原価", 1, 0);
  t.m.MakeCostStatement();
  // Data rebuilds the document on each call, so calling it twice yields the same text.
  EXPECT_EQ(t.Data().substr(t.Data().find("<ScheduleCostGoodsManufactured>")),
            "<ScheduleCostGoodsManufactured><MaterialCost Label=\"材料費\"/>"
            "<WorkProcessBeginningInventories Label=\"期首仕掛品たな卸高\"/>"
            "<WorkProcessClosingInventories Label=\"期末仕掛品たな卸高\"/></ScheduleCostGoodsManufactured></DATA>");

  Table u;
  u.Account("5810", "期首仕掛品", 1, 300);
  u.Account("5820", "期末仕掛品", 1, 700);
  u.Account("5530", "材料期末", 3, 40);
  u.Account("5880", "当期製品製造原価", 1, 9000);
  u.m.MakeCostStatement();
  std::string data = u.Data();
  EXPECT_NE(data.find("<Item Label=\"材料期末\">-40</Item>"), std::string::npos) << data;
  EXPECT_NE(data.find("<WorkProcessBeginningInventories Label=\"期首仕掛品たな卸高\" Amount=\"300\">"
                      "<Item Label=\"期首仕掛品\">300</Item></WorkProcessBeginningInventories>"
                      "<WorkProcessClosingInventories Label=\"期末仕掛品たな卸高\" Amount=\"-700\">"
                      "<Item Label=\"期末仕掛品\">-700</Item></WorkProcessClosingInventories>"
                      "<Item Label=\"当期製品製造原価\">9000</Item></ScheduleCostGoodsManufactured>"),
            std::string::npos)
      << data;
}

// The expectations give 4999 printed as empty and 5000 as "1", so a zero result prints as nothing.
// Negative halves round away from zero: -15000 gives "-2". StripSpaces drops both half- and
// full-width spaces.
TEST(Statements, AmountsAndDates) {
  EXPECT_EQ(FormatAmount(Amount::FromRaw(4999)), "");
  EXPECT_EQ(FormatAmount(Amount::FromRaw(5000)), "1");
  EXPECT_EQ(FormatAmount(Amount::FromRaw(-15000)), "-2");
  EXPECT_EQ(StripSpaces(" 現 金　預金　"), "現金預金");
  struct Case {
    int y, m, d;
    const char* date;
  } cases[] = {{21, 6, 30, "2009-06-30"}, {0, 6, 30, ""}, {100, 6, 30, ""}, {21, 2, 30, ""}, {1, 1, 8, "1989-01-08"},
               {31, 4, 30, "2019-04-30"}, {-1, 1, 1, ""}};
  for (const auto& c : cases) EXPECT_EQ(HeiseiDate(c.y, c.m, c.d), c.date) << c.y << "/" << c.m << "/" << c.d;
}

// Names match once spaces are removed, as "資 本 金" finds "資本金" at index 0. An existing assignment
// is kept. A name with no counterpart gets the no-assignment markers. A loss reason is matched to
// the profit entry.
TEST(EquityAssignments, MatchedByNameAsThePageShowsThemAndCheckedAsItsNextDoes) {
  auto entry = [](const char* code, const char* name, const char* assigned = "", int index = -1) {
    THojinZeiWariateItem item;
    item.Code = code;
    item.SourceName = name;
    item.AssignedName = assigned;
    item.AssignedIndex = index;
    return item;
  };
  THojinZeiKabunusiSihonHendouKeisansyo c;
  c.AccountItems = {entry("31001", "資 本 金"), entry("33401", "繰越利益"), entry("33601", "自己株式", "資本金", 0)};
  c.ChangeReasons = {entry("1", "当期純損失"), entry("2", "剰余金の配当"), entry("3", "独自の事由")};
  c.ApplyAutomaticMatching();
  EXPECT_EQ(c.AccountItems[0].AssignedName, "資本金");
  EXPECT_EQ(c.AccountItems[0].AssignedIndex, 0);
  EXPECT_EQ(c.AccountItems[1].AssignedName, kNoAssignment) << "no entry of that name: do not assign";
  EXPECT_EQ(c.AccountItems[1].AssignedIndex, kItemNoAssignment);
  EXPECT_EQ(c.AccountItems[2].AssignedName, "資本金") << "an assignment made is kept";
  EXPECT_EQ(c.ChangeReasons[0].AssignedName, "当期純利益");
  EXPECT_EQ(c.ChangeReasons[1].AssignedName, "剰余金の配当");
  EXPECT_EQ(c.ChangeReasons[2].AssignedIndex, kReasonNoAssignment);
  // An explicit kNoAssignment counts as assigned, so only the emptied names make the refusal.
  EXPECT_EQ(c.AssignmentRefusal(), "");
  c.ChangeReasons[1].AssignedName.clear();
  c.AccountItems[1].AssignedName.clear();
  // Account items are checked before change reasons. The message names the first unassigned entry
  // and uses bare carriage returns.
  EXPECT_EQ(c.AssignmentRefusal(),
            "[勘定科目]リストで\"繰越利益\"の割り当てが行われていません。\r\r全ての項目を割り当ててから[次へ]をｸﾘｯｸしてください。\r");
  c.AccountItems[1].AssignedName = kNoAssignment;
  // rfind at position 0 checks that the message begins with the reason's text.
  EXPECT_EQ(c.AssignmentRefusal().rfind("[変動事由]リストで\"剰余金の配当\"", 0), 0u);
}

}  // namespace
}  // namespace rendo
