// The data list, the data selection dialog's logic and its window, against one stand-in installation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/launcher.h"
#include "app/system_def.h"
#include "balance/japanese_calendar.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "platform/cursor.h"
#include "platform/ini_file.h"
#include "selection/data_list.h"
#include "selection/data_selection.h"
#include "selection/widgets/data_selection_box.h"
#include "tests/standin_support.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::selection {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Box = ScriptedMessageService::Box;

// Data sets: corporation 1, medical corporation 2, individual 3, free row 10, shared consolidated 12
// with its child Sub01 (kept on the share, not taken out), and the corporation 21 in data place 1.
// Rows of the list alone (no folder): 20 and 22 of data version 21, 23 of version 20, 24 with the
// name of 2 and a later year, the free row 15, and 30, shared data registered at its own local folder.
class Selection : public ::testing::Test {
 protected:
  // Builds the suite's installation once. First come six data sets with folders: corporation 1,
  // medical corporation 2, individual 3, free row 10, shared 12 with its child, and 21 in data
  // place 1. Then list rows with no folder are inserted straight into the system database. The
  // last number given to StandinEntry is shown as the fiscal year, so row 12's 21 appears as "21
  // 期". The counts and orders the tests expect assume these rows, which is why several tests put
  // changed rows back before they end.
  static void SetUpTestSuite() {
    root_ = new TempDir();
    standin::InstallOptions o;
    o.root = *root_ / "root";
    o.iterations = 1000;
    auto corp = test::StandinEntry(1, "C 法人 2025年3月期", standin::BookKind::Corporation, 1, 21);
    auto medical = test::StandinEntry(2, "A 医療 2025年3月期", standin::BookKind::MedicalCorporation, 1, 12);
    auto individual = test::StandinEntry(3, "B 個人 令和6年分", standin::BookKind::Individual, 1, 2024);
    standin::DataListEntry free;
    free.rec = 10;
    auto shared = test::StandinEntry(12, "D 共有 2025年3月期", standin::BookKind::Corporation, 1, 21);
    shared.shared = true;
    // The child is made from an unnamed entry. The list names it with its two-digit row number
    // before the parent's name, giving "01 D 共有 2025年3月期".
    shared.children.push_back(test::StandinEntry(12, "", standin::BookKind::Corporation, 1, 21).plan);
    auto place = test::StandinEntry(21, "E 第2領域 2025年3月期", standin::BookKind::Corporation, 1, 8);
    // Place 1 keeps row 21 in DATALIST_EX and under placeDir, out of the main list. Only
    // client/server loads of place 1 show it.
    place.place = 1;
    standin::CreateInstallation(o, {{10, "管理者", "admin", 9}, {11, "経理 花子", "hanako", 1}},
                                {corp, medical, individual, free, shared, place});

    standin::Layout l(o.root);
    fb::Database sys;
    sys.Connect(JoinPath(l.sysDir, "ldaccdef.fdb"), {"LEDRA", "tarnel", "SJIS_0208", "", false});
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(sys, t);
    // One prepared INSERT serves every row, with its parameters bound again each time. GROUPID,
    // CODETYPE and the empty SHOUGOU are the same for all rows.
    q.SetSQL("INSERT INTO DATALIST (REC, GROUPID, PASNAME, ENTTEXT, SHOUGOU, NETDRIVE, DATATYPE, CODETYPE, NENDO, "
             "VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, DATACODE) VALUES (:REC, 10000, :P, :N, '', :ND, :DT, 1, "
             ":NENDO, :V1, :V2, :V3, :VT, :CODE)");
    // Row 15, with everything empty, is a free row. Row 24 repeats row 2's name with the later
    // fiscal year 13, so the year decides their order. Row 30 is stored with NETDRIVE 1 but a
    // folder in sysDir. The code k023 is lower case, which places it after K020 and K022 in the
    // code order.
    struct Row {
      int rec;
      const char* name;
      int netDrive, dataType, nendo, v1, v2, v3;
      const char* code;
    } rows[] = {{20, "F 版21 2025年3月期", 0, 1, 21, 21, 3, 0, "K020"},
                {22, "G 版21 2024年3月期", 0, 3, 20, 21, 0, 5, "K022"},
                {23, "H 版20 2025年3月期", 0, 1, 21, 20, 9, 0, "k023"},
                {24, "A 医療 2025年3月期", 0, 3, 13, 10, 0, 0, "0024"},
                {15, "", 0, 0, 0, 0, 0, 0, ""},
                {30, "I 共有同一 2025年3月期", 1, 1, 21, 10, 0, 0, "0030"}};
    for (const auto& r : rows) {
      char folder[16];
      // "%.4d" pads the number to four digits (20 becomes "0020"), so each row's PASNAME is
      // sysDir/0020 and so on, the same form Shared() builds under sharedDir.
      std::snprintf(folder, sizeof folder, "%.4d", r.rec);
      q.SetParam("REC", int64_t{r.rec});
      q.SetParam("P", JoinPath(l.sysDir, folder));
      q.SetParam("N", std::string(r.name));
      q.SetParam("ND", int64_t{r.netDrive});
      q.SetParam("DT", int64_t{r.dataType});
      q.SetParam("NENDO", int64_t{r.nendo});
      q.SetParam("V1", int64_t{r.v1});
      q.SetParam("V2", int64_t{r.v2});
      q.SetParam("V3", int64_t{r.v3});
      // VER_TEXT is built from the three parts; 21, 3 and 0 give "21.3.0".
      q.SetParam("VT", std::to_string(r.v1) + "." + std::to_string(r.v2) + "." + std::to_string(r.v3));
      q.SetParam("CODE", std::string(r.code));
      q.ExecSQL();
    }
    t.Commit();
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }

  // Each test starts with process values reset, the process registry and system settings emptied,
  // and data place 0. The application is then pointed at the installation as operator 100000010 at
  // level 9. The system database must open and its settings must load, so every test begins
  // connected to it.
  void SetUp() override {
    test::ResetProcessValues(boxes_);
    app::ClearProcessRegistry();
    db::SysDef() = {};
    CurrentDataPlace() = 0;
    layout_ = std::make_unique<standin::Layout>(*root_ / "root");
    test::UseStandinInstallation(*layout_);
    auto& def = app::SystemDef();
    def.OpCode = 100000010;
    def.OpName = "管理者";
    def.JobLevel = 9;
    app::TAppInfoRec info;
    ASSERT_EQ(app::ReadAppInfo(layout_->appDir, info), 1);
    app::CopyAppInfo(info, false);
    db::CreateDM();
    ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
    ASSERT_TRUE(db::fnGetSysDef());
  }
  // The hooks are emptied, so a LaunchHook or DataCheckHook set by one test does not run in the
  // next.
  void TearDown() override {
    db::FreeDM();
    app::ProcessHooks() = {};
    app::ClearProcessRegistry();
    SetMessageService(nullptr);
  }

  // Client/server mode on the same files: no host, so the embedded engine serves, and the file
  // operations go through the system database's procedures. The list of attached databases needs
  // administrator rights, which the server's mapping gives the database user; the embedded engine
  // takes the administrator's name as given.
  static void ClientServer() {
    app::App().ServerMode = 1;
    app::SystemDef().DbUser = "SYSDBA";
  }

  std::string Folder(int rec) const { return layout_->DataFolder(rec); }
  // The share folder of a row: sharedDir joined with the row number padded to four digits, so 12
  // gives .../0012.
  std::string Shared(int rec) const {
    char name[16];
    std::snprintf(name, sizeof name, "%.4d", rec);
    return JoinPath(layout_->sharedDir, name);
  }
  // Runs one statement in the system database's transaction and commits it.
  static void Sql(const std::string& sql) {
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    q->SetSQL(sql);
    q->ExecSQL();
    g.Commit();
  }
  static std::string Column(const std::string& sql) {
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    q->SetSQL(sql);
    q->Open();
    std::string v = q->Eof() ? "<none>" : q->FieldByName(q->FieldNames()[0]).AsString();
    q->Close();
    g.Commit();
    return v;
  }
  static std::vector<int> Recs(const TDataSentakuRecArray& rows) {
    std::vector<int> recs;
    for (const auto& r : rows) recs.push_back(r.Rec);
    return recs;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes_->Boxes()) texts.push_back(b.text);
    return texts;
  }

  static TempDir* root_;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};
TempDir* Selection::root_ = nullptr;

// Puts a file back as it was when the scope ends.
class KeepFile {
 public:
  // Existence and contents are captured when the object is made, and the destructor restores
  // exactly that state: it writes the old bytes back, or removes a file that did not exist before.
  explicit KeepFile(std::string path) : path_(std::move(path)), existed_(fs::exists(path_)) {
    if (existed_) bytes_ = test::ReadBytes(path_);
  }
  ~KeepFile() {
    // The error_code overload of remove is used, so the removal cannot throw out of the
    // destructor.
    std::error_code ec;
    if (existed_) test::WriteBytes(path_, bytes_);
    else fs::remove(path_, ec);
  }

 private:
  std::string path_;
  bool existed_;
  std::string bytes_;
};

// ---- The data list --------------------------------------------------------------------------------------

TEST_F(Selection, SharedRowsOpenTheirLocalFoldersAndChildrenFollow) {
  TDataSentakuListCtl list;
  // Sort kind 1 orders by row number. The list holds the five data sets of the main list (21 lives
  // in place 1) and the six inserted rows, eleven in all.
  ASSERT_TRUE(list.Execute(0, 1, "", false));
  EXPECT_EQ(Recs(list.Records()), (std::vector<int>{1, 2, 3, 10, 12, 15, 20, 22, 23, 24, 30}));
  const TDataSentakuRec* shared = nullptr;
  for (const auto& r : list.Records())
    if (r.Rec == 12) shared = &r;
  ASSERT_NE(shared, nullptr);
  // The shared row keeps the share as PasName and the local working folder as LocalPath. Gassan is
  // 1 on this parent and 10 on its child, and the period text comes from the plan's dates.
  EXPECT_EQ(shared->NetDrive, 1);
  EXPECT_EQ(shared->PasName, Shared(12));
  EXPECT_EQ(shared->LocalPath, Folder(12));
  EXPECT_EQ(shared->Gassan, 1);
  EXPECT_EQ(shared->KikanText, "2024/04/01 ～ 2025/03/31");
  ASSERT_EQ(shared->Children.size(), 1u);
  // The child's paths are the parent's share and local folder with Sub01 appended, and its display
  // name puts its two-digit row number before the parent's name.
  const TDataListRec& child = shared->Children[0];
  EXPECT_EQ(child.RowNo, 1);
  EXPECT_EQ(child.Gassan, 10);
  EXPECT_EQ(child.PasName, Shared(12) + "/Sub01");
  EXPECT_EQ(child.LocalPath, Folder(12) + "/Sub01");
  EXPECT_EQ(child.DispName, "01 D 共有 2025年3月期");
  // The controller also keeps the children in a list of their own; the client/server test relies
  // on it when rows get none attached.
  ASSERT_EQ(list.Children().size(), 1u);

  for (const auto& r : list.Records()) {
    if (r.Rec == 1) {
      EXPECT_EQ(r.NetDrive, 0);
      EXPECT_EQ(r.LocalPath, Folder(1));
      EXPECT_EQ(r.DispName, "C 法人 2025年3月期");
      EXPECT_EQ(r.Shougou, "会社1");
    }
    // Row 30 was inserted with NETDRIVE 1, but its folder lies in sysDir, so it reads as a local
    // row whose LocalPath is its registered folder.
    if (r.Rec == 30) {
      EXPECT_EQ(r.NetDrive, 0) << "registered at its own local folder";
      EXPECT_EQ(r.LocalPath, Folder(30));
    }
  }
  // The era display of the operator.
  balance::LoadEraTable();
  // With the era table loaded, setting Reserve4 to 512 makes PeriodText show each date in its own
  // era, as the April 2019 case shows. An empty start date gives an empty text.
  db::SysDef().Reserve4 = 512;
  EXPECT_EQ(PeriodText(*Date::Encode(2024, 4, 1), *Date::Encode(2025, 3, 31)), "令和 06/04/01 ～ 令和 07/03/31");
  EXPECT_EQ(PeriodText(*Date::Encode(2019, 4, 1), *Date::Encode(2019, 4, 30)), "平成 31/04/01 ～ 平成 31/04/30");
  EXPECT_EQ(PeriodText(Date(), *Date::Encode(2019, 4, 30)), "");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Selection, SortKindsAndTheCallersOrder) {
  // Each case gives a sort kind, the direction and the expected row numbers. In every case of
  // kinds 2, 5, 6 and 7 the free rows 10 and 15 come after the named rows.
  struct Case {
    int kind;
    bool descending;
    std::vector<int> recs;
  } cases[] = {
      {1, false, {1, 2, 3, 10, 12, 15, 20, 22, 23, 24, 30}},
      {1, true, {30, 24, 23, 22, 20, 15, 12, 10, 3, 2, 1}},
      // Named rows by name and year (descending), then the free rows by number.
      {2, false, {24, 2, 3, 1, 12, 20, 22, 23, 30, 10, 15}},
      {2, true, {30, 23, 22, 20, 12, 1, 3, 24, 2, 15, 10}},
      {5, false, {1, 2, 3, 20, 22, 23, 24, 30, 12, 10, 15}},
      // Versions 10.0.0, then 20.9, 21.0.5 and 21.3.
      {6, false, {1, 2, 3, 12, 24, 30, 23, 22, 20, 10, 15}},
      // Codes "001" < "0012" < "002" < "0024" < "003" < "0030" < "K020" < "K022" < "k023".
      {7, false, {1, 12, 2, 24, 3, 30, 20, 22, 23, 10, 15}},
  };
  TDataSentakuListCtl list;
  for (const auto& c : cases) {
    // The trace names the case as kind times ten plus the direction, so 21 means kind 2
    // descending.
    SCOPED_TRACE(c.kind * 10 + c.descending);
    ASSERT_TRUE(list.Execute(0, c.kind, "", c.descending));
    EXPECT_EQ(Recs(list.Records()), c.recs);
  }
  // The caller's text is one of the list's own orders.
  ASSERT_TRUE(list.Execute(0, 0, "order by rec desc", false));
  // With kind 0 the caller's text decides the order. It is accepted in lower case because it
  // matches one of the list's own orders.
  EXPECT_EQ(Recs(list.Records()).front(), 30);
  // Anything else is refused and the list stays empty; nothing reaches the server.
  for (const char* text : {"ORDER BY REC; DELETE FROM DATALIST", "ORDER BY (SELECT FIRST 1 PWHASH FROM OPERATOR)", ""}) {
    boxes_->Clear();
    // A second statement, a subquery on the operator table and an empty text are each refused.
    // Each gives an empty list and one box with kBadSortOrder in the details, and the count
    // afterwards shows all eleven rows are still in DATALIST.
    EXPECT_FALSE(list.Execute(0, 0, text, false)) << text;
    EXPECT_TRUE(list.Records().empty());
    ASSERT_EQ(boxes_->Boxes().size(), 1u);
    EXPECT_EQ(boxes_->Boxes()[0].text, std::string(kListReadFailed) + "\r\r[詳細情報]\r" + kBadSortOrder);
  }
  EXPECT_EQ(Column("SELECT COUNT(*) FROM DATALIST"), "11");
}

