// The statement of changes in equity: the product's lists and combination rule, the assignments file
// and its stored form, the statement's items from a balance table, and a stand-in corporation.
#include <gtest/gtest.h>

#include <filesystem>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <map>

#include "app/app_info.h"
#include "app/system_def.h"
#include "balance/balance_loader.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "statements/equity_assignments.h"
#include "statements/equity_assignments_file.h"
#include "statements/equity_statement.h"
#include "tests/standin_session.h"
#include "tests/test_support.h"
#include "standin/books.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Params = std::vector<std::pair<std::string, fb::Value>>;

const fb::ConnectParams kEmbedded{"SYSDBA", "", "SJIS_0208", "", false};

// ---- The product's lists and the combination rule ---------------------------------------------------

TEST(EquityLists, PositionsTheAssignmentsPointAt) {
  // The product's lists have fixed sizes. The last entry of each is the "do not assign" marker, so
  // its position is the size minus one: 75 for items and 109 for reasons. ItemIndex and
  // ReasonIndex map a name back to that position.
  ASSERT_EQ(ItemNames.size(), 76u);
  ASSERT_EQ(ReasonNames.size(), 110u);
  EXPECT_STREQ(ItemNames[75], "※※　割り当てしない　※※");
  EXPECT_STREQ(ReasonNames[109], "※※　割り当てしない　※※");
  EXPECT_EQ(ItemIndex("※※　割り当てしない　※※"), 75);
  EXPECT_EQ(ReasonIndex("※※　割り当てしない　※※"), 109);
  struct Case {
    int index;
    const char* name;
    bool item;
  } cases[] = {
      {0, "資本金", true},           {30, "配当平均積立金", true},  {61, "別途積立金", true},
      {62, "繰越利益剰余金", true},  {64, "自己株式", true},        {74, "純資産合計", true},
      {3, "剰余金の配当", false},    {8, "当期純利益", false},      {25, "配当平均積立金の積立", false},
      {84, "別途積立金の積立", false}, {108, "株主資本以外の項目の当期変動額(純額)", false},
  };
  // Each case is looked up in the list its flag selects. Saved assignments rely on these
  // positions, so a reordered list would move every stored index.
  for (const auto& c : cases) EXPECT_EQ(c.item ? ItemIndex(c.name) : ReasonIndex(c.name), c.index) << c.name;
  // The lookup compares exact text. The full-width bracket form differs from entry 108, which uses
  // half-width brackets, so it is not found and gives -1.
  EXPECT_EQ(ReasonIndex("株主資本以外の項目の当期変動額（純額）"), -1) << "full-width brackets are another text";
}

// Validity is decided by name pairs, item against reason. Free items accept any reason, including
// "do not assign". For example, items 29 and 31 are free but item 30 is not: it accepts only
// reasons 25 and 26 of its neighbours.
TEST(EquityCombination, TableOfCases) {
  struct Case {
    int item;
    int reason;
    bool valid;
  } cases[] = {
      // Free items take every reason, also "do not assign"; item 30 is not free.
      {2, 3, true}, {3, 109, true}, {5, 0, true}, {6, 108, true}, {9, 50, true}, {10, 7, true}, {29, 1, true},
      {31, 99, true}, {33, 5, true}, {73, 86, true}, {75, 109, true},
      {30, 3, false}, {30, 25, true}, {30, 26, true}, {30, 27, false}, {34, 27, true}, {34, 30, true}, {34, 31, false},
      // Row by row, at the ends of the ranges.
      {0, 0, true}, {1, 0, true}, {7, 0, true}, {65, 0, true}, {74, 0, true}, {8, 0, false}, {71, 0, false},
      {71, 1, true}, {0, 1, true}, {4, 1, false},
      {4, 2, true}, {71, 2, true}, {0, 2, false},
      {8, 3, true}, {62, 3, true}, {63, 3, true}, {72, 3, true}, {64, 3, false}, {61, 3, false},
      {62, 4, true}, {8, 4, false}, {62, 8, true}, {63, 21, true}, {65, 8, true}, {64, 8, false},
      {64, 5, true}, {65, 5, true}, {62, 5, false},
      {4, 6, true}, {64, 7, true}, {62, 7, true}, {0, 6, false},
      {0, 9, true}, {8, 13, true}, {4, 11, true}, {64, 12, false},
      {0, 14, true}, {1, 16, true}, {4, 14, false},
      {0, 15, true}, {4, 15, true}, {1, 15, false},
      {1, 17, true}, {1, 20, true}, {0, 17, false}, {4, 20, true},
      {62, 18, true}, {0, 18, true}, {1, 18, false},
      {1, 19, true}, {63, 19, true}, {0, 19, false},
      {61, 22, true}, {63, 22, true}, {8, 22, false},
      {8, 23, true}, {8, 24, true}, {0, 23, false},
      {36, 33, true}, {36, 36, true}, {37, 37, true}, {38, 39, true}, {60, 82, true}, {61, 84, true}, {62, 85, true},
      {61, 83, false}, {60, 84, false}, {74, 84, false}, {63, 84, false},
      {68, 86, true}, {70, 86, true}, {66, 86, false},
      {66, 87, true}, {72, 89, true}, {72, 90, true}, {72, 88, false}, {70, 88, true},
      {67, 91, true}, {67, 93, true}, {69, 94, true}, {70, 96, true}, {67, 94, false},
      {71, 97, true}, {74, 102, true}, {72, 102, false},
      {72, 103, true}, {72, 107, true}, {71, 107, false},
      {66, 108, true}, {72, 108, true}, {74, 108, true}, {73, 108, true}, {65, 108, false},
      // "Do not assign" as the reason allows no item that is not free.
      {0, 109, false}, {62, 109, false}, {74, 109, false},
  };
  // The cases hold positions only to fetch names. IsValidCombination itself receives the two
  // names, so it is the names, not the indices, that get checked.
  for (const auto& c : cases)
    EXPECT_EQ(IsValidCombination(ItemNames[static_cast<size_t>(c.item)], ReasonNames[static_cast<size_t>(c.reason)]), c.valid)
        << "item " << c.item << " reason " << c.reason;
  // Names outside the lists.
  EXPECT_FALSE(IsValidCombination("資本金", "株主資本以外の項目の当期変動額（純額）"));
  // An empty name or a name missing from the lists matches no row of the rule, so the pair is
  // invalid.
  EXPECT_FALSE(IsValidCombination("資本金", ""));
  EXPECT_FALSE(IsValidCombination("", "新株の発行"));
  // IsFreeItem is false for any name that is not in the item list.
  EXPECT_FALSE(IsFreeItem("任意の名前"));
}

