/*
 * TComDataExport holds one linkage run's parameters and writes the file's envelope. The
 * constructor derives folders from the executable and the common application data folder, reads
 * the accounting program's name and version from the registry file, copies the product descriptor
 * and then loads the remembered values from the Karuden.ini section chosen by Kind. SetSystemNode
 * creates the REPORT root with SYSTEM, and SetBasicNode picks one of four BASIC layouts by Prefix
 * and FunctionId, throwing when none fits. Subclasses supply ExportData for the DATA block.
 */
#include "statements/export_frame.h"

#include <filesystem>

#include "app/app_info.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace rendo {

namespace fs = std::filesystem;

namespace {

struct KindSection {
  const char* kind;
  const char* section;
};
// Kinds are matched exactly, so "RC" maps to "RENKETUNOUZEI" while "rc" finds no section.
constexpr KindSection kSections[] = {
    {"HJ", "HOJINZEI"},       {"HJ_G", "HOJINZEI_G"},       {"SY", "SYOUHIZEI"},
    {"UG", "UTIWAKESYO"},     {"UG_G", "GAIKYOUSYO"},       {"ST", "SYOTOKUZEI"},
    {"ST_G", "SYOTOKUZEI_G"}, {"RC", "RENKETUNOUZEI"},      {"RC_G", "RENKETUNOUZEI_G"},
};

std::string Ymd(const Date& d) { return d.Format("yyyymmdd"); }

}  // namespace

std::string TComDataExport::SettingsSection(const std::string& kind) {
  for (const auto& s : kSections)
    if (kind == s.kind) return s.section;
  return {};
}

std::string TComDataExport::ReadProductRegistry(int majorVersion, const std::string& valueName) {
  const auto& info = app::App().AppInfo;
  // Without a RegKey, no registry file is opened.
  if (info.Application.RegKey.empty()) return {};
  Registry registry(Folders().registryFile);
  const std::string& key = info.Application.RegKey;
  if (!registry.KeyExists(key)) return {};
  char major[16];
  // "%.2d" pads to at least two digits: 10 gives "10" and 9 gives "09".
  std::snprintf(major, sizeof major, "%.2d", majorVersion);
  std::string wanted = AsciiLower(info.Zaimu.RegKey) + major;
  auto subKeys = registry.SubKeys(key);
  // Subkeys are scanned from the last one, so the last listed match wins; the match is an ASCII
  // case-insensitive substring test.
  for (auto it = subKeys.rbegin(); it != subKeys.rend(); ++it) {
    if (Contains(AsciiLower(*it), wanted)) return registry.ReadString(key + "\\" + *it, valueName);
  }
  return {};
}

TComDataExport::TComDataExport(const std::string& executablePath, int32_t functionNumber,
                               const std::string& outputPath, bool launched, const ProductDescriptor& product)
    : FunctionNumber(functionNumber), Launched(launched) {
  ExeName = AsciiUpper(ExtractFileName(executablePath));
  ExeDir = ExtractFileDir(executablePath);
  ExeDrive = "/";
  FrameDataDir = JoinPath(Folders().commonAppData, app::App().AppInfo.Zaimu.HomeDir);
  FrameIniDir = JoinPath(FrameDataDir, "ini");
  std::error_code ec;
  fs::create_directories(FrameIniDir, ec);  // a folder that cannot be made only loses the remembered values

  try {
    // A failure in the version read also clears the name that was already read.
    ProgramName = ReadProductRegistry(10, "Product");
    ProgramVer = ReadProductRegistry(10, "Version");
  } catch (const std::exception&) {
    // An unreadable registry file reads as no registry key.
    ProgramName.clear();
    ProgramVer.clear();
  }

  MinimumVersion = "10.0.0";
  WindowTitle = std::string(product.WindowTitle) + ProgramName;
  ConnectedProgramVer = product.ConnectedProgramVer;
  TargetName = product.TargetName;
  Kind = product.Kind;
  Prefix = product.Prefix;
  FormatVersion = product.FormatVersion;
  // Function number 0, the stand-alone case, maps to FunctionId 3.
  FunctionId = FunctionNumber != 0 ? FunctionNumber : 3;
  // "ST" is tested first: "ST_G" gives 2, "SY" gives 0 and "RC" gives 1.
  SelectionKind = Contains(Kind, "ST") ? 2 : Contains(Kind, "SY") ? 0 : 1;
  DataVerMajor = "10";

  ClosingDay = 99;
  OutputPath = outputPath;
  // Loaded last because the section depends on Kind; when not launched, this can replace
  // OutputPath.
  LoadTargetSettings();
}

std::string TComDataExport::SettingsPath() const { return JoinPath(FrameIniDir, kSettingsFileName); }

void TComDataExport::LoadTargetSettings() {
  std::string section = SettingsSection(Kind);
  std::unique_ptr<IniFile> ini;
  try {
    ini = std::make_unique<IniFile>(SettingsPath());
  } catch (const EIniError&) {
    return;
  }
  // A value that is not readable text counts as missing.
  auto read = [&](const char* key) {
    try {
      return ini->ReadString(section, key, "");
    } catch (const ECodecError&) {
      return std::string();
    }
  };
  LastDataPath = read("DATA");
  CompanyName = read("KOMONSAKI");
  // The remembered path replaces the caller's path even when it is empty.
  if (!Launched) OutputPath = RememberedOutput = read("EXPORTFILE");
}

