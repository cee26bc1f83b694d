/*
 * Runs the wizard's export without windows, reusing TForm1Logic's start-up and tear-down.
 * RunHeadlessExport hands Export to RunAsWizard, which holds the wizard mutex, builds the logic
 * object, catches std::exception and always releases connections, runs FormDestroy and frees the
 * data module. Export logs on (FormCreate, InitApplication, then FirstShown with a direct password
 * check in place of the dialog), finds the folder from the data list number when none is given,
 * connects and checks the data set, then builds the file through FinishExport. Each step shows its
 * own message and returns a failure that the caller passes straight on as an exit status.
 */
#include "wizard/headless_export.h"

#include <cstdio>

#include "app/process_start.h"
#include "app/system_def.h"
#include "app/version.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "platform/caller_window.h"
#include "platform/messages.h"
#include "selection/data_sentaku.h"
#include "selection/logon.h"
#include "statements/kabunusi.h"
#include "wizard/export_road.h"
#include "wizard/form1_logic.h"

namespace rendo::wizard {

namespace {

// Returns 1 so callers can return a refusal directly as the exit status.
int Refuse(const std::string& text) {
  ShowMessageBox(MsgType::Warning, MsgButtons::Ok, text);
  return 1;
}

int Export(TForm1Logic& form, const HeadlessOptions& o) {
  if (!StartAndLogOn(form, o)) return 1;
  std::string folder = o.dataFolder;
  // With no folder given, the data list number picks the row and its LocalPath becomes the folder.
  if (folder.empty()) {
    selection::TDataListRec row;
    std::string problem = ListRowOfNumber(o.serverMode, o.dataNumber, row);
    if (!problem.empty()) {
      // A data list problem goes to stderr, not through the message-box service.
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 1;
    }
    if (RefuseSharedNotTakenOut(o.serverMode, row)) return 1;
    folder = row.LocalPath;
  }
  if (!ConnectDataSet(form, folder)) return 1;
  return ExportConnectedDataSet(form, o, folder, o.outputPath);
}

}  // namespace

bool StartAndLogOn(TForm1Logic& form, const HeadlessOptions& o) {
  // Short-circuits: InitApplication runs only after a successful FormCreate, here given an empty
  // argument list.
  if (!form.FormCreate({}) || !form.InitApplication()) return false;
  // Replaces the window's dialog with a direct check that returns the dialog's codes, 1 logged on
  // and 2 refused; `o` is captured by reference and outlives the form, which dies inside
  // RunAsWizard.
  form.ShowLogonDialog = [&] {
    selection::TLogonModel logon;
    logon.SetMode(o.serverMode);
    return logon.Ok(o.operatorCode, o.password) == selection::TLogonModel::Result::LoggedOn ? 1 : 2;
  };
  return form.FirstShown();
}

bool ConnectDataSet(TForm1Logic& form, const std::string& folder) {
  auto& def = app::SystemDef();
  db::TDM& dm = db::DM();
  // DataPath is set before connecting so that a later ReleaseDataSet reconnects to this same
  // folder.
  def.DataPath = folder;
  if (!dm.fnAccDatConnected(def.HostName, folder, 1)) {
    Refuse(kConnectFailed);
    return false;
  }
  // Set as soon as the connection exists, so every later failure still has the data set marked
  // free by CloseConnections.
  form.DataConnected = true;
  if (!db::fnGetAccInfo()) {
    Refuse(kConnectFailed);
    return false;
  }
  if (db::TAuthority authority = dm.CheckDataAuthority(); authority != db::TAuthority::Granted) {
    // A Failed check reads as a connection failure; any other result that is not Granted reads as
    // missing authority.
    Refuse(authority == db::TAuthority::Failed ? kConnectFailed : kNoAuthority);
    return false;
  }
  def.DataVersion = dm.fnGetDataBaseVer();
  if (!app::CheckVersion(def.DataVersion, form.Frame->MinimumVersion)) {
    Refuse("このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:" + form.Frame->MinimumVersion +
           "以降のデータを選択して下さい。\r");
    return false;
  }
  return true;
}

int ExportConnectedDataSet(TForm1Logic& form, const HeadlessOptions& o, const std::string& folder,
                           const std::string& outputPath) {
  // The corporate statements are built for corporations and medical corporations only.
  if (db::AccInfo().DataType != 1 && db::AccInfo().DataType != 3) return Refuse(kNotCorporateData);

  THojinZeiDataExport& frame = *form.Frame;
  CopyDataSetToFrame(frame, folder);
  // Passes 7 when firstHalf is set, else 15; a true result only adds the information notice and
  // the export goes on.
  if (ApplyCorporatePeriod(frame, o.firstHalf ? 7 : 15))
    ShowMessageBox(MsgType::Information, MsgButtons::Ok, kMidYearFullYearNotice);
  // -1 leaves the data set's own setting in the frame.
  if (o.taxExcluded >= 0) frame.TaxExcluded = o.taxExcluded;
  frame.OutputPath = outputPath;

  // The equity statement as the assignment page leaves it when Next is pressed without changes.
  THojinZeiKabunusiSihonHendouKeisansyo calculator;
  if (!PrepareAssignments(calculator, db::AccInfo().DataType)) return 1;
  // Assignments are checked for a refusal only when SakuseiKubun is 1.
  if (calculator.SakuseiKubun == 1) {
    std::string refusal = calculator.AssignmentRefusal();
    if (!refusal.empty()) return Refuse(refusal);
  }
  // The frame points at the local calculator only while FinishExport runs, and the pointer is
  // cleared before the local is destroyed.
  frame.Calculator = &calculator;
  form.WizardResult = FinishExport(frame, false);
  frame.Calculator = nullptr;
  // Maps FinishExport's result to the exit status: 0 stays 0, 1 becomes 3, and any other value
  // becomes 1 (for example 2 gives 1).
  return form.WizardResult == 0 ? 0 : form.WizardResult == 1 ? 3 : 1;
}

std::string ListRowOfNumber(int32_t serverMode, int32_t number, selection::TDataListRec& row) {
  selection::TDataSentakuListCtl list(serverMode);
  row = selection::TDataListRec{};
  // The row is cleared first so that only Rec, set to the requested number, keys the lookup.
  row.Rec = number;
  if (!list.GetDataListRecord(0, row, true))
    return "data list number " + std::to_string(number) + ": no row of the data list has this number";
  if (row.IsFree()) return "data list number " + std::to_string(number) + ": a free row (" + selection::kFreeRowName + "), no data set";
  return "";
}

bool RefuseSharedNotTakenOut(int32_t serverMode, const selection::TDataListRec& row) {
  // Only stand-alone mode (serverMode 0) refuses a shared row that was not taken out; it shows an
  // information box and returns true.
  if (serverMode != 0 || !row.SharedNotTakenOut()) return false;
  ShowMessageBox(MsgType::Information, MsgButtons::Ok, selection::kKyoyuNotTakenOut);
  return true;
}

int RunAsWizard(const std::string& executablePath, const std::function<int(TForm1Logic&)>& fn) {
  auto mutex = app::AcquireWizardMutex();
  // Nothing runs without the wizard mutex; the status is then 1.
  if (!mutex) return 1;
  SocketCallerWindow caller;
  TForm1Logic form(executablePath, caller);
  int status = 1;
  try {
    status = fn(form);
  } catch (const std::exception& e) {
    // A std::exception's text is shown and the status becomes 1, and the cleanup below still runs.
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    status = 1;
  }
  // The data set is marked free again and the logon removed, whatever happened.
  form.CloseConnections();
  form.FormDestroy();
  // The data module is freed last, because CloseConnections and ReleaseDataSet do nothing once it
  // is gone.
  db::FreeDM();
  return status;
}

int RunHeadlessExport(const HeadlessOptions& o) {
  return RunAsWizard(o.executablePath, [&](TForm1Logic& form) { return Export(form, o); });
}

}  // namespace rendo::wizard