// Every reserve's own reasons ("<reserve>の積立", "<reserve>の取崩", …) go with that reserve and with
// retained earnings, and with nothing else that is not free.
TEST(EquityCombination, ReserveReasonsGoWithTheirOwnReserve) {
  // Reasons 25 to 85 are the reserve reasons. For reason 25, "配当平均積立金の積立" begins with item 30's
  // name followed by "の". The expected set is therefore {30, 62}, with 62 always added.
  for (int r = 25; r <= 85; ++r) {
    std::string reason = ReasonNames[static_cast<size_t>(r)];
    std::vector<int> expected;
    // The bound 75 leaves out the "do not assign" marker, which is a free item anyway.
    for (int i = 0; i < 75; ++i) {
      std::string item = ItemNames[static_cast<size_t>(i)];
      if (IsFreeItem(item)) continue;
      // `rfind(x, 0) == 0` is the starts-with test. Item 62 is added for every reason, because
      // retained earnings takes every reserve's reasons.
      if (i == 62 || reason.rfind(item + "の", 0) == 0) expected.push_back(i);
    }
    // This builds the same vector in the same ascending order, but from the function under test.
    // The comparison then also catches an extra non-free item being accepted.
    std::vector<int> valid;
    for (int i = 0; i < 75; ++i)
      if (!IsFreeItem(ItemNames[static_cast<size_t>(i)]) && IsValidCombination(ItemNames[static_cast<size_t>(i)], reason))
        valid.push_back(i);
    EXPECT_EQ(valid, expected) << reason;
    // Exactly two means the reason's prefix matched one reserve besides item 62, so no two reserve
    // names can both prefix the same reason.
    EXPECT_EQ(expected.size(), 2u) << reason;
  }
}

// ---- The assignments file ---------------------------------------------------------------------------

THojinZeiWariateItem Entry(const std::string& code, const std::string& name) {
  // Only the code and source name are set. The assignment fields keep their defaults until Assign
  // or LoadAssignments sets them.
  THojinZeiWariateItem e;
  e.Code = code;
  e.SourceName = name;
  return e;
}

// The index and the name are set together from the same list, so they always agree.
// SaveAssignments writes the name, not the index.
void Assign(THojinZeiWariateItem& e, int index, bool item) {
  e.AssignedIndex = index;
  e.AssignedName = item ? ItemNames[static_cast<size_t>(index)] : ReasonNames[static_cast<size_t>(index)];
}

// Checks that SaveAssignments merges into an existing file and that LoadAssignments turns the
// written names back into positions.
TEST(EquityAssignments, FileRoundTrip) {
  TempDir dir;
  std::string path = dir / "KrRendo.ini";
  // A key of an entry that is left unassigned stays as it was.
  WriteBytes(path, ToCp932("[HJ_株主資本等変動計算書]\r\nHJ21_Kamoku_33401=繰越利益剰余金\r\n"));
  // SakuseiKubun is written with the assignments. Here 0 is saved so that the load can be seen
  // reading it back.
  THojinZeiKabunusiSihonHendouKeisansyo saved;
  saved.SakuseiKubun = 0;
  saved.AccountItems = {Entry("31001", "資本金"), Entry("33401", "繰越利益剰余金"), Entry("35001", "評価差額")};
  saved.ChangeReasons = {Entry("1", "新株の発行"), Entry("1000", "自己株式の処分"), Entry("7", "その他")};
  Assign(saved.AccountItems[0], 0, true);
  Assign(saved.AccountItems[2], 75, true);
  Assign(saved.ChangeReasons[0], 0, false);
  Assign(saved.ChangeReasons[1], 6, false);
  // Only assigned entries produce keys, named HJ21_Kamoku_<Code> and HJ21_Jiyuu_<Code>. Account
  // 33401 and reason 7 are unassigned and write nothing.
  saved.SaveAssignments(path);

  // The existing key stays first. SakuseiKubun and the new keys follow in save order, each line
  // ending in CRLF. The entry assigned position 75 is written as the marker text.
  EXPECT_EQ(FromCp932(ReadBytes(path)),
            "[HJ_株主資本等変動計算書]\r\nHJ21_Kamoku_33401=繰越利益剰余金\r\nSakuseiKubun=0\r\n"
            "HJ21_Kamoku_31001=資本金\r\nHJ21_Kamoku_35001=※※　割り当てしない　※※\r\n"
            "HJ21_Jiyuu_1=新株の発行\r\nHJ21_Jiyuu_1000=自己株式の処分\r\n");

  // The loading model has a fourth account, 36001, that has no key in the file. It shows what
  // happens to an entry missing from the file.
  THojinZeiKabunusiSihonHendouKeisansyo loaded;
  loaded.AccountItems = {Entry("31001", "資本金"), Entry("33401", "繰越利益剰余金"), Entry("35001", "評価差額"),
                         Entry("36001", "新株予約権")};
  loaded.ChangeReasons = {Entry("1", "新株の発行"), Entry("1000", "自己株式の処分"), Entry("7", "その他")};
  // Each entry's key is read and its text mapped back to a position. 33401 gets 62 from the
  // pre-existing key and 35001 gets 75 from the marker. 36001 and reason 7 have no key and end as
  // "" and -1.
  loaded.LoadAssignments(path);
  EXPECT_EQ(loaded.SakuseiKubun, 0);
  std::vector<std::pair<std::string, int>> accounts, reasons;
  for (const auto& e : loaded.AccountItems) accounts.emplace_back(e.AssignedName, e.AssignedIndex);
  for (const auto& e : loaded.ChangeReasons) reasons.emplace_back(e.AssignedName, e.AssignedIndex);
  EXPECT_EQ(accounts, (std::vector<std::pair<std::string, int>>{
                          {"資本金", 0}, {"繰越利益剰余金", 62}, {"※※　割り当てしない　※※", 75}, {"", -1}}));
  EXPECT_EQ(reasons, (std::vector<std::pair<std::string, int>>{{"新株の発行", 0}, {"自己株式の処分", 6}, {"", -1}}));
}

TEST(EquityAssignments, ValuesOutsideTheListsAndTheCreateSetting) {
  TempDir dir;
  // Each case gives the file text and the expected SakuseiKubun, account position and reason
  // position. An empty file text means no file exists.
  struct Case {
    const char* file;
    int sakusei;
    int accountIndex;
    int reasonIndex;
  } cases[] = {
      {"", 1, -1, -1},  // no file
      {"[HJ_株主資本等変動計算書]\r\nSakuseiKubun=abc\r\nHJ21_Kamoku_31001=資本金 \r\n", 1, 0, -1},
      {"[HJ_株主資本等変動計算書]\r\nSakuseiKubun=0\r\nHJ21_Kamoku_31001=基本金\r\nHJ21_Jiyuu_4=当期純損失\r\n", 0, -1, -1},
      {"[OTHER]\r\nSakuseiKubun=0\r\nHJ21_Jiyuu_4=当期純利益\r\n", 1, -1, -1},
      {"[hj_株主資本等変動計算書]\r\nSakuseiKubun=2\r\nhj21_jiyuu_4=当期純利益\r\n", 2, -1, 8},
  };
  // Case by case: with no file, SakuseiKubun stays 1. A non-numeric value also leaves it at 1, and
  // "資本金 " with a trailing space still maps to 0. Names not found give -1. Keys under another
  // section are ignored. Lower-case section and key names still match, giving 2 and 8.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = dir / "KrRendo.ini";
    // The same path is reused, so the previous case's file is removed first. The no-file case
    // depends on this.
    fs::remove(path);
    if (*c.file) WriteBytes(path, ToCp932(c.file));
    THojinZeiKabunusiSihonHendouKeisansyo m;
    m.AccountItems = {Entry("31001", "資本金")};
    m.ChangeReasons = {Entry("4", "当期純利益")};
    m.LoadAssignments(path);
    EXPECT_EQ(m.SakuseiKubun, c.sakusei);
    EXPECT_EQ(m.AccountItems[0].AssignedIndex, c.accountIndex);
    EXPECT_EQ(m.ChangeReasons[0].AssignedIndex, c.reasonIndex);
  }
}

