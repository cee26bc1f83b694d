// The shared data steps of the main window: a shared data set is received into its local folder
// before it is connected and stored back to the share once it is closed (stand-alone only).
#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "selection/data_list.h"
#include "selection/data_selection.h"
#include "wizard/main_window_logic.h"

namespace rendo::wizard {

namespace {

// The shared path of DataPath and, for a shared data set, its KYOYULOCK; -1 when the data set is not
// kept on the share. False after the warning `failText`.
bool SharedState(selection::TDataSentakuListCtl& list, std::string& sharePath, int32_t& kyoyuLock,
                 const char* failText) {
  int32_t netDrive = 0;
  if (!list.ConvLocalPathToSharePath(app::SystemDef().DataPath, sharePath, kyoyuLock, netDrive)) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, failText);
    return false;
  }
  if (netDrive != 1) kyoyuLock = -1;
  return true;
}

}  // namespace

selection::TDataSentakuListCtl& TForm1Logic::DataList() {
  if (!dataList_) dataList_ = std::make_unique<selection::TDataSentakuListCtl>(app::App().ServerMode);
  dataList_->ServerMode = app::App().ServerMode;
  return *dataList_;
}

selection::ShareResult TForm1Logic::ReceiveSharedData(std::string& remembered) {
  if (app::App().ServerMode != 0) return selection::ShareResult::Done;
  auto& def = app::SystemDef();
  selection::TDataSentakuListCtl& list = DataList();
  std::string sharePath;
  int32_t kyoyuLock = 0;
  if (!SharedState(list, sharePath, kyoyuLock, kSharePathReceiveText)) return selection::ShareResult::Failed;
  if (kyoyuLock != 0) return selection::ShareResult::Done;
  if (!db::SysDef().AutoShared()) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kNotTakenOutText);
    return selection::ShareResult::Failed;
  }
  ProgressScope progress(*this, selection::kReceiveCaption, selection::kReceiveText);
  selection::TDataListRec rec;
  selection::ShareResult result = selection::ShareResult::Failed;
  try {
    rec.PasName = def.DataPath;
    list.GetDataListRecord(1, rec, false);
    result = list.ReceiveShareData(rec, true);
  } catch (const std::exception& e) {
    progress.End();
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, e.what());
    return selection::ShareResult::Failed;
  }
  progress.End();
  if (result == selection::ShareResult::Done && db::DM().DataFileExists(JoinPath(def.DataPath, def.DataFile), 0))
    return selection::ShareResult::Done;
  if (result == selection::ShareResult::Declined) return result;
  // Refused with its own words (taken out by someone else, in use): the share was reached.
  if (list.Told()) return selection::ShareResult::Failed;
  // Paths keep their letter case here.
  remembered = rec.LocalPath;
  ShowTitledMessageBox(MsgType::Information, MsgButtons::Ok,
                       std::string(selection::kShareUnreachable) + "\r" + selection::kSharePathLabel + sharePath,
                       kInformationTitle);
  return selection::ShareResult::Failed;
}

selection::ShareResult TForm1Logic::StoreSharedData() {
  auto& def = app::SystemDef();
  if (app::App().ServerMode != 0 || def.DataPath.empty()) return selection::ShareResult::Done;
  db::TDM& dm = db::DM();
  if (dm.DamageFound()) return selection::ShareResult::Failed;
  if (!db::SysDef().AutoShared()) return selection::ShareResult::Done;
  selection::TDataSentakuListCtl& list = DataList();
  std::string sharePath;
  int32_t kyoyuLock = 0;
  if (!SharedState(list, sharePath, kyoyuLock, kSharePathStoreText)) return selection::ShareResult::Failed;
  if (kyoyuLock != 1) return selection::ShareResult::Done;
  ProgressScope progress(*this, selection::kSendCaption, selection::kSendText);
  try {
    selection::TDataListRec rec;
    rec.PasName = def.DataPath;
    list.GetDataListRecord(1, rec, false);
    // The whole data set goes back (a child stands for its parent), so the parent and each of its
    // children (combined and distributed data) are checked.
    selection::TDataSentakuRec parent;
    static_cast<selection::TDataListRec&>(parent) = rec;
    if (rec.IsChild()) {
      parent.Gassan = 0;
      parent.RowNo = 0;
      list.GetDataListRecord(0, parent, false);
    }
    list.GetDataListChildRecord(parent);
    std::vector<std::string> folders = {parent.LocalPath};
    for (const auto& child : parent.Children) folders.push_back(child.LocalPath);
    bool damaged = false;
    for (const auto& folder : folders)
      if (dm.RunDataCheck(def.HostName, folder, 0, 1) != 1) damaged = true;
    if (!damaged) {
      selection::ShareResult result = list.SendShareData(rec, true);
      progress.End();
      return result;
    }
    progress.End();
    ShowTitledMessageBox(MsgType::Information, MsgButtons::Ok,
                         std::string(kDamagedStoreText) + "\r" + kDamagedStoreAdvice, kInformationTitle);
    return selection::ShareResult::Failed;
  } catch (const std::exception& e) {
    progress.End();
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, e.what());
    return selection::ShareResult::Failed;
  }
}

}  // namespace rendo::wizard
