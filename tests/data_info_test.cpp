// A data set's basic information and its folder's information file, against the stand-in installation.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/acc_info.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "db/registers.h"
#include "db/system_settings.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/protect.h"
#include "tests/standin_session.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::db {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

Date D(int y, int m, int d) { return *Date::Encode(y, m, d); }

// Corporation 1 with protected texts, medical corporation 2, individual clinic 3 without an
// information file, an old data set 8 without the newer ACCDEF1 columns, a refused corporation 11.
class DataInfo : public ::testing::Test {
 protected:
  // Builds the one installation every test in this suite shares: two operator entries and data
  // sets 1, 2, 3, 8 and 11. The tests below rely on each record having exactly the traits set
  // here. The third argument of DataSetEntry is the code type; clinic 3 uses type 3 and the
  // refused corporation 11 uses type 2.
  static void SetUpTestSuite() {
    auto corp = test::DataSetEntry(1, standin::BookKind::Corporation, 1, 1);
    corp.protectedTexts = true;
    auto medical = test::DataSetEntry(2, standin::BookKind::MedicalCorporation, 1, 2);
    auto clinic = test::DataSetEntry(3, standin::BookKind::Individual, 3, 3);
    // Record 3 starts with no ldacc.ini, which lets
    // ReadingAFolderCreatesAMissingFileAndToleratesGarbage watch the file being created on its
    // first reading.
    clinic.withInfoFile = false;
    auto old = test::DataSetEntry(8, standin::BookKind::Corporation, 1, 8);
    // An older plan version plus legacy columns gives record 8 an ACCDEF1 without the newer
    // columns, and its VerMajor reads back as 9.
    old.plan.version = "9.5.0";
    old.legacyColumns = true;
    // A corporation with code type 2 is what DataTypeRefusal rejects, so loading record 11 fails
    // with the "(CodeType=2)" suffix.
    auto refused = test::DataSetEntry(11, standin::BookKind::Corporation, 2, 11);
    installation_.Create({{10, "管理者", "admin", 9}, {11, "経理 花子", "hanako", 1}}, {corp, medical, clinic, old, refused});
  }
  // Removes the shared installation once, after the suite's last test.
  static void TearDownTestSuite() { installation_.Remove(); }

  // Routes message boxes into boxes_ before anything can show one, then opens a layout over the
  // shared root and begins a session as operator 100000011. Load and the data module calls below
  // need that session.
  void SetUp() override {
    SetMessageService(boxes_);
    layout_ = std::make_unique<standin::Layout>(installation_.Root());
    test::BeginOperatorSession(*layout_, 100000011, "経理 花子");
  }
  // Frees the data module so no connection carries over into the next test, then detaches the
  // scripted message service.
  void TearDown() override {
    FreeDM();
    SetMessageService(nullptr);
  }

  // Connects to the record's folder without marking it in use, then reads the basic information.
  // It returns false if either step fails, and the failure text is then left in boxes_.
  bool Load(int rec) {
    if (!DM().fnAccDatConnected("", layout_->DataFolder(rec), db::InUse::Leave)) return false;
    return fnGetAccInfo();
  }
  // A data set of the schema without any rows, in the folder.
  static std::string EmptyDataSet(const std::string& folder) {
    // The folder has to exist before ldacc.fdb is created in it.
    fs::create_directories(folder);
    fb::Database d;
    d.Create(folder + "/ldacc.fdb", {"LEDRA", "tarnel", "SJIS_0208", "", false});
    // Running the data schema script leaves every table present but empty. With no ACCDEF1 row,
    // fnGetAccInfo fails with kAccDef1Missing.
    d.ExecuteScript(ReadWholeFile(standin::SchemaFolder() + "/data.sql"));
    return folder;
  }
  // Returns an empty string when no box was shown, so a failure message never indexes an empty
  // list.
  std::string FirstBox() const { return boxes_->Boxes().empty() ? "" : boxes_->Boxes()[0].text; }

  // Shared by every test of the fixture; the definition below gives it storage.
  static test::SuiteInstallation installation_;
  std::unique_ptr<standin::Layout> layout_;
  // The fixture object is created anew for each test, so each test starts with an empty list of
  // boxes.
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};
test::SuiteInstallation DataInfo::installation_;