TEST_F(Selection, FiltersOfTheLoadAndTheSharedLockInClientServerMode) {
  // KYOYULOCK 1 marks row 12 as taken out. An Execute first argument of 1 leaves taken-out rows
  // out in stand-alone mode, while the controller made with 1, the client/server one, keeps the
  // row.
  Sql("UPDATE DATALIST SET KYOYULOCK=1 WHERE REC=12");
  TDataSentakuListCtl list;
  ASSERT_TRUE(list.Execute(1, 1, "", false));
  auto recs = Recs(list.Records());
  EXPECT_EQ(std::count(recs.begin(), recs.end(), 12), 0) << "taken out rows are left out";
  TDataSentakuListCtl server(1);
  ASSERT_TRUE(server.Execute(1, 1, "", false));
  recs = Recs(server.Records());
  EXPECT_EQ(std::count(recs.begin(), recs.end(), 12), 1) << "client/server mode has no taken-out rows";
  // In client/server mode the row carries no children, but the controller's own child list still
  // holds the one child.
  for (const auto& r : server.Records())
    if (r.Rec == 12) {
      EXPECT_TRUE(r.Children.empty()) << "client/server rows get no children attached";
    }
  EXPECT_EQ(server.Children().size(), 1u);
  Sql("UPDATE DATALIST SET KYOYULOCK=0 WHERE REC=12");

  // NendoFilter 21 together with ShougouFilter 会社1 leaves row 1 alone. A company name containing
  // quotes matches no row.
  list.NendoFilter = 21;
  list.ShougouFilter = "会社1";
  ASSERT_TRUE(list.Execute(0, 2, "", false));
  EXPECT_EQ(Recs(list.Records()), std::vector<int>{1});
  list.NendoFilter = 0;
  list.ShougouFilter = "会社1' OR ''='";
  ASSERT_TRUE(list.Execute(0, 1, "", false));
  EXPECT_TRUE(list.Records().empty()) << "the company name is a value, not SQL";

  // List kinds: named rows only, free rows only.
  TDataSentakuListCtl named, free;
  // ListKind 1 keeps the nine named rows, and ListKind 2 keeps only the free rows 10 and 15.
  named.ListKind = 1;
  free.ListKind = 2;
  ASSERT_TRUE(named.Execute(0, 1, "", false));
  ASSERT_TRUE(free.Execute(0, 1, "", false));
  EXPECT_EQ(Recs(named.Records()).size(), 9u);
  EXPECT_EQ(Recs(free.Records()), (std::vector<int>{10, 15}));

  // A place above 0 reads DATALIST_EX (client/server only).
  server.SetDataPlace(1);
  // A server controller set to place 1 reads DATALIST_EX and finds only row 21, whose local path
  // lies under placeDir. A stand-alone controller ignores the place and stays at 0.
  ASSERT_TRUE(server.Execute(0, 1, "", false));
  EXPECT_EQ(Recs(server.Records()), std::vector<int>{21});
  EXPECT_EQ(server.Records()[0].LocalPath, JoinPath(layout_->placeDir, "0021"));
  list.SetDataPlace(1);
  EXPECT_EQ(list.DataPlace(), 0) << "stand-alone mode has no places";
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Selection, LocalWorkingFoldersAndTheirSharedPaths) {
  // Each case gives a path and the three answers the conversion must give: the share path, the
  // take-out mark and the network-drive flag.
  struct Case {
    std::string path;
    std::string shared;
    int kyoyuLock, netDrive;
  } cases[] = {
      {Folder(1), Folder(1), 0, 0},                              // registered: unchanged
      {Shared(12), Shared(12), 0, 0},                            // the registered share itself
      {Folder(12), Shared(12), 0, 1},                            // the local working folder of 12
      {Folder(12) + "/", Shared(12), 0, 1},
      {Folder(12) + "/Sub01", Shared(12) + "/Sub01", 0, 1},      // its child
      {"/elsewhere/DATA/0012", "/elsewhere/DATA/0012", 0, 0},    // not the local data area
      {Folder(2) + "x", Folder(2) + "x", 0, 0},                  // no such row
  };
  // Row 12 is marked taken out, so the three cases that resolve to its share expect the mark 1.
  // The mark is cleared again after the loop.
  Sql("UPDATE DATALIST SET KYOYULOCK=1 WHERE REC=12");
  cases[2].kyoyuLock = cases[3].kyoyuLock = cases[4].kyoyuLock = 1;
  TDataSentakuListCtl list;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The outputs start as "?" and -1, so each case proves that all three are written.
    std::string shared = "?";
    int32_t lock = -1, drive = -1;
    ASSERT_TRUE(list.ConvLocalPathToSharePath(c.path, shared, lock, drive));
    EXPECT_EQ(shared, c.shared);
    EXPECT_EQ(lock, c.kyoyuLock);
    EXPECT_EQ(drive, c.netDrive);
  }
  Sql("UPDATE DATALIST SET KYOYULOCK=0 WHERE REC=12");
  std::string shared;
  int32_t lock = 0, drive = 0;
  // A blank path fails. A client/server controller leaves the local folder of 12 unchanged, with
  // drive 0.
  EXPECT_FALSE(list.ConvLocalPathToSharePath("  ", shared, lock, drive));
  TDataSentakuListCtl server(1);
  ASSERT_TRUE(server.ConvLocalPathToSharePath(Folder(12), shared, lock, drive));
  EXPECT_EQ(shared, Folder(12));
  EXPECT_EQ(drive, 0);

  // The record of a folder: the local working folder finds its row, a child its child row.
  TDataListRec rec;
  // GetDataListRecord with a first argument of 1 finds the row by its folder. The local working
  // folder resolves to row 12 with its share as PasName, and the child's folder resolves to the
  // child row (12, 1) with Gassan 10.
  rec.PasName = Folder(12);
  ASSERT_TRUE(list.GetDataListRecord(1, rec, true));
  EXPECT_EQ(rec.Rec, 12);
  EXPECT_EQ(rec.PasName, Shared(12));
  EXPECT_EQ(rec.LocalPath, Folder(12));
  rec = {};
  rec.PasName = Folder(12) + "/Sub01";
  ASSERT_TRUE(list.GetDataListRecord(1, rec, true));
  EXPECT_EQ(rec.Rec, 12);
  EXPECT_EQ(rec.RowNo, 1);
  EXPECT_EQ(rec.Gassan, 10);
  rec = {};
  // An unknown folder fails but leaves the record filled: Rec 0, Nendo 1, and the folder as
  // LocalPath.
  rec.PasName = "/nowhere/0099";
  EXPECT_FALSE(list.GetDataListRecord(1, rec, true));
  EXPECT_EQ(rec.Rec, 0);
  EXPECT_EQ(rec.Nendo, 1);
  EXPECT_EQ(rec.LocalPath, "/nowhere/0099");
  // With a first argument of 0 the row is found by Rec, RowNo and Gassan, which gives the child's
  // local folder. GetRecNo answers the row number of a folder, or 0 when no row has it.
  rec = {};
  rec.Rec = 12;
  rec.RowNo = 1;
  rec.Gassan = 10;
  ASSERT_TRUE(list.GetDataListRecord(0, rec, true));
  EXPECT_EQ(rec.LocalPath, Folder(12) + "/Sub01");
  EXPECT_EQ(list.GetRecNo(Folder(12) + "/Sub01"), 12);
  EXPECT_EQ(server.GetRecNo(Folder(2)), 2);
  EXPECT_EQ(server.GetRecNo("/nowhere"), 0);
  EXPECT_TRUE(boxes_->Boxes().empty());

  // The list cannot be read: the conversion fails quietly (its caller asks what to do), the load
  // says so.
  db::DM().DisconnectDef();
  // The conversion sets the output to the path itself.
  EXPECT_FALSE(list.ConvLocalPathToSharePath(Folder(12), shared, lock, drive));
  EXPECT_EQ(shared, Folder(12));
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_FALSE(list.Execute(0, 1, "", false));
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text.substr(0, std::string(kListReadFailed).size()), kListReadFailed);
}

TEST_F(Selection, RowsAreInsertedUpdatedAndDeletedAndAReusedRowIsNotOverwritten) {
  TDataSentakuListCtl list;
  // GetDataFolderName gives 31 here, one above the highest row 30. In place 1 it gives 22, one
  // above that place's only row 21.
  int32_t rec = list.GetDataFolderName(1);
  EXPECT_EQ(rec, 31);
  TDataListRec row;
  // ClearRecord empties the record for a folder. The company name carries quotes and SQL, to show
  // it is stored and read back as plain text.
  list.ClearRecord(row, JoinPath(layout_->sysDir, "0031"));
  row.Rec = rec;
  row.EntText = "新規 2026年3月期";
  row.Shougou = "株式会社'; DROP TABLE DATALIST; --";
  row.UpdateLock = 1;
  row.Kishu = *Date::Encode(2025, 4, 1);
  row.Kimatu = *Date::Encode(2026, 3, 31);
  ASSERT_TRUE(list.InsertDataListRecord(row));
  // The registration check accepts the folder with a trailing slash and rejects a folder that no
  // row holds.
  EXPECT_TRUE(list.IsDataPathToroku(JoinPath(layout_->sysDir, "0031") + "/"));
  EXPECT_FALSE(list.IsDataPathToroku(JoinPath(layout_->sysDir, "0032")));
  TDataListRec back;
  back.Rec = rec;
  ASSERT_TRUE(list.GetDataListRecord(0, back, true));
  EXPECT_EQ(back.Shougou, row.Shougou);
  EXPECT_EQ(back.UpdateLock, 1);
  // Nendo reads back as 1 although it was never set, and KikanText is built from the start and end
  // dates.
  EXPECT_EQ(back.Nendo, 1);
  EXPECT_EQ(back.KikanText, "2025/04/01 ～ 2026/03/31");

  back.Shougou = "株式会社新規";
  ASSERT_TRUE(list.UpdateDataListRecord(back));
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=31"), "株式会社新規");
  // Client/server: the row now holds another folder, so the record of the old one leaves it alone.
  Sql("UPDATE DATALIST SET PASNAME='/srv/other/0031' WHERE REC=31");
  // The row is moved to another folder. A client/server update matches on PasName, so the record
  // still naming the old folder changes nothing yet reports success. A PasName that differs only
  // in letter case and a trailing slash does match.
  TDataSentakuListCtl server(1);
  back.Shougou = "上書き";
  EXPECT_TRUE(server.UpdateDataListRecord(back));
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=31"), "株式会社新規");
  back.PasName = "/SRV/other/0031/";
  EXPECT_TRUE(server.UpdateDataListRecord(back));
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=31"), "上書き");
  // An empty PasName makes the update fail.
  back.PasName = "";
  EXPECT_FALSE(list.UpdateDataListRecord(back));

  // Children of the row.
  TDataListRec child = row;
  // A child record goes to CHILD_DATALIST. With RowNo 1 the update and the delete reach the child
  // row, and deleting the parent afterwards removes row 31 itself.
  child.RowNo = 1;
  child.Gassan = 10;
  child.PasName = "/srv/other/0031/Sub01";
  ASSERT_TRUE(list.InsertDataListChildRecord(child));
  child.EntText = "子";
  ASSERT_TRUE(list.UpdateDataListRecord(child));
  EXPECT_EQ(Column("SELECT ENTTEXT FROM CHILD_DATALIST WHERE REC=31 AND ROWNO=1"), "子");
  ASSERT_TRUE(list.DeleteDataListRecord(child));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=31"), "0");
  ASSERT_TRUE(list.DeleteDataListRecord(back));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM DATALIST WHERE REC=31"), "0");

  // A row of data place 1.
  server.SetDataPlace(1);
  // In place 1 the new row 22 is written to DATALIST_EX with DATAPLACEREC 1, while DATALIST's own
  // row 22 keeps its name.
  EXPECT_EQ(server.GetDataFolderName(1), 22);
  TDataListRec placed;
  server.ClearRecord(placed, JoinPath(layout_->placeDir, "0022"));
  placed.Rec = 22;
  placed.EntText = "場所1の新規";
  ASSERT_TRUE(server.InsertDataListRecord(placed));
  EXPECT_EQ(Column("SELECT ENTTEXT FROM DATALIST_EX WHERE REC=22 AND DATAPLACEREC=1"), "場所1の新規");
  EXPECT_EQ(Column("SELECT ENTTEXT FROM DATALIST WHERE REC=22"), "G 版21 2024年3月期");
  ASSERT_TRUE(server.DeleteDataListRecord(placed));
  EXPECT_TRUE(boxes_->Boxes().empty());

  // A switched-off controller does nothing and says yes.
  TDataSentakuListCtl off;
  // A controller with Enabled false reports success without loading or deleting anything: the list
  // stays empty and DATALIST still has eleven rows.
  off.Enabled = false;
  EXPECT_TRUE(off.Execute(0, 1, "", false));
  EXPECT_TRUE(off.Records().empty());
  EXPECT_TRUE(off.DeleteDataListRecord(row));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM DATALIST"), "11");
}