// AssignmentFileText splits on LF, on CR alone and on CRLF, then joins every line with CRLF,
// including the last one. An empty file gives an empty string. A missing file throws
// std::system_error rather than returning empty.
TEST(EquityAssignments, FileTextJoinsEveryLineWithCrLf) {
  TempDir dir;
  std::string path = dir / "KrRendo.ini";
  WriteBytes(path, ToCp932("[HJ_株主資本等変動計算書]\nSakuseiKubun=1\rHJ21_Jiyuu_1=新株の発行"));
  EXPECT_EQ(AssignmentFileText(path), ToCp932("[HJ_株主資本等変動計算書]\r\nSakuseiKubun=1\r\nHJ21_Jiyuu_1=新株の発行\r\n"));
  WriteBytes(path, "");
  EXPECT_EQ(AssignmentFileText(path), "");
  EXPECT_THROW(AssignmentFileText(dir / "missing.ini"), std::system_error);
}

// ---- A data database of our own: the schema and a few rows per test -------------------------------

class EquityData : public ::testing::Test {
 protected:
  // Two databases are created once for the whole suite. ldacc.fdb gets the schema from data.sql.
  // bare.fdb has no tables, so the load-error test can make every query fail. Both are
  // disconnected so each test can connect through the data module.
  static void SetUpTestSuite() {
    root_ = std::make_unique<TempDir>();
    fb::Database db;
    db.Create(*root_ / "ldacc.fdb", kEmbedded);
    db.ExecuteScript(ReadWholeFile(JoinPath(standin::SchemaFolder(), "data.sql")));
    db.Disconnect();
    fb::Database bare;
    bare.Create(*root_ / "bare.fdb", kEmbedded);
    bare.Disconnect();
  }
  // Releasing the TempDir removes both database files after the last test.
  static void TearDownTestSuite() { root_.reset(); }

  // The scripted message service is installed first, so any box shown during setup or the test is
  // recorded in boxes_ and not displayed.
  void SetUp() override {
    SetMessageService(boxes_);
    app::ResetSystemDef();
    db::CreateDM();
    Connect("ldacc.fdb");
    // These are the tables the tests fill. Their deletes are queued and flushed together, so each
    // test starts from empty tables inside one committed transaction.
    for (const char* table : {"KES_HENDOUKAMOKU", "KES_HENDOUKEISAN", "KAMOKUMST", "EXTERKS", "ACCREG_BLOB_BINARY",
                              "SISETUMST"})
      Exec(std::string("DELETE FROM ") + table);
    Flush();
    ini_ = dir_ / "KrRendo.ini";
    // The table starts with the summary rows up to kFirstLeafRow. Tests can then set fixed rows
    // such as 45 and 18 directly, and Add appends leaf rows after them.
    table_.rows.resize(balance::kFirstLeafRow);
  }
  // Tears down in reverse order: the data module is freed before the message service is removed.
  void TearDown() override {
    db::FreeDM();
    SetMessageService(nullptr);
  }

  void Connect(const std::string& file) {
    // Queued rows are flushed first, so they land in the database that was connected when they
    // were queued.
    Flush();
    if (db::DM().IBDatabaseDAT.Connected()) db::DM().IBDatabaseDAT.Disconnect();
    db::DM().IBDatabaseDAT.Connect(*root_ / file, kEmbedded);
  }