// The corporation (1) and the medical corporation (3) accept only code type 1. Only the individual
// kind (2) names code systems, for types 1 to 4. An unknown data type is refused with its own
// number, whatever the code type. For example, (2, 5) gives the kind 個人, an empty code name and
// kCodeTypeRefused followed by "(CodeType=5)".
TEST(DataKinds, NamesAndRefusals) {
  struct Case {
    int dataType, codeType;
    const char* kind;
    const char* code;
    std::string refusal;
  } cases[] = {
      {1, 1, "法人", "", ""},
      {2, 1, "個人", "一般", ""},
      {2, 2, "個人", "不動産", ""},
      {2, 3, "個人", "クリニック", ""},
      {2, 4, "個人", "農業", ""},
      {3, 1, "医療法人", "", ""},
      {1, 2, "法人", "", std::string(kCodeTypeRefused) + "(CodeType=2)"},
      {3, 0, "医療法人", "", std::string(kCodeTypeRefused) + "(CodeType=0)"},
      {2, 5, "個人", "", std::string(kCodeTypeRefused) + "(CodeType=5)"},
      {4, 1, "", "", std::string(kDataTypeRefused) + "(DataType=4)"},
      {0, 1, "", "", std::string(kDataTypeRefused) + "(DataType=0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.codeType));
    EXPECT_EQ(DataKindName(c.dataType), c.kind);
    EXPECT_EQ(CodeSystemName(c.dataType, c.codeType), c.code);
    EXPECT_EQ(DataTypeRefusal(c.dataType, c.codeType), c.refusal);
  }
}

// A text protected by the tool must not contain the plain text, must differ each time it is
// protected and must read back through ProtectCheck. A tampered text, an unprotected text or a
// missing library all read back empty.
TEST(Protection, TheLibraryGivesBackWhatTheToolProtected) {
  std::string lib = standin::ProtectLibrarySource();
  std::string stored = standin::ProtectText(lib, "秘密の値");
  EXPECT_EQ(stored.find("秘密"), std::string::npos);
  EXPECT_EQ(ProtectCheck(lib, stored), "秘密の値");
  EXPECT_NE(standin::ProtectText(lib, "秘密の値"), stored) << "salted";
  std::string tampered = stored;
  // Switching the last character between '0' and '1' changes exactly one character, whatever the
  // stored text ends with.
  tampered[tampered.size() - 1] = tampered.back() == '0' ? '1' : '0';
  EXPECT_EQ(ProtectCheck(lib, tampered), "") << "a text it did not make is refused";
  EXPECT_EQ(ProtectCheck(lib, "plain"), "");
  EXPECT_EQ(ProtectCheck("/nonexistent/QxProtect.so", stored), "") << "no library: no answer";
}

// Scrambling keeps the length, so 8 characters in give 8 out. Unscrambling stops at the given
// limit or at the first character it cannot map, and a password containing a blank throws.
TEST(Protection, PasswordScramblingRoundTripsAndStops) {
  std::string key = "LedraCorvix";
  std::string stored = ScramblePassword("Secret12", key);
  EXPECT_NE(stored, "Secret12");
  EXPECT_EQ(stored.size(), 8u);
  EXPECT_EQ(UnscramblePassword(stored, key, 8), "Secret12");
  EXPECT_NE(UnscramblePassword(stored, "OtherKey", 8), "Secret12");
  // A 12-letter password read back with a limit of 8 yields its first 8 letters.
  EXPECT_EQ(UnscramblePassword(ScramblePassword("abcdefghijkl", key), key, 8), "abcdefgh") << "the limit";
  // Replacing the fourth character with '-' cuts the result to the three letters before it.
  EXPECT_EQ(UnscramblePassword(stored.substr(0, 3) + "-" + stored.substr(4), key, 8), "Sec") << "ends at a stranger";
  EXPECT_EQ(UnscramblePassword(stored, "", 8), "");
  EXPECT_THROW(ScramblePassword("pass word", key), std::invalid_argument);
  // The same letter at different places scrambles differently: a running key, not a fixed table.
  std::string same = ScramblePassword("aaaa", key);
  // If scrambling used a fixed table, "aaaa" would give three equal leading characters.
  EXPECT_FALSE(same[0] == same[1] && same[1] == same[2]);
}

// AccInfo is reset before each load so that a value left by the previous record cannot satisfy the
// check. The refused record's box is kAccInfoFailed, two carriage returns, the details header, a
// carriage return and then the refusal with its suffix.
TEST_F(DataInfo, KindsAreNamedAndARefusedCodeSystemFailsWithItsSuffix) {
  struct Case {
    int rec;
    bool loaded;
    const char* kindText;
  } cases[] = {{1, true, "法人"}, {2, true, "医療法人"}, {3, true, "個人／クリニック"}, {11, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rec);
    boxes_->Clear();
    AccInfo() = {};
    EXPECT_EQ(Load(c.rec), c.loaded);
    if (c.loaded) {
      EXPECT_EQ(AccInfo().KindText, c.kindText);
      EXPECT_TRUE(boxes_->Boxes().empty()) << FirstBox();
    } else {
      EXPECT_EQ(FirstBox(), std::string(kAccInfoFailed) + "\r\r[詳細情報]\r" + kCodeTypeRefused + "(CodeType=2)");
      // A failed load must not leave the data transaction open.
      EXPECT_FALSE(DM().IBTransactionDAT.Active());
    }
    // Disconnects after a failed load too, so the next record connects fresh.
    DM().AccDatDisConnect(layout_->DataFolder(c.rec), db::OnClose::Close);
  }
}

TEST_F(DataInfo, TheCorporationsBasicInformationRegistersAndProtectedTexts) {
  ASSERT_TRUE(Load(1)) << FirstBox();
  const TAccInfoRec& a = AccInfo();
  EXPECT_EQ(a.Shougou, "会社1");
  EXPECT_EQ(a.SCode1, "001");
  EXPECT_EQ(a.Kishu, D(2024, 4, 1));
  EXPECT_EQ(a.Kimatu, D(2025, 3, 31));
  EXPECT_EQ(a.KaisiNo, 1);
  EXPECT_EQ(a.Sime, 99);
  EXPECT_EQ(a.NewTaxRate[3], 10);
  EXPECT_EQ(a.Yakumei[0], "代表取締役");
  EXPECT_EQ(a.GenkaHword[5], "外注費");
  EXPECT_EQ(a.TotalNames.at("5880"), "当期製品製造原価");
  for (const char* name : {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口", "受取手形", "割引手形", "裏書手形"}) {
    ASSERT_NE(a.SystemAccount(name), nullptr) << name;
    EXPECT_FALSE(a.SystemAccount(name)->KCode.empty()) << name;
  }
  // The system account 事業主貸 exists only for the individual kind (2), so a corporation has none.
  EXPECT_EQ(a.SystemAccount("事業主貸"), nullptr) << "kind 2 only";
  EXPECT_EQ(a.VerMajor, 10);
  EXPECT_EQ(a.KamokuKeta, 3) << "a stored register";
  EXPECT_EQ(a.KobetuGenkaName, "個別原価") << "a missing register gives its default";
  // Asking again with a different default still returns 個別原価, which shows the first read stored
  // its default in the register.
  EXPECT_EQ(std::get<std::string>(GetAccReg("基本設定", "個別原価別名", kTypeText, "別の既定値")), "個別原価")
      << "and stores it";
  EXPECT_EQ(a.UseMyNumber, 1);
  EXPECT_EQ(a.MyNumberKey, standin::kDemoMyNumberKey);
  EXPECT_EQ(a.MyNumberValue, standin::kDemoMyNumberValue);
  // From version 10 the password is stored scrambled; reading it unscrambles and trims it.
  EXPECT_EQ(a.DataPassword, standin::kDemoDataPasswordV2) << "version 10: the scrambled form, trimmed";
  EXPECT_EQ(a.SitenFlag, 1) << "no branch management";
  DM().AccDatDisConnect(layout_->DataFolder(1), db::OnClose::Close);

  // Without the protection library or the key word the texts come out empty, the load still succeeds.
  app::SystemDef().AppDir = layout_->root;
  // Clearing the key word leaves the texts unreadable, yet fnGetAccInfo must still succeed.
  app::App().AppInfo.Protect.PasswordKey.clear();
  ASSERT_TRUE(Load(1));
  EXPECT_EQ(AccInfo().MyNumberKey, "");
  EXPECT_EQ(AccInfo().DataPassword, "");
}

// In a medical corporation, the system account 繰越利益剰余金 points at the account ACCDEF2 names 前期繰越利益.
// The query reads that code inside its own committed transaction. SitenFlag is 0 here because
// branch management is on and the operator's option bit is unset.
TEST_F(DataInfo, TheMedicalCorporationsCarriedProfitStandsForRetainedEarnings) {
  ASSERT_TRUE(Load(2)) << FirstBox();
  auto q = DM().CreateAccQuery("ACCDAT", 0);
  DM().IBTransactionDAT.Start();
  q->SetSQL("SELECT KCODE FROM ACCDEF2 WHERE KNAME=:N");
  q->SetParam("N", std::string("前期繰越利益"));
  q->Open();
  std::string carried = q->FieldByName("KCODE").AsString();
  q->Close();
  DM().IBTransactionDAT.Commit();
  ASSERT_NE(AccInfo().SystemAccount("繰越利益剰余金"), nullptr);
  EXPECT_EQ(AccInfo().SystemAccount("繰越利益剰余金")->KCode, carried);
  EXPECT_NE(AccInfo().SystemAccount("給料"), nullptr);
  EXPECT_EQ(AccInfo().SystemAccount("受取手形"), nullptr);
  EXPECT_TRUE(AccInfo().IsFacilityBased());
  EXPECT_EQ(AccInfo().SitenFlag, 0) << "branch management on, and the operator's option bit is not set";
  SysDef().Reserve4 = 8;
  ASSERT_TRUE(fnGetAccInfo());
  EXPECT_EQ(AccInfo().SitenFlag, 1);
  SysDef() = {};
}

TEST_F(DataInfo, AnOldDataSetWithoutTheNewerColumnsAndTheOldPasswordForm) {
  ASSERT_TRUE(Load(8)) << FirstBox();
  EXPECT_EQ(AccInfo().VerMajor, 9);
  EXPECT_EQ(AccInfo().Kurikosi1, 0);
  EXPECT_EQ(AccInfo().GenkaHword[5], "");
  EXPECT_EQ(AccInfo().WebHolder, "");
  EXPECT_EQ(AccInfo().GenkaHword[0], "当期製品製造原価");

  // Up to version 6 the password is the plain text, trimmed of half- and full-width blanks.
  DM().IBTransactionDAT.Start();
  // The stored password has a full-width blank, a half-width blank and a trailing full-width
  // blank. Lowering MAJOR to 6 makes the next read treat it as plain text, so it comes back as
  // "abc12".
  PutAccReg("基本設定", "データパスワード", kTypeText, std::string("　 abc12　"));
  auto q = DM().CreateAccQuery("ACCDAT", 0);
  q->SetSQL("UPDATE ACCVERSION SET MAJOR=6");
  q->ExecSQL();
  DM().IBTransactionDAT.Commit();
  ASSERT_TRUE(fnGetAccInfo());
  EXPECT_EQ(AccInfo().DataPassword, "abc12");
}

// First, a bare schema fails because it has no ACCDEF1 row. Then, with a row added, a print-period
// register holding text that cannot be converted fails too. The box starts with kAccInfoFailed,
// names the offending value, and no transaction is left open.
TEST_F(DataInfo, MissingRowsAndUnconvertibleRegistersFailWithTheMessage) {
  TempDir dir;
  std::string folder = EmptyDataSet(dir / "bare");
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Leave));
  EXPECT_FALSE(fnGetAccInfo());
  EXPECT_EQ(FirstBox(), std::string(kAccInfoFailed) + "\r\r[詳細情報]\r" + kAccDef1Missing);

  boxes_->Clear();
  DM().IBTransactionDAT.Start();
  auto q = DM().CreateAccQuery("ACCDAT", 0);
  q->SetSQL("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE) VALUES (1, 1, 1)");
  q->ExecSQL();
  PutAccReg("基本設定", "印刷用期間（期首）", kTypeText, std::string("令和九年"));
  DM().IBTransactionDAT.Commit();
  EXPECT_FALSE(fnGetAccInfo());
  // rfind with position 0 matches only at the start, so this checks the box begins with
  // kAccInfoFailed.
  EXPECT_EQ(FirstBox().rfind(kAccInfoFailed, 0), 0u);
  EXPECT_NE(FirstBox().find("令和九年"), std::string::npos);
  EXPECT_FALSE(DM().IBTransactionDAT.Active());
}