TEST_F(Selection, AFoldersInformationFillsItsRow) {
  TDataSentakuListCtl list;
  db::TDataInfomationRec info;
  // The information of one folder: locked by operator 100000011, taken out by 100000010 (the
  // operator logged on), plus its names, period and version.
  info.Status = db::kStateLocked;
  info.StatusOpCode = 100000011;
  info.ShareStatus = 2;
  info.ShareOpCode = 100000010;
  info.ListName = "情報の名前";
  info.Code = "X1";
  info.CompanyName = "株式会社情報";
  info.FiscalYear = 7;
  info.PeriodStart = "2023/10/01";
  info.PeriodEnd = "2024/09/30";
  info.DataKbn = 3;
  info.CodeKbn = 1;
  info.VerMajor = 21;
  info.VerMinor1 = 2;
  info.VerName = "21.2";
  info.UpdateLockFlag = 1;

  // Each case gives the row's name, network flag and child number, and the name the row must end
  // with. An empty name takes the information's name. The names 空き領域 and 新しい領域 are replaced only
  // on a shared row, and any other name is kept.
  struct Case {
    const char* name;
    int netDrive, rowNo;
    const char* expectedName;
  } cases[] = {{"空き領域", 1, 0, "情報の名前"}, {"新しい領域", 1, 0, "情報の名前"}, {"", 0, 0, "情報の名前"},
               {"空き領域", 0, 0, "空き領域"},   {"元の名前", 1, 0, "元の名前"},     {"", 0, 2, "情報の名前"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + std::to_string(c.netDrive));
    TDataListRec rec;
    rec.Rec = 12;
    rec.RowNo = c.rowNo;
    rec.EntText = c.name;
    rec.NetDrive = c.netDrive;
    rec.PasName = Shared(12);
    list.FillFromInfo(info, rec);
    EXPECT_EQ(rec.EntText, c.expectedName);
    EXPECT_EQ(rec.DispName, c.expectedName);
    // The lock holder 100000011 is stored as DataLock 11. The take-out counts as KyoyuLock 1, and
    // a child row gets Gassan 10.
    EXPECT_EQ(rec.DataLock, 11);
    EXPECT_EQ(rec.KyoyuLock, 1);
    EXPECT_EQ(rec.Gassan, c.rowNo > 0 ? 10 : 0);
    EXPECT_EQ(rec.KikanText, "2023/10/01 ～ 2024/09/30");
    EXPECT_EQ(rec.VerText, "21.2");
    EXPECT_EQ(rec.UpdateLock, 1);
  }
  // Taken out by another operator: the row is not marked taken out here.
  info.ShareOpCode = 100000011;
  // With the share taken out by another operator and the state only in use, both marks stay 0.
  info.Status = db::kStateInUse;
  TDataListRec rec;
  list.FillFromInfo(info, rec);
  EXPECT_EQ(rec.KyoyuLock, 0);
  EXPECT_EQ(rec.DataLock, 0);

  struct State {
    int state;
    const char* name;
  } states[] = {{0, "－"}, {1, "－"}, {2, "使用中"}, {3, "データロック中"}, {9, "新規作成中"}, {10, "破損"}, {11, "状態不明"}, {-1, "状態不明"}};
  // States 0 and 1 share one name, and 11 and -1 both fall back to the unknown-state name.
  for (const auto& s : states) EXPECT_EQ(StateName(s.state), s.name) << s.state;
}

// The data list row of a data set is refreshed from its books when it is closed with refreshList.
TEST_F(Selection, ClosingADataSetWithTheRefreshUpdatesItsRow) {
  // The refresh hook is installed for this test only and removed at the end with
  // SetDataListRefresh(nullptr).
  InstallDataListRefresh();
  db::TDM& dm = db::DM();
  // Changes the company name and TANTOU in the books of data set 1 through the module's data
  // transaction.
  auto setShougou = [&](const std::string& name) {
    fb::TransactionGuard g(dm.IBTransactionDAT);
    auto q = dm.CreateAccQuery("ACCDAT", 0);
    q->SetSQL("UPDATE ACCDEF1 SET SHOUGOU=:S, TANTOU=7 WHERE REC=1");
    q->SetParam("S", name);
    q->ExecSQL();
    g.Commit();
  };
  ASSERT_TRUE(dm.fnAccDatConnected("", Folder(1), db::InUse::Leave));
  setShougou("株式会社改称");
  // Closing with OnClose::Close leaves DATALIST untouched. With RefreshList the row takes the
  // books' company name and TANTOU, keeps its list name, and the data connection is closed.
  ASSERT_TRUE(dm.AccDatDisConnect(Folder(1), db::OnClose::Close));
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "会社1") << "without refreshList nothing changes";
  ASSERT_TRUE(dm.fnAccDatConnected("", Folder(1), db::InUse::Leave));
  ASSERT_TRUE(dm.AccDatDisConnect(Folder(1), db::OnClose::RefreshList));
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "株式会社改称");
  EXPECT_EQ(Column("SELECT TANTOU FROM DATALIST WHERE REC=1"), "7");
  EXPECT_EQ(Column("SELECT ENTTEXT FROM DATALIST WHERE REC=1"), "C 法人 2025年3月期");
  EXPECT_FALSE(dm.IBDatabaseDAT.Connected());
  ASSERT_TRUE(dm.fnAccDatConnected("", Folder(1), db::InUse::Leave));
  setShougou("会社1");
  // The name is restored through a refresh as well, which writes the information's version name
  // 10.0 into VER_TEXT. The statement after it puts back 10.0.0 and TANTOU 0.
  ASSERT_TRUE(dm.AccDatDisConnect(Folder(1), db::OnClose::RefreshList));
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=1"), "会社1");
  EXPECT_EQ(Column("SELECT VER_TEXT FROM DATALIST WHERE REC=1"), "10.0") << "the information's version name";
  Sql("UPDATE DATALIST SET VER_TEXT='10.0.0', TANTOU=0 WHERE REC=1");
  EXPECT_TRUE(boxes_->Boxes().empty());
  db::SetDataListRefresh(nullptr);
}

