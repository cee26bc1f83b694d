#include "pipeline/headless_export.h"

#include <cstdio>

#include "app/process_start.h"
#include "app/system_def.h"
#include "app/version.h"
#include "db/acc_info.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "db/firebird/fb.h"
#include "platform/caller_window.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/translation.h"
#include "selection/data_selection.h"
#include "selection/logon.h"
#include "statements/equity_assignments.h"
#include "pipeline/export_road.h"
#include "wizard/main_window_logic.h"

namespace rendo::wizard {

namespace {

ExportOutcome Refuse(const std::string& text) {
  ShowMessageBox(MsgType::Warning, MsgButtons::Ok, text);
  return {ExportResult::Refused, text, ""};
}

bool Stopping(const HeadlessOptions& o) {
  if (!o.stop || o.stop->load() == 0) return false;
  std::fprintf(stderr, "%s\n", kStoppedBySignal);
  return true;
}

const ExportOutcome kStopped{ExportResult::Stopped, kStoppedBySignal, ""};

ExportOutcome Export(TForm1Logic& form, const HeadlessOptions& o) {
  if (Stopping(o)) return kStopped;
  if (!StartAndLogOn(form, o)) return {ExportResult::Refused, "", ""};
  if (Stopping(o)) return kStopped;
  std::string folder = o.dataFolder;
  bool listDamaged = false;  // the data list's damage mark, for a data set chosen by its number
  if (folder.empty()) {
    selection::TDataListRec row;
    std::string problem = ListRowOfNumber(o.serverMode, o.dataNumber, row);
    if (!problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return {ExportResult::Refused, problem, ""};
    }
    if (RefuseSharedNotTakenOut(o.serverMode, row)) return {ExportResult::Refused, selection::kKyoyuNotTakenOut, ""};
    folder = row.LocalPath;
    listDamaged = row.DataStatus != 0;
  }
  {
    selection::TDataSentakuLogic sentaku(o.serverMode);
    if (CheckDataSetState(sentaku, folder, listDamaged) != StateCheck::Allowed) return {ExportResult::Refused, "", ""};
  }
  if (Stopping(o)) return kStopped;
  if (ExportOutcome connected = ConnectDataSet(form, folder); !connected.Written()) return connected;
  if (Stopping(o)) return kStopped;
  ExportOutcome outcome = ExportConnectedDataSet(form, o, folder, o.outputPath);
  if (outcome.Written()) form.Frame->RememberedOutput = o.outputPath;
  return outcome;
}

}  // namespace

bool StartAndLogOn(TForm1Logic& form, const HeadlessOptions& o) {
  if (!form.FormCreate({}) || !form.InitApplication()) return false;
  form.ShowLogonDialog = [&] {
    selection::TLogonModel logon;
    logon.SetMode(o.serverMode);
    return logon.Ok(o.operatorCode, o.password) == selection::TLogonModel::Result::LoggedOn ? 1 : 2;
  };
  return form.FirstShown();
}

ExportOutcome ConnectDataSet(TForm1Logic& form, const std::string& folder) {
  auto& def = app::SystemDef();
  db::TDM& dm = db::DM();
  def.DataPath = folder;
  if (!dm.fnAccDatConnected(def.HostName, folder, db::InUse::Mark)) return Refuse(kConnectFailed);
  form.DataConnected = true;
  if (!db::fnGetAccInfo()) return Refuse(kConnectFailed);
  if (db::TAuthority authority = dm.CheckDataAuthority(); authority != db::TAuthority::Granted)
    return Refuse(authority == db::TAuthority::Failed ? kConnectFailed : kNoAuthority);
  def.DataVersion = dm.fnGetDataBaseVer();
  if (!app::CheckVersion(def.DataVersion, form.Frame->MinimumVersion))
    return Refuse("このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" +
                  form.Frame->MinimumVersion + "以降のデータを選択して下さい。\r");
  return {ExportResult::Written, "", ""};
}

ExportOutcome ExportConnectedDataSet(TForm1Logic& form, const HeadlessOptions& o, const std::string& folder,
                                     const std::string& outputPath) {
  // The corporate statements are built for corporations and medical corporations only.
  if (db::AccInfo().DataType != 1 && db::AccInfo().DataType != 3) return Refuse(kNotCorporateData);

  THojinZeiDataExport& frame = *form.Frame;
  CopyDataSetToFrame(frame, folder);
  if (ApplyCorporatePeriod(frame, o.firstHalf ? 7 : 15))
    ShowMessageBox(MsgType::Information, MsgButtons::Ok, kMidYearFullYearNotice);
  if (o.taxExcluded >= 0) frame.TaxExcluded = o.taxExcluded;
  frame.OutputPath = outputPath;

  // The equity statement as the assignment page leaves it when Next is pressed without changes.
  THojinZeiKabunusiSihonHendouKeisansyo calculator;
  if (!PrepareAssignments(calculator, db::AccInfo().DataType))
    return {ExportResult::Failed, calculator.LoadFailure, ""};
  // The page's check box shows 1 as checked; leaving the page stores 1 or 0, whatever was stored.
  calculator.SakuseiKubun = calculator.SakuseiKubun == 1 ? 1 : 0;
  if (calculator.SakuseiKubun == 1) {
    std::string refusal = calculator.AssignmentRefusal();
    if (!refusal.empty()) return Refuse(refusal);
  }
  frame.Calculator = &calculator;
  ExportOutcome outcome = FinishExport(frame, false);
  frame.Calculator = nullptr;
  form.WizardResult = CallerResult(outcome.result);
  return outcome;
}

std::string ListRowOfNumber(int32_t serverMode, int32_t number, selection::TDataListRec& row) {
  selection::TDataSentakuListCtl list(serverMode);
  row = selection::TDataListRec{};
  row.Rec = number;
  bool found = false;
  try {
    found = list.GetDataListRecord(0, row, false);
  } catch (const std::exception& e) {
    // Told by the reporter (a lost connection is tried again, then told as such); not a missing row.
    db::DM().ReportError(e, "GetDataListRecord", selection::kListReadFailed, 1);
    return Arg(Tr("rendo-export", "data list number %1: the data list could not be read: %2"),
               {std::to_string(number), ReplaceAll(ReplaceAll(e.what(), "\r", " "), "\n", " ")});
  }
  if (!found) return Arg(Tr("rendo-export", "data list number %1: no row of the data list has this number"), {std::to_string(number)});
  if (row.IsFree())
    return Arg(Tr("rendo-export", "data list number %1: a free row (%2), no data set"), {std::to_string(number), selection::kFreeRowName});
  return "";
}

StateCheck CheckDataSetState(selection::TDataSentakuLogic& sentaku, const std::string& folder, bool listDamaged,
                             std::string* told) {
  // A connection lost on the way is told by the reporter, never as a folder without data.
  if (db::FatalDbError()) return StateCheck::Lost;
  // A folder without the data database is told there as having no data.
  int state = listDamaged ? db::kStateDamaged : sentaku.CheckFolderState(folder, true);
  if (db::FatalDbError()) return StateCheck::Lost;
  if (state == db::kStateNone) return StateCheck::NoData;
  if (sentaku.Allowed(state)) return StateCheck::Allowed;
  // The state window names the holder of other states; a damaged one is told in one line.
  if (state == db::kStateDamaged) {
    std::string text = FormatS(selection::kStateRefused, selection::StateName(state));
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, text);
    if (told) *told = text;
  }
  return StateCheck::Refused;
}

