// The data list (z5ComDataSentaku): the rows of DATALIST, DATALIST_EX and CHILD_DATALIST of the
// operator's group, the controller that loads, looks up and maintains them, the path rules that turn
// a registered path into the folder actually opened and back, and the take-out (receive) and store-back
// (send) of shared data sets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "db/data_info.h"
#include "platform/messages.h"
#include "platform/dates.h"

namespace rendo::selection {

inline constexpr const char* kListReadFailed = "データリストの取得に失敗しました。";
inline constexpr const char* kListInsertFailed = "データリストの追加に失敗しました。";
inline constexpr const char* kListUpdateFailed = "データリストの更新に失敗しました。";
inline constexpr const char* kListDeleteFailed = "データリストの削除に失敗しました。";
inline constexpr const char* kChildReadFailed = "(子)データリストの取得に失敗しました。";
inline constexpr const char* kChildUpdateFailed = "(子)データリストの更新に失敗しました。";
inline constexpr const char* kChildDeleteFailed = "(子)データリストの削除に失敗しました。";
inline constexpr const char* kMaxRecFailed = "最大のレコー番号の取得に失敗しました。";
inline constexpr const char* kTorokuCheckFailed = "データリストの登録チェックに失敗しました。";
inline constexpr const char* kBadSortOrder = "データリストの並び順の指定が正しくありません。";
inline constexpr const char* kFreeRowName = "空き領域";
inline constexpr const char* kNewRowName = "新しい領域";

inline constexpr const char* kKyoyuDownAsk = "共有データの取得を行います。よろしいですか？";
inline constexpr const char* kKyoyuUpAsk = "共有データの保管を行います。よろしいですか？";
inline constexpr const char* kStateRefused = "このデータは%sのため処理が行えません。";
inline constexpr const char* kKyoyuCopyFailed = "共有データのコピーに失敗しました。";
inline constexpr const char* kKyoyuNotHeldHere =
    "この共有データは、このコンピュータで共有取得されたものではないため保管できません。";

// The state window "選択データの状態": its lines and the message shown in red.
struct TStateNotice {
  std::vector<std::string> Lines;
  std::string Message;
};
// The notice as one message box shows it: the lines, then the message.
std::string StateNoticeText(const TStateNotice& notice);
// The window's lines for a folder and the holder of its state (operator code within the group, name).
std::vector<std::string> StateNoticeLines(const std::string& folder, int32_t opCode, const std::string& opName);

// What taking a shared data set out or storing it back came to: done, failed (told, or for the
// caller to tell), declined by the user.
enum class ShareResult { Failed, Done, Declined };

// One row of the data list.
struct TDataListRec {
  int32_t Rec = 0;
  int32_t RowNo = 0;  // 0 for a row of DATALIST
  int32_t GroupId = 0;
  std::string DataCode;
  std::string EntText;
  std::string Shougou;
  int32_t Nendo = 0;
  std::string KikanText;
  Date Kishu, Kimatu;
  int32_t NetDrive = 0;  // 1 shared data; cleared when the local folder is the registered path
  std::string PasName;   // the registered folder
  std::string LocalPath;  // the folder actually opened
  int32_t DataType = 0, CodeType = 0;
  int32_t DataLock = 0;
  int32_t KyoyuLock = 0;
  int32_t Tantou = 0;
  int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;
  std::string VerText;
  int32_t UpdateLock = 0;
  int32_t Gassan = 0;  // 0, 1, 2 data sets of the list; 10 a child
  std::string DispName;
  int32_t DataStatus = 0;  // 1 found damaged
  std::string Yobi1, Yobi2, Yobi3;
  int32_t Mark = 0;
  std::string MarkText;

  bool IsChild() const { return Gassan == 10; }
  bool IsFree() const { return EntText.empty(); }
  // Shared data kept on the shared server and not taken out to this computer.
  bool SharedNotTakenOut() const { return NetDrive == 1 && KyoyuLock == 0; }
};
using TDataListArray = std::vector<TDataListRec>;

struct TDataSentakuRec : TDataListRec {
  int32_t ChildCount = 0;
  TDataListArray Children;
};
using TDataSentakuRecArray = std::vector<TDataSentakuRec>;

// Two folders as the data list compares them: "\\" read as "/", no trailing separator, without
// letter case.
bool SamePath(const std::string& a, const std::string& b);

// The state names of the data information (状態不明 for an unknown state).
std::string StateName(int32_t state);
// "start ～ end", each "yyyy/mm/dd" or, with the operator's era display, "era yy/mm/dd"; empty when
// either day is unset.
std::string PeriodText(const Date& start, const Date& end);

class TDataSentakuListCtl {
 public:
  explicit TDataSentakuListCtl(int32_t serverMode = 0) : ServerMode(serverMode) {}

  int32_t ServerMode = 0;
  // A switched-off controller answers every operation with success and does nothing.
  bool Enabled = true;
  // 0 every row, 1 named rows, 2 free rows.
  int32_t ListKind = 0;
  // Further conditions of Execute: fiscal year (0 none) and company name (empty none).
  int32_t NendoFilter = 0;
  std::string ShougouFilter;