// Takes the shared data set 12 out and stores it back; the local copy is the working copy between.
TEST_F(Selection, SharedDataIsTakenOutAndStoredBack) {
  // The row 12 record is read from a loaded list. No local copy exists yet.
  TDataSentakuListCtl list;
  ASSERT_TRUE(list.Execute(0, 1, "", false));
  TDataListRec rec;
  rec.Rec = 12;
  ASSERT_TRUE(list.GetDataListRecord(0, rec, true));
  ASSERT_FALSE(fs::exists(Folder(12)));

  // Declining the question leaves everything as it was. Answering yes copies the share and its
  // child to the local folder, and marks both the list row and the child row as taken out. It also
  // writes SHARE_STATUS 2 with the operator's code into all three information files.
  boxes_->Answer(MsgResult::No);
  EXPECT_EQ(list.ReceiveShareData(rec, false), ShareResult::Declined);
  EXPECT_FALSE(fs::exists(Folder(12)));

  boxes_->Clear();
  boxes_->Answer(MsgResult::Yes);
  ASSERT_EQ(list.ReceiveShareData(rec, false), ShareResult::Done);
  EXPECT_EQ(Texts(), std::vector<std::string>{kKyoyuDownAsk});
  EXPECT_EQ(rec.KyoyuLock, 1);
  EXPECT_TRUE(fs::exists(Folder(12) + "/ldacc.fdb"));
  EXPECT_TRUE(fs::exists(Folder(12) + "/Sub01/ldacc.fdb"));
  EXPECT_EQ(Column("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "1");
  EXPECT_EQ(Column("SELECT KYOYULOCK FROM CHILD_DATALIST WHERE REC=12"), "1");
  for (const auto& folder : {Folder(12), Shared(12), Folder(12) + "/Sub01"}) {
    IniFile ini(folder + "/ldacc.ini");
    EXPECT_EQ(ini.ReadString("DATASTS", "SHARE_STATUS"), "2") << folder;
    EXPECT_EQ(ini.ReadString("DATASTS", "SHARE_OPCODE"), "100000010") << folder;
  }
  // Opening and closing the working copy keeps it taken out.
  ASSERT_TRUE(db::DM().fnAccDatConnected("", Folder(12), db::InUse::Mark));
  // SHARE_STATUS stays 2 while STATUS returns to 1.
  ASSERT_TRUE(db::DM().AccDatDisConnect(Folder(12), db::OnClose::WriteInfo));
  EXPECT_EQ(IniFile(Folder(12) + "/ldacc.ini").ReadString("DATASTS", "SHARE_STATUS"), "2");
  EXPECT_EQ(IniFile(Folder(12) + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1");
  // Taking it out again does nothing: the local copy is the newer one.
  test::WriteBytes(Folder(12) + "/work.txt", "changed here");
  // A file written only in the local copy survives a second take-out, which reports success
  // without copying over it.
  EXPECT_EQ(list.ReceiveShareData(rec, true), ShareResult::Done);
  EXPECT_TRUE(fs::exists(Folder(12) + "/work.txt"));

  // Stored back: the share holds the work, nothing is left marked.
  boxes_->Clear();
  // Storing back copies the local work and the child to the share, clears the take-out in both
  // list tables and frees the share's information file. A second store fails because nothing is
  // taken out any more.
  EXPECT_EQ(list.SendShareData(rec, true), ShareResult::Done);
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(rec.KyoyuLock, 0);
  EXPECT_EQ(test::ReadBytes(Shared(12) + "/work.txt"), "changed here");
  EXPECT_TRUE(fs::exists(Shared(12) + "/Sub01/ldacc.fdb"));
  EXPECT_EQ(Column("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "0");
  EXPECT_EQ(Column("SELECT KYOYULOCK FROM CHILD_DATALIST WHERE REC=12"), "0");
  EXPECT_EQ(IniFile(Shared(12) + "/ldacc.ini").ReadString("DATASTS", "SHARE_STATUS"), "1");
  EXPECT_FALSE(IniFile(Shared(12) + "/ldacc.ini").ValueExists("DATASTS", "SHARE_OPCODE"));
  EXPECT_EQ(list.SendShareData(rec, true), ShareResult::Failed) << "nothing is taken out";

  // Someone else has it: refused, the local copy stays as it is.
  IniFile(Shared(12) + "/ldacc.ini").WriteString("DATASTS", "SHARE_STATUS", "2");
  // The share's information file now says operator 11 has the data. The take-out fails with a
  // message naming the share, that operator's code and name, and the local copy keeps its stale
  // file.
  IniFile(Shared(12) + "/ldacc.ini").WriteString("DATASTS", "SHARE_OPCODE", "100000011");
  IniFile(Shared(12) + "/ldacc.ini").WriteString("DATASTS", "SHARE_OPERATOR", "経理 花子");
  test::WriteBytes(Folder(12) + "/work.txt", "stale");
  boxes_->Clear();
  EXPECT_EQ(list.ReceiveShareData(rec, true), ShareResult::Failed);
  EXPECT_EQ(Texts(), std::vector<std::string>{"【データフォルダ】\r　" + Shared(12) +
                                              "\r\r【オペレータ】\r　11\r\r【オペレータ名】\r　経理 花子\r"
                                              "このデータは使用中のため処理が行えません。"});
  EXPECT_EQ(test::ReadBytes(Folder(12) + "/work.txt"), "stale");
  // The share's marks are removed again for the cases that follow.
  IniFile(Shared(12) + "/ldacc.ini").WriteString("DATASTS", "SHARE_STATUS", "1");
  IniFile(Shared(12) + "/ldacc.ini").DeleteKey("DATASTS", "SHARE_OPCODE");
  IniFile(Shared(12) + "/ldacc.ini").DeleteKey("DATASTS", "SHARE_OPERATOR");

  // The share cannot be reached: 0 without touching the local copy.
  fs::rename(Shared(12), Shared(12) + ".away");
  // With the share renamed away the take-out fails without a box; the local file is untouched and
  // the list row stays unmarked. The share is then renamed back.
  boxes_->Clear();
  EXPECT_EQ(list.ReceiveShareData(rec, true), ShareResult::Failed);
  EXPECT_TRUE(boxes_->Boxes().empty()) << "the caller says what the user reads";
  EXPECT_EQ(test::ReadBytes(Folder(12) + "/work.txt"), "stale");
  fs::rename(Shared(12) + ".away", Shared(12));
  EXPECT_EQ(Column("SELECT KYOYULOCK FROM DATALIST WHERE REC=12"), "0");

  // Back to the installation's state: nothing taken out, no local copy.
  fs::remove(Shared(12) + "/work.txt");
  fs::remove_all(Folder(12));
}

// ---- Two installations sharing one shared folder ---------------------------------------------------------

// Installations A and B (two roots, as on two computers) list the same shared data set 12 (with its
// child Sub01), kept in A's shared folder. Both log on as the same administrator, code 10.
class SharedFolder : public ::testing::Test {
 protected:
  // Builds installations a and b with the same shared row 12 and its child. It then points B's
  // list rows at A's share and removes B's own shared folder, so both installations reach the one
  // share.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    auto shared = test::StandinEntry(12, "共有本社 2025年3月期", standin::BookKind::Corporation, 1, 21);
    shared.shared = true;
    shared.children.push_back(test::StandinEntry(12, "", standin::BookKind::Corporation, 1, 21).plan);
    for (const char* name : {"a", "b"}) {
      standin::InstallOptions o;
      o.root = *dir_ / name;
      o.iterations = 1000;
      standin::CreateInstallation(o, {{10, "管理者", "admin", 9}}, {shared});
    }
    // B's rows name A's share; B's own copy of the share goes.
    standin::Layout a(*dir_ / "a"), b(*dir_ / "b");
    fb::Database sys;
    sys.Connect(JoinPath(b.sysDir, "ldaccdef.fdb"), {"LEDRA", "tarnel", "SJIS_0208", "", false});
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    fb::Query q(sys, t);
    q.SetSQL("UPDATE DATALIST SET PASNAME = :P WHERE REC = 12");
    q.SetParam("P", JoinPath(a.sharedDir, "0012"));
    q.ExecSQL();
    q.SetSQL("UPDATE CHILD_DATALIST SET PASNAME = :P WHERE REC = 12");
    q.SetParam("P", JoinPath(a.sharedDir, "0012/Sub01"));
    q.ExecSQL();
    t.Commit();
    sys.Disconnect();
    fs::remove_all(b.sharedDir);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Each test picks its installation with At(), so SetUp only resets the process values and the
  // message service.
  void SetUp() override { test::ResetProcessValues(boxes_); }
  void TearDown() override {
    // A module exists only after At has run, hence the check.
    if (db::HasDM()) db::FreeDM();
    SetMessageService(nullptr);
  }

  // Works as the administrator at the installation on the computer.
  void At(const std::string& installation, const std::string& computer) {
    // Frees the previous installation's module and resets the system and application values before
    // switching, so nothing carries from one installation to the other. The operator is always the
    // same administrator; only the computer name changes. The boxes are cleared last, so only
    // messages from the test's own steps are counted.
    if (db::HasDM()) db::FreeDM();
    app::ResetSystemDef();
    app::ResetAppValues();
    layout_ = std::make_unique<standin::Layout>(*dir_ / installation);
    test::UseStandinInstallation(*layout_);
    auto& def = app::SystemDef();
    def.OpCode = 100000010;
    def.OpName = "管理者";
    def.JobLevel = 9;
    def.PcName = computer;
    app::TAppInfoRec info;
    ASSERT_EQ(app::ReadAppInfo(layout_->appDir, info), 1);
    app::CopyAppInfo(info, false);
    db::CreateDM();
    ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
    boxes_->Clear();
  }
  // Reads row 12 of the current installation's list by its number.
  TDataListRec Row12() {
    TDataSentakuListCtl list;
    TDataListRec rec;
    rec.Rec = 12;
    EXPECT_TRUE(list.GetDataListRecord(0, rec, true));
    return rec;
  }
  // Writes the take-out mark straight into the current installation's list, where a case needs the
  // list to disagree with the share's files.
  static void SetKyoyuLock(int value) {
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    q->SetSQL("UPDATE DATALIST SET KYOYULOCK = :K WHERE REC = 12");
    q->SetParam("K", int64_t{value});
    q->ExecSQL();
    g.Commit();
  }
  std::string KyoyuLock() {
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT KYOYULOCK FROM DATALIST WHERE REC = 12");
    q->Open();
    std::string v = q->FieldByName("KYOYULOCK").AsString();
    q->Close();
    g.Commit();
    return v;
  }
  // The one share both installations use lies in A's shared folder. Copy gives each installation's
  // local working folder for row 12.
  static std::string Share() { return JoinPath(standin::Layout(*dir_ / "a").sharedDir, "0012"); }
  static std::string Copy(const char* installation) {
    return standin::Layout(*dir_ / installation).DataFolder(12);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes_->Boxes()) texts.push_back(b.text);
    return texts;
  }
  // The refusal text for a share held by operator 10. It names the share, the operator, the
  // computer and the local folder the data was taken to.
  static std::string HeldBy(const std::string& computer, const std::string& copy) {
    return "【データフォルダ】\r　" + Share() + "\r\r【オペレータ】\r　10\r\r【オペレータ名】\r　管理者\r\r【コンピュータ】\r　" +
           computer + "\r\r【取得先フォルダ】\r　" + copy + "\rこのデータは使用中のため処理が行えません。";
  }

  inline static TempDir* dir_ = nullptr;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};

TEST_F(SharedFolder, OnlyTheComputerAndCopyThatTookTheShareOutMayStoreItBack) {
  At("a", "PC-A");
  TDataSentakuListCtl a;
  TDataListRec rec = Row12();
  // A takes the share out, and the information files of the share and of its child record the
  // computer PC-A and A's local folder.
  ASSERT_EQ(a.ReceiveShareData(rec, true), ShareResult::Done);
  IniFile marked(Share() + "/ldacc.ini");
  EXPECT_EQ(marked.ReadString("DATASTS", "SHARE_STATUS"), "2");
  EXPECT_EQ(marked.ReadString("DATASTS", "SHARE_COMPUTER"), "PC-A");
  EXPECT_EQ(marked.ReadString("DATASTS", "SHARE_COPY"), Copy("a"));
  EXPECT_EQ(IniFile(Share() + "/Sub01/ldacc.ini").ReadString("DATASTS", "SHARE_COPY"), Copy("a"));
  // Opening and closing the working copy keeps who took it out.
  ASSERT_TRUE(db::DM().fnAccDatConnected("", Copy("a"), db::InUse::Mark));
  // Releasing A's local copy keeps the computer name in its information file.
  ASSERT_TRUE(db::DM().AccDatDisConnect(Copy("a"), db::OnClose::WriteInfo));
  EXPECT_EQ(IniFile(Copy("a") + "/ldacc.ini").ReadString("DATASTS", "SHARE_COMPUTER"), "PC-A");

  // The same operator elsewhere: another computer, or another installation on the same computer.
  for (const char* computer : {"PC-B", "PC-A"}) {
    // B is refused both on another computer and on PC-A itself, because its local folder differs.
    // The refusal is told, no copy is made and B's list row stays unmarked.
    SCOPED_TRACE(computer);
    At("b", computer);
    TDataSentakuListCtl b;
    TDataListRec other = Row12();
    EXPECT_EQ(b.ReceiveShareData(other, true), ShareResult::Failed);
    EXPECT_TRUE(b.Told());
    EXPECT_EQ(Texts(), std::vector<std::string>{HeldBy("PC-A", Copy("a"))});
    EXPECT_FALSE(fs::exists(Copy("b")));
    EXPECT_EQ(KyoyuLock(), "0");
  }

  // A stores its work back; now B may take it out, and A, still holding its old copy, may not
  // store over B's work.
  At("a", "PC-A");
  // A stores back, which clears the computer from the share. B can then take the data out,
  // receives A's work, and changes it.
  test::WriteBytes(Copy("a") + "/work.txt", "from A");
  rec = Row12();
  ASSERT_EQ(TDataSentakuListCtl().SendShareData(rec, true), ShareResult::Done);
  EXPECT_EQ(test::ReadBytes(Share() + "/work.txt"), "from A");
  EXPECT_FALSE(IniFile(Share() + "/ldacc.ini").ValueExists("DATASTS", "SHARE_COMPUTER"));
  At("b", "PC-B");
  TDataListRec other = Row12();
  ASSERT_EQ(TDataSentakuListCtl().ReceiveShareData(other, true), ShareResult::Done);
  EXPECT_EQ(test::ReadBytes(Copy("b") + "/work.txt"), "from A");
  test::WriteBytes(Copy("b") + "/work.txt", "from B");

  // A's list is forced to say it still has the share. The store is refused while B holds it, with
  // a message naming PC-B and B's folder.
  At("a", "PC-A");
  SetKyoyuLock(1);
  rec = Row12();
  TDataSentakuListCtl stale;
  EXPECT_EQ(stale.SendShareData(rec, true), ShareResult::Failed);
  EXPECT_EQ(Texts(), std::vector<std::string>{HeldBy("PC-B", Copy("b"))});
  // B's take-out is cleared without B storing back: A's copy still does not go over the share.
  db::TDataInfomation(0).SetShareStatus(Share(), 1);
  boxes_->Clear();
  // Even with the share free, the store fails with kKyoyuNotHeldHere. The share keeps A's earlier
  // work and A's list keeps its mark.
  EXPECT_EQ(stale.SendShareData(rec, true), ShareResult::Failed);
  EXPECT_EQ(Texts(), std::vector<std::string>{kKyoyuNotHeldHere});
  EXPECT_EQ(test::ReadBytes(Share() + "/work.txt"), "from A");
  EXPECT_EQ(KyoyuLock(), "1") << "A's copy is kept as the taken-out copy";
}

// Marking the share as taken out fails (one of its information files cannot be written): nothing is
// taken out, the local copy is not used and the share stays free.
TEST_F(SharedFolder, ATakeOutWhoseMarkCannotBeWrittenFails) {
  At("a", "PC-A");
  SetKyoyuLock(0);
  // The test starts from a free share with no local copy. The child's information file is replaced
  // by a directory of the same name, so the take-out mark cannot be written there.
  db::TDataInfomation(0).SetShareStatus(Share(), 1);
  std::string childInfo = Share() + "/Sub01/ldacc.ini";
  std::string kept = test::ReadBytes(childInfo);
  fs::remove(childInfo);
  fs::create_directory(childInfo);
  fs::remove_all(Copy("a"));
  TDataSentakuListCtl list;
  TDataListRec rec = Row12();
  // The take-out fails and leaves nothing behind: no mark in the record or the list, no local
  // folder, and a share that is still free. The controller itself tells nothing.
  EXPECT_EQ(list.ReceiveShareData(rec, true), ShareResult::Failed);
  EXPECT_EQ(rec.KyoyuLock, 0);
  EXPECT_EQ(KyoyuLock(), "0");
  EXPECT_FALSE(fs::exists(Copy("a")));
  EXPECT_EQ(IniFile(Share() + "/ldacc.ini").ReadString("DATASTS", "SHARE_STATUS"), "1");
  EXPECT_FALSE(list.Told()) << "the caller gives the shared server's message";

  // The dialog's 共有取得 says so with the shared server's message.
  TDataSentakuLogic logic(0);
  // With processing type 3 and no conditions, installation A's dialog lists only row 12.
  logic.SetParams({"SyoriType=3"});
  logic.Prepare();
  logic.SetFocusedRow(0);
  ASSERT_EQ(logic.Row(0).Rec, 12);
  boxes_->Answer(MsgResult::Yes);
  EXPECT_EQ(logic.KyoyuDataDown(), ShareResult::Failed);
  EXPECT_EQ(Texts().back(),
            "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された可能性があります。\r"
            "共有データパス: " + Share());
  EXPECT_FALSE(fs::exists(Copy("a")));
  // The child's information file is put back from the bytes kept at the start.
  fs::remove(childInfo);
  test::WriteBytes(childInfo, kept);
}

// ---- The dialog's logic ---------------------------------------------------------------------------------

const std::vector<std::string> kWizardLines = {"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0",
                                               "DataVerMajor=10", "FormStyle=2"};

// The row numbers of the dialog's parent rows in display order, with children skipped.
std::vector<int> ShownRecs(const TDataSentakuLogic& logic) {
  std::vector<int> recs;
  for (int i = 0; i < logic.RowCount(); ++i)
    if (!logic.Row(i).IsChild()) recs.push_back(logic.Row(i).Rec);
  return recs;
}

TEST(DataSentakuParams, LinesOfTheCaller) {
  // The wizard lines set the processing type, the form style, the conditions switch and the
  // filter; DataVerMajor gives a Major version match on "10".
  auto p = ParseDataSentakuParams(kWizardLines);
  EXPECT_EQ(p.SyoriType, 3);
  EXPECT_EQ(p.FormStyle, 2);
  EXPECT_TRUE(p.JyokenSet);
  EXPECT_EQ(p.Conditions.DataType, -13);
  EXPECT_EQ(p.Conditions.VerMode, VersionMode::Major);
  EXPECT_EQ(p.Conditions.Version, "10");
  // A processing type of -2 reads as 0. Unknown keys and a line without "=" are ignored, and
  // JyokenSet is off when absent.
  p = ParseDataSentakuParams({"SyoriType=-2", "DataVerMore=9.5", "DataVer=10.1", "ManualFree=1", "Unknown=x", "no equals"});
  EXPECT_EQ(p.SyoriType, 0);
  EXPECT_FALSE(p.JyokenSet);
  EXPECT_EQ(p.Conditions.VerMode, VersionMode::Equal) << "the last version key wins";
  EXPECT_EQ(p.Conditions.Version, "10.1");
  EXPECT_TRUE(p.ManualFree);
  // A processing type of 6 throws std::out_of_range, with the message the launcher later shows for
  // 7.
  try {
    ParseDataSentakuParams({"SyoriType=6"});
    FAIL();
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "処理タイプに範囲外の値が設定されました。");
  }
}

TEST(DataSentakuFilter, ConditionsOfARow) {
  // One row is tested against filters that each set a few conditions; conditions left unset do not
  // exclude it.
  TDataListRec r;
  r.DataType = 2;
  r.CodeType = 3;
  r.VerMajor = 10;
  r.VerMinor1 = 2;
  r.EntText = "ｶﾞｽﾄｰﾌﾞ 北海道 abc 2025";
  r.DataCode = "AB12x";
  r.Tantou = 4;
  struct Case {
    TDataFilter f;
    bool passes;
  };
  // Builds a filter by applying one setter to a default TDataFilter.
  auto f = [](auto set) {
    TDataFilter x;
    set(x);
    return x;
  };
  // Data type -13 fails this row of type 2 but passes type 3 at the end. A code type alone does
  // not exclude the row. Major compares the whole major number, so "1" does not match 10. Equal
  // needs "10.2" exactly. AtLeast compares as numbers, so 9.5 passes 10.2 while 10.3 does not.
  Case cases[] = {
      {f([](TDataFilter& x) { x.DataType = 2; }), true},
      {f([](TDataFilter& x) { x.DataType = 2, x.CodeType = 3; }), true},
      {f([](TDataFilter& x) { x.DataType = 2, x.CodeType = 1; }), false},
      {f([](TDataFilter& x) { x.DataType = 1; }), false},
      {f([](TDataFilter& x) { x.DataType = -13; }), false},
      {f([](TDataFilter& x) { x.CodeType = 1; }), true},  // the code system goes with a data kind
      {f([](TDataFilter& x) { x.VerMode = VersionMode::Major, x.Version = "10"; }), true},
      {f([](TDataFilter& x) { x.VerMode = VersionMode::Major, x.Version = "1"; }), false},
      {f([](TDataFilter& x) { x.VerMode = VersionMode::Equal, x.Version = "10.2"; }), true},
      {f([](TDataFilter& x) { x.VerMode = VersionMode::Equal, x.Version = "10.20"; }), false},
      {f([](TDataFilter& x) { x.VerMode = VersionMode::AtLeast, x.Version = "9.5"; }), true},  // as numbers
      {f([](TDataFilter& x) { x.VerMode = VersionMode::AtLeast, x.Version = "10.2"; }), true},
      {f([](TDataFilter& x) { x.VerMode = VersionMode::AtLeast, x.Version = "10.3"; }), false},
      {f([](TDataFilter& x) { x.Name = "ガスト"; }), true},
      {f([](TDataFilter& x) { x.Name = "ABC 2025"; }), true},
      {f([](TDataFilter& x) { x.Name = "カスト"; }), false},
      {f([](TDataFilter& x) { x.Tantou = 4; }), true},
      {f([](TDataFilter& x) { x.Tantou = 5; }), false},
      {f([](TDataFilter& x) { x.Code = "ab1"; }), true},
      {f([](TDataFilter& x) { x.Code = "B1"; }), false},
      {f([](TDataFilter& x) { x.Code = "AB12xy"; }), false},
  };
  int i = 0;
  // Names match anywhere in the list name once width and letter case are evened out. So ガスト finds
  // the half-width ｶﾞｽﾄ and ABC 2025 finds abc 2025, but カスト, lacking the voicing mark, does not.
  // A code must start the data code, in any case, and may not be longer than it.
  for (const auto& c : cases) EXPECT_EQ(c.f.Passes(r), c.passes) << "case " << i++;
  // FullWidthNormal turns half-width kana, blanks, letters, digits and the hyphen into their
  // full-width forms, with letters in upper case.
  EXPECT_EQ(FullWidthNormal("ｶﾞｽﾄｰﾌﾞ ﾊﾟﾝ abc-1"), "ガストーブ　パン　ＡＢＣ－１");
  r.DataType = 3;
  EXPECT_TRUE(f([](TDataFilter& x) { x.DataType = -13; }).Passes(r));
}

TEST(DataSentakuGrid, ColumnsInTheirOrder) {
  // GridColumns(0) gives the stand-alone columns and GridColumns(1) the client/server ones. The
  // stand-alone set has seventeen, and the first seven are named and sized here.
  auto sa = GridColumns(0), cs = GridColumns(1);
  ASSERT_EQ(sa.size(), 17u);
  std::vector<std::string> titles;
  std::vector<int> widths;
  for (int i = 0; i < 7; ++i) {
    titles.push_back(sa[static_cast<size_t>(i)].Title);
    widths.push_back(sa[static_cast<size_t>(i)].Width);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"No", "コード", "データ名  ", "会計年度", "会計期間", "データフォルダ", "バージョン"}));
  EXPECT_EQ(widths, (std::vector<int>{40, 70, 248, 80, 180, 200, 90}));
  // Column 8, 32 wide, is shown stand-alone and column 7 in client/server mode; each is hidden in
  // the other mode. Columns 9 to 16 stay hidden, and the last one holds the data status.
  EXPECT_EQ(sa[8].Title, "共有");
  EXPECT_TRUE(sa[8].Visible);
  EXPECT_FALSE(sa[7].Visible);
  EXPECT_EQ(cs[7].Title, "鍵");
  EXPECT_TRUE(cs[7].Visible);
  EXPECT_FALSE(cs[8].Visible);
  EXPECT_EQ(sa[8].Width, 32);
  for (int i : {9, 10, 11, 12, 13, 14, 15, 16}) EXPECT_FALSE(sa[static_cast<size_t>(i)].Visible) << i;
  EXPECT_EQ(sa[16].Title, "データステータス");
}

TEST_F(Selection, TheWizardsConditionsShowCorporationsOfTheMajorVersion) {
  // Each case gives the dialog's lines and the parent rows it must show.
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> recs;
  } cases[] = {
      {kWizardLines, {1, 2, 12, 24, 30}},
      {{"SyoriType=3", "JyokenSet=1", "DataType=-13", "DataVerMajor=21"}, {20, 22}},
      {{"SyoriType=3", "JyokenSet=1", "DataVer=21.3"}, {20}},
      {{"SyoriType=3", "JyokenSet=1", "DataType=2", "CodeType=0"}, {3}},
      {{"SyoriType=3", "JyokenSet=1", "DataType=1", "CodeType=1", "DataVerMore=20.5"}, {20, 23}},
      {{"SyoriType=3"}, {1, 2, 3, 10, 12, 15, 20, 22, 23, 24, 30}},
      {{"SyoriType=3", "DataType=2"}, {1, 2, 3, 10, 12, 15, 20, 22, 23, 24, 30}},  // without JyokenSet
  };
  // The second case shows that -13 takes data types 1 and 3 (rows 20 and 22). Adding major version
  // 10, as the first case does, leaves out individual row 3 and the rows of versions 20 and 21.
  // Without JyokenSet the conditions are ignored and every row appears, free rows included.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    TDataSentakuLogic logic(0);
    ASSERT_TRUE(logic.Built());
    logic.SetParams(c.lines);
    logic.Prepare();
    EXPECT_EQ(ShownRecs(logic), c.recs);
  }
  // The shared parent is followed by its child.
  TDataSentakuLogic logic(0);
  logic.SetParams(kWizardLines);
  logic.Prepare();
  // There are six grid rows: the shared parent 12 is third, with its child directly after it. The
  // child's number cell is empty and its name carries its row number. The parent's cells show its
  // number, four-digit code, fiscal year, period, local folder, version, and ○ for a share not
  // taken out.
  ASSERT_EQ(logic.RowCount(), 6);
  EXPECT_EQ(logic.Row(2).Rec, 12);
  EXPECT_TRUE(logic.Row(3).IsChild());
  auto cells = logic.Cells(3);
  EXPECT_EQ(cells[0], "");
  EXPECT_EQ(cells[2], "01 D 共有 2025年3月期");
  cells = logic.Cells(2);
  EXPECT_EQ(cells[0], "12");
  EXPECT_EQ(cells[1], "0012");
  EXPECT_EQ(cells[3], "21 期");
  EXPECT_EQ(cells[4], "2024/04/01 ～ 2025/03/31");
  EXPECT_EQ(cells[5], Folder(12));
  EXPECT_EQ(cells[6], "10.0.0");
  EXPECT_EQ(cells[8], "○");
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Selection, FunctionKeysOfProcessingTypeThree) {
  // With processing type 3 only ESC and F12 are labelled and enabled. Every other key shows a bare
  // caption and is disabled, and search is off.
  TDataSentakuLogic logic(0);
  logic.SetParams(kWizardLines);
  logic.Prepare();
  ASSERT_EQ(logic.FocusedRow(), 0);
  struct Case {
    FnKey key;
    const char* caption;
  } cases[] = {{FnKey::Esc, "ESC:ｷｬﾝｾﾙ"}, {FnKey::F1, "F1:"}, {FnKey::F2, "F2:"}, {FnKey::F3, "F3:"},
               {FnKey::F4, "F4:"},         {FnKey::F5, "F5:"}, {FnKey::F6, "F6:"}, {FnKey::F7, "F7:"},
               {FnKey::F8, "F8:"},         {FnKey::F12, "F12:選択"}};
  for (const auto& c : cases) {
    EXPECT_EQ(logic.KeyCaption(c.key), c.caption);
    EXPECT_EQ(logic.KeyEnabled(c.key), c.key == FnKey::Esc || c.key == FnKey::F12) << c.caption;
  }
  EXPECT_FALSE(logic.SearchEnabled());
  // The shared row not taken out: F12 off while the automation box is unchecked.
  logic.SetFocusedRow(2);
  // On the shared row not yet taken out, F12 loses its label until automation is switched on.
  // SetAuto keeps the switch in the lowest bit of SysDef().Reserve4.
  ASSERT_EQ(logic.Row(2).Rec, 12);
  EXPECT_EQ(logic.KeyCaption(FnKey::F12), "F12:");
  logic.SetAuto(true);
  EXPECT_EQ(logic.KeyCaption(FnKey::F12), "F12:選択");
  EXPECT_EQ(db::SysDef().Reserve4 & 1, 1);
  logic.SetAuto(false);
  EXPECT_EQ(db::SysDef().Reserve4 & 1, 0);
  // A damaged row: off, and drawn red.
  Sql("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=2");
  // The mark exists in the database only while the list reloads, so the dialog keeps what it
  // loaded while the installation stays unchanged. The row is flagged, its status cell shows 1,
  // F12 is off and choosing does nothing.
  logic.Reload();
  Sql("UPDATE DATALIST SET DATA_STATUS=0 WHERE REC=2");
  logic.SetFocusedRow(1);
  ASSERT_EQ(logic.Row(1).Rec, 2);
  EXPECT_TRUE(logic.RowDamaged(1));
  EXPECT_EQ(logic.Cells(1)[16], "1");
  EXPECT_FALSE(logic.KeyEnabled(FnKey::F12));
  EXPECT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Off);

  // Nothing passes the filter: an empty grid where only ESC works.
  TDataSentakuLogic none(0);
  // With data type 2 and code type 4 no row passes. No row has focus (-1), F12 is off, ESC stays
  // on and choosing does nothing.
  none.SetParams({"SyoriType=3", "JyokenSet=1", "DataType=2", "CodeType=4"});
  none.Prepare();
  EXPECT_EQ(none.RowCount(), 0);
  EXPECT_EQ(none.FocusedRow(), -1);
  EXPECT_FALSE(none.KeyEnabled(FnKey::F12));
  EXPECT_TRUE(none.KeyEnabled(FnKey::Esc));
  EXPECT_EQ(none.Choose(), TDataSentakuLogic::ChooseResult::Off);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Selection, ChoosingHandsBackTheFolderAndTheRegisteredPath) {
  // The previous folder belongs to row 2, so the cursor starts on grid row 1.
  app::SystemDef().DataPath = Folder(2);
  TDataSentakuLogic logic(0);
  logic.SetParams(kWizardLines);
  logic.Prepare();
  EXPECT_EQ(logic.InitialRow(), 1) << "the cursor starts on the previous folder";
  EXPECT_EQ(logic.FocusedRow(), 1);
  // Choosing row 0 sets both the data path and the share path to folder 1 and the modal result to
  // 1. Closing with result 1 keeps that choice.
  logic.SetFocusedRow(0);
  ASSERT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Chosen);
  EXPECT_EQ(logic.ModalResult(), 1);
  EXPECT_EQ(app::SystemDef().DataPath, Folder(1));
  EXPECT_EQ(app::SystemDef().SharePath, Folder(1));
  logic.Closing(1);
  EXPECT_EQ(app::SystemDef().DataPath, Folder(1)) << "a choice is kept when the window closes";
  EXPECT_TRUE(boxes_->Boxes().empty());

  // The shared row with the automation on: chosen directly, its share checked; the caller takes it out.
  logic.SetAuto(true);
  // With automation on, choosing the shared row hands back the local folder as the data path and
  // the share as the share path, without making a local copy.
  logic.SetFocusedRow(2);
  ASSERT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Chosen);
  EXPECT_EQ(app::SystemDef().DataPath, Folder(12));
  EXPECT_EQ(app::SystemDef().SharePath, Shared(12));
  EXPECT_FALSE(fs::exists(Folder(12)));
  // With it off the choice is refused with the shared-server message.
  logic.SetAuto(false);
  // With automation off the choice is refused with an information box, and the data path keeps
  // whatever it held.
  app::SystemDef().DataPath = "unchanged";
  ASSERT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Stayed);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Information);
  EXPECT_EQ(boxes_->Boxes()[0].text, "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。");
  EXPECT_EQ(app::SystemDef().DataPath, "unchanged");
}

