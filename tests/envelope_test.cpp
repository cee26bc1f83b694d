/*
 * Tests the export frame's constructor-filled fields, how it maps kinds to settings sections, its
 * product registry lookup, when it reads and saves its settings file, and the XML envelope it
 * builds. The fixture loads the installation's app info before each test, builds frames either
 * stand-alone or launched by a caller, and renders an envelope by adding the SYSTEM block and then
 * the BASIC block to a Shift_JIS document. Most tests set frame fields by hand after construction
 * and then compare the rendered text, so each expectation pins one field's effect on the output.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_info.h"
#include "statements/export_frame.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "statements/corporate_tax_frame.h"
#include "tests/test_support.h"

namespace rendo {
namespace {

using test::ReadBytes;
using test::WriteBytes;
using test::WriteCp932;

class Envelope : public test::Installation {
 protected:
  // ReadAppInfo must return 1 for the app directory or the test stops, so no frame is ever built
  // from missing app info.
  void SetUp() override {
    Installation::SetUp();
    app::TAppInfoRec info;
    ASSERT_EQ(app::ReadAppInfo(root_ / "app", info), 1);
    app::CopyAppInfo(info, false);
  }

  // A launched frame has the caller's function number and output path; a stand-alone one neither.
  std::unique_ptr<THojinZeiDataExport> Frame(int32_t functionNumber = 0, const std::string& output = "",
                                             bool launched = false) {
    return std::make_unique<THojinZeiDataExport>(ExePath(), functionNumber, output, launched);
  }

  // The envelope's bytes (in UTF-8 for readability) for a frame set up by the caller.
  static std::string Envelope_(THojinZeiDataExport& f) {
    // The blocks are added in the order they appear in the report, SYSTEM before BASIC, matching
    // the layout the tests expect.
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    f.SetSystemNode(doc);
    f.SetBasicNode(doc);
    // SaveToString yields CP932 bytes; converting them back lets expectations be written as UTF-8
    // literals.
    return FromCp932(doc.SaveToString());
  }
};

// A default frame is for the consolidated tax product: kind RC, prefix RC25 and function 3, with
// ProgramName and ProgramVer taken from the installation.
TEST_F(Envelope, FrameFieldsOfTheConsolidatedTaxProduct) {
  auto f = Frame();
  EXPECT_EQ(f->ExeName, "RENDO");
  EXPECT_EQ(f->FrameIniDir, AppDataDir() + "/ini");
  EXPECT_EQ(f->ProgramName, "Corvix財務 10");
  EXPECT_EQ(f->ProgramVer, "10.2.1");
  EXPECT_EQ(f->WindowTitle, "連結納税のカルデン（平成25年度版 以降） from Corvix財務 10");
  EXPECT_EQ(f->TargetName, "連結納税のカルデン");
  EXPECT_EQ(f->Kind, "RC");
  EXPECT_EQ(f->Prefix, "RC25");
  EXPECT_EQ(f->FunctionId, 3);
  EXPECT_EQ(f->ClosingDay, 99);
  EXPECT_EQ(f->SelectionKind, 1);
  EXPECT_EQ(f->DataVerMajor, "10");
  EXPECT_EQ(f->MinimumVersion, "10.0.0");

  // Passing the corporate product switches kind and prefix to HJ and HJ21, and a launched frame
  // keeps the caller's function number 2 as its FunctionId.
  THojinZeiDataExport corporate(ExePath(), 2, "", true, kCorporateTaxProduct);
  EXPECT_EQ(corporate.Prefix, "HJ21");
  EXPECT_EQ(corporate.Kind, "HJ");
  EXPECT_EQ(corporate.FunctionId, 2);
  EXPECT_EQ(corporate.WindowTitle, "法人税のカルデン（平成21年度版 以降） from Corvix財務 10");
}

TEST_F(Envelope, SelectionKindAndSettingsSectionFollowTheKind) {
  struct Case {
    const char* kind;
    const char* section;
  } cases[] = {{"HJ", "HOJINZEI"},     {"HJ_G", "HOJINZEI_G"},     {"SY", "SYOUHIZEI"},
               {"UG", "UTIWAKESYO"},   {"UG_G", "GAIKYOUSYO"},     {"ST", "SYOTOKUZEI"},
               {"ST_G", "SYOTOKUZEI_G"}, {"RC", "RENKETUNOUZEI"}, {"RC_G", "RENKETUNOUZEI_G"}};
  // Most kinds with a _G suffix get their base section plus _G; UG_G is the exception and maps to
  // GAIKYOUSYO.
  for (const auto& c : cases) EXPECT_EQ(TComDataExport::SettingsSection(c.kind), c.section);
}

TEST_F(Envelope, TheLastMatchingRegistrySubkeyWins) {
  WriteCp932(RegistryPath(),
             "[SOFTWARE\\Corvix\\CorvixZaimu10]\r\nProduct=first\r\nVersion=10.0.1\r\n"
             "[SOFTWARE\\Corvix\\CorvixZaimu09]\r\nProduct=old\r\nVersion=9.9.9\r\n"
             "[SOFTWARE\\Corvix\\CORVIXZAIMU10 Pro]\r\nProduct=second\r\nVersion=10.3.0\r\n"
             "[SOFTWARE\\Corvix\\Tools]\r\nProduct=tools\r\n");
  // Both CorvixZaimu10 and CORVIXZAIMU10 Pro match version 10, despite the different case and the
  // trailing text, and the later section's values (second, 10.3.0) win; Tools never matches.
  EXPECT_EQ(TComDataExport::ReadProductRegistry(10, "Product"), "second");
  EXPECT_EQ(TComDataExport::ReadProductRegistry(10, "Version"), "10.3.0");
  EXPECT_EQ(TComDataExport::ReadProductRegistry(9, "Product"), "old");
  // No section names version 11, so the lookup gives an empty string rather than falling back to
  // another version.
  EXPECT_EQ(TComDataExport::ReadProductRegistry(11, "Product"), "");

  // The same subkey name under a different vendor key does not match.
  WriteCp932(RegistryPath(), "[SOFTWARE\\Other\\CorvixZaimu10]\r\nProduct=x\r\n");
  EXPECT_EQ(TComDataExport::ReadProductRegistry(10, "Product"), "");
  std::filesystem::remove(RegistryPath());
  // With the registry file gone, a new frame's ProgramName is empty.
  EXPECT_EQ(Frame()->ProgramName, "");
}

TEST_F(Envelope, OutputPathIsRememberedOnlyWhenStandAlone) {
  {
    // A frame that ends writes nothing: the settings are saved only when asked.
    auto f = Frame(0, "");
    f->OutputPath = f->RememberedOutput = "/home/u/ended.xml";
  }
  // Destroying a frame never writes the settings file; only SaveTargetSettings does.
  EXPECT_FALSE(std::filesystem::exists(KaruIniPath()));
  {
    auto f = Frame(0, "");
    EXPECT_EQ(f->OutputPath, "");
    // The remembered path is the file written, not the path only tried.
    f->OutputPath = "/home/u/tried.xml";
    f->RememberedOutput = "/home/u/out.xml";
    f->CompanyName = "株式会社テスト";
    f->LastDataPath = "/data/0001";
    f->SaveTargetSettings();
  }
  // EXPORTFILE holds RememberedOutput, so /home/u/tried.xml is never stored.
  IniFile ini(KaruIniPath());
  EXPECT_EQ(ini.ReadString("RENKETUNOUZEI", "EXPORTFILE"), "/home/u/out.xml");
  EXPECT_EQ(ini.ReadString("RENKETUNOUZEI", "KOMONSAKI"), "株式会社テスト");
  EXPECT_EQ(ini.ReadString("RENKETUNOUZEI", "DATA"), "/data/0001");
  // A new stand-alone frame starts with the remembered EXPORTFILE as its OutputPath.
  EXPECT_EQ(Frame()->OutputPath, "/home/u/out.xml");

  // A launched frame takes its caller's path, whatever its function number.
  std::string before = ReadBytes(KaruIniPath());
  struct Case {
    int32_t functionNumber, functionId;
    std::string path;
  };
  // Function number 0 becomes FunctionId 3 while 5 stays 5, and an empty caller path stays empty
  // instead of taking the remembered one.
  for (const Case& c : {Case{5, 5, "/caller/path.xml"}, Case{0, 3, "/caller/出力①.xml"}, Case{0, 3, ""}}) {
    SCOPED_TRACE(c.functionNumber);
    {
      auto launched = Frame(c.functionNumber, c.path, true);
      EXPECT_EQ(launched->OutputPath, c.path);
      // The company name saved above still reaches a launched frame, even though its output path
      // comes only from the caller.
      EXPECT_EQ(launched->CompanyName, "株式会社テスト");
      EXPECT_EQ(launched->FunctionId, c.functionId);
      launched->OutputPath = launched->RememberedOutput = "/changed.xml";
      launched->SaveTargetSettings();
    }
    EXPECT_EQ(ReadBytes(KaruIniPath()), before);  // neither read nor written: the same bytes
  }
}

// Unreadable values read as empty, while the bytes the frame does not own must come through a save
// unchanged.
TEST_F(Envelope, GarbageInTheSettingsFileReadsAsEmptyAndIsNotLost) {
  WriteBytes(KaruIniPath(), "\xFF\x01garbage\r\n[RENKETUNOUZEI]\r\nKOMONSAKI=\xFF\xFF\r\nDATA=/d\r\n[OTHER]\r\nx=\x85\x40\r\n");
  {
    auto f = Frame();
    // KOMONSAKI holds bytes that do not read as text, so CompanyName is empty, while DATA in the
    // same section still reads as /d.
    EXPECT_EQ(f->CompanyName, "");
    EXPECT_EQ(f->LastDataPath, "/d");
    f->SaveTargetSettings();
  }
  std::string after = ReadBytes(KaruIniPath());
  // Both the leading junk line and the foreign [OTHER] section survive SaveTargetSettings byte for
  // byte.
  EXPECT_NE(after.find("\xFF\x01garbage\r\n"), std::string::npos);
  EXPECT_NE(after.find("[OTHER]\r\nx=\x85\x40\r\n"), std::string::npos);
}

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n";
// The SYSTEM block of a default frame: CONNECTEDPROGRAMVER carries MinimumVersion and PROGRAMVER
// carries ProgramVer.
const std::string kSystemRc =
    "<SYSTEM><GYOUMUPREFIX>RC25</GYOUMUPREFIX><VERSION>1</VERSION><FUNCTIONID>3</FUNCTIONID>"
    "<CONNECTEDPROGRAMVER>10.0.0</CONNECTEDPROGRAMVER><PROGRAMNAME>Corvix財務 10</PROGRAMNAME>"
    "<PROGRAMVER>10.2.1</PROGRAMVER></SYSTEM>";
// Only the HJ21 and RC25 layouts include this PATTERN block; HJ19 leaves it out.
const std::string kPattern =
    "<PATTERN><BS><CA><Doubtful>A2</Doubtful></CA><PPE><DepImp>B6</DepImp></PPE>"
    "<IOA><Doubtful>C2</Doubtful><DepImp>D6</DepImp></IOA></BS>"
    "<PL><Sales>E3</Sales><Cos>F1</Cos><Sga>G1</Sga></PL></PATTERN>";
// Dates are written as yyyymmdd, so 1 April 2024 becomes 20240401.
const std::string kDates = "<JIGYOUNENDOFROM>20240401</JIGYOUNENDOFROM><JIGYOUNENDOTO>20250331</JIGYOUNENDOTO>";

TEST_F(Envelope, ConsolidatedTaxEnvelopeByteForByte) {
  auto f = Frame();
  f->CompanyName = "R&D<株>";
  f->StartDate = *Date::Encode(2024, 4, 1);
  f->EndDate = *Date::Encode(2025, 3, 31);
  // The whole file is compared, so the declaration, the element order and the trailing newline are
  // all fixed.
  EXPECT_EQ(Envelope_(*f), kDecl + "<REPORT>" + kSystemRc + "<BASIC><KOMONSAKINAME>R&amp;amp;D&amp;lt;株&amp;gt;</KOMONSAKINAME>" +
                               kDates + kPattern + "</BASIC></REPORT>\n");
}

// In SY layouts, DataType gives HOUJINKOJINKUBUN, simplified tax turns KAZEIKUBUN from 1 to 2 and
// empties SHIIREZEIGAKUKEISAN, and stacking swaps the 2/1 pairs. In ST14 layouts, functions 1 and
// 3 add AOSIROKUBUN and the income kind, and functions 2 and 4 map rounding 0, 1 and 2 to 1, 3 and
// 2, with 7 falling back to 1.
TEST_F(Envelope, BasicBlockOfEveryPrefix) {
  struct Case {
    const char* name;
    const char* prefix;
    int32_t functionId;
    int32_t dataType, simplified, rounding, incomeKind;
    bool stack;
    std::string basic;  // after KOMONSAKINAME
  } cases[] = {
      {"HJ21", "HJ21", 3, 1, 0, 0, 0, false, kDates + kPattern},
      {"HJ19 has no pattern", "HJ19", 3, 1, 0, 0, 0, false, kDates},
      {"UG16", "UG16", 3, 1, 0, 0, 0, false, kDates},
      {"SY13 principle", "SY13", 3, 1, 0, 0, 0, false,
       kDates + "<HOUJINKOJINKUBUN>1</HOUJINKOJINKUBUN><KAZEIKUBUN>1</KAZEIKUBUN>"
                "<KEIKASHOCHIKAZEISHISAN>2</KEIKASHOCHIKAZEISHISAN><URIAGEZEIGAKUKEISAN>1</URIAGEZEIGAKUKEISAN>"
                "<SHIIREZEIGAKUKEISAN>1</SHIIREZEIGAKUKEISAN>"},
      {"SY26 individual, simplified, stacking", "SY26", 3, 2, 1, 0, 0, true,
       kDates + "<HOUJINKOJINKUBUN>2</HOUJINKOJINKUBUN><KAZEIKUBUN>2</KAZEIKUBUN>"
                "<KEIKASHOCHIKAZEISHISAN>1</KEIKASHOCHIKAZEISHISAN><URIAGEZEIGAKUKEISAN>2</URIAGEZEIGAKUKEISAN>"
                "<SHIIREZEIGAKUKEISAN/>"},
      {"SY26 stacking", "SY26", 3, 1, 0, 0, 0, true,
       kDates + "<HOUJINKOJINKUBUN>1</HOUJINKOJINKUBUN><KAZEIKUBUN>1</KAZEIKUBUN>"
                "<KEIKASHOCHIKAZEISHISAN>1</KEIKASHOCHIKAZEISHISAN><URIAGEZEIGAKUKEISAN>2</URIAGEZEIGAKUKEISAN>"
                "<SHIIREZEIGAKUKEISAN>2</SHIIREZEIGAKUKEISAN>"},
      {"ST14 function 1", "ST14", 1, 2, 0, 0, 4, false,
       "<AOSIROKUBUN>1</AOSIROKUBUN>" + kDates + "<SYOTOKUSYURUI>4</SYOTOKUSYURUI>"},
      {"ST14 function 3", "ST14", 3, 2, 0, 0, 1, false,
       "<AOSIROKUBUN>1</AOSIROKUBUN>" + kDates + "<SYOTOKUSYURUI>1</SYOTOKUSYURUI>"},
      {"ST14 function 2 rounding 0", "ST14", 2, 2, 0, 0, 0, false, kDates + "<HASUU_SYOUKYAKU>1</HASUU_SYOUKYAKU>"},
      {"ST14 function 4 rounding 1", "ST14", 4, 2, 0, 1, 0, false, kDates + "<HASUU_SYOUKYAKU>3</HASUU_SYOUKYAKU>"},
      {"ST14 function 2 rounding 2", "ST14", 2, 2, 0, 2, 0, false, kDates + "<HASUU_SYOUKYAKU>2</HASUU_SYOUKYAKU>"},
      {"ST14 function 2 rounding 7", "ST14", 2, 2, 0, 7, 0, false, kDates + "<HASUU_SYOUKYAKU>1</HASUU_SYOUKYAKU>"},
  };
  for (const auto& c : cases) {
    auto f = Frame();
    f->Prefix = c.prefix;
    f->FunctionId = c.functionId;
    f->DataType = c.dataType;
    f->SimplifiedTax = c.simplified;
    f->Rounding = c.rounding;
    f->IncomeKind = c.incomeKind;
    f->StackMethod = c.stack;
    f->StartDate = *Date::Encode(2024, 4, 1);
    f->EndDate = *Date::Encode(2025, 3, 31);
    std::string file = Envelope_(*f);
    auto basic = file.find("<BASIC>");
    ASSERT_NE(basic, std::string::npos) << c.name;
    // Cutting from <BASIC> to the end also pins the closing tags; an empty CompanyName renders as
    // the empty element KOMONSAKINAME.
    EXPECT_EQ(file.substr(basic), "<BASIC><KOMONSAKINAME/>" + c.basic + "</BASIC></REPORT>\n") << c.name;
    // The SYSTEM block shows the prefix and function id set after construction, so it reads these
    // fields when it is built.
    EXPECT_NE(file.find("<GYOUMUPREFIX>" + std::string(c.prefix) + "</GYOUMUPREFIX><VERSION>1</VERSION><FUNCTIONID>" +
                        std::to_string(c.functionId) + "</FUNCTIONID>"),
              std::string::npos)
        << c.name;
  }
}

TEST_F(Envelope, APrefixWithoutABasicLayoutIsError256) {
  // An unknown prefix, ST14 with function 5 and an empty prefix all lack a BASIC layout, while
  // SetSystemNode accepts each of them without throwing.
  for (auto [prefix, functionId] : {std::pair{"XX99", 3}, {"ST14", 5}, {"", 3}}) {
    auto f = Frame();
    f->Prefix = prefix;
    f->FunctionId = functionId;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    f->SetSystemNode(doc);
    try {
      f->SetBasicNode(doc);
      FAIL() << prefix;
    } catch (const EDataExportError& e) {
      // The error carries its message, code 256 and the place it was raised, and each of them is
      // checked.
      EXPECT_STREQ(e.what(), "業務Prefixが条件に加えられていません。");
      EXPECT_EQ(e.ErrorCode, 256);
      EXPECT_EQ(e.ErrorPlace, "SetBasicNode(BASICﾉｰﾄﾞを作成)");
    }
  }
}

// A launched frame given function number 0 still writes FUNCTIONID 3, the same as a stand-alone
// default frame.
TEST_F(Envelope, LaunchedWithFunctionNumberZeroWritesFunctionId3) {
  auto f = Frame(0, "/caller.xml", true);
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  f->SetSystemNode(doc);
  EXPECT_NE(FromCp932(doc.SaveToString()).find("<FUNCTIONID>3</FUNCTIONID>"), std::string::npos);
}

}  // namespace
}  // namespace rendo