  // Fills the parent and the child rows. Sort kinds 1 to 7 as the list knows them; 0 takes the
  // caller's ORDER BY text, which must be one of those of the kinds 1 to 7. False after the message.
  bool Execute(int32_t kyoyuLockFilter, int32_t sortKind, const std::string& customOrder, bool descending);
  const TDataSentakuRecArray& Records() const { return records_; }
  const TDataListArray& Children() const { return children_; }
  // The place of the list: 0 the system data folder (DATALIST), above 0 a data place (DATALIST_EX).
  // Always 0 in stand-alone mode.
  void SetDataPlace(int32_t place);
  int32_t DataPlace() const { return place_; }

  // The folder actually opened for the row (the local folder rule); clears NetDrive when it is the
  // registered path.
  void ComputeLocalPath(TDataListRec& rec) const;
  // An unregistered row for the path.
  void ClearRecord(TDataListRec& rec, const std::string& path) const;
  // Copies a data folder's information into the row.
  void FillFromInfo(const db::TDataInfomationRec& info, TDataListRec& rec) const;
  // REC of a path: stand-alone from the path, client/server from the list; 0 when none.
  int32_t GetRecNo(const std::string& path);
  // A local working folder turned into its registered (shared) path with the row's KYOYULOCK and
  // NETDRIVE; a registered or a foreign path comes back unchanged with both 0. Client/server: unchanged.
  bool ConvLocalPathToSharePath(const std::string& path, std::string& sharePath, int32_t& kyoyuLock,
                                int32_t& netDrive);
  // Sets the record's registered and local folders for a path (a local working folder becomes its
  // registered path). Stand-alone only; client/server answers true at once.
  bool GetLocalPathToData(const std::string& path, TDataListRec& rec);
  // keyKind 0: by REC (and ROWNO for a child, Gassan 10); 1: by the path in rec.PasName. True when a
  // row was read; a path without a row leaves an unregistered row for it. With showErrors a database
  // failure is reported and gives false; without, it is raised.
  bool GetDataListRecord(int keyKind, TDataListRec& rec, bool showErrors);
  bool InsertDataListRecord(const TDataListRec& rec);
  // Client/server: a row that now holds another folder is left alone (true).
  bool UpdateDataListRecord(const TDataListRec& rec);
  bool DeleteDataListRecord(const TDataListRec& rec);
  // The children of a consolidated row, numbered.
  bool GetDataListChildRecord(TDataSentakuRec& parent);
  bool InsertDataListChildRecord(const TDataListRec& rec);
  bool UpdateDataListChildRecord(const TDataListRec& rec);
  bool DeleteDataListChildRecord(const TDataListRec& rec);
  // Highest REC of the group (and place) plus the offset; -1 on failure.
  int32_t GetDataFolderName(int32_t offset);
  // Whether a row of the group (and place) has the path.
  bool IsDataPathToroku(const std::string& path);
  // Prefixes each child's shown name with its number "01 ".
  static void NumberChildren(TDataSentakuRec& parent);

  // Takes a shared data set out: the share is marked taken out by this operator, this computer and
  // this working copy, then copied over the local folder and KYOYULOCK set. A child stands for its
  // parent. Unless confirmed the user is asked first. Done also when already taken out; Failed also
  // when refused. A share taken out elsewhere is refused with the state window naming its holder;
  // when marking or copying fails nothing is left taken out.
  ShareResult ReceiveShareData(TDataListRec& rec, bool confirmed);
  // Stores a taken-out shared data set back: the local folder copied over the shared folder,
  // KYOYULOCK and the shared status cleared; only while the share is still taken out by this
  // operator, computer and working copy. The same results.
  ShareResult SendShareData(TDataListRec& rec, bool confirmed);
  // Whether the last take-out or store-back told the user why it did not happen.
  bool Told() const { return told_; }
  // Shows a state window; a box with its text when empty.
  std::function<void(const TStateNotice&)> ShowState;

 private:
  std::string Table() const;
  bool SharedDataSet(TDataListRec& rec, TDataListArray& children);
  bool FindByPath(const std::string& path, bool child, TDataListRec& rec);
  bool WriteRow(const TDataListRec& rec, bool insert, bool child);
  bool DeleteRow(const TDataListRec& rec, bool child);
  bool SetKyoyuLock(int32_t rec, int32_t value);
  // The folders of the data set and its children on one side (the share or the working copy).
  static std::vector<std::string> TreeFolders(const TDataListRec& parent, const TDataListArray& children, bool share);
  bool MayCopy(const std::string& folder, const std::string& copyFolder, bool asShare);
  void Tell(const TStateNotice& notice);
  void Tell(MsgType type, const std::string& text);

  int32_t place_ = 0;
  bool told_ = false;
  TDataSentakuRecArray records_;
  TDataListArray children_;
};

// The data list row of a closed data set refreshed from its information (AccDatDisConnect with
// refreshList): installed into the data module by the main window.
void InstallDataListRefresh();
// The data place the refresh and the dialog use (client/server; 0 in stand-alone mode).
int32_t& CurrentDataPlace();

}  // namespace rendo::selection