TEST_F(Selection, ARowInUseIsRefusedStandAloneAndAcceptedThroughTheServer) {
  // The information file is restored when the test ends; meanwhile it says operator 11 has the
  // data in use.
  KeepFile keep(Folder(1) + "/ldacc.ini");
  IniFile ini(Folder(1) + "/ldacc.ini");
  ini.WriteString("DATASTS", "STATUS", "2");
  ini.WriteString("DATASTS", "OPCODE", "100000011");
  ini.WriteString("DATASTS", "OPERATOR", "経理 花子");
  // Notices go to the ShowState callback rather than a message box, so they are collected here.
  std::vector<TStateNotice> shown;
  {
    TDataSentakuLogic logic(0);
    logic.ShowState = [&](const TStateNotice& n) { shown.push_back(n); };
    logic.SetParams(kWizardLines);
    logic.Prepare();
    logic.SetFocusedRow(0);
    ASSERT_EQ(logic.Row(0).Rec, 1);
    // The row in use is not chosen: the modal result stays 0 and the data path empty. One notice
    // lists the folder, the operator's code and name, and adds the hint to clear the state.
    EXPECT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Stayed);
    EXPECT_EQ(logic.ModalResult(), 0);
    EXPECT_EQ(app::SystemDef().DataPath, "");
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Lines, (std::vector<std::string>{"【データフォルダ】", "　" + Folder(1), "", "【オペレータ】", "　11", "",
                                                       "【オペレータ名】", "　経理 花子"}));
  EXPECT_EQ(shown[0].Message,
            "このデータは使用中のため処理が行えません。\r前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。");
  // Another state: no hint.
  ini.WriteString("DATASTS", "STATUS", "4");
  shown.clear();
  {
    TDataSentakuLogic logic(0);
    logic.ShowState = [&](const TStateNotice& n) { shown.push_back(n); };
    // CheckFolderState answers 4 for either flag, but the two calls together give only one notice.
    EXPECT_EQ(logic.CheckFolderState(Folder(1), true), 4);
    EXPECT_EQ(logic.CheckFolderState(Folder(1), false), 4);
  }
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Message, "このデータは保存中のため処理が行えません。");

  // Through the server the data set is in use when someone has it open; several clients may.
  ClientServer();
  // Through the server, another connection holding the database open makes the state "in use", yet
  // the row is still chosen and nothing is shown.
  fb::Database other;
  other.Connect(Folder(1) + "/ldacc.fdb", {"LEDRA", "tarnel", "SJIS_0208", "", false});
  shown.clear();
  TDataSentakuLogic logic(1);
  logic.ShowState = [&](const TStateNotice& n) { shown.push_back(n); };
  logic.SetParams(kWizardLines);
  logic.Prepare();
  EXPECT_EQ(logic.CheckFolderState(Folder(1), false), db::kStateInUse);
  logic.SetFocusedRow(0);
  ASSERT_EQ(logic.Row(0).Rec, 1);
  EXPECT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Chosen);
  EXPECT_EQ(app::SystemDef().DataPath, Folder(1));
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(boxes_->Boxes().empty()) << Texts()[0];
}