// WriteIniFile keeps sections it does not write, such as OTHER, and drops DATASTS keys it does not
// write, such as STALE. It writes its keys in a fixed order, in CP932 with CRLF line ends.
// VERSION1 comes from VerMajor 10 as "10.0.0", and VERSION2 is VerName as given.
TEST_F(DataInfo, TheInformationFileIsWrittenInItsOrderAndEachSectionErasedFirst) {
  TempDir dir;
  test::WriteCp932(dir / "ldacc.ini", "[OTHER]\r\nKEEP=1\r\n[DATASTS]\r\nSTALE=9\r\nSTATUS=7\r\n");
  TDataInfomationRec rec;
  rec.Status = 2;
  rec.StatusOpCode = 100000011;
  rec.StatusOperator = "経理 花子";
  rec.ListName = "一覧名";
  rec.Code = "0001";
  rec.DataKbn = 1;
  rec.CodeKbn = 1;
  rec.CompanyName = "株式会社";
  rec.CompanyKana = "ｶﾌﾞｼｷｶﾞｲｼｬ";
  rec.FiscalYear = 21;
  rec.PeriodStart = "2024/04/01";
  rec.PeriodEnd = "2025/03/31";
  rec.Siwake = 120;
  rec.TotalSiwake = 125;
  rec.VerMajor = 10;
  rec.VerName = "10.0";
  TDataInfomation(0).WriteIniFile(dir.Path(), "", rec);
  EXPECT_EQ(test::ReadBytes(dir / "ldacc.ini"),
            ToCp932("[OTHER]\r\nKEEP=1\r\n"
                    "[DATASTS]\r\nSTATUS=2\r\nOPCODE=100000011\r\nOPERATOR=経理 花子\r\nSHARE_STATUS=1\r\nUPDATE_LOCK=0\r\n"
                    "[DATAINFO]\r\nDATALISTNAME=一覧名\r\nCODE=0001\r\nDATAKBN=1\r\nCODEKBN=1\r\nSHOUGOU=株式会社\r\n"
                    "KANA=ｶﾌﾞｼｷｶﾞｲｼｬ\r\nNENDO=21\r\nKISHU=2024/04/01\r\nKIMATU=2025/03/31\r\nTANTO=0\r\nSITEN=0\r\n"
                    "SITENCNT=0\r\nBUMON=0\r\nBUMONCNT=0\r\nSIWAKE=120\r\nTOTALSIWAKE=125\r\nVERSION1=10.0.0\r\n"
                    "VERSION2=10.0\r\nGASSANKBN=0\r\nUSEMYNUMBER=0\r\n"));

  // Reading gives the record back.
  TDataInfomationRec back;
  // The data file name is set before reading the folder back.
  app::SystemDef().DataFile = "ldacc.fdb";
  TDataInfomation(0).ReadIniFile("", dir.Path(), back);
  EXPECT_EQ(back.Status, 2);
  EXPECT_EQ(back.StatusOperator, "経理 花子");
  EXPECT_EQ(back.CompanyKana, "ｶﾌﾞｼｷｶﾞｲｼｬ");
  EXPECT_EQ(back.VerMajor, 10);
  EXPECT_EQ(back.TotalSiwake, 125);

  // The share state with its holder, then cleared; in client/server mode nothing is written.
  TDataInfomation(0).SetShareStatus(dir.Path(), 2);
  IniFile taken(dir / "ldacc.ini");
  EXPECT_EQ(taken.ReadString("DATASTS", "SHARE_OPCODE"), "100000011");
  TDataInfomation(0).SetShareStatus(dir.Path(), 1);
  EXPECT_FALSE(IniFile(dir / "ldacc.ini").ValueExists("DATASTS", "SHARE_OPERATOR"));
  std::string before = test::ReadBytes(dir / "ldacc.ini");
  // Instances built with 1 write nothing, so the bytes stay equal to before and no missing folder
  // is created.
  TDataInfomation(1).SetStatus(dir.Path(), 10);
  TDataInfomation(1).SetShareStatus(dir.Path(), 2);
  TDataInfomation(1).WriteIniFile(dir.Path(), "", rec);
  EXPECT_EQ(test::ReadBytes(dir / "ldacc.ini"), before);
  TDataInfomation(1).SetStatus(dir / "elsewhere", 10);
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
}