  // Rows are written in one transaction when the code under test is about to read them.
  void Exec(const std::string& sql, const Params& params = {}) { pending_.emplace_back(sql, params); }
  // All queued statements run in one read-committed transaction that commits once, and the queue
  // is then cleared. An empty queue returns early without starting a transaction.
  void Flush() {
    if (pending_.empty()) return;
    fb::Transaction t(db::DM().IBDatabaseDAT, fb::TransactionKind::ReadCommitted);
    t.Start();
    for (const auto& [sql, params] : pending_) {
      fb::Query q(db::DM().IBDatabaseDAT, t);
      q.SetSQL(sql);
      for (const auto& [k, v] : params) q.SetParam(k, v);
      q.ExecSQL();
    }
    t.Commit();
    pending_.clear();
  }
  // Flushes, then returns the first column of the first row. If the query yields no rows it
  // returns a default fb::Field. The transaction is committed, so no transaction is left open for
  // the test's Active() checks.
  fb::Field One(const std::string& sql) {
    Flush();
    fb::Transaction t(db::DM().IBDatabaseDAT, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(db::DM().IBDatabaseDAT, t);
    q.SetSQL(sql);
    q.Open();
    fb::Field f = q.Eof() ? fb::Field() : q.FieldByName(q.FieldNames().at(0));
    q.Close();
    t.Commit();
    return f;
  }

  // A statement line with one account; an empty kcode gives a line without accounts.
  void Line(const std::string& group, int subRec, const std::string& lineName, const std::string& kcode = "",
            const std::string& accountName = "", int use = 1) {
    // lines_ starts at 0 for each test's fixture, so line RECs run 1, 2, 3 and so on in call
    // order.
    int rec = ++lines_;
    Exec("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAME1) VALUES (:R, :G, :S, :N)",
         {{"R", int64_t{rec}}, {"G", group}, {"S", int64_t{subRec}}, {"N", lineName}});
    // An empty kcode creates a line with no account. The account list then has only the line's own
    // name to use.
    if (!kcode.empty()) Account(rec, group, subRec, kcode, accountName, use);
  }
  void Account(int line, const std::string& group, int subRec, const std::string& kcode, const std::string& name,
               int use) {
    // KCODE is also stored as USERCODE, and the group goes into both GROUPM1 and GROUPM2. EXT1_KS
    // links the account to its statement line's REC, and USE comes from the caller, 1 by default.
    Exec("INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, MSTREC, SUBREC, TAISHAKU, BSPL, GROUPM1, GROUPM2, GROUPM3, "
         "GROUPR1, EXT1_KS, USE) VALUES (:K, :K, :N, :M, :S, 3, 'B', :G, :G, '', '', :L, :U)",
         {{"K", kcode}, {"N", name}, {"M", int64_t{++accounts_}}, {"S", int64_t{subRec}}, {"G", group},
          {"L", int64_t{line}}, {"U", int64_t{use}}});
  }
  // SORTKEY, not REC, sets the order in which reasons are listed. An empty JIYUU marks a reason
  // that is not in use.
  void Reason(int rec, int sortKey, const std::string& text) {
    Exec("INSERT INTO KES_HENDOUKEISAN (REC, SORTKEY, JIYUU) VALUES (:R, :S, :J)",
         {{"R", int64_t{rec}}, {"S", int64_t{sortKey}}, {"J", text}});
  }
  // The amount is stored as Amount::FromYen, so KINGAKU holds whole yen for a reason REC, group
  // and SUBREC.
  void Change(int rec, const std::string& group, int subRec, int64_t yen) {
    Exec("INSERT INTO KES_HENDOUKAMOKU (REC, GROUPM1, SUBREC, KINGAKU) VALUES (:R, :G, :S, :K)",
         {{"R", int64_t{rec}}, {"G", group}, {"S", int64_t{subRec}}, {"K", Amount::FromYen(yen)}});
  }
  // Prepends the section header. The body must supply its own CRLF line ends.
  void WriteIni(const std::string& body) { WriteBytes(ini_, ToCp932("[HJ_株主資本等変動計算書]\r\n" + body)); }

  // A balance table: the summary rows, then leaf rows in print order.
  struct Table {
    std::vector<balance::TBALANCE> rows;
    std::vector<balance::TQSORT> order;
    // Each Add appends one leaf row and an order entry pointing at that row's index. Summary rows
    // enter the order only when a test pushes them, as the small-table test does for row 18.
    void Add(const std::string& group, Amount opening, Amount closing) {
      balance::TBALANCE r;
      r.GROUPM1 = group;
      r.RangeOpening = opening;
      r.RangeClosing = closing;
      order.push_back({group, static_cast<int>(rows.size())});
      rows.push_back(r);
    }
    void Add(const std::string& group, int64_t opening, int64_t closing) {
      Add(group, Amount::FromYen(opening), Amount::FromYen(closing));
    }
  };

  // Flushes queued rows so that MakeNetAssetsChanges, which reads the database, sees them. The
  // fixture's ini_ is passed as the assignments file.
  TNetAssetsResult Build() {
    Flush();
    return MakeNetAssetsChanges(table_.rows, table_.order, ini_);
  }

  // Writes the items under REPORT/DATA in a Shift_JIS document and converts the saved bytes from
  // CP932, so expectations can be written as ordinary text.
  std::string Written(const std::vector<THojinZeiKabunusiSisanItemValue>& items) {
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootNode("REPORT", "");
    XmlNode data = doc.AddNode(XmlNode(), "DATA");
    WriteNetAssetsChanges(doc, data, items);
    return FromCp932(doc.SaveToString());
  }

  static std::unique_ptr<TempDir> root_;
  TempDir dir_;
  std::string ini_;
  Table table_;
  int lines_ = 0, accounts_ = 0;
  std::vector<std::pair<std::string, Params>> pending_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};
std::unique_ptr<TempDir> EquityData::root_;

// Account codes join the group and SUBREC without padding: 3100 and 5 give 31005. GroupSeqCode
// joins the group with the line's position among the group's kept lines: 31003 for the third. The
// order is by group, then SUBREC. Lines without any name or with an unused account are dropped.
// Groups 2900 and 4000 are left out.
TEST_F(EquityData, AccountListNamesPositionsAndFilters) {
  Line("3400", 1, "自己株式", "0341", "自己株式");
  Line("3100", 2, "", "0312", "資本金 B");        // named by its account, spaces removed
  Line("3100", 1, "資 本　金", "0311", "資本金");  // the line's own name, spaces removed
  Line("3100", 3, "");                              // no name and no account: left out, no position
  Line("3100", 4, "", "0314", "");                  // its account has no name either
  Line("3100", 5, "資本金E", "0315", "資本金E");
  Line("3200", 1, "資本準備金", "0321", "資本準備金", 0);  // account not in use
  Line("2900", 1, "負債", "0291", "負債");
  Line("4000", 1, "売上", "0411", "売上");
  Line("3999", 7, "最後", "0399", "最後");

  Flush();
  THojinZeiKabunusiSihonHendouKeisansyo m;
  ASSERT_TRUE(m.LoadAccountItems());
  std::vector<std::tuple<std::string, std::string, std::string, std::string, int, int>> got;
  for (const auto& e : m.AccountItems)
    got.emplace_back(e.Code, e.SourceName, e.GroupSeqCode, e.GroupCode, e.SubRec, e.AssignedIndex);
  EXPECT_EQ(got, (decltype(got){{"31001", "資本金", "31001", "3100", 1, -1},
                                {"31002", "資本金B", "31002", "3100", 2, -1},
                                {"31005", "資本金E", "31003", "3100", 5, -1},
                                {"34001", "自己株式", "34001", "3400", 1, -1},
                                {"39997", "最後", "39991", "3999", 7, -1}}));
  // Loading must finish its transaction. No transaction may remain open, and no message box may
  // have been shown.
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Sixty lines in one group. With more than 50 entries the list must grow, and GroupSeqCode joins
// the group with 60 to give "332060".
TEST_F(EquityData, AccountListGrowsPastFiftyEntries) {
  for (int i = 1; i <= 60; ++i) Line("3320", i, "積立金" + std::to_string(i), "K" + std::to_string(i), "x");
  Flush();
  THojinZeiKabunusiSihonHendouKeisansyo m;
  ASSERT_TRUE(m.LoadAccountItems());
  ASSERT_EQ(m.AccountItems.size(), 60u);
  EXPECT_EQ(m.AccountItems[59].SourceName, "積立金60");
  EXPECT_EQ(m.AccountItems[59].GroupSeqCode, "332060");
}

// Reasons come back in SORTKEY order: 10, 40, 55. REC 8, with sort key 5, has empty text and is
// dropped. The code is the REC as text.
TEST_F(EquityData, ChangeReasonsInSortOrderWithoutUnusedOnes) {
  Reason(4, 40, "当期純利益");
  Reason(1, 10, "新株の発行");
  Reason(8, 5, "");
  Reason(1000, 55, "自己株式の処分");
  Flush();
  THojinZeiKabunusiSihonHendouKeisansyo m;
  ASSERT_TRUE(m.LoadChangeReasons());
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& r : m.ChangeReasons) got.emplace_back(r.Code, r.SourceName);
  EXPECT_EQ(got, (decltype(got){{"1", "新株の発行"}, {"4", "当期純利益"}, {"1000", "自己株式の処分"}}));
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());
}

// In a database without the tables, each load fails, shows one error box and returns false. The
// account list is left with 50 default entries, and the reason list is empty.
TEST_F(EquityData, LoadErrorsAreShownAndTheBuildGoesOnWithoutItems) {
  Connect("bare.fdb");  // a database without the suite's tables
  THojinZeiKabunusiSihonHendouKeisansyo m;
  EXPECT_FALSE(m.LoadAccountItems());
  EXPECT_EQ(m.AccountItems.size(), 50u);
  EXPECT_EQ(m.AccountItems[0].GroupSeqCode, "");
  EXPECT_FALSE(m.LoadChangeReasons());
  EXPECT_TRUE(m.ChangeReasons.empty());
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  for (const auto& box : boxes_->Boxes()) {
    EXPECT_EQ(box.type, MsgType::Error);
    // Each error text must begin with that header followed by CR and end with two CRs.
    EXPECT_EQ(box.text.rfind("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r", 0), 0u) << box.text;
    EXPECT_EQ(box.text.substr(box.text.size() - 2), "\r\r");
  }

  // Build loads both lists again, so the same two boxes appear. It still returns 1, with no items.
  boxes_->Clear();
  table_.Add("3100", 100, 100);
  auto r = Build();
  EXPECT_EQ(r.ResultCode, 1);
  EXPECT_TRUE(r.Items.empty());
  EXPECT_EQ(boxes_->Boxes().size(), 2u);
}

