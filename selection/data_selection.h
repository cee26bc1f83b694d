// The data selection dialog (z5DataSentaku) without its widgets: parameters, the filter, the grid's
// rows and cells, the function keys, choosing with its checks, cancelling, closing, the list refresh,
// the shared take-out and store-back, the data places and the detail information. The window only
// shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "db/data_info.h"
#include "selection/data_list.h"

namespace rendo::selection {

inline constexpr const char* kDataSentakuProcess = "QxDataSenkaku";
inline constexpr const char* kKihonWizProcess = "QxKihonWiz";
inline constexpr const char* kDataSentakuCaption = "データ選択";
inline constexpr const char* kDataSentakuServerCaption = "データ選択（サーバー）";
inline constexpr const char* kStateWindowCaption = "選択データの状態";
inline constexpr const char* kDetailCaption = "データの詳細情報";
inline constexpr const char* kPlaceWindowCaption = "データの場所の設定";

inline constexpr const char* kSyoriTypeRange = "処理タイプに範囲外の値が設定されました。";
inline constexpr const char* kInitFailed = "%s画面の初期化に失敗しました。\r処理を終了します。";
inline constexpr const char* kBadFolderPath = "データフォルダパスが不正です。\r処理を中止します。";
inline constexpr const char* kKyoyuNotTakenOut =
    "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。";
inline constexpr const char* kNoDataCreate = "選択したパスにはデータが存在しません。\r新規にデータを作成しますか？";
inline constexpr const char* kNoFinancialData = "このフォルダには財務データがありません。\r";
inline constexpr const char* kPreviousDeleted = "前回、選択したデータは削除されています。\r";
inline constexpr const char* kAbnormalEndHint = "前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。";
inline constexpr const char* kRefreshAsk = "データリストの更新をおこないます。\rよろしいですか？";
inline constexpr const char* kRefreshProgress = "データリスト（%d行目）の更新中…";
inline constexpr const char* kListNotResponding = "データリストが応答状態ではないので処理は行えません。";
inline constexpr const char* kReceiveCaption = "共有データ受信中";
inline constexpr const char* kReceiveText = "共有データから受信中…";
inline constexpr const char* kSendCaption = "共有データ送信中";
inline constexpr const char* kSendText = "共有データへ送信中…";
inline constexpr const char* kShareUnreachable =
    "共有サーバーが起動していない、接続が切断されている または 共有サーバー上のデータ領域が削除された可能性があります。";
inline constexpr const char* kSharePathLabel = "共有データパス: ";
inline constexpr const char* kAutoSharedCaption = "共有データの取得と保管を自動化する";
inline constexpr const char* kSystemPlaceName = "標準データ領域";

// Which version condition the caller gave (the last of the version keys wins).
enum class VersionMode { None, Equal, Major, AtLeast };

// The conditions a row must meet to be shown.
struct TDataFilter {
  int32_t DataType = 0;  // 0 none; -13 corporations and medical corporations
  int32_t CodeType = 0;
  VersionMode VerMode = VersionMode::None;
  std::string Version;
  std::string Name;    // part of the list name, compared in full-width form
  int32_t Tantou = 0;  // person in charge, 0 none
  std::string Code;    // start of the data code, without letter case
  bool Passes(const TDataListRec& rec) const;
};

// Full-width form of a text for the name search: ASCII and half-width katakana made full-width,
// Latin letters upper case.
std::string FullWidthNormal(const std::string& text);

struct TDataSentakuParams {
  int32_t SyoriType = 0;
  int32_t FormStyle = 0;  // 0 child of the main window, 1 main-window style, 2 normal, other: on top
  bool JyokenSet = false;
  TDataFilter Conditions;
  bool ManualFree = false;
  std::string OnlySaSyori, OnlySaBackupPath;
};
// Raises std::out_of_range with kSyoriTypeRange for a processing type above 5.
TDataSentakuParams ParseDataSentakuParams(const std::vector<std::string>& lines);

struct TGridColumn {
  std::string Title;
  int Width;
  bool Visible;
};
inline constexpr int kColumnCount = 17;
inline constexpr int kLockIconColumn = 7;    // "鍵", shown in client/server mode
inline constexpr int kShareIconColumn = 8;   // "共有", shown in stand-alone mode
inline constexpr int kStatusColumn = 16;     // "データステータス"
// The grid's columns in their order for the server mode.
std::vector<TGridColumn> GridColumns(int32_t serverMode);

enum class FnKey { Esc, F1, F2, F3, F4, F5, F6, F7, F8, F12 };


struct TDataPlace {
  int32_t Rec = 0;
  std::string Name;
  std::string Path;
};

// The detail window "データの詳細情報".
struct TDataDetail {
  std::string Folder;
  int32_t State = 0;
  std::string StateText;
  bool Clearable = false;  // "データの状態をクリアする" is offered
  bool UpdateLocked = false;
  std::vector<std::pair<std::string, std::string>> Basic;  // label, value
};

enum class FolderCheck { DataPresent, NoData, Blank, Damaged, Refused };

class TDataSentakuLogic {
 public:
  explicit TDataSentakuLogic(int32_t serverMode);
  // The data list reports through this object's state window: not copied.
  TDataSentakuLogic(const TDataSentakuLogic&) = delete;
  TDataSentakuLogic& operator=(const TDataSentakuLogic&) = delete;

  // False when the window could not be built (no system database): RunForm then refuses.
  bool Built() const { return built_; }
  int32_t ServerMode() const { return serverMode_; }
  std::string Caption() const;

  // Raises std::out_of_range for an invalid processing type.
  void SetParams(const std::vector<std::string>& lines);
  const TDataSentakuParams& Params() const { return params_; }