// Reading record 3's folder fills the record from its database, creates the file and then
// disconnects. An empty folder reads as kStateNone, and garbage reads as defaults with normal
// states.
TEST_F(DataInfo, ReadingAFolderCreatesAMissingFileAndToleratesGarbage) {
  std::string folder = layout_->DataFolder(3);
  ASSERT_FALSE(fs::exists(folder + "/ldacc.ini"));
  TDataInfomationRec rec;
  TDataInfomation info(0);
  info.ReadIniFile("", folder, rec);
  EXPECT_TRUE(boxes_->Boxes().empty()) << FirstBox();
  ASSERT_TRUE(fs::exists(folder + "/ldacc.ini")) << "created on first reading";
  EXPECT_EQ(rec.Status, kStateNormal);
  EXPECT_EQ(rec.CompanyName, "会社3");
  EXPECT_EQ(rec.DataKbn, 2);
  EXPECT_EQ(rec.CodeKbn, 3);
  EXPECT_EQ(rec.PeriodStart, "2024/04/01");
  EXPECT_GT(rec.Siwake, 0);
  EXPECT_EQ(rec.VerName, "10.0");
  EXPECT_FALSE(DM().IBDatabaseDAT.Connected());

  // No database and no file: no data.
  TempDir empty;
  info.ReadIniFile("", empty.Path(), rec);
  EXPECT_EQ(rec.Status, kStateNone);
  // A file of garbage: every key at its default, the states normal.
  std::string garbage = "\x81\xff";
  // A std::string built from a const char* literal stops at the first NUL, so the NUL byte is
  // appended on its own.
  garbage += '\0';
  garbage += "garbage=\x82\r\n[DATASTS]\r\nSTATUS=abc\r\nOPERATOR=\x82\r\n";
  test::WriteBytes(empty / "ldacc.ini", garbage);
  info.ReadIniFile("", empty.Path(), rec);
  EXPECT_EQ(rec.Status, kStateNormal);
  EXPECT_EQ(rec.ShareStatus, 1);
  EXPECT_EQ(rec.CompanyName, "");
  // A blank folder is not read at all.
  rec.Status = 42;
  // A folder name of only a blank is skipped, so the status set beforehand survives.
  info.ReadIniFile("", " ", rec);
  EXPECT_EQ(rec.Status, 42);
}