// ---- The stored form --------------------------------------------------------------------------------

TEST_F(EquityData, StoredFormHoldsTheFileAsCp932BytesBothWays) {
  THojinZeiKabunusiSihonHendouKeisansyo m;
  m.AccountItems = {Entry("31001", "資本金")};
  m.ChangeReasons = {Entry("1", "新株の発行")};
  Assign(m.AccountItems[0], 0, true);
  Assign(m.ChangeReasons[0], 0, false);
  // SakuseiKubun was never set on m, so the file gets 1. SaveAssignmentFile then stores the whole
  // file in ACCREG_BLOB_BINARY.
  m.SaveAssignments(ini_);
  SaveAssignmentFile(ini_);
  std::string expected = ToCp932(
      "[HJ_株主資本等変動計算書]\r\nSakuseiKubun=1\r\nHJ21_Kamoku_31001=資本金\r\nHJ21_Jiyuu_1=新株の発行\r\n");
  fb::Field stored = One("SELECT FVALUE FROM ACCREG_BLOB_BINARY WHERE FGROUP = 'カルデン連動' AND FKEY = '設定情報' AND FTYPE = 'メモ'");
  // The value is read back as fb::Bytes, and it must equal the file's CP932 bytes exactly.
  ASSERT_TRUE(std::holds_alternative<fb::Bytes>(stored.Raw()));
  EXPECT_EQ(std::get<fb::Bytes>(stored.Raw()).data, expected);
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());

  // A second store replaces the row; a restore writes the stored bytes over the file.
  m.SakuseiKubun = 0;
  m.SaveAssignments(ini_);
  SaveAssignmentFile(ini_);
  // The second store replaces the earlier row under the same group, key and type, so the table
  // still holds a single row.
  EXPECT_EQ(One("SELECT COUNT(*) FROM ACCREG_BLOB_BINARY").AsInt64(), 1);
  // The file is overwritten with unrelated bytes, so the compare below can only pass if the
  // restore rewrites it from the stored row.
  WriteBytes(ini_, "stale");
  RestoreAssignmentFile(ini_);
  EXPECT_EQ(ReadBytes(ini_), ToCp932("[HJ_株主資本等変動計算書]\r\nSakuseiKubun=0\r\nHJ21_Kamoku_31001=資本金\r\n"
                                     "HJ21_Jiyuu_1=新株の発行\r\n"));
  THojinZeiKabunusiSihonHendouKeisansyo back;
  back.AccountItems = {Entry("31001", "x")};
  // The restored file loads as usual: SakuseiKubun 0 and position 0 for 31001, even though the
  // entry's source name is "x".
  back.LoadAssignments(ini_);
  EXPECT_EQ(back.SakuseiKubun, 0);
  EXPECT_EQ(back.AccountItems[0].AssignedIndex, 0);
}

// Neither case leaves a usable stored row. The first inserts nothing. The second inserts a row
// whose FTYPE differs from the one SaveAssignmentFile uses. The restore then empties the file and
// ReadStoredAssignments gives nullopt.
TEST_F(EquityData, RestoreWithoutStoredTextEmptiesTheFile) {
  struct Case {
    const char* type;
    bool row;
  } cases[] = {{"", false}, {"文字", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    if (c.row)
      Exec("INSERT INTO ACCREG_BLOB_BINARY (FGROUP, FKEY, FTYPE, FVALUE) VALUES ('カルデン連動', '設定情報', :T, :V)",
           {{"T", std::string(c.type)}, {"V", fb::Bytes{"[HJ_x]"}}});
    Flush();
    WriteBytes(ini_, ToCp932("[HJ_株主資本等変動計算書]\r\nSakuseiKubun=0\r\n"));
    RestoreAssignmentFile(ini_);
    EXPECT_EQ(ReadBytes(ini_), "");
    EXPECT_EQ(ReadStoredAssignments(), std::nullopt);
  }
}

// The text in SISETUMST.XSTR7 begins with the section header. Restore writes it to the file and
// stores it in place of the "older" bytes, then clears XSTR7, all in a finished transaction.
TEST_F(EquityData, TextOfTheOldPlaceMovesIntoTheStoredForm) {
  const std::string text = "[HJ_株主資本等変動計算書]\r\nSakuseiKubun=0\r\nHJ21_Jiyuu_4=当期純利益\r\n";
  Exec("INSERT INTO SISETUMST (SCODE, SNAME, XSTR7) VALUES ('', '本社', :T)", {{"T", text}});
  Exec("INSERT INTO ACCREG_BLOB_BINARY (FGROUP, FKEY, FTYPE, FVALUE) VALUES ('カルデン連動', '設定情報', 'メモ', :V)",
       {{"V", fb::Bytes{"older"}}});
  Flush();
  RestoreAssignmentFile(ini_);
  EXPECT_EQ(ReadBytes(ini_), ToCp932(text));
  EXPECT_EQ(ReadStoredAssignments(), ToCp932(text));
  EXPECT_EQ(One("SELECT XSTR7 FROM SISETUMST").AsString(), "");
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());

  // A text of the old place without the section stays there and is not taken.
  Exec("UPDATE SISETUMST SET XSTR7 = 'メモ書き'");
  Flush();
  RestoreAssignmentFile(ini_);
  EXPECT_EQ(ReadBytes(ini_), ToCp932(text));
  EXPECT_EQ(One("SELECT XSTR7 FROM SISETUMST").AsString(), "メモ書き");
}

// ---- The statement's items --------------------------------------------------------------------------