bool RefuseSharedNotTakenOut(int32_t serverMode, const selection::TDataListRec& row) {
  if (serverMode != 0 || !row.SharedNotTakenOut()) return false;
  ShowMessageBox(MsgType::Information, MsgButtons::Ok, selection::kKyoyuNotTakenOut);
  return true;
}

bool RunAsWizard(const std::string& executablePath, const std::function<void(TForm1Logic&)>& fn) {
  auto mutex = app::AcquireWizardMutex();
  if (!mutex) return false;
  SocketCallerWindow caller;
  TForm1Logic form(executablePath, caller);
  bool ran = false;
  try {
    fn(form);
    ran = true;
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
  }
  // The data set is marked free again and the logon removed, whatever happened.
  form.CloseConnections();
  form.SaveSettings();
  form.FormDestroy();
  db::FreeDM();
  return ran;
}

ExportOutcome RunHeadlessExport(const HeadlessOptions& o) {
  // The data set is released after a signal: the engine must stay up for it.
  if (o.stop) fb::KeepAttachmentsOnSignals();
  ExportOutcome outcome;  // failed, unless the export ran
  RunAsWizard(o.executablePath, [&](TForm1Logic& form) { outcome = Export(form, o); });
  return outcome;
}

}  // namespace rendo::wizard