// A register that refuses the combined-data kind: the rest of the information is read, the kind reads
// as not combined, nothing is reported and nothing is left open.
TEST_F(DataInfo, ARefusedCombinedDataKindReadsAsNotCombined) {
  // Builds a bare data set with one ACCDEF1 row and the ＃USE register set to 1. A trigger then
  // refuses every insert into ACCREG, so storing the combined-data kind's default fails. GassanKbn
  // starts at 7 to prove the read overwrites it with 0.
  TempDir dir;
  std::string folder = EmptyDataSet(dir / "refusing");
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Leave));
  DM().IBTransactionDAT.Start();
  auto q = DM().CreateAccQuery("ACCDAT", 0);
  q->SetSQL("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU) VALUES (1, 1, 1, :SHOUGOU)");
  q->SetParam("SHOUGOU", std::string("株式会社髙橋"));
  q->ExecSQL();
  PutAccReg("基本設定", "＃USE", kTypeInteger, int64_t{1});
  DM().IBTransactionDAT.Commit();
  // From now on no register row can be added: the missing kind's default is refused.
  DM().IBDatabaseDAT.ExecuteScript(
      "CREATE EXCEPTION REFUSED 'refused';\n"
      "SET TERM ^ ;\n"
      "CREATE TRIGGER ACCREG_REFUSED FOR ACCREG BEFORE INSERT AS BEGIN EXCEPTION REFUSED; END^\n"
      "SET TERM ; ^\n");

  TDataInfomationRec rec;
  rec.GassanKbn = 7;
  ASSERT_TRUE(TDataInfomation(0).GetDataInfoRec(rec)) << FirstBox();
  EXPECT_EQ(rec.GassanKbn, 0);
  EXPECT_EQ(rec.CompanyName, "株式会社髙橋");
  EXPECT_EQ(rec.UseMyNumber, 1);
  EXPECT_TRUE(boxes_->Boxes().empty()) << FirstBox();
  EXPECT_FALSE(DM().IBTransactionDAT.Active());
  EXPECT_TRUE(DM().IBDatabaseDAT.Connected()) << "connected before, so left connected";
}