TEST_F(EquityData, ItemsOfASmallBalanceTable) {
  Line("3100", 1, "資本金", "0311", "資本金");
  Line("3150", 1, "新株式申込証拠金", "0312", "新株式申込証拠金");
  Line("3200", 1, "資本準備金", "0321", "資本準備金");
  Line("3320", 1, "別途積立金", "0332", "別途積立金");
  Line("3320", 2, "任意積立金", "0334", "任意積立金");
  Line("3340", 1, "繰越利益剰余金", "0333", "繰越利益剰余金");
  Line("3370", 1, "圧縮積立金", "0337", "圧縮積立金");
  Line("3500", 1, "評価差額", "0351", "評価差額");
  Line("3600", 1, "新株予約権", "0361", "新株予約権");
  Reason(1, 10, "新株の発行");
  Reason(2, 20, "剰余金の配当");
  Reason(4, 40, "当期純利益");
  Reason(6, 35, "別途積立金の積立");
  Reason(8, 80, "");  // not in use: its amounts are ignored
  Change(1, "3100", 1, 2000000);
  Change(8, "3100", 1, 999);
  Change(2, "3340", 1, -500000);
  Change(6, "3340", 1, -300000);
  Change(6, "3320", 1, 300000);
  Change(2, "3370", 1, 1234);  // an item that takes every reason gets no change lines
  Change(1, "3500", 1, 777);   // not assigned
  WriteIni(
      "HJ21_Kamoku_31001=資本金\r\nHJ21_Kamoku_31501=新株予約権\r\nHJ21_Kamoku_32001=資本準備金\r\n"
      "HJ21_Kamoku_33201=別途積立金\r\nHJ21_Kamoku_33202=別途積立金\r\nHJ21_Kamoku_33401=繰越利益剰余金\r\n"
      "HJ21_Kamoku_33701=積立金\r\nHJ21_Kamoku_35001=※※　割り当てしない　※※\r\n"
      "HJ21_Jiyuu_1=新株の発行\r\nHJ21_Jiyuu_2=剰余金の配当\r\nHJ21_Jiyuu_4=当期純利益\r\n"
      "HJ21_Jiyuu_6=別途積立金の積立\r\n");

  // Row 45 holds the net income. 1234567.5 is written as 1234568, and it becomes the retained
  // earnings' third change line.
  table_.rows[45].RangeClosing = *Amount::Parse("1234567.5");  // net income: 1234568 in whole yen
  // Row 18 is a summary row that also appears in the order. It must not become an item, although
  // its group has the form of an equity group.
  table_.rows[18].GROUPM1 = "3180";                             // a summary row in the order: not an item
  table_.order.push_back({"3180", 18});
  // Group 1100 has no line or assignment here and yields no item.
  table_.Add("1100", 5, 5);
  table_.Add("3100", 10000000, 12000000);
  table_.Add("3150", 0, 0);
  table_.Add("3200", 2000000, 2000000);
  table_.Add("3320", 1000000, 1300000);
  // 33201 and 33202 are both assigned the same item, so they fold together: opening 1000000 +
  // 400000 = 1400000 and closing 1300000 + 400000 = 1700000.
  table_.Add("3320", 400000, 400000);
  table_.Add("3340", 5000000, 4200000);
  // The closing of 300100.4 rounds to 300100. 積立金 has no change lines, so its total is the closing
  // minus the opening, 100.
  table_.Add("3370", Amount::FromYen(300000), *Amount::Parse("300100.4"));
  table_.Add("3500", 200000, 200777);
  table_.Add("3600", 0, 0);  // unassigned account

  auto r = Build();
  EXPECT_EQ(r.ResultCode, 1);
  EXPECT_EQ(r.NetAssetsFlag, 1);
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());
  // Retained earnings' total is the sum of its lines: -500000 - 300000 + 1234568 = 434568. Its
  // closing minus opening would be -800000. The lines follow the reasons' sort keys 20, 35 and 40.
  // An item with no changes writes an empty total element.
  EXPECT_EQ(Written(r.Items),
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<REPORT><DATA><StatementChangesNetAssets><Select>1</Select>"
            "<ChangesNetAssetsItem><AccountList>資本金</AccountList><BalanceEndPreviousPeriod>10000000</BalanceEndPreviousPeriod>"
            "<ChangesItemsDuringPeriod><TotalChangesItemsDuringPeriod>2000000</TotalChangesItemsDuringPeriod>"
            "<ChangesItem><Reason>新株の発行</Reason><Amount>2000000</Amount></ChangesItem></ChangesItemsDuringPeriod>"
            "<BalanceEndCurrentPeriod>12000000</BalanceEndCurrentPeriod></ChangesNetAssetsItem>"
            "<ChangesNetAssetsItem><AccountList>資本準備金</AccountList><BalanceEndPreviousPeriod>2000000</BalanceEndPreviousPeriod>"
            "<ChangesItemsDuringPeriod><TotalChangesItemsDuringPeriod/></ChangesItemsDuringPeriod>"
            "<BalanceEndCurrentPeriod>2000000</BalanceEndCurrentPeriod></ChangesNetAssetsItem>"
            "<ChangesNetAssetsItem><AccountList>別途積立金</AccountList><BalanceEndPreviousPeriod>1400000</BalanceEndPreviousPeriod>"
            "<ChangesItemsDuringPeriod><TotalChangesItemsDuringPeriod>300000</TotalChangesItemsDuringPeriod>"
            "<ChangesItem><Reason>別途積立金の積立</Reason><Amount>300000</Amount></ChangesItem></ChangesItemsDuringPeriod>"
            "<BalanceEndCurrentPeriod>1700000</BalanceEndCurrentPeriod></ChangesNetAssetsItem>"
            "<ChangesNetAssetsItem><AccountList>繰越利益剰余金</AccountList><BalanceEndPreviousPeriod>5000000</BalanceEndPreviousPeriod>"
            "<ChangesItemsDuringPeriod><TotalChangesItemsDuringPeriod>434568</TotalChangesItemsDuringPeriod>"
            "<ChangesItem><Reason>剰余金の配当</Reason><Amount>-500000</Amount></ChangesItem>"
            "<ChangesItem><Reason>別途積立金の積立</Reason><Amount>-300000</Amount></ChangesItem>"
            "<ChangesItem><Reason>当期純利益</Reason><Amount>1234568</Amount></ChangesItem></ChangesItemsDuringPeriod>"
            "<BalanceEndCurrentPeriod>4200000</BalanceEndCurrentPeriod></ChangesNetAssetsItem>"
            "<ChangesNetAssetsItem><AccountList>積立金</AccountList><BalanceEndPreviousPeriod>300000</BalanceEndPreviousPeriod>"
            "<ChangesItemsDuringPeriod><TotalChangesItemsDuringPeriod>100</TotalChangesItemsDuringPeriod></ChangesItemsDuringPeriod>"
            "<BalanceEndCurrentPeriod>300100</BalanceEndCurrentPeriod></ChangesNetAssetsItem>"
            "</StatementChangesNetAssets></DATA></REPORT>\n");

  // The zero item is kept but not written; two accounts fold into one item under the later name.
  ASSERT_EQ(r.Items.size(), 6u);
  // The 3150 account is assigned the 新株予約権 item. Its zero balances give HasAmounts false, so it is
  // missing from the written text. The 3600 account has no key and no item.
  EXPECT_EQ(r.Items[1].ItemName, "新株予約権");
  EXPECT_FALSE(r.Items[1].HasAmounts);
  EXPECT_EQ(r.Items[3].AccountName, "任意積立金");
  EXPECT_EQ(r.Items[4].Changes[0].ReasonText, "剰余金の配当");
  // The net income line carries the reason name 当期純利益, but its ReasonText stays empty.
  EXPECT_EQ(r.Items[4].Changes[2].ReasonText, "") << "the net income line keeps its own (empty) text";
}

// Two accounts fold into retained earnings. Opening is 1000000 + 50000 = 1050000, and the 800000
// net income is added as one line, not once per account.
TEST_F(EquityData, NetIncomeGoesToRetainedEarningsOnceWithTwoLines) {
  Line("3340", 1, "繰越利益剰余金", "0333", "繰越利益剰余金");
  Line("3340", 2, "繰越利益剰余金2", "0335", "繰越利益剰余金2");
  Reason(4, 40, "当期純利益");
  WriteIni("HJ21_Kamoku_33401=繰越利益剰余金\r\nHJ21_Kamoku_33402=繰越利益剰余金\r\nHJ21_Jiyuu_4=当期純利益\r\n");
  table_.rows[45].RangeClosing = Amount::FromYen(800000);
  table_.Add("3340", 1000000, 1000000);
  table_.Add("3340", 50000, 50000);
  auto r = Build();
  ASSERT_EQ(r.Items.size(), 1u);
  ASSERT_EQ(r.Items[0].Changes.size(), 1u);
  EXPECT_EQ(r.Items[0].Changes[0].ChangeAmount, "800000");
  EXPECT_EQ(r.Items[0].TotalChanges, "800000");
  EXPECT_EQ(r.Items[0].Opening, "1050000");
}