void TComDataExport::SaveTargetSettings() {
  std::string section = SettingsSection(Kind);
  // Unlike loading, errors from opening or writing the file reach the caller.
  IniFile ini(SettingsPath());
  ini.WriteString(section, "DATA", LastDataPath);
  ini.WriteString(section, "KOMONSAKI", CompanyName);
  if (!Launched) ini.WriteString(section, "EXPORTFILE", RememberedOutput);
}

void TComDataExport::SetSystemNode(TXmlSaveDoc& doc) {
  XmlNode report = doc.CreateRootNode("REPORT", "");
  XmlNode system = doc.AddNode(report, "SYSTEM");
  doc.AddTextNode(system, "GYOUMUPREFIX", "", "", Prefix);
  doc.AddTextNode(system, "VERSION", "", "", std::to_string(FormatVersion));
  doc.AddTextNode(system, "FUNCTIONID", "", "", std::to_string(FunctionId));
  doc.AddTextNode(system, "CONNECTEDPROGRAMVER", "", "", ConnectedProgramVer);
  doc.AddTextNode(system, "PROGRAMNAME", "", "", ProgramName);
  doc.AddTextNode(system, "PROGRAMVER", "", "", ProgramVer);
}

XmlNode TComDataExport::AddBasicDates(TXmlSaveDoc& doc, XmlNode basic) {
  doc.AddTextNode(basic, "JIGYOUNENDOFROM", "", "", Ymd(StartDate));
  doc.AddTextNode(basic, "JIGYOUNENDOTO", "", "", Ymd(EndDate));
  return basic;
}

void TComDataExport::SetBasicNode(TXmlSaveDoc& doc) {
  // These prefixes get a BASIC with the company and dates only.
  static const char* const kDatePrefixes[] = {"HJ13", "HJ16", "HJ18", "HJ19", "HJ21", "RC25", "UG13", "UG16"};
  bool datesOnly = false;
  for (const char* p : kDatePrefixes) datesOnly = datesOnly || Prefix == p;
  bool consumption = Prefix == "SY13" || Prefix == "SY26";
  // ST14 qualifies only with FunctionId 1 to 4; any other prefix or id throws below.
  bool income = Prefix == "ST14" && (FunctionId == 1 || FunctionId == 3 || FunctionId == 2 || FunctionId == 4);
  // Refuse before writing anything, so that no half-made BASIC stays in the document.
  if (!datesOnly && !consumption && !income) throw EDataExportError(kNoBasicLayoutText, kNoBasicLayoutPlace, 256);

  XmlNode basic = doc.AddNode(XmlNode(), "BASIC");
  doc.AddTextNode(basic, "KOMONSAKINAME", "", "", CompanyName);
  if (datesOnly) {
    AddBasicDates(doc, basic);
    // Only these two prefixes add the fixed PATTERN block.
    if (Prefix == "HJ21" || Prefix == "RC25") {
      XmlNode pattern = doc.AddNode(basic, "PATTERN");
      XmlNode bs = doc.AddNode(pattern, "BS");
      XmlNode ca = doc.AddNode(bs, "CA");
      doc.AddTextNode(ca, "Doubtful", "", "", "A2");
      XmlNode ppe = doc.AddNode(bs, "PPE");
      doc.AddTextNode(ppe, "DepImp", "", "", "B6");
      XmlNode ioa = doc.AddNode(bs, "IOA");
      doc.AddTextNode(ioa, "Doubtful", "", "", "C2");
      doc.AddTextNode(ioa, "DepImp", "", "", "D6");
      XmlNode pl = doc.AddNode(pattern, "PL");
      doc.AddTextNode(pl, "Sales", "", "", "E3");
      doc.AddTextNode(pl, "Cos", "", "", "F1");
      doc.AddTextNode(pl, "Sga", "", "", "G1");
    }
  } else if (consumption) {
    AddBasicDates(doc, basic);
    // DataType 2 gives "2"; any other value gives "1".
    doc.AddTextNode(basic, "HOUJINKOJINKUBUN", "", "", DataType == 2 ? "2" : "1");
    doc.AddTextNode(basic, "KAZEIKUBUN", "", "", SimplifiedTax != 0 ? "2" : "1");
    doc.AddTextNode(basic, "KEIKASHOCHIKAZEISHISAN", "", "", Prefix == "SY13" ? "2" : "1");
    doc.AddTextNode(basic, "URIAGEZEIGAKUKEISAN", "", "", StackMethod ? "2" : "1");
    // Simplified tax leaves this empty; otherwise it follows StackMethod, as the sales entry does.
    doc.AddTextNode(basic, "SHIIREZEIGAKUKEISAN", "", "", SimplifiedTax != 0 ? "" : StackMethod ? "2" : "1");
  } else if (FunctionId == 1 || FunctionId == 3) {
    doc.AddTextNode(basic, "AOSIROKUBUN", "", "", "1");
    AddBasicDates(doc, basic);
    doc.AddTextNode(basic, "SYOTOKUSYURUI", "", "", std::to_string(IncomeKind));
  } else {
    AddBasicDates(doc, basic);
    // Rounding 1 gives "3", 2 gives "2", and any other value gives "1".
    doc.AddTextNode(basic, "HASUU_SYOUKYAKU", "", "", Rounding == 1 ? "3" : Rounding == 2 ? "2" : "1");
  }
}

}  // namespace rendo