TEST_F(Selection, CancellingRestoresThePreviousFolderOrSaysItIsGone) {
  // Each case gives the previous data path, the data path after cancelling, and the boxes shown.
  struct Case {
    std::string previous;
    std::string dataPath;  // afterwards
    std::vector<std::string> boxes;
  } cases[] = {
      {Folder(2) + "/", Folder(2), {}},
      {"", "", {}},
      {layout_->sysDir + "/0099", layout_->sysDir + "/0099", {"前回、選択したデータは削除されています。\r"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.previous);
    boxes_->Clear();
    app::SystemDef().DataPath = c.previous;
    app::SystemDef().SharePath = "old share";
    TDataSentakuLogic logic(0);
    logic.SetParams(kWizardLines);
    logic.Prepare();
    // Cancelling sets modal result 2, and closing with it restores the previous folder. A trailing
    // slash is dropped and the share path cleared. An empty path stays empty. A folder that no
    // longer exists stays set but is reported gone.
    logic.Cancel();
    EXPECT_EQ(logic.ModalResult(), 2);
    logic.Closing(logic.ModalResult());
    EXPECT_EQ(app::SystemDef().DataPath, c.dataPath);
    EXPECT_EQ(Texts(), c.boxes);
    if (c.previous == Folder(2) + "/") {
      EXPECT_EQ(app::SystemDef().SharePath, "");
    }
  }
}

TEST_F(Selection, AFolderWithoutDataIsNotHandedBackWhenNoDataSetCanBeCreated) {
  // The real launcher is used, so the attempt to create a data set runs and fails.
  app::ProcessHooks().LaunchHook = app::LaunchProcess;
  std::string info = Folder(10) + "/ldacc.ini";
  ASSERT_FALSE(fs::exists(info));
  TDataSentakuLogic logic(0);
  logic.SetParams({"SyoriType=3"});
  logic.Prepare();
  logic.SetFocusedRow(3);
  // Row 10 is the free row, with no information file and the name 空き領域.
  ASSERT_EQ(logic.Row(3).Rec, 10);
  EXPECT_EQ(logic.Cells(3)[2], "空き領域");
  boxes_->Answer(MsgResult::No);
  // Declining creation after the kNoDataCreate question keeps the dialog open. Accepting keeps it
  // open too, with kNoInterfaceText after the question; it leaves no information file, no data
  // path, and modal result 0.
  EXPECT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Stayed);
  EXPECT_EQ(Texts(), std::vector<std::string>{kNoDataCreate});
  EXPECT_FALSE(fs::exists(info));

  boxes_->Clear();
  boxes_->Answer(MsgResult::Yes);
  EXPECT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Stayed);
  EXPECT_EQ(Texts(), (std::vector<std::string>{kNoDataCreate, app::kNoInterfaceText}));
  EXPECT_FALSE(fs::exists(info)) << "not left marked as being created";
  EXPECT_EQ(app::SystemDef().DataPath, "");
  EXPECT_EQ(logic.ModalResult(), 0);
}

// Folder names as offices write them: NEC row 13 (①, ㈱) and IBM extensions (髙), which the server
// cannot upper-case. The data folder column sorts them all the same, without letter case.
TEST_F(Selection, SortingByTheDataFolderTakesJapaneseFolderNames) {
  struct Row {
    int rec;
    std::string folder, name;
  } rows[] = {{40, "①支店", "J 丸数字"}, {41, "㈱髙橋商店", "K 髙橋"}, {42, "aaa", "L 小文字"},
              {43, "ABB", "M 大文字"},  {44, "髙空き", ""}};
  {
    // Adds five rows whose folders use circled and parenthesised signs, 髙, and letters of both
    // cases; row 44 has no name, which makes it a free row.
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    q->SetSQL("INSERT INTO DATALIST (REC, GROUPID, PASNAME, ENTTEXT, DATATYPE, CODETYPE, NENDO, VER_MAJOR, VER_TEXT) "
              "VALUES (:REC, 10000, :P, :N, 1, 1, 21, 10, '10.0.0')");
    for (const auto& r : rows) {
      q->SetParam("REC", int64_t{r.rec});
      q->SetParam("P", JoinPath(layout_->sysDir, r.folder));
      q->SetParam("N", r.name);
      q->ExecSQL();
    }
    g.Commit();
  }
  // Shift_JIS order of the folders (① 0x8740 before ㈱ 0x878A), "aaa" and "ABB" without case; the
  // share of 12 lies in another tree; then the free rows by their folder.
  const std::vector<int> ascending = {1, 2, 3, 20, 22, 23, 24, 30, 42, 43, 40, 41, 12, 10, 15, 44};
  // Kind 5 and the caller's text ORDER BY UPPER(PASNAME),REC give the same ascending order. The
  // free rows, 44 among them, follow the named rows, and descending reverses each group.
  const std::vector<int> descending = {12, 41, 40, 43, 42, 30, 24, 23, 22, 20, 3, 2, 1, 44, 15, 10};
  TDataSentakuListCtl list;
  ASSERT_TRUE(list.Execute(0, 5, "", false));
  EXPECT_EQ(Recs(list.Records()), ascending);
  ASSERT_TRUE(list.Execute(0, 5, "", true));
  EXPECT_EQ(Recs(list.Records()), descending);
  ASSERT_TRUE(list.Execute(0, 0, "ORDER BY UPPER(PASNAME),REC", false));
  EXPECT_EQ(Recs(list.Records()), ascending) << "the caller's text of the same order";

  // The dialog sorts by its column and opens again sorted so.
  {
    // Sorting the dialog by the folder column and closing keeps that sort, so the next dialog
    // opens with kind 5. Sorting by column 0 and closing again puts the first column's sort back
    // for later tests, and the added rows are then deleted.
    TDataSentakuLogic logic(0);
    logic.SetParams({"SyoriType=3"});
    logic.Prepare();
    logic.SortByColumn(5);
    EXPECT_EQ(ShownRecs(logic), ascending);
    logic.Closing(2);
  }
  TDataSentakuLogic again(0);
  again.SetParams({"SyoriType=3"});
  again.Prepare();
  EXPECT_EQ(again.SortKind(), 5);
  EXPECT_EQ(ShownRecs(again), ascending);
  again.SortByColumn(0);
  again.Closing(2);
  EXPECT_TRUE(boxes_->Boxes().empty()) << Texts()[0];
  Sql("DELETE FROM DATALIST WHERE REC >= 40");
}

TEST_F(Selection, SortAndAutomationAreRememberedAndSaved) {
  {
    // A new dialog starts on kind 1. One click on a column sorts ascending by it, and a second
    // click turns the order. Column 1 maps to kind 7, column 2 to kind 2 and column 4 to kind 4.
    TDataSentakuLogic logic(0);
    logic.SetParams(kWizardLines);
    logic.Prepare();
    EXPECT_EQ(logic.SortKind(), 1);
    logic.SortByColumn(2);
    EXPECT_EQ(logic.SortKind(), 2);
    EXPECT_FALSE(logic.Descending());
    logic.SortByColumn(2);
    EXPECT_TRUE(logic.Descending());
    EXPECT_EQ(ShownRecs(logic), (std::vector<int>{30, 12, 1, 24, 2}));
    logic.SortByColumn(1);
    EXPECT_EQ(logic.SortKind(), 7);
    logic.SortByColumn(4);
    EXPECT_EQ(logic.SortKind(), 4);
    // From kind 4, two clicks on column 2 leave it descending, and automation is switched on. Even
    // after cancelling, closing saves both: RESERVE4 1 in SYSDEF, and the sort the next dialog
    // opens with.
    logic.SortByColumn(2);
    logic.SortByColumn(2);
    logic.SetAuto(true);
    logic.Cancel();
    logic.Closing(2);
  }
  EXPECT_EQ(Column("SELECT RESERVE4 FROM SYSDEF WHERE OPCODE=100000010"), "1");
  TDataSentakuLogic again(0);
  again.SetParams(kWizardLines);
  again.Prepare();
  EXPECT_EQ(again.SortColumn(), 2);
  EXPECT_TRUE(again.Descending());
  EXPECT_TRUE(again.AutoChecked());
  // Automation off and column 0 put the stored settings back, and RESERVE4 returns to 0.
  again.SetAuto(false);
  again.SortByColumn(0);
  again.Closing(2);
  EXPECT_EQ(Column("SELECT RESERVE4 FROM SYSDEF WHERE OPCODE=100000010"), "0");
}

TEST_F(Selection, TheRefreshReadsEveryFoldersInformation) {
  // The folder 2 information file is restored when the test ends.
  KeepFile keep(Folder(2) + "/ldacc.ini");
  // The rows as they are, to be put back.
  TDataSentakuListCtl before;
  // The rows as loaded now are kept, so that every DATALIST row the refresh changes can be written
  // back.
  ASSERT_TRUE(before.Execute(0, 1, "", false));
  // The information file now holds a new company name, which the refresh must carry into the list.
  IniFile(Folder(2) + "/ldacc.ini").WriteString("DATAINFO", "SHOUGOU", "医療法人 新名称");
  TDataSentakuLogic logic(0);
  std::vector<std::string> progress;
  logic.ProgressShow = [&](const std::string&, const std::string& text) { progress.push_back(text); };
  logic.SetParams(kWizardLines);
  logic.Prepare();
  // Declined at its question, the refresh returns false and shows no progress. Accepted, it
  // reports at least eleven progress steps, starting with row 1. It writes the new company name
  // into DATALIST and the loaded row, keeps the list name, and gives no company name to row 20,
  // which has no folder.
  boxes_->Answer(MsgResult::No);
  EXPECT_FALSE(logic.RefreshList());
  EXPECT_TRUE(progress.empty());
  boxes_->Answer(MsgResult::Yes);
  ASSERT_TRUE(logic.RefreshList());
  EXPECT_EQ(Texts(), (std::vector<std::string>{kRefreshAsk, kRefreshAsk}));
  ASSERT_GE(progress.size(), 11u);
  EXPECT_EQ(progress[0], "データリスト（1行目）の更新中…");
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=2"), "医療法人 新名称");
  EXPECT_EQ(Column("SELECT ENTTEXT FROM DATALIST WHERE REC=2"), "A 医療 2025年3月期");
  EXPECT_EQ(logic.Row(1).Shougou, "医療法人 新名称");
  EXPECT_EQ(Column("SELECT SHOUGOU FROM DATALIST WHERE REC=20"), "") << "a folder without information is left";
  // Puts every row back as it was loaded before the refresh.
  for (const auto& r : before.Records()) ASSERT_TRUE(before.UpdateDataListRecord(r));

  // A list that did not load cannot be refreshed.
  db::DM().DisconnectDef();
  // With the system database closed the dialog is not built, and its refresh answers false with
  // kListNotResponding.
  TDataSentakuLogic broken(0);
  EXPECT_FALSE(broken.Built());
  boxes_->Clear();
  EXPECT_FALSE(broken.RefreshList());
  EXPECT_EQ(Texts(), std::vector<std::string>{kListNotResponding});
}