// With SakuseiKubun=0 the build succeeds with NetAssetsFlag 0 and produces no items.
TEST_F(EquityData, NotCreatedWhenTheSettingIsZero) {
  Line("3100", 1, "資本金", "0311", "資本金");
  WriteIni("SakuseiKubun=0\r\nHJ21_Kamoku_31001=資本金\r\n");
  table_.Add("3100", 100, 200);
  auto r = Build();
  EXPECT_EQ(r.ResultCode, 1);
  EXPECT_EQ(r.NetAssetsFlag, 0);
  EXPECT_TRUE(r.Items.empty());
}

// The first case pairs item 30 with 剰余金の配当, which is reason 3 and invalid, so the warning shows
// that pair and -40000. The second leaves reason 9 unassigned, so retained earnings' amount of 7
// fails against "do not assign". The third is valid throughout.
TEST_F(EquityData, InconsistentAssignmentWarnsAndGivesNine) {
  Line("3100", 1, "資本金", "0311", "資本金");
  Line("3320", 1, "配当平均積立金", "0336", "配当平均積立金");
  Line("3340", 1, "繰越利益剰余金", "0333", "繰越利益剰余金");
  Reason(2, 20, "剰余金の配当");
  Reason(5, 25, "配当平均積立金の積立");
  Reason(9, 90, "その他の変動");
  Change(5, "3320", 1, 100000);
  Change(2, "3320", 1, -40000);
  Change(9, "3340", 1, 7);
  table_.Add("3100", 100, 100);
  table_.Add("3320", 500000, 560000);
  table_.Add("3340", 1000, 1007);
  const std::string assigned =
      "HJ21_Kamoku_31001=資本金\r\nHJ21_Kamoku_33201=配当平均積立金\r\nHJ21_Kamoku_33401=繰越利益剰余金\r\n"
      "HJ21_Jiyuu_5=配当平均積立金の積立\r\n";
  struct Case {
    const char* reasons;
    int result;
    std::string warning;
  } cases[] = {
      {"HJ21_Jiyuu_2=剰余金の配当\r\nHJ21_Jiyuu_9=株主資本以外の項目の当期変動額(純額)\r\n", 9,
       "勘定科目: 配当平均積立金 → 配当平均積立金\r変動事由: 剰余金の配当 → 剰余金の配当\r金額: -40000 円"},
      // An unassigned reason fails for an item that is not free; the first failing pair is named.
      {"HJ21_Jiyuu_2=配当平均積立金の取崩\r\n", 9,
       "勘定科目: 繰越利益剰余金 → 繰越利益剰余金\r変動事由: その他の変動 → ※※　割り当てしない　※※\r金額: 7 円"},
      {"HJ21_Jiyuu_2=配当平均積立金の取崩\r\nHJ21_Jiyuu_9=当期純利益\r\n", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reasons);
    boxes_->Clear();
    // Each case rewrites the whole file, so reasons from earlier cases cannot linger.
    WriteIni(assigned + c.reasons);
    auto r = Build();
    EXPECT_EQ(r.ResultCode, c.result);
    EXPECT_FALSE(db::DM().IBTransactionDAT.Active());
    if (c.warning.empty()) {
      EXPECT_TRUE(boxes_->Boxes().empty());
      continue;
    }
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Warning);
    EXPECT_EQ(boxes_->Boxes()[0].buttons, MsgButtons::Ok);
    // The warning text is a fixed preamble, then for the first failing pair the account's and the
    // reason's source and assigned names, then the amount in yen.
    EXPECT_EQ(boxes_->Boxes()[0].text,
              "株主資本等変動計算書の[勘定科目]または[変動事由]の割り当てが正しく行われていません。\r"
              "（法人税のカルデンでは、勘定科目ごとに使用できる変動事由は制限されています。）\r\r"
              "割り当て設定を見直して下さい。\r\r\r[エラー割り当て項目の情報 (財務 → カルデン)]\r" +
                  c.warning);
  }
}

// The pair of item 0 and reason 3 is not in the rule. Because the item's balances and its change
// are all zero, HasAmounts is false, the pair is not checked and no warning appears.
TEST_F(EquityData, ItemWithoutAmountsIsNotChecked) {
  Line("3100", 1, "資本金", "0311", "資本金");
  Reason(2, 20, "剰余金の配当");
  Change(2, "3100", 1, 0);
  WriteIni("HJ21_Kamoku_31001=資本金\r\nHJ21_Jiyuu_2=剰余金の配当\r\n");
  table_.Add("3100", 0, 0);
  auto r = Build();
  EXPECT_EQ(r.ResultCode, 1);
  ASSERT_EQ(r.Items.size(), 1u);
  EXPECT_FALSE(r.Items[0].HasAmounts);
  EXPECT_EQ(r.Items[0].Changes.size(), 1u) << "the invalid pair is there, but the item is not written";
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Both accounts fold into item 31001, so their 900000000000000 yen amounts are added. The
// EAmountOverflow this throws must leave Build and still leave no transaction open.
TEST_F(EquityData, AnErrorOfTheWalkReachesTheCallerAndEndsTheTransaction) {
  Line("3100", 1, "資本金", "0311", "資本金");
  Line("3100", 2, "資本金2", "0312", "資本金2");
  WriteIni("HJ21_Kamoku_31001=資本金\r\nHJ21_Kamoku_31002=資本金\r\n");
  Amount huge = Amount::FromYen(900000000000000);
  table_.Add("3100", huge, huge);
  table_.Add("3100", huge, huge);
  EXPECT_THROW(Build(), EAmountOverflow);
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());
}

// ---- A stand-in corporation in embedded mode ---------------------------------------------------------

class EquityCorporation : public ::testing::Test {
 protected:
  // Built once per suite: one operator and one corporation data set. storedAssignments is false,
  // so nothing has been stored for it.
  static void SetUpTestSuite() {
    auto corporation = test::DataSetEntry(1, standin::BookKind::Corporation, 1, 5);
    corporation.storedAssignments = false;  // the wizard has never run on it
    installation_.Create({{11, "経理 花子", "hanako", 1}}, {corporation});
  }
  static void TearDownTestSuite() { installation_.Remove(); }

