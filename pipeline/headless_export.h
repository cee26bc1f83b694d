// The export without windows: logon, the data set connected and marked in use, authority and
// version checked, the file built through the Finish's road, everything released again.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "pipeline/export_road.h"
#include "selection/data_list.h"

namespace rendo::selection {
class TDataSentakuLogic;
}

namespace rendo::wizard {

class TForm1Logic;

// Set by a signal handler and read by the batch's threads: lock-free, so that a handler may set it.
using StopFlag = std::atomic<int>;
static_assert(StopFlag::is_always_lock_free);

struct HeadlessOptions {
  std::string executablePath;  // the running program (its folder is the program folder)
  std::string operatorCode;
  std::string password;
  int serverMode = 0;           // 0 stand-alone, 1 client/server
  std::string dataFolder;
  int32_t dataNumber = 0;       // the data list's number, used when dataFolder is empty
  bool firstHalf = false;       // else the full year
  int taxExcluded = -1;         // -1: the data set's own setting, 0 tax-inclusive, 1 tax-exclusive
  std::string outputPath;
  // Set by a signal handler: the export stops at its next safe point (before the data set is
  // connected, before the build); a build under way is finished. The handler is to be installed
  // before the export runs; the client library then leaves the attachments alone.
  const StopFlag* stop = nullptr;
};

inline constexpr const char* kStoppedBySignal = "stopped by a signal: the file was not written";

inline constexpr const char* kNotCorporateData = "指定された会計データは法人データではありません。\r";
inline constexpr const char* kNoAuthority = "このデータを扱う権限がありません。\r";
inline constexpr const char* kConnectFailed = "データの接続に失敗しました。\r";

// Runs the export; messages go through the message-box service.
ExportOutcome RunHeadlessExport(const HeadlessOptions& options);

// ---- The steps, shared with the batch ----

// Runs fn with the main window's logic under the wizard's mutex; false when it did not run to its end
// (another program held the mutex, or an exception, shown). Whatever happens, the data set is
// released, the logon removed and the data module freed afterwards.
bool RunAsWizard(const std::string& executablePath, const std::function<void(TForm1Logic&)>& fn);

// The main window's creation and start-up and the operator's logon. False after the message.
bool StartAndLogOn(TForm1Logic& form, const HeadlessOptions& options);
// Connects the folder's data set as the wizard's connect loop does (marked in use, basic information,
// authority, data version). Written when connected; else Refused with the refusal told.
ExportOutcome ConnectDataSet(TForm1Logic& form, const std::string& folder);
// Builds and saves the connected data set's file into outputPath on the Finish's road: corporate kinds
// only, the period and tax choices, the equity assignments as the page leaves them.
ExportOutcome ExportConnectedDataSet(TForm1Logic& form, const HeadlessOptions& options, const std::string& folder,
                                     const std::string& outputPath);

// The row of the data list's number in the system data place, its local folder computed. Empty when
// it holds a data set; else what is wrong, for the command's user.
std::string ListRowOfNumber(int32_t serverMode, int32_t number, selection::TDataListRec& row);
// The data selection dialog's check of a chosen data set: one without data, marked damaged (in the
// folder or, listDamaged, in the data list) or held in a state that refuses it is refused with the
// dialog's message; its marks are left as they are. Lost: the connection to the database is lost for
// good (the reporter has told it). A damaged one's refusal is told here and its text given to told.
enum class StateCheck { Allowed, NoData, Refused, Lost };
StateCheck CheckDataSetState(selection::TDataSentakuLogic& sentaku, const std::string& folder, bool listDamaged,
                             std::string* told = nullptr);

// Stand-alone: a shared data set kept on the share and not taken out is refused with the data
// selection dialog's message (true after it).
bool RefuseSharedNotTakenOut(int32_t serverMode, const selection::TDataListRec& row);

}  // namespace rendo::wizard
