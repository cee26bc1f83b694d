#include "pipeline/export_road.h"

#include <memory>

#include "balance/period_selector.h"
#include "balance/japanese_calendar.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "linkage/xml_writer.h"
#include "platform/messages.h"
#include "statements/equity_assignments.h"
#include "statements/equity_assignments_file.h"

namespace rendo::wizard {

namespace {

// The selector laid onto the connected data set's fiscal year.
balance::TxKikanPanel16 PanelOfDataSet() {
  const db::TAccInfoRec& a = db::AccInfo();
  balance::TxKikanPanel16 panel;
  panel.SetKikanDates(a.Sime, a.Kishu, a.Kimatu, a.Kaisi);
  panel.SetKikanMove(false);
  panel.SetStno(balance::MonthToSlot(a.KaisiNo));
  panel.SetEdno(balance::ClosingSlotAfter(a.Sime, a.Kimatu, a.Kishu));
  return panel;
}

}  // namespace

void CopyDataSetToFrame(TComDataExport& frame, const std::string& dataPath) {
  const db::TAccInfoRec& a = db::AccInfo();
  balance::TxKikanPanel16 panel = PanelOfDataSet();
  frame.DataPath = dataPath;
  frame.CompanyName = a.Shougou;
  frame.FiscalYear = a.Nendo;
  frame.StartDate = a.Kishu;
  frame.EndDate = a.Kimatu;
  frame.ClosingDay = a.Sime;
  frame.StartPeriod = panel.Stno();
  frame.EndPeriod = frame.LastPeriod = panel.Edno();
  frame.TaxExcluded = a.TaxDefuh;
  frame.SimplifiedTax = a.TaxKanni;
  frame.TaxBusiness = a.TaxJigyou;
  frame.StackMethod = false;
  frame.DataType = a.DataType;
  frame.CodeType = a.CodeType;
  frame.IncomeKind = 0;
  if (a.DataType == 2) frame.IncomeKind = a.CodeType == 2 ? 3 : a.CodeType == 4 ? 4 : 1;
}

bool ApplyCorporatePeriod(TComDataExport& frame, int chosenEndCell) {
  balance::TxKikanPanel16 panel = PanelOfDataSet();
  int startSlot = panel.Stno();
  panel.SetEdno(chosenEndCell);
  bool changed = balance::ApplyCorporatePeriodRule(panel, startSlot, db::AccInfo().KaisiNo);
  frame.StartPeriod = panel.Stno();
  frame.EndPeriod = panel.Edno();
  frame.LastPeriod = panel.LastNo();
  return changed;
}

bool PrepareAssignments(THojinZeiKabunusiSihonHendouKeisansyo& calculator, int32_t dataType) {
  std::string iniPath = AssignmentFilePath();
  RestoreAssignmentFile(iniPath);
  if (dataType == 3) {
    calculator.SakuseiKubun = 0;
    return true;
  }
  if (!calculator.LoadAccountItems() || !calculator.LoadChangeReasons()) return false;
  calculator.LoadAssignments(iniPath);
  calculator.ApplyAutomaticMatching();
  return true;
}

namespace {

// A failure shown as an error box, and its outcome.
ExportOutcome ToldFailure(const std::string& text) {
  ShowMessageBox(MsgType::Error, MsgButtons::Ok, text);
  return {ExportResult::Failed, text, ""};
}

// One build of the file, its export errors shown (code 6 and 16 as information, any other as an
// error), any other exception shown with its message.
ExportOutcome ToldBuild(const std::function<void()>& build) {
  try {
    build();
    return {ExportResult::Written, "", ""};
  } catch (const EDataExportError& e) {
    std::string text = std::string(e.what()) + "\r" + e.ErrorPlace + "\r";
    if (e.ErrorCode != 16 && e.ErrorCode != 6) return ToldFailure(text);
    ShowMessageBox(MsgType::Information, MsgButtons::Ok, text);
    return {ExportResult::Informed, text, ""};
  } catch (const std::exception& e) {
    // Not an export error: still a failure, told with its own message.
    return ToldFailure(e.what());
  }
}

// A new writer with the envelope, then DATA.
std::unique_ptr<TXmlSaveDoc> BuildDocument(TComDataExport& frame) {
  auto doc = std::make_unique<TXmlSaveDoc>("1.0", "", "Shift_JIS");
  frame.SetSystemNode(*doc);
  frame.SetBasicNode(*doc);
  frame.ExportData(*doc);
  return doc;
}

}  // namespace

int32_t CallerResult(ExportResult result) {
  return result == ExportResult::Written ? 0 : result == ExportResult::Informed ? 1 : 2;
}

ExportOutcome CreateLinkageFile(TComDataExport& frame) {
  return ToldBuild([&] { BuildDocument(frame)->SaveToFile(frame.OutputPath); });
}

ExportOutcome BuildLinkageBytes(TComDataExport& frame, std::string& bytes) {
  return ToldBuild([&] { bytes = BuildDocument(frame)->SaveToString(); });
}

bool UsesAssignmentFile(const THojinZeiDataExport& frame) {
  return frame.Calculator && (frame.Kind == "HJ" || frame.Kind == "RC");
}

ExportOutcome SaveAssignmentsAndBuild(THojinZeiDataExport& frame, const std::function<ExportOutcome()>& build,
                                      const std::function<void()>& beforeBuild) {
  try {
    if (UsesAssignmentFile(frame)) frame.Calculator->SaveAssignments(frame.AssignmentFileToRead());
    if (beforeBuild) beforeBuild();
    return build();
  } catch (const std::exception& e) {
    return ToldFailure(e.what());
  }
}

ExportOutcome FinishExport(THojinZeiDataExport& frame, bool launched, const std::function<void()>& beforeBuild) {
  // The equity statement's assignments go to the working file before the build and back into the
  // data set after it, whatever the build's outcome.
  bool equity = UsesAssignmentFile(frame);
  std::string iniPath = equity ? AssignmentFilePath() : "";
  ExportOutcome outcome = SaveAssignmentsAndBuild(frame, [&] { return CreateLinkageFile(frame); }, beforeBuild);
  if (equity) {
    try {
      SaveAssignmentFile(iniPath);
    } catch (const std::exception& e) {
      // A lock of another program is told with the system's text for it, not the server's bare words.
      db::DM().ReportError(e, "SaveAssignmentFile", kAssignmentsNotStored, 0);
      outcome.warning = kAssignmentsNotStored;
    }
  }
  if (outcome.result == ExportResult::Written) {
    if (!launched) ShowMessageBox(MsgType::Information, MsgButtons::Ok, kFileCreatedText);
  } else if (outcome.result != ExportResult::Informed) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, kFileFailedText);
  }
  return outcome;
}

}  // namespace rendo::wizard