// Connecting with Mark writes STATUS 2, the operator and the data set's information. Disconnecting
// with WriteInfo writes STATUS 1 and drops OPERATOR, but keeps the information.
TEST_F(DataInfo, ConnectingWritesTheWholeFileAndTheDataSetsInformation) {
  std::string folder = layout_->DataFolder(1);
  ASSERT_TRUE(DM().fnAccDatConnected("", folder, db::InUse::Mark));
  IniFile inUse(folder + "/ldacc.ini");
  EXPECT_EQ(inUse.ReadString("DATASTS", "STATUS"), "2");
  EXPECT_EQ(inUse.ReadString("DATASTS", "OPERATOR"), "経理 花子");
  EXPECT_EQ(inUse.ReadString("DATAINFO", "SHOUGOU"), "会社1");
  EXPECT_EQ(inUse.ReadString("DATAINFO", "VERSION1"), "10.0.0");
  EXPECT_EQ(inUse.ReadString("DATAINFO", "USEMYNUMBER"), "1");
  TDataInfomationRec rec;
  ASSERT_TRUE(TDataInfomation(0).GetDataInfoRec(rec));
  EXPECT_EQ(std::to_string(rec.Siwake), inUse.ReadString("DATAINFO", "SIWAKE"));
  // TotalSiwake counts the corrected journals too, so it exceeds Siwake for these books.
  EXPECT_GT(rec.TotalSiwake, rec.Siwake) << "the books hold corrected journals";
  ASSERT_TRUE(DM().AccDatDisConnect(folder, db::OnClose::WriteInfo));
  IniFile freed(folder + "/ldacc.ini");
  EXPECT_EQ(freed.ReadString("DATASTS", "STATUS"), "1");
  EXPECT_FALSE(freed.ValueExists("DATASTS", "OPERATOR"));
  EXPECT_EQ(freed.ReadString("DATAINFO", "SHOUGOU"), "会社1");
}