  // Before the window is shown: data places, filter, the list, the automation box, the previous path.
  void Prepare();
  // Loads the list again with the sort, the place and the filter.
  bool Reload();
  bool Loaded() const { return loaded_; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  const TDataListRec& Row(int row) const { return rows_[static_cast<size_t>(row)]; }
  std::vector<std::string> Cells(int row) const;
  bool RowDamaged(int row) const { return Row(row).DataStatus != 0; }
  // The row whose folder is the previous path (0 when none, -1 without rows) and the first row shown.
  int InitialRow() const;
  int InitialTopRow() const;

  void SetFocusedRow(int row) { focused_ = row >= 0 && row < RowCount() ? row : -1; }
  int FocusedRow() const { return focused_; }

  // The grid's header: the sort column and direction; the same column again turns the direction.
  void SortByColumn(int column);
  int SortColumn() const { return sortColumn_; }
  bool Descending() const { return descending_; }
  int SortKind() const;

  std::string KeyCaption(FnKey key) const;
  bool KeyEnabled(FnKey key) const;
  bool SearchEnabled() const { return params_.SyoriType != 3; }

  // F12 (also double click and Enter). Chosen: DataPath and SharePath are set, the result is 1. Off
  // (nothing happens) without a row or on a damaged one; a shared row not taken out while the
  // automation is off is refused with its message.
  enum class ChooseResult { Off, Stayed, Chosen };
  ChooseResult Choose();
  // ESC.
  void Cancel() { modalResult_ = 2; }
  int ModalResult() const { return modalResult_; }
  // The window closes with the result: the previous folder comes back unless one was chosen, the
  // sort, search and place are remembered and the operator's settings saved.
  void Closing(int modalResult);

  // Checks of a folder (with their messages).
  FolderCheck CheckDataFolder(const std::string& folder);
  int CheckFolderState(const std::string& folder, bool withMessages);
  // Whether a data set in the state may be chosen (in use only in client/server mode).
  bool Allowed(int state) const;

  // The automation box (stand-alone only).
  bool AutoVisible() const { return serverMode_ == 0; }
  bool AutoChecked() const { return auto_; }
  void SetAuto(bool on);

  // "更新": every row refreshed from its folder's information, then the list reloaded.
  bool RefreshList();
  // "共有取得" / "共有保管" of the focused row.
  bool KyoyuDownEnabled() const;
  bool KyoyuUpEnabled() const;
  ShareResult KyoyuDataDown();
  ShareResult KyoyuDataUp();

  // Data places (client/server): place 0 first.
  const std::vector<TDataPlace>& Places() const { return places_; }
  int32_t Place() const { return place_; }
  void SelectPlace(int32_t place);
  void LoadPlaces();

  // "情報" for the focused row, and its state cleared.
  bool Detail(TDataDetail& detail);
  bool ClearState(const TDataDetail& detail);

  // Set by the window: the state window, the progress window.
  std::function<void(const TStateNotice&)> ShowState;
  std::function<void(const std::string& caption, const std::string& text)> ProgressShow;
  std::function<void()> ProgressHide;
  int64_t WindowHandle = 0;

  TDataSentakuListCtl& List() { return list_; }

 private:
  FolderCheck CheckDataFolderGuarded(const std::string& folder);
  void ReloadKeepingFocus();
  TDataSentakuRec ParentRow(const TDataListRec& row);
  ChooseResult CreateNewData(const std::string& folder, const TDataListRec& row);
  void Progress(const std::string& caption, const std::string& text);
  void EndProgress();
  TDataListRec* Focused();

  int32_t serverMode_;
  bool built_ = false;
  TDataSentakuParams params_;
  TDataSentakuListCtl list_;
  db::TDataInfomation info_;
  TDataFilter filter_;
  std::vector<TDataListRec> rows_;
  bool loaded_ = false;
  int focused_ = -1;
  int sortColumn_ = 0;
  bool descending_ = false;
  int32_t place_ = 0;
  std::vector<TDataPlace> places_;
  std::string previousPath_;
  bool auto_ = false;
  int modalResult_ = 0;
};

// The data places of DATAPLACE and their maintenance (the window "データの場所の設定").
class TDataPlaceList {
 public:
  // False after the message.
  bool Load(std::vector<TDataPlace>& places);
  // Checks and writes a place; Rec 0 adds a new one. False after the message.
  bool Save(TDataPlace& place);
  // Asks first; refused while data sets are registered in the place.
  bool Delete(const TDataPlace& place);
};

inline constexpr const char* kPlaceReadFailed = "データの場所の取得に失敗しました。";
inline constexpr const char* kPlaceWriteFailed = "データの場所の保存に失敗しました。";
inline constexpr const char* kPlaceDeleteFailed = "データの場所の削除に失敗しました。";
inline constexpr const char* kPlaceNoName = "データの場所の名称を入力して下さい。";
inline constexpr const char* kPlaceNameTooLong = "データの場所の名称は40文字以内で入力して下さい。";
inline constexpr const char* kPlaceNoFolder = "データの場所のフォルダを入力して下さい。";
inline constexpr const char* kPlaceFolderMissing = "指定したフォルダがサーバー上に見つかりません。";
inline constexpr const char* kPlaceFolderTaken = "このフォルダは既にデータの場所として登録されています。";
inline constexpr const char* kPlaceInUse = "このデータの場所にはデータが登録されているため削除できません。";
inline constexpr const char* kPlaceDeleteAsk = "データの場所「%s」を削除します。よろしいですか？";
inline constexpr const char* kPlaceAdminOnly = "データの場所の設定は管理者のみ行えます。";

}  // namespace rendo::selection