TEST_F(Selection, TheDetailWindowAndClearingAState) {
  KeepFile keep(Folder(1) + "/ldacc.ini");
  TDataSentakuLogic logic(0);
  logic.SetParams(kWizardLines);
  logic.Prepare();
  logic.SetFocusedRow(0);
  // Detail fills in the focused row's folder, the name of its state, whether that state can be
  // cleared, and the basic fields of its data set. A free state cannot be cleared.
  TDataDetail d;
  ASSERT_TRUE(logic.Detail(d));
  EXPECT_EQ(d.Folder, Folder(1));
  EXPECT_EQ(d.StateText, "－");
  EXPECT_FALSE(d.Clearable);
  std::map<std::string, std::string> basic(d.Basic.begin(), d.Basic.end());
  EXPECT_EQ(basic["会社名"], "会社1");
  EXPECT_EQ(basic["データ区分"], "法人");
  EXPECT_EQ(basic["会計年度"], "21 期");
  EXPECT_EQ(basic["会計期間"], "2024/04/01 ～ 2025/03/31");

  // Marked in use, the detail shows so and offers clearing. ClearState writes STATUS 1 back, and
  // the row can then be chosen.
  IniFile(Folder(1) + "/ldacc.ini").WriteString("DATASTS", "STATUS", "2");
  ASSERT_TRUE(logic.Detail(d));
  EXPECT_EQ(d.StateText, "使用中");
  EXPECT_TRUE(d.Clearable);
  ASSERT_TRUE(logic.ClearState(d));
  EXPECT_EQ(IniFile(Folder(1) + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1");
  ASSERT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Chosen);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Selection, TakingOutAndStoringBackFromTheDialog) {
  TDataSentakuLogic logic(0);
  logic.SetParams(kWizardLines);
  logic.Prepare();
  logic.SetFocusedRow(2);
  ASSERT_EQ(logic.Row(2).Rec, 12);
  // On row 12, before it is taken out, taking out is offered and storing back is not.
  EXPECT_TRUE(logic.KyoyuDownEnabled());
  EXPECT_FALSE(logic.KyoyuUpEnabled());
  std::vector<std::string> captions;
  // Progress calls are recorded as caption/text pairs.
  logic.ProgressShow = [&](const std::string& caption, const std::string& text) { captions.push_back(caption + "/" + text); };
  // The share has gone.
  fs::rename(Shared(12), Shared(12) + ".away");
  boxes_->Answer(MsgResult::Yes);
  // With the share renamed away, the take-out fails with the shared-server message and the share
  // path; the share is renamed back afterwards.
  EXPECT_EQ(logic.KyoyuDataDown(), ShareResult::Failed);
  EXPECT_EQ(Texts().back(),
            "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された可能性があります。\r"
            "共有データパス: " + Shared(12));
  fs::rename(Shared(12) + ".away", Shared(12));

  boxes_->Clear();
  boxes_->Answer(MsgResult::Yes);
  // Once taken out, the row stays focused with mark 1, its share cell turns from ○ to ●, storing
  // back is offered and F12 is labelled again.
  ASSERT_EQ(logic.KyoyuDataDown(), ShareResult::Done);
  EXPECT_EQ(Texts(), std::vector<std::string>{kKyoyuDownAsk});
  EXPECT_EQ(captions, std::vector<std::string>{"共有データ受信中/共有データから受信中…"});
  ASSERT_EQ(logic.Row(logic.FocusedRow()).Rec, 12);
  EXPECT_EQ(logic.Row(logic.FocusedRow()).KyoyuLock, 1);
  EXPECT_EQ(logic.Cells(logic.FocusedRow())[8], "●");
  EXPECT_TRUE(logic.KyoyuUpEnabled());
  EXPECT_EQ(logic.KeyCaption(FnKey::F12), "F12:選択");

  // Storing back checks the data set and its child first.
  std::vector<std::string> checked;
  // Storing back runs the data check, not quiet, on the local folder and then on its child. The
  // hook answers 1, so both pass, the store completes and the mark is cleared.
  app::ProcessHooks().DataCheckHook = [&](const std::string&, const std::string& folder, int quiet) {
    checked.push_back(folder);
    EXPECT_EQ(quiet, 0);
    return 1;
  };
  boxes_->Clear();
  boxes_->Answer(MsgResult::Yes);
  ASSERT_EQ(logic.KyoyuDataUp(), ShareResult::Done);
  EXPECT_EQ(checked, (std::vector<std::string>{Folder(12), Folder(12) + "/Sub01"}));
  EXPECT_EQ(captions.back(), "共有データ送信中/共有データへ送信中…");
  EXPECT_EQ(logic.Row(logic.FocusedRow()).KyoyuLock, 0);
  // The local working copy is removed, so later tests find row 12 with no local copy.
  fs::remove_all(Folder(12));
}

TEST_F(Selection, DataPlacesOfTheServer) {
  // Client/server mode on the same files. The caption names the server, there are two places,
  // automation is hidden and F4 is unlabelled.
  ClientServer();
  TDataSentakuLogic logic(1);
  EXPECT_EQ(logic.Caption(), "データ選択（サーバー）");
  logic.SetParams(kWizardLines);
  logic.Prepare();
  ASSERT_EQ(logic.Places().size(), 2u);
  EXPECT_EQ(logic.Places()[0].Name, "標準データ領域");
  EXPECT_EQ(logic.Places()[1].Name, "第2データ領域");
  EXPECT_EQ(logic.Place(), 0);
  EXPECT_FALSE(logic.AutoVisible());
  EXPECT_EQ(logic.KeyCaption(FnKey::F4), "F4:");
  // Selecting place 1 shows only row 21 and makes place 1 current; choosing the row hands back its
  // folder under placeDir.
  logic.SelectPlace(1);
  EXPECT_EQ(ShownRecs(logic), std::vector<int>{21});
  EXPECT_EQ(CurrentDataPlace(), 1);
  ASSERT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Chosen);
  EXPECT_EQ(app::SystemDef().DataPath, JoinPath(layout_->placeDir, "0021"));
  logic.Closing(1);
  // The place is remembered for the next opening.
  TDataSentakuLogic again(1);
  again.SetParams(kWizardLines);
  again.Prepare();
  // The next dialog opens on place 1. Asking for place 7, which does not exist, falls back to 0.
  EXPECT_EQ(again.Place(), 1);
  again.SelectPlace(7);
  EXPECT_EQ(again.Place(), 0) << "a place that does not exist is place 0";
  again.Closing(2);

  // The place window's maintenance, by an administrator logged on at this connection.
  TDataPlaceList places;
  TDataPlace p;
  p.Name = "第3データ領域";
  p.Path = layout_->placeDir;
  // At level 1 both saving and deleting a place are refused with kPlaceAdminOnly.
  app::SystemDef().JobLevel = 1;
  EXPECT_FALSE(places.Save(p));
  EXPECT_FALSE(places.Delete({1, "第2データ領域", layout_->placeDir}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{kPlaceAdminOnly, kPlaceAdminOnly}));
  app::SystemDef().JobLevel = 9;
  boxes_->Clear();
  {
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    // Operator 10 logs on through the procedure on PC-TEST; DeleteLogonInfo removes the record at
    // the end.
    q->SetSQL("SELECT NUM FROM LOGONUSERTEST('PC-TEST', 10000, 10, 2, 'admin')");
    q->Open();
    ASSERT_EQ(q->FieldByName("NUM").AsInteger(), 0);
    q->Close();
    g.Commit();
  }
  // A full-width blank name, a 41-character name, a folder that does not exist, and place 1's
  // folder with a trailing slash are refused in turn. The messages are kPlaceNoName,
  // kPlaceNameTooLong, kPlaceFolderMissing and kPlaceFolderTaken.
  p.Name = "　";
  p.Path = layout_->sysDir;
  EXPECT_FALSE(places.Save(p));
  p.Name.clear();
  for (int i = 0; i < 41; ++i) p.Name += "あ";
  EXPECT_FALSE(places.Save(p));
  p.Name = "第3データ領域";
  p.Path = layout_->sysDir + "/nothing-here";
  EXPECT_FALSE(places.Save(p));
  p.Path = layout_->placeDir + "/";
  EXPECT_FALSE(places.Save(p));
  EXPECT_EQ(Texts(), (std::vector<std::string>{kPlaceNoName, kPlaceNameTooLong, kPlaceFolderMissing, kPlaceFolderTaken}));
  // A newly made folder is accepted, and the place gets Rec 2.
  fs::create_directories(layout_->sysDir + "/place3");
  p.Path = layout_->sysDir + "/place3";
  boxes_->Clear();
  ASSERT_TRUE(places.Save(p)) << Texts()[0];
  EXPECT_EQ(p.Rec, 2);
  boxes_->Clear();
  // Deleting place 1, which holds row 21, is refused with kPlaceInUse. Deleting the new place
  // succeeds and leaves one row in DATAPLACE.
  boxes_->Answer(MsgResult::Yes);
  EXPECT_FALSE(places.Delete({1, "第2データ領域", layout_->placeDir}));
  EXPECT_EQ(Texts().back(), kPlaceInUse);
  boxes_->Answer(MsgResult::Yes);
  EXPECT_TRUE(places.Delete(p));
  EXPECT_EQ(Column("SELECT COUNT(*) FROM DATAPLACE"), "1");
  db::DM().DeleteLogonInfo();
}

// ---- Through the server ----------------------------------------------------------------------------------

// A client/server installation served by the test server: a corporation in the system data folder
// (1) and one in the data place 1 (21). A data set locked by an operator (データロック中) is refused
// in either place, as in stand-alone mode.
TEST(ThroughTheServer, ALockedDataSetIsRefusedInTheSystemFolderAndInADataPlace) {
  // Runs only when the environment names a test server. The installation is built in server mode
  // against it, using the host and password the test support gives.
  if (!std::getenv("RENDO_TEST_SERVER")) GTEST_SKIP() << "no Firebird server for the tests (scripts/test.sh starts one)";
  auto boxes = std::make_shared<ScriptedMessageService>();
  test::ResetProcessValues(boxes);
  TempDir dir;
  standin::InstallOptions o;
  o.root = dir / "root";
  o.serverMode = 1;
  o.host = test::TestServerHost();
  o.dbPassword = test::TestServerPassword();
  o.iterations = 1000;
  auto corp = test::StandinEntry(1, "法人 2025年3月期", standin::BookKind::Corporation, 1, 21);
  auto placed = test::StandinEntry(21, "第2領域 2025年3月期", standin::BookKind::Corporation, 1, 8);
  placed.place = 1;
  standin::CreateInstallation(o, {{10, "管理者", "admin", 9}, {11, "経理 花子", "hanako", 1}}, {corp, placed});
  standin::Layout l(o.root);
  test::UseStandinInstallation(l);
  auto& def = app::SystemDef();
  app::App().ServerMode = 1;
  def.HostName = o.host;
  def.DbPassword = o.dbPassword;
  def.OpCode = 100000010;
  def.OpName = "管理者";
  def.JobLevel = 9;
  app::TAppInfoRec info;
  ASSERT_EQ(app::ReadAppInfo(l.appDir, info), 1);
  app::CopyAppInfo(info, false);
  db::CreateDM();
  ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  // Writes DATALOCK for one row in the named list table: the number of the operator holding the
  // lock, or 0 to unlock.
  auto lock = [](const char* table, int rec, int by) {
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    q->SetSQL(std::string("UPDATE ") + table + " SET DATALOCK = :BY WHERE REC = :REC");
    q->SetParam("BY", int64_t{by});
    q->SetParam("REC", int64_t{rec});
    q->ExecSQL();
    g.Commit();
  };
  struct Case {
    const char* table;
    int rec, place;
    std::string folder;
  } cases[] = {{"DATALIST", 1, 0, l.DataFolder(1)}, {"DATALIST_EX", 21, 1, l.PlaceFolder(21)}};
  // Each case locks its row by operator 11 in DATALIST or DATALIST_EX, so the refusal is checked
  // for the system data folder and for place 1 alike. The notice names the folder and operator 11,
  // and after unlocking the same dialog chooses the row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rec);
    lock(c.table, c.rec, 11);
    std::vector<TStateNotice> shown;
    TDataSentakuLogic logic(1);
    logic.ShowState = [&](const TStateNotice& n) { shown.push_back(n); };
    logic.SetParams(kWizardLines);
    logic.Prepare();
    logic.SelectPlace(c.place);
    ASSERT_EQ(logic.RowCount(), 1);
    ASSERT_EQ(logic.Row(0).Rec, c.rec);
    logic.SetFocusedRow(0);
    def.DataPath.clear();
    EXPECT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Stayed);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Lines, (std::vector<std::string>{"【データフォルダ】", "　" + c.folder, "", "【オペレータ】", "　11", "",
                                                         "【オペレータ名】", "　経理 花子"}));
    EXPECT_EQ(shown[0].Message, "このデータはデータロック中のため処理が行えません。");
    EXPECT_EQ(def.DataPath, "");
    // Unlocked, it is chosen.
    lock(c.table, c.rec, 0);
    EXPECT_EQ(logic.Choose(), TDataSentakuLogic::ChooseResult::Chosen);
    EXPECT_EQ(def.DataPath, c.folder);
    logic.Closing(1);
  }
  EXPECT_TRUE(boxes->Boxes().empty()) << boxes->Boxes()[0].text;

  // A folder name with a character Shift_JIS lacks cannot be asked about on the server: the failed
  // question is told, never followed by a folder without data.
  {
    TDataSentakuLogic logic(1);
    // The check is Refused, and its first box reports the FEXIST operation failing.
    EXPECT_EQ(logic.CheckDataFolder(dir / "𠮷田の財務"), FolderCheck::Refused);
    ASSERT_FALSE(boxes->Boxes().empty());
    for (const auto& box : boxes->Boxes()) EXPECT_EQ(box.text.find(kNoFinancialData), std::string::npos) << box.text;
    EXPECT_NE(boxes->Boxes()[0].text.find("サーバーへのファイル操作(FEXIST)に失敗しました。"), std::string::npos)
        << boxes->Boxes()[0].text;
    boxes->Clear();
  }
  // The error log names the server once before a data database reached through it.
  ASSERT_TRUE(db::DM().fnAccDatConnected(def.HostName, l.DataFolder(1), db::InUse::Leave));
  // The data set is opened through the host, and a query on a missing table raises an error for
  // ReportIBError to log.
  try {
    fb::TransactionGuard g(db::DM().IBTransactionDAT);
    fb::Query q(db::DM().IBDatabaseDAT, db::DM().IBTransactionDAT);
    q.SetSQL("SELECT X FROM NO_SUCH_TABLE");
    q.Open();
    ADD_FAILURE() << "no error";
  } catch (const fb::EFbError& e) {
    db::DM().ReportIBError(e, "ThroughTheServer", "", 0);
  }
  std::string log = test::ReadBytes(JoinPath(def.LogDir, "ErrFbAccess.txt"));
  std::string name = db::DM().IBDatabaseDAT.Name();
  db::DM().AccDatDisConnect("", db::OnClose::Close);
  // The log's DBName carries the host once: either the connection's name already begins with
  // "host:", or the host is put in front of it. The host never appears twice in a row.
  EXPECT_NE(log.find(",DBName=" + (name.rfind(def.HostName + ":", 0) == 0 ? name : def.HostName + ":" + name) + ","),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find(def.HostName + ":" + def.HostName), std::string::npos) << log;
  db::FreeDM();
  SetMessageService(nullptr);
}

// ---- The window -----------------------------------------------------------------------------------------