// With the list row locked, instance 1 reads the row from the DATALIST table instead of the file.
// The lock is released before any expectation, so a failing check cannot leave record 2 locked for
// later tests.
TEST_F(DataInfo, AListRowLockedByAnOperatorIsReadInClientServerMode) {
  ASSERT_TRUE(DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  auto q = DM().CreateAccQuery("ACCDEF", 0);
  DM().IBTransactionDEF.Start();
  q->SetSQL("UPDATE DATALIST SET DATALOCK=11, UPDATE_LOCK=1 WHERE REC=2");
  q->ExecSQL();
  DM().IBTransactionDEF.Commit();
  TDataInfomationRec rec;
  TDataInfomation(1).ReadIniFile("", layout_->DataFolder(2), rec);
  DM().IBTransactionDEF.Start();
  q->SetSQL("UPDATE DATALIST SET DATALOCK=0, UPDATE_LOCK=0 WHERE REC=2");
  q->ExecSQL();
  DM().IBTransactionDEF.Commit();
  EXPECT_EQ(rec.Status, kStateLocked);
  // The session logged in as 100000011, but the list row stores the login code 11.
  EXPECT_EQ(rec.StatusOpCode, 11);  // the list keeps the login code
  EXPECT_EQ(rec.StatusOperator, "経理 花子");
  EXPECT_EQ(rec.CompanyName, "会社2");
  EXPECT_EQ(rec.UpdateLockFlag, 1);
  EXPECT_EQ(rec.PeriodEnd, "2025/03/31");
  EXPECT_EQ(DataStateName(rec.Status), "データロック中");
}

}  // namespace
}  // namespace rendo::db
