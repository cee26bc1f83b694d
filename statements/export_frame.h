// The export frame: which tax-filing product the linkage file is for, every run parameter the wizard
// collects, the remembered settings (Karuden.ini) and the file's envelope (REPORT, SYSTEM, BASIC).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "linkage/xml_writer.h"
#include "platform/dates.h"

namespace rendo {

class EDataExportError : public std::runtime_error {
 public:
  EDataExportError(const std::string& message, std::string errorPlace, int32_t errorCode)
      : std::runtime_error(message), ErrorPlace(std::move(errorPlace)), ErrorCode(errorCode) {}
  std::string ErrorPlace;
  int32_t ErrorCode;
};

// The receiving product. WindowTitle is the prefix to which the accounting program's name is added.
struct ProductDescriptor {
  const char* WindowTitle;
  const char* ConnectedProgramVer;
  const char* TargetName;
  const char* Kind;
  const char* Prefix;
  int32_t FormatVersion;
};

// Consolidated tax: the product this program links to.
inline constexpr ProductDescriptor kConsolidatedTaxProduct{"連結納税のカルデン（平成25年度版 以降） from ", "10.0.0",
                                                            "連結納税のカルデン", "RC", "RC25", 1};
// Corporate tax: carried for the same code's other build.
inline constexpr ProductDescriptor kCorporateTaxProduct{"法人税のカルデン（平成21年度版 以降） from ", "10.0.0",
                                                        "法人税のカルデン", "HJ", "HJ21", 1};

inline constexpr const char* kSettingsFileName = "Karuden.ini";
inline constexpr const char* kNoBasicLayoutText = "業務Prefixが条件に加えられていません。";
inline constexpr const char* kNoBasicLayoutPlace = "SetBasicNode(BASICﾉｰﾄﾞを作成)";

class TComDataExport {
 public:
  // executablePath: the running program; functionNumber: the caller's param (0 stand-alone);
  // outputPath: the caller's output file; launched: started by another program, which names the file
  // (also with function number 0). Reads the registry and the settings file; the settings are written
  // only by SaveTargetSettings.
  TComDataExport(const std::string& executablePath, int32_t functionNumber, const std::string& outputPath,
                 bool launched, const ProductDescriptor& product = kConsolidatedTaxProduct);
  virtual ~TComDataExport() = default;
  TComDataExport(const TComDataExport&) = delete;
  TComDataExport& operator=(const TComDataExport&) = delete;

  // The root REPORT with SYSTEM; then BASIC. Called in this order on a new writer.
  void SetSystemNode(TXmlSaveDoc& doc);
  void SetBasicNode(TXmlSaveDoc& doc);
  // The DATA block.
  virtual void ExportData(TXmlSaveDoc& doc) = 0;

  // The string value of the installed accounting program's registry key for a major version.
  static std::string ReadProductRegistry(int majorVersion, const std::string& valueName);
  // Settings file section of a linkage kind; empty for an unknown kind.
  static std::string SettingsSection(const std::string& kind);

  void LoadTargetSettings();
  void SaveTargetSettings();
  std::string SettingsPath() const;

  std::string ExeName;
  std::string ExeDir, ExeDrive;
  std::string FrameDataDir;
  std::string FrameIniDir;
  std::string WindowTitle;
  std::string TargetName;
  std::string Kind;
  int32_t FunctionNumber = 0;
  // The remembered output path (EXPORTFILE) is read and written only by a wizard started on its own.
  bool Launched = false;
  std::string Prefix;
  int32_t FormatVersion = 1;
  int32_t FunctionId = 3;
  std::string ConnectedProgramVer;
  std::string ProgramName, ProgramVer;
  std::string MinimumVersion;
  std::string CompanyName;
  int32_t FiscalYear = 0;
  Date StartDate, EndDate;
  int32_t ClosingDay = 99;
  int32_t IncomeKind = 0;
  int32_t Rounding = 0;
  bool IncludeBreakdown = false;
  std::string DataPath;
  std::string LastDataPath;
  int32_t StartPeriod = 0, EndPeriod = 0, LastPeriod = 0;
  int32_t TaxExcluded = 0;
  int32_t SimplifiedTax = 0;
  int32_t TaxBusiness = 0;
  bool StackMethod = false;
  int32_t DataType = 0, CodeType = 0;
  std::string OutputPath;
  // The remembered output path (EXPORTFILE): the last file written, not a path that was only tried.
  std::string RememberedOutput;
  int32_t SelectionKind = 1;
  std::string DataVerMajor;

 private:
  XmlNode AddBasicDates(TXmlSaveDoc& doc, XmlNode basic);
};

}  // namespace rendo