TEST_F(Selection, TheWindowInBothModes) {
  // For each mode the window is built from the wizard lines, and the checks cover the title, the
  // eight visible columns, the name column's width, six rows and the first row's name. The place
  // combo exists only in client/server mode, and the share tools only in stand-alone mode.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    app::App().ServerMode = mode;
    TDataSentakuBox box;
    box.SetParams(kWizardLines);
    box.PrepareList();
    EXPECT_EQ(box.windowTitle().toStdString(), mode ? "データ選択（サーバー）" : "データ選択");
    QTableWidget* grid = box.Grid();
    ASSERT_EQ(grid->columnCount(), 17);
    std::vector<std::string> shown;
    for (int c = 0; c < grid->columnCount(); ++c)
      if (!grid->isColumnHidden(c)) shown.push_back(grid->horizontalHeaderItem(c)->text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"No", "コード", "データ名  ", "会計年度", "会計期間", "データフォルダ",
                                               "バージョン", mode ? "鍵" : "共有"}));
    EXPECT_EQ(grid->columnWidth(2), 248);
    EXPECT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->item(0, 2)->text().toStdString(), "C 法人 2025年3月期");
    EXPECT_EQ(box.findChild<QComboBox*>("cmbDataMan") != nullptr, mode == 1);
    EXPECT_EQ(box.findChild<QPushButton*>("btnKyoyuDataDown") != nullptr, mode == 0);
    EXPECT_EQ(box.findChild<QCheckBox*>("cboxKyoyuDataAuto") != nullptr, mode == 0);
    ASSERT_NE(box.findChild<QPushButton*>("btnListUpdate"), nullptr);
    EXPECT_EQ(box.findChild<QPushButton*>("btnListUpdate")->text().toStdString(), "更新");
    EXPECT_EQ(box.findChild<QPushButton*>("btnDataInfo")->text().toStdString(), "情報");
    EXPECT_FALSE(box.findChild<QPushButton*>("btnSearch")->isEnabled());
    EXPECT_EQ(box.KeyButton(FnKey::F1)->text().toStdString(), "F1:");
    EXPECT_FALSE(box.KeyButton(FnKey::F1)->isEnabled());
    EXPECT_EQ(box.KeyButton(FnKey::F12)->text().toStdString(), "F12:選択");
    EXPECT_TRUE(box.KeyButton(FnKey::F12)->isEnabled());
    EXPECT_EQ(box.KeyButton(FnKey::Esc)->text().toStdString(), "ESC:ｷｬﾝｾﾙ");
    if (mode == 1) {
      EXPECT_EQ(box.findChild<QComboBox*>("cmbDataMan")->count(), 2);
    }
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Selection, ADamagedRowIsRedAndTheWindowsKeys) {
  // Row 2 is marked damaged only while the window loads.
  Sql("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=2");
  TDataSentakuBox box;
  box.SetParams(kWizardLines);
  box.PrepareList();
  Sql("UPDATE DATALIST SET DATA_STATUS=0 WHERE REC=2");
  QTableWidget* grid = box.Grid();
  // The damaged row's cell is drawn red (red above 180, green below 80), and the first row's cell
  // is not. F12 follows the current row: off on the damaged one, on again on row 0.
  QColor red = grid->item(1, 2)->background().color();
  EXPECT_GT(red.red(), 180);
  EXPECT_LT(red.green(), 80);
  EXPECT_NE(grid->item(0, 2)->background().color(), red);
  grid->setCurrentCell(1, 2);
  EXPECT_FALSE(box.KeyButton(FnKey::F12)->isEnabled());
  EXPECT_EQ(box.KeyButton(FnKey::F12)->text().toStdString(), "F12:");
  grid->setCurrentCell(0, 2);
  EXPECT_TRUE(box.KeyButton(FnKey::F12)->isEnabled());

  // F1 to F8 do nothing; Enter chooses the row.
  box.show();
  // F1 to F8 have no captions, so pressing them neither closes the window nor shows anything.
  // Enter then chooses the current row 0, closing with result 1 and data path folder 1.
  for (int key = Qt::Key_F1; key <= Qt::Key_F8; ++key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
  }
  EXPECT_TRUE(box.isVisible());
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(app::SystemDef().DataPath, "");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&box, &enter);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), 1);
  EXPECT_EQ(app::SystemDef().DataPath, Folder(1));
}

// Opened through the launcher as the wizard opens it: the keyboard is on the grid's current row, and
// every way out other than a choice answers "cancelled" (2).
TEST_F(Selection, TheDialogOpensOnTheCurrentRowAndEveryWayOutIsACancel) {
  // The dialog is opened through the launcher, with every wizard line except the last
  // (FormStyle=2) joined by newlines.
  app::ProcessHooks().LaunchHook = app::LaunchProcess;
  RegisterDataSentakuBox();
  std::string params;
  for (size_t i = 0; i + 1 < kWizardLines.size(); ++i) params += kWizardLines[i] + "\n";
  using Leave = std::function<void(TDataSentakuBox*)>;
  // Builds a way out that presses a key on whichever widget has the focus, or on the box itself if
  // none has.
  auto key = [](int k) {
    return [k](TDataSentakuBox* box) {
      QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
      QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &press);
    };
  };
  struct Case {
    const char* name;
    Leave leave;
  } cases[] = {
      {"Escape on the focused widget", key(Qt::Key_Escape)},
      {"the window closed", [](TDataSentakuBox* box) { box->close(); }},
      {"the ESC button", [](TDataSentakuBox* box) { box->KeyButton(FnKey::Esc)->click(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app::SystemDef().DataPath = Folder(2);
    QWidget* focused = nullptr;
    int current = -1;
    bool spaceToggled = true;
    int modalResult = -1;
    // Fires inside the dialog's modal loop. With no focused widget the box is rejected so the
    // launch returns. Otherwise it records the focused widget and the grid's current row, and
    // presses space there to show automation is not toggled. It then leaves the way the case says
    // and reads the modal result.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
      if (!box) return;
      QApplication::setActiveWindow(box);
      focused = box->focusWidget();
      if (!focused) {
        box->reject();
        return;
      }
      current = box->Grid()->currentRow();
      // A space where the keyboard is does not change the automation setting.
      auto* automation = box->findChild<QCheckBox*>("cboxKyoyuDataAuto");
      bool before = automation->isChecked();
      QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      QApplication::sendEvent(focused, &space);
      QApplication::sendEvent(focused, &spaceUp);
      spaceToggled = automation->isChecked() != before;
      c.leave(box);
      modalResult = box->Logic().ModalResult();
    });
    // Each way out answers 2 and leaves the data path at folder 2. The deferred delete is flushed
    // so the dialog is gone before the next case.
    EXPECT_EQ(app::LaunchProcess(kDataSentakuProcess, 1, params), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(focused, nullptr);
    EXPECT_EQ(focused ? focused->objectName().toStdString() : "", "PerfectGrid1");
    EXPECT_EQ(current, 1) << "the row of the previous folder";
    EXPECT_FALSE(spaceToggled);
    EXPECT_EQ(modalResult, 2);
    EXPECT_EQ(app::SystemDef().DataPath, Folder(2));
  }
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Nothing passes the conditions: only ESC works.
TEST_F(Selection, OnAnEmptyGridOnlyEscWorks) {
  // With nothing passing the conditions, every button and the automation box are off. Enter does
  // nothing, and Escape closes with result 2 in both the window and its logic.
  TDataSentakuBox box;
  box.SetParams({"SyoriType=3", "JyokenSet=1", "DataType=2", "CodeType=4"});
  box.PrepareList();
  ASSERT_EQ(box.Grid()->rowCount(), 0);
  for (const char* name : {"btnListUpdate", "btnDataInfo", "btnKyoyuDataDown", "btnKyoyuDataUp"})
    EXPECT_FALSE(box.findChild<QPushButton*>(name)->isEnabled()) << name;
  EXPECT_FALSE(box.findChild<QCheckBox*>("cboxKyoyuDataAuto")->isEnabled());
  for (FnKey k : {FnKey::F1, FnKey::F12}) EXPECT_FALSE(box.KeyButton(k)->isEnabled());
  EXPECT_TRUE(box.KeyButton(FnKey::Esc)->isEnabled());
  box.show();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&box, &enter);
  EXPECT_TRUE(box.isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&box, &escape);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), 2);
  EXPECT_EQ(box.Logic().ModalResult(), 2);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

// Sends a press and the matching release to one widget, as a real key stroke arrives.
void Key(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(to, &release);
}

// Tab leaves the list as it leaves a native list view (the arrows move within it) and reaches every
// tool of the window, each showing that it has the keyboard; Shift+Tab goes the other way.
TEST_F(Selection, TabLeavesTheListAndReachesEveryTool) {
  TDataSentakuBox box;
  box.SetParams(kWizardLines);
  box.PrepareList();
  box.show();
  // The window must become active before the focus can move; the loop allows up to 100 passes of
  // the event queue.
  box.activateWindow();
  for (int i = 0; i < 100 && !box.isActiveWindow(); ++i) QApplication::processEvents();
  QTableWidget* grid = box.Grid();
  ASSERT_EQ(box.focusWidget(), grid);
  grid->setCurrentCell(0, 2);
  // The down arrow moves the current row. Tab then steps through the tools, at most twelve steps,
  // until the focus returns to the grid.
  Key(grid, Qt::Key_Down);
  EXPECT_EQ(grid->currentRow(), 1) << "the arrows move within the list";
  std::vector<std::string> reached;
  for (int i = 0; i < 12; ++i) {
    Key(box.focusWidget(), Qt::Key_Tab);
    QWidget* w = box.focusWidget();
    if (w == grid) break;
    reached.push_back(w->objectName().toStdString());
    EXPECT_TRUE(w->hasFocus() || !box.isActiveWindow()) << reached.back();
  }
  EXPECT_EQ(reached, (std::vector<std::string>{"cboxKyoyuDataAuto", "btnListUpdate", "btnDataInfo", "btnSort"}));
  EXPECT_TRUE(box.testAttribute(Qt::WA_KeyboardFocusChange)) << "the focus is drawn";
  EXPECT_EQ(grid->currentRow(), 1) << "Tab did not move the row";
  // Shift+Tab from the grid goes back to the last tool, btnSort.
  Key(grid, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(box.focusWidget()->objectName().toStdString(), "btnSort");
  box.reject();
}

// The list is sorted from the keyboard with 「並べ替え」 as with a click on a header, and the header shows
// the order.
TEST_F(Selection, TheListIsSortedFromTheKeyboardAndShowsItsOrder) {
  TDataSentakuBox box;
  box.SetParams(kWizardLines);
  box.PrepareList();
  box.show();
  // The header starts out showing ascending order on column 0.
  QHeaderView* header = box.Grid()->horizontalHeader();
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  auto* sort = box.findChild<QPushButton*>("btnSort");
  ASSERT_NE(sort, nullptr);
  EXPECT_EQ(sort->text().toStdString(), "並べ替え(&S)");
  // The menu opened from the button, its entry chosen with the arrows and Enter.
  auto choose = [&](const QString& column) {
    // Space on the button opens its menu. The timer fires 50 ms later and presses Down, at most
    // ten times, until the entry starting with the column's title is active, then presses Enter.
    QTimer::singleShot(50, [column] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (int i = 0; i < 10 && !(menu->activeAction() && menu->activeAction()->text().startsWith(column)); ++i)
        Key(menu, Qt::Key_Down);
      Key(menu, Qt::Key_Return);
    });
    Key(sort, Qt::Key_Space);
  };
  auto codes = [&] {
    std::vector<std::string> c;
    for (int r = 0; r < box.Grid()->rowCount(); ++r) c.push_back(box.Grid()->item(r, 1)->text().toStdString());
    return c;
  };
  // Choosing コード sorts the codes ascending, and choosing it again reverses them exactly.
  choose(QStringLiteral("コード"));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  std::vector<std::string> ascending = codes();
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end())) << ::testing::PrintToString(ascending);
  choose(QStringLiteral("コード"));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder) << "the same column again turns the order";
  std::vector<std::string> descending = codes();
  EXPECT_EQ(descending, std::vector<std::string>(ascending.rbegin(), ascending.rend()));
  // A click on a header moves the indicator too.
  Q_EMIT header->sectionClicked(3);
  // A header click moves the indicator; the click on column 0 puts it back before the window is
  // rejected.
  EXPECT_EQ(header->sortIndicatorSection(), 3);
  Q_EMIT header->sectionClicked(0);
  box.reject();
}

TEST_F(Selection, TheLauncherOpensTheDialogModallyAndBringsBackItsResult) {
  app::ProcessHooks().LaunchHook = app::LaunchProcess;
  RegisterDataSentakuBox();
  app::SystemDef().DataPath = Folder(2);
  std::string title;
  int rows = -1;
  bool busy = true;
  // Inside the modal loop the test checks the busy cursor, reads the title and the row count, and
  // chooses row 0 with F12.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
    if (!box) return;
    busy = ScreenCursor().IsBusy();
    title = box->windowTitle().toStdString();
    rows = box->Grid()->rowCount();
    box->Grid()->setCurrentCell(0, 2);
    box->KeyButton(FnKey::F12)->click();
  });
  std::string params;
  for (size_t i = 0; i + 1 < kWizardLines.size(); ++i) params += kWizardLines[i] + "\n";
  // The launch answers 1 and the data path becomes folder 1, with no busy cursor during or after
  // the dialog.
  EXPECT_EQ(app::ProcessHooks().LaunchHook(kDataSentakuProcess, 1, params), 1);
  EXPECT_EQ(title, "データ選択");
  EXPECT_EQ(rows, 6);
  EXPECT_FALSE(busy) << "no hourglass over the dialog";
  EXPECT_FALSE(ScreenCursor().IsBusy());
  EXPECT_EQ(app::SystemDef().DataPath, Folder(1));

  // ESC cancels: the previous folder stays.
  QTimer::singleShot(0, [] {
    if (auto* box = QApplication::activeModalWidget()) box->close();
  });
  // Closing the window answers 2, and the data path keeps folder 1.
  EXPECT_EQ(app::LaunchProcess(kDataSentakuProcess, 1, params), 2);
  EXPECT_EQ(app::SystemDef().DataPath, Folder(1));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Without the system database the window does not start.
  db::DM().DisconnectDef();
  boxes_->Clear();
  // With the system database closed the launch answers -1 with an initialisation failure message.
  // With it open again, a processing type of 7 also answers -1, with the range message.
  EXPECT_EQ(app::LaunchProcess(kDataSentakuProcess, 1, params), -1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"データ選択画面の初期化に失敗しました。\r処理を終了します。"});
  // A processing type out of range.
  ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  boxes_->Clear();
  EXPECT_EQ(app::LaunchProcess(kDataSentakuProcess, 1, "SyoriType=7"), -1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"処理タイプに範囲外の値が設定されました。"});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace rendo::selection

// The application object lives on main's stack, so that it goes before the toolkit's own statics.
int main(int argc, char** argv) {
  // Uses the offscreen platform unless the environment chooses one, so the window tests run
  // without a display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The QApplication must exist before any test builds a widget, so it is made before the tests
  // are set up and run.
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