  // WinTempDir points into temp_, which places AssignmentFilePath under it. Loading indexes 0 to
  // 15 fills Balances and SortIndex, which the test passes to MakeNetAssetsChanges.
  void SetUp() override {
    SetMessageService(boxes_);
    layout_ = std::make_unique<standin::Layout>(installation_.Root());
    test::BeginOperatorSession(*layout_, 100000011, "経理 花子");
    app::SystemDef().WinTempDir = temp_.Path();
    ASSERT_TRUE(db::DM().fnAccDatConnected("", layout_->DataFolder(1), db::InUse::Leave));
    ASSERT_TRUE(db::fnGetAccInfo());
    loader_.StartIndex = 0;
    loader_.EndIndex = 15;
    loader_.LastIndex = 15;
    loader_.LoadZaimuData();
  }
  // Disconnects data folder 1 with Close before the data module is freed.
  void TearDown() override {
    db::DM().AccDatDisConnect(layout_->DataFolder(1), db::OnClose::Close);
    db::FreeDM();
    SetMessageService(nullptr);
  }

  // The leaf row of a group (the stand-in has one account in each equity group).
  const balance::TBALANCE& Row(const std::string& group) const {
    for (const auto& e : loader_.SortIndex) {
      const auto& r = loader_.Balances[static_cast<size_t>(e.Index)];
      if (r.GROUPM1 == group && !r.KCODE.empty()) return r;
    }
    throw std::out_of_range(group);
  }

  static test::SuiteInstallation installation_;
  TempDir temp_;
  std::unique_ptr<standin::Layout> layout_;
  balance::TZaimuDataLoad loader_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};
test::SuiteInstallation EquityCorporation::installation_;

// Assigns every account and reason whose name is in the product's lists, stores the file as the
// Finish does, and builds the statement from what a restore gives back.
TEST_F(EquityCorporation, StatementFromTheStoredAssignments) {
  std::string ini = AssignmentFilePath();
  EXPECT_EQ(ini, temp_ / "KrRendo.ini");
  // Nothing has been stored yet, so the restore leaves the file empty.
  RestoreAssignmentFile(ini);
  EXPECT_EQ(ReadBytes(ini), "") << "nothing stored yet";

  THojinZeiKabunusiSihonHendouKeisansyo page;
  ASSERT_TRUE(page.LoadAccountItems());
  ASSERT_TRUE(page.LoadChangeReasons());
  // Only names found exactly in the product's lists are assigned. The rest stay unassigned.
  for (auto& a : page.AccountItems)
    if (int i = ItemIndex(a.SourceName); i >= 0) Assign(a, i, true);
  for (auto& r : page.ChangeReasons)
    if (int i = ReasonIndex(r.SourceName); i >= 0) Assign(r, i, false);
  // Save, store, delete and restore, so the file the build reads comes only from the stored form.
  page.SaveAssignments(ini);
  SaveAssignmentFile(ini);
  fs::remove(ini);
  RestoreAssignmentFile(ini);

  // The stand-in names its reason with full-width brackets: left unassigned, the valuation
  // difference's change fails the check.
  auto r = MakeNetAssetsChanges(loader_.Balances, loader_.SortIndex);
  EXPECT_EQ(r.ResultCode, 9);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_NE(boxes_->Boxes()[0].text.find("勘定科目: その他有価証券評価差額金 → その他有価証券評価差額金\r"
                                         "変動事由: 株主資本以外の項目の当期変動額（純額） → ※※　割り当てしない　※※\r"),
            std::string::npos)
      << boxes_->Boxes()[0].text;

  // Position 108 is the half-width bracket form, which the rule accepts for this item. Saving the
  // file alone is enough, because the build reads the file.
  for (auto& reason : page.ChangeReasons)
    if (reason.SourceName == "株主資本以外の項目の当期変動額（純額）") Assign(reason, 108, false);
  page.SaveAssignments(ini);
  boxes_->Clear();
  r = MakeNetAssetsChanges(loader_.Balances, loader_.SortIndex);
  ASSERT_EQ(r.ResultCode, 1) << (boxes_->Boxes().empty() ? "" : boxes_->Boxes()[0].text);
  EXPECT_FALSE(db::DM().IBTransactionDAT.Active());

  // Every written figure is the balance table's, and the change lines explain each item's movement:
  // the retained earnings' with the period's net income, which its closing balance includes.
  std::string netIncome = loader_.Balances[kNetIncomeRow].RangeClosing.FormatHash();
  std::map<std::string, const THojinZeiKabunusiSisanItemValue*> byName;
  for (const auto& item : r.Items) byName[item.ItemName] = &item;
  struct Case {
    const char* group;
    const char* item;
    size_t lines;
  } cases[] = {{"3100", "資本金", 1},     {"3200", "資本準備金", 1}, {"3220", "その他資本剰余金", 1},
               {"3300", "利益準備金", 1}, {"3320", "別途積立金", 1}, {"3340", "繰越利益剰余金", 4},
               {"3400", "自己株式", 2},   {"3500", "その他有価証券評価差額金", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    ASSERT_TRUE(byName.count(c.item));
    const auto& item = *byName[c.item];
    const auto& row = Row(c.group);
    EXPECT_TRUE(item.HasAmounts);
    EXPECT_EQ(item.Opening, row.RangeOpening.FormatHash());
    EXPECT_EQ(item.Closing, row.RangeClosing.FormatHash());
    EXPECT_EQ(item.Changes.size(), c.lines);
    Amount sum;
    // An empty ChangeAmount counts as 0. The sum of the lines must match TotalChanges, and
    // TotalChanges must match the closing minus the opening, so each item's lines fully explain
    // its movement.
    for (const auto& line : item.Changes) sum += Amount::Parse(line.ChangeAmount.empty() ? "0" : line.ChangeAmount).value();
    EXPECT_EQ(sum.FormatHash(), item.TotalChanges);
    EXPECT_EQ((row.RangeClosing - row.RangeOpening).FormatHash(), item.TotalChanges);
  }
  const auto& retained = *byName["繰越利益剰余金"];
  auto income = std::find_if(retained.Changes.begin(), retained.Changes.end(),
                             [](const auto& l) { return l.ReasonName == "当期純利益"; });
  ASSERT_NE(income, retained.Changes.end());
  EXPECT_EQ(income->ChangeAmount, netIncome);

  // The written statement parses back with its items.
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  doc.CreateRootNode("REPORT", "");
  WriteNetAssetsChanges(doc, doc.AddNode(XmlNode(), "DATA"), r.Items);
  std::string bytes = doc.SaveToString();
  // The encoding is registered so libxml2 can read the Shift_JIS declaration. XML_PARSE_NONET
  // stops the parser from fetching anything over the network.
  RegisterCp932XmlEncoding();
  xmlDocPtr parsed = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET);
  ASSERT_NE(parsed, nullptr);
  int written = 0;
  // Goes from the root REPORT down through DATA to StatementChangesNetAssets.
  xmlNodePtr statement = xmlFirstElementChild(xmlFirstElementChild(xmlDocGetRootElement(parsed)));
  for (xmlNodePtr n = xmlFirstElementChild(statement); n; n = xmlNextElementSibling(n))
    if (std::string(reinterpret_cast<const char*>(n->name)) == "ChangesNetAssetsItem") ++written;
  xmlFreeDoc(parsed);
  // Only items with amounts are written, so the count of item elements must equal the count of
  // items with HasAmounts.
  EXPECT_EQ(written, static_cast<int>(std::count_if(r.Items.begin(), r.Items.end(), [](const auto& i) { return i.HasAmounts; })));
}

}  // namespace
}  // namespace rendo
