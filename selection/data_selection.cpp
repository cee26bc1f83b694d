/*
 * Backs a data-selection dialog that lists data sets, filters and sorts them, and hands the chosen
 * folder to the system definition (DataPath/SharePath). TDataSentakuLogic is driven in order:
 * SetParams, then Prepare, which restores remembered sort, search and place and runs Reload; user
 * actions follow, then Closing, which stores those settings back in a per-run-context Memory.
 * Reload rebuilds rows_ from the list control, placing each filtered parent before its children;
 * Cells and GridColumns share the same 17 column indices. Choosing a row first checks the folder's
 * state, and a stand-alone folder without data can launch a creation wizard instead.
 * TDataPlaceList reads and writes the server's data places through stored procedures.
 */
#include "selection/data_selection.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/run_context.h"
#include "platform/text.h"

namespace rendo::selection {

namespace fs = std::filesystem;

namespace {

app::TSystemDef& Def() { return app::SystemDef(); }

// False for a folder name the server cannot be asked about (a character Shift_JIS lacks): the failed
// question has been told, and the folder is not one without data.
bool ServerCanBeAsked(int serverMode, const std::string& folder) {
  // Stand-alone mode never goes to the server, so every name can be asked about.
  if (serverMode == 0) return true;
  try {
    ToCp932(folder);
    return true;
  } catch (const ECodecError&) {
    return false;
  }
}

// Output longer than 255 bytes is cut off by snprintf.
std::string Printf(const char* pattern, int value) {
  char b[256];
  std::snprintf(b, sizeof b, pattern, value);
  return b;
}

// Backslashes become slashes, one trailing separator is dropped, and ASCII case is ignored, so
// "C:\Data\" and "c:/data" are the same folder.
bool SameFolder(const std::string& a, const std::string& b) {
  return SameTextAscii(ExcludeTrailingSeparator(ReplaceAll(a, "\\", "/")), ExcludeTrailingSeparator(ReplaceAll(b, "\\", "/")));
}

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
constexpr char16_t kHalfKana[] = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

}  // namespace

// Makes searches ignore width and letter case: ASCII becomes its full-width form, half-width
// katakana becomes full-width, and full-width lower case becomes upper case, so "abc" and "ＡＢＣ"
// both give "ＡＢＣ".
std::string FullWidthNormal(const std::string& text) {
  std::u32string in = DecodeUtf8(text), out;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    // A space becomes the ideographic space; 'A' (0x41) + 0xFEE0 gives 'Ａ' (0xFF21).
    if (c == 0x20) c = 0x3000;
    else if (c >= 0x21 && c <= 0x7E) c += 0xFEE0;
    else if (c >= 0xFF61 && c <= 0xFF9F) {
      // Half-width kana are looked up by their offset from U+FF61 in kHalfKana.
      c = kHalfKana[c - 0xFF61];
      char32_t next = i + 1 < in.size() ? in[i + 1] : 0;
      bool kaToTo = c >= U'カ' && c <= U'ト', haToHo = c >= U'ハ' && c <= U'ホ';
      // A following voiced mark is folded into the letter and skipped: ｶﾞ becomes カ + 1 = ガ, and
      // ｳﾞ becomes ヴ.
      if (next == 0xFF9E && (kaToTo || haToHo || c == U'ウ')) {
        c = c == U'ウ' ? U'ヴ' : c + 1;
        ++i;
      } else if (next == 0xFF9F && haToHo) {
        // A following semi-voiced mark on ハ..ホ adds 2: ﾊﾟ becomes パ.
        c += 2;
        ++i;
      }
    }
    if (c >= 0xFF41 && c <= 0xFF5A) c -= 0x20;  // ａ..ｚ → Ａ..Ｚ
    out.push_back(c);
  }
  return EncodeUtf8(out);
}

// A record passes only if it meets every condition that is set; an empty Name or Code, a Tantou of
// 0 and VersionMode::None each leave that test out.
bool TDataFilter::Passes(const TDataListRec& r) const {
  // With both set, the two numbers are joined as decimal text and compared, e.g. DataType 1 and
  // CodeType 2 match a record whose text is "12".
  if (DataType > 0 && CodeType != 0) {
    if (std::to_string(r.DataType) + std::to_string(r.CodeType) != std::to_string(DataType) + std::to_string(CodeType))
      return false;
  } else if (DataType > 0) {
    if (r.DataType != DataType) return false;
  } else if (DataType == -13) {
    if (r.DataType != 1 && r.DataType != 3) return false;
  }
  // The record's name must contain Name after both are normalized the same way.
  if (!Name.empty() && !Contains(FullWidthNormal(r.EntText), FullWidthNormal(Name))) return false;
  if (Tantou != 0 && r.Tantou != Tantou) return false;
  // Version text "major.minor1", e.g. 10 and 2 give "10.2", for the Equal and fallback
  // comparisons.
  std::string minor = std::to_string(r.VerMajor) + "." + std::to_string(r.VerMinor1);
  switch (VerMode) {
    case VersionMode::None:
      break;
    case VersionMode::Major:
      if (std::to_string(r.VerMajor) != Trim(Version)) return false;
      break;
    case VersionMode::Equal:
      if (minor != Trim(Version)) return false;
      break;
    case VersionMode::AtLeast: {
      // Compared as numbers: "10.0" is at least "9.5".
      auto parts = SplitDelimitedText(Version, '.');
      auto major = parts.size() >= 1 ? ParseInt32(parts[0]) : std::nullopt;
      // A missing minor part counts as 0, so "10" means 10.0; a part that is not a number sends
      // the test to the text comparison below.
      auto minor1 = parts.size() >= 2 ? ParseInt32(parts[1]) : std::optional<int32_t>(0);
      if (major && minor1) {
        if (std::make_pair(r.VerMajor, r.VerMinor1) < std::make_pair(*major, *minor1)) return false;
      } else if (!(Trim(Version) <= minor)) {
        return false;
      }
      break;
    }
  }
  // Code is a prefix match, counted in code points and ASCII case-insensitive: "ab" passes "AB12".
  if (!Code.empty()) {
    std::u32string code = DecodeUtf8(Code), data = DecodeUtf8(r.DataCode);
    if (data.size() < code.size() || !SameTextAscii(EncodeUtf8(data.substr(0, code.size())), Code)) return false;
  }
  return true;
}

// Reads "key=value" lines; lines without '=' and unknown keys are skipped, and a key seen again
// overwrites the earlier value.
TDataSentakuParams ParseDataSentakuParams(const std::vector<std::string>& lines) {
  TDataSentakuParams p;
  for (const auto& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "SyoriType") {
      // Text that is not a number gives 0; a type above 5 throws, and a negative type leaves the
      // default in place.
      int32_t type = StrToIntDef(value, 0);
      if (type > 5) throw std::out_of_range(kSyoriTypeRange);
      if (type >= 0) p.SyoriType = type;
    } else if (key == "FormStyle") {
      p.FormStyle = StrToIntDef(value, 0);
    } else if (key == "JyokenSet") {
      // The key's presence alone turns conditions on, whatever its value.
      p.JyokenSet = true;
    } else if (key == "DataType") {
      p.Conditions.DataType = StrToIntDef(value, 0);
    } else if (key == "CodeType") {
      p.Conditions.CodeType = StrToIntDef(value, 0);
    } else if (key == "DataVer" || key == "DataVerMajor" || key == "DataVerMore") {
      // The three version keys share one Version field, so the last of them wins both mode and
      // text.
      p.Conditions.VerMode = key == "DataVer" ? VersionMode::Equal : key == "DataVerMajor" ? VersionMode::Major : VersionMode::AtLeast;
      p.Conditions.Version = value;
    } else if (key == "ManualFree") {
      p.ManualFree = value == "1";
    } else if (key == "OnlySA_Syori") {
      p.OnlySaSyori = value;
    } else if (key == "OnlySA_BackupPath") {
      p.OnlySaBackupPath = value;
    }
  }
  return p;
}

// Columns 9 to 16 have width 0: they carry the raw values Cells writes at the same indices.
std::vector<TGridColumn> GridColumns(int32_t serverMode) {
  std::vector<TGridColumn> c = {
      {"No", 40, true},        {"コード", 70, true},      {"データ名  ", 248, true}, {"会計年度", 80, true},
      {"会計期間", 180, true}, {"データフォルダ", 200, true}, {"バージョン", 90, true}, {"鍵", 32, false},
      {"共有", 32, false},     {"鍵", 0, false},          {"共有", 0, false},        {"", 0, false},
      {"データ更新", 0, false}, {"合算区分", 0, false},     {"", 0, false},            {"", 0, false},
      {"データステータス", 0, false}};
  // Exactly one of the icon columns is shown: the lock column in server mode, the share column
  // otherwise.
  c[serverMode != 0 ? kLockIconColumn : kShareIconColumn].Visible = true;
  return c;
}

// ---- The process-wide memory of the dialog ---------------------------------------------------------------

namespace {
// Settings kept between openings of the dialog within one run context.
struct Memory {
  int sortColumn = 0;
  bool descending = false;
  TDataFilter search;  // name, person in charge, code
  int32_t place = 0;
};
// Every dialog in the same run context reads and writes this one Memory.
Memory& Remembered() { return RunContext::Current().Part<Memory>(); }
}  // namespace

// ---- The dialog ------------------------------------------------------------------------------------------

TDataSentakuLogic::TDataSentakuLogic(int32_t serverMode)
    : serverMode_(serverMode), list_(serverMode), info_(serverMode) {
  // Without a connected DEF database nothing is loaded or saved: Reload, LoadPlaces and Closing
  // all test built_.
  built_ = db::HasDM() && db::DM().IBDatabaseDEF.Connected();
  // The list's refusals of shared data go to the same state window.
  list_.ShowState = [this](const TStateNotice& notice) {
    // ShowState is looked up at each call, so a handler set after construction is still used.
    if (ShowState) ShowState(notice);
    else ShowMessageBox(MsgType::Warning, MsgButtons::Ok, StateNoticeText(notice));
  };
  sortColumn_ = Remembered().sortColumn;
  descending_ = Remembered().descending;
}

std::string TDataSentakuLogic::Caption() const { return serverMode_ != 0 ? kDataSentakuServerCaption : kDataSentakuCaption; }

void TDataSentakuLogic::SetParams(const std::vector<std::string>& lines) { params_ = ParseDataSentakuParams(lines); }

// SetParams must come first, since the filter and SyoriType are taken from params_.
void TDataSentakuLogic::Prepare() {
  if (serverMode_ != 0) {
    LoadPlaces();
    // A remembered place that no longer exists falls back to place 0.
    place_ = 0;
    for (const auto& p : places_)
      if (p.Rec == Remembered().place) place_ = p.Rec;
    CurrentDataPlace() = place_;
  }
  filter_ = params_.JyokenSet ? params_.Conditions : TDataFilter{};
  // Search fields come from memory even when the parameters give conditions; only type and version
  // come from the parameters.
  filter_.Name = Remembered().search.Name;
  filter_.Tantou = Remembered().search.Tantou;
  filter_.Code = Remembered().search.Code;
  auto_ = db::SysDef().AutoShared();
  // Saved before Reload so that InitialRow can focus the folder in use when the dialog opened.
  previousPath_ = Def().DataPath;
  Reload();
  focused_ = InitialRow();
}

// Maps the grid column to the sort code the list control expects; column 0 and any unknown column
// sort by code 1.
int TDataSentakuLogic::SortKind() const {
  switch (sortColumn_) {
    case 1: return 7;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    default: return 1;
  }
}

// Clears rows_, so any pointer from Focused is invalid afterwards.
bool TDataSentakuLogic::Reload() {
  rows_.clear();
  list_.SetDataPlace(place_);
  // On failure rows_ stays empty and the focus becomes -1.
  loaded_ = built_ && list_.Execute(0, SortKind(), "", descending_);
  if (!loaded_) {
    focused_ = -1;
    return false;
  }
  for (const auto& parent : list_.Records()) {
    // Only parents are filtered; a passing parent brings all of its children with it.
    if (!filter_.Passes(parent)) continue;
    rows_.push_back(parent);
    TDataSentakuRec withChildren = parent;
    if (serverMode_ != 0 && place_ == 0) {
      // Client/server rows are not given their children when loaded: they are in the child list.
      for (const auto& child : list_.Children())
        if (child.Rec == parent.Rec) withChildren.Children.push_back(child);
      TDataSentakuListCtl::NumberChildren(withChildren);
    }
    for (const auto& child : withChildren.Children) rows_.push_back(child);
  }
  // Keeps the focus in range when the list shrinks; an empty list gives -1.
  if (focused_ >= RowCount()) focused_ = RowCount() - 1;
  return true;
}

std::vector<std::string> TDataSentakuLogic::Cells(int row) const {
  const TDataListRec& r = Row(row);
  std::vector<std::string> c(kColumnCount);
  // Child rows show no number, so the grid shows them as belonging to the parent above.
  c[0] = r.IsChild() ? "" : std::to_string(r.Rec);
  c[1] = r.DataCode;
  c[2] = r.IsFree() && !r.IsChild() ? kFreeRowName : r.DispName;
  c[3] = r.IsFree() ? "" : std::to_string(r.Nendo) + " 期";
  c[4] = r.KikanText;
  c[5] = r.LocalPath;
  c[6] = r.VerText;
  c[7] = r.DataLock != 0 ? "●" : "";
  // ● marks shared data taken out (KyoyuLock 1), ○ shared data not taken out.
  c[8] = r.NetDrive == 1 ? (r.KyoyuLock == 1 ? "●" : "○") : "";
  c[9] = std::to_string(r.DataLock);
  c[10] = std::to_string(r.KyoyuLock);
  c[11] = std::to_string(r.VerMajor) + "." + std::to_string(r.VerMinor1) + "." + std::to_string(r.VerMinor2);
  c[12] = std::to_string(r.UpdateLock);
  c[13] = std::to_string(r.Gassan);
  c[14] = std::to_string(r.NetDrive);
  c[15] = r.PasName;
  c[16] = std::to_string(r.DataStatus);
  return c;
}

// The first row whose folder matches the previous DataPath, else row 0; -1 when there are no rows.
int TDataSentakuLogic::InitialRow() const {
  if (rows_.empty()) return -1;
  for (int i = 0; i < RowCount(); ++i)
    if (!IsBlank(previousPath_) && SameFolder(Row(i).LocalPath, previousPath_)) return i;
  return 0;
}

// Scrolls so the initial row appears six rows below the top: row 10 gives top row 4, row 3 gives
// 0.
int TDataSentakuLogic::InitialTopRow() const { return std::max(0, InitialRow() - 6); }

void TDataSentakuLogic::SortByColumn(int column) {
  // Clicking the sorted column again reverses it; another column starts ascending.
  if (column == sortColumn_) descending_ = !descending_;
  else {
    sortColumn_ = column;
    descending_ = false;
  }
  ReloadKeepingFocus();
}

// The focus follows the same folder across a reload; if several rows match, the last one wins, and
// if none does, the clamped index from Reload stays.
void TDataSentakuLogic::ReloadKeepingFocus() {
  std::string folder = Focused() ? Focused()->LocalPath : "";
  Reload();
  for (int i = 0; i < RowCount(); ++i)
    if (!folder.empty() && SameFolder(Row(i).LocalPath, folder)) focused_ = i;
}

// The data set a row belongs to: a child's parent row, else the row itself.
TDataSentakuRec TDataSentakuLogic::ParentRow(const TDataListRec& row) {
  // The copy keeps only the TDataListRec part; Children starts empty.
  TDataSentakuRec parent;
  static_cast<TDataListRec&>(parent) = row;
  if (row.IsChild()) {
    // A child is re-read through the list with Gassan cleared; whatever that lookup leaves in the
    // copy is returned.
    parent.Gassan = 0;
    list_.GetDataListRecord(0, parent, true);
  }
  return parent;
}

std::string TDataSentakuLogic::KeyCaption(FnKey key) const {
  std::string full;
  switch (key) {
    case FnKey::Esc: return "ESC:ｷｬﾝｾﾙ";
    // Keys outside this switch leave full empty, and the substring below then gives "".
    case FnKey::F1: full = "F1:ヘルプ"; break;
    case FnKey::F2: full = "F2:コピー"; break;
    case FnKey::F3: full = "F3:新規作成"; break;
    case FnKey::F4: full = serverMode_ != 0 ? "F4:領域追加" : "F4:割当解除"; break;
    case FnKey::F5: full = "F5:ﾃﾞｰﾀ削除"; break;
    case FnKey::F6: full = "F6:保存"; break;
    case FnKey::F7: full = "F7:復元"; break;
    case FnKey::F8: full = "F8:印刷"; break;
    case FnKey::F12: full = "F12:選択"; break;
  }
  // A key that is off shows only its name.
  return KeyEnabled(key) ? full : full.substr(0, full.find(':') + 1);
}

// ESC is always on; every key other than ESC and F12 is off when SyoriType is 3.
bool TDataSentakuLogic::KeyEnabled(FnKey key) const {
  switch (key) {
    case FnKey::Esc:
      return true;
    case FnKey::F12: {
      if (focused_ < 0 || rows_.empty()) return false;
      const TDataListRec& r = Row(focused_);
      if (r.DataStatus != 0) return false;
      // In stand-alone mode, shared data not taken out can be chosen only when automation is on or
      // its option is not shown.
      if (serverMode_ == 0 && r.SharedNotTakenOut() && AutoVisible() && !auto_) return false;
      return true;
    }
    default:
      return params_.SyoriType != 3;  // the managing keys belong to the other processing types
  }
}

// Points into rows_; the next Reload invalidates it.
TDataListRec* TDataSentakuLogic::Focused() { return focused_ >= 0 && focused_ < RowCount() ? &rows_[static_cast<size_t>(focused_)] : nullptr; }

// A folder "in use" is accepted only in server mode.
bool TDataSentakuLogic::Allowed(int state) const {
  return state == db::kStateNormal || (serverMode_ != 0 && state == db::kStateInUse);
}

// Returns the folder's state from its information file and reports a refusal through ShowState or
// a message box.
int TDataSentakuLogic::CheckFolderState(const std::string& folder, bool withMessages) {
  db::TDM& dm = db::DM();
  if (!dm.DataFileExists(JoinPath(folder, Def().DataFile), serverMode_)) {
    // A connection lost while asking is told by the reporter, never as a folder without data; so is a
    // name the server cannot be asked about.
    if (db::FatalDbError() || !ServerCanBeAsked(serverMode_, folder)) return db::kStateNone;
    // Without messages, a folder lacking the data file is treated as Normal.
    if (!withMessages) return db::kStateNormal;
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kNoFinancialData);
    return db::kStateNone;
  }
  db::TDataInfomationRec info;
  info_.ReadIniFile(Def().HostName, folder, info);
  int state = info.Status;
  // Allowed, None and Damaged states, and any state when messages are off, return without a
  // notice.
  if (Allowed(state) || state == db::kStateNone || state == db::kStateDamaged || !withMessages) return state;
  TStateNotice notice;
  notice.Lines = StateNoticeLines(folder, info.StatusOpCode, info.StatusOperator);
  notice.Message = FormatS(kStateRefused, StateName(state));
  // For "in use", the notice adds a hint about an abnormal end.
  if (state == db::kStateInUse) notice.Message += std::string("\r") + kAbnormalEndHint;
  if (ShowState) ShowState(notice);
  else ShowMessageBox(MsgType::Warning, MsgButtons::Ok, StateNoticeText(notice));
  return state;
}

// Decides what choosing a folder leads to; messages are shown here, so the caller only acts on the
// result.
FolderCheck TDataSentakuLogic::CheckDataFolder(const std::string& folderIn) {
  std::string folder = TrimWide(folderIn);
  if (IsBlank(folder)) {
    // A blank folder is an error except for SyoriType 3, where it means there is no previous data.
    if (params_.SyoriType != 3) throw std::invalid_argument(kBadFolderPath);
    return FolderCheck::Blank;
  }
  db::TDM& dm = db::DM();
  // A folder without the data database holds no data; its state is not asked for.
  if (!dm.DataFileExists(JoinPath(folder, Def().DataFile), serverMode_)) {
    if (db::FatalDbError() || !ServerCanBeAsked(serverMode_, folder)) return FolderCheck::Refused;
    // In stand-alone mode a folder without data is offered for creation; a server folder without
    // data is refused.
    if (serverMode_ == 0) return FolderCheck::NoData;
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kNoFinancialData);
    return FolderCheck::Refused;
  }
  int state = CheckFolderState(folder, true);
  // The damage flag set during this check (reset in Choose) also makes the result Damaged.
  if (!Allowed(state)) return state == db::kStateDamaged || dm.DamageFound() ? FolderCheck::Damaged : FolderCheck::Refused;
  return FolderCheck::DataPresent;
}

// A check that fails with an exception is followed by the data check of the folder.
FolderCheck TDataSentakuLogic::CheckDataFolderGuarded(const std::string& folder) {
  try {
    return CheckDataFolder(folder);
  } catch (const std::exception&) {
    // Any exception, including the blank-folder error, leads to a data check: result 1 means
    // Refused, anything else Damaged.
    return db::DM().RunDataCheck(Def().HostName, folder, 0, 0) == 1 ? FolderCheck::Refused : FolderCheck::Damaged;
  }
}

TDataSentakuLogic::ChooseResult TDataSentakuLogic::Choose() {
  // F12 is shown off for a shared row not taken out as well; choosing it says why instead.
  if (!Focused() || Focused()->DataStatus != 0) return ChooseResult::Off;
  modalResult_ = 0;
  // Cleared so that DamageFound reflects only this choice's check.
  db::DM().ResetDamageFound();
  // Copied because CreateNewData and later calls may reload rows_.
  TDataListRec row = *Focused();
  std::string folder = row.LocalPath, share = row.PasName;
  bool takeOutLater = false;
  if (serverMode_ == 0 && row.SharedNotTakenOut()) {
    if (!auto_) {
      ShowMessageBox(MsgType::Information, MsgButtons::Ok, kKyoyuNotTakenOut);
      return ChooseResult::Stayed;
    }
    // Automation: the caller takes it out after the choice, so its shared folder is what is checked.
    takeOutLater = true;
  }
  FolderCheck check = CheckDataFolderGuarded(takeOutLater ? share : folder);
  switch (check) {
    case FolderCheck::Blank:
    case FolderCheck::Refused:
      return ChooseResult::Stayed;
    case FolderCheck::Damaged:
      // Marks the row in memory so F12 turns off for it until the next reload.
      Focused()->DataStatus = 1;
      return ChooseResult::Stayed;
    case FolderCheck::NoData:
      if (takeOutLater) {
        // When shared data is to be taken out, an empty share cannot be created here, so it is
        // refused.
        ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kNoFinancialData);
        return ChooseResult::Stayed;
      }
      return CreateNewData(folder, row);
    case FolderCheck::DataPresent:
      break;
  }
  Def().DataPath = folder;
  Def().SharePath = share;
  modalResult_ = 1;
  return ChooseResult::Chosen;
}

// A folder without data (stand-alone): the suite's basic-settings wizard creates the data set.
TDataSentakuLogic::ChooseResult TDataSentakuLogic::CreateNewData(const std::string& folder, const TDataListRec& row) {
  db::TDM& dm = db::DM();
  // The folder is created when missing; if that fails nothing else is done.
  if (!dm.DataDirExists(folder, 0) && !dm.DataForceDirs(folder, 0)) return ChooseResult::Stayed;
  if (ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, kNoDataCreate) != MsgResult::Yes)
    return ChooseResult::Stayed;
  std::string infoFile = db::TDataInfomation::IniFileName(folder);
  // The information file's contents are kept so they can be put back if the wizard cannot start.
  bool hadInfo = fs::exists(infoFile);
  std::string before = hadInfo ? ReadWholeFile(infoFile) : "";
  // Marks the folder "being created" before the wizard is launched.
  info_.SetStatus(folder, db::kStateCreating);
  // Three lines for the wizard, e.g. "DataPath=<folder>", "DataListRec=12" and "PHandle=<window
  // handle>".
  std::string params = "DataPath=" + folder + "\n" + Printf("DataListRec=%d", row.Rec) + "\n" +
                       "PHandle=" + std::to_string(WindowHandle);
  auto& launch = app::ProcessHooks().LaunchHook;
  // Without a launch hook the launch counts as failed (-1).
  int launched = launch ? launch(kKihonWizProcess, 1, params) : -1;
  if (launched == -1) {
    // Nothing was created: the folder is not left marked "being created", and no folder without data
    // is handed to the caller.
    std::error_code ec;
    if (hadInfo) WriteFileAtomically(infoFile, before);
    else fs::remove(infoFile, ec);
    return ChooseResult::Stayed;
  }
  // Any launch result other than -1 counts as a choice; the wizard creates the data afterwards.
  Def().DataPath = folder;
  Def().SharePath = row.PasName;
  modalResult_ = 1;
  return ChooseResult::Chosen;
}

void TDataSentakuLogic::Closing(int modalResult) {
  // Every way out other than a choice (ESC, the window closed) is a cancel.
  modalResult_ = modalResult == 1 ? 1 : 2;
  // For SyoriType 3, a cancel puts the previous data path back only if data is still there; the
  // share path is then cleared.
  if (params_.SyoriType == 3 && modalResult != 1 && built_) {
    std::string previous = ExcludeTrailingSeparator(previousPath_);
    // A blank previous path makes the check throw and ends as Refused or Damaged, which are
    // ignored.
    switch (CheckDataFolderGuarded(previous)) {
      case FolderCheck::NoData:
        ShowMessageBox(MsgType::Information, MsgButtons::Ok, kPreviousDeleted);
        break;
      case FolderCheck::DataPresent:
        Def().DataPath = previous;
        Def().SharePath.clear();
        break;
      default:
        break;
    }
  }
  Memory& m = Remembered();
  m.sortColumn = sortColumn_;
  m.descending = descending_;
  m.search.Name = filter_.Name;
  m.search.Tantou = filter_.Tantou;
  m.search.Code = filter_.Code;
  // The place is remembered only in server mode, where places exist.
  if (serverMode_ != 0) m.place = place_;
  if (built_) db::fnPutSysDef();
}

void TDataSentakuLogic::SetAuto(bool on) {
  auto_ = on;
  // Bit 0 of Reserve4 holds the setting and other bits are kept: flags 6 turned on give 7, and 7
  // turned off gives 6.
  int32_t& flags = db::SysDef().Reserve4;
  flags = on ? (flags | 1) : (flags & ~1);
}

void TDataSentakuLogic::Progress(const std::string& caption, const std::string& text) {
  if (ProgressShow) ProgressShow(caption, text);
}

void TDataSentakuLogic::EndProgress() {
  if (ProgressHide) ProgressHide();
}

// Re-reads every record's information file and writes the results back into the list, then reloads
// with the focus kept.
bool TDataSentakuLogic::RefreshList() {
  // Without a loaded list there is nothing to refresh, so no question is asked.
  if (!loaded_) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kListNotResponding);
    return false;
  }
  if (ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, kRefreshAsk) != MsgResult::Yes) return false;
  std::vector<TDataListRec> all;
  for (const auto& parent : list_.Records()) {
    all.push_back(parent);
    for (const auto& child : parent.Children) all.push_back(child);
  }
  // Server children of the top place are held separately by the list and are added here too.
  if (serverMode_ != 0 && place_ == 0)
    for (const auto& child : list_.Children()) all.push_back(child);
  int n = 0;
  for (auto& row : all) {
    // The counter starts at 1 for the first record.
    Progress(kDataSentakuCaption, Printf(kRefreshProgress, ++n));
    db::TDataInfomationRec info;
    info_.ReadIniFile(Def().HostName, row.LocalPath, info);
    // Folders whose information gives state None leave their record unchanged.
    if (info.Status == db::kStateNone) continue;
    list_.FillFromInfo(info, row);
    // The information file carries the damage mark only in stand-alone mode.
    if (serverMode_ == 0) row.DataStatus = info.Status == db::kStateDamaged ? 1 : 0;
    list_.UpdateDataListRecord(row);
  }
  EndProgress();
  ReloadKeepingFocus();
  return true;
}

// Taking out is offered only in stand-alone mode, for shared data (NetDrive 1) not yet taken out.
bool TDataSentakuLogic::KyoyuDownEnabled() const {
  if (serverMode_ != 0 || focused_ < 0) return false;
  const TDataListRec& r = Row(focused_);
  return r.NetDrive == 1 && r.KyoyuLock == 0;
}

// Giving back is offered only for shared data that has been taken out (KyoyuLock 1).
bool TDataSentakuLogic::KyoyuUpEnabled() const {
  if (serverMode_ != 0 || focused_ < 0) return false;
  const TDataListRec& r = Row(focused_);
  return r.NetDrive == 1 && r.KyoyuLock == 1;
}

ShareResult TDataSentakuLogic::KyoyuDataDown() {
  if (!KyoyuDownEnabled()) return ShareResult::Failed;
  TDataListRec row = *Focused();
  if (ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, kKyoyuDownAsk) != MsgResult::Yes) return ShareResult::Declined;
  TDataSentakuRec parent = ParentRow(row);
  // The share is tested through the parent's PasName before anything is received.
  if (!db::DM().DataFileExists(JoinPath(parent.PasName, Def().DataFile), 0)) {
    ShowMessageBox(MsgType::Information, MsgButtons::Ok,
                   std::string(kShareUnreachable) + "\r" + kSharePathLabel + parent.PasName);
    return ShareResult::Failed;
  }
  Progress(kReceiveCaption, kReceiveText);
  ShareResult result = list_.ReceiveShareData(row, true);
  EndProgress();
  // The unreachable message is shown only when the list has not already told the user.
  if (result == ShareResult::Failed && !list_.Told())
    ShowMessageBox(MsgType::Information, MsgButtons::Ok,
                   std::string(kShareUnreachable) + "\r" + kSharePathLabel + parent.PasName);
  ReloadKeepingFocus();
  return result;
}

ShareResult TDataSentakuLogic::KyoyuDataUp() {
  if (!KyoyuUpEnabled()) return ShareResult::Failed;
  TDataListRec row = *Focused();
  if (ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, kKyoyuUpAsk) != MsgResult::Yes) return ShareResult::Declined;
  // Nothing damaged goes back to the share: the data set and each of its children are checked first.
  TDataSentakuRec parent = ParentRow(row);
  // Children are loaded so every folder of the data set can be checked.
  list_.GetDataListChildRecord(parent);
  std::vector<std::string> folders = {parent.LocalPath};
  for (const auto& child : parent.Children) folders.push_back(child.LocalPath);
  for (const auto& folder : folders)
    if (db::DM().RunDataCheck(Def().HostName, folder, 0, 0) != 1) return ShareResult::Failed;
  Progress(kSendCaption, kSendText);
  ShareResult result = list_.SendShareData(row, true);
  EndProgress();
  ReloadKeepingFocus();
  return result;
}

// Entry 0 is always the system place at SysDir; stand-alone or unbuilt dialogs get only that
// entry, as does a failed load.
void TDataSentakuLogic::LoadPlaces() {
  places_.clear();
  places_.push_back({0, kSystemPlaceName, Def().SysDir});
  if (serverMode_ == 0 || !built_) return;
  std::vector<TDataPlace> more;
  if (TDataPlaceList().Load(more)) places_.insert(places_.end(), more.begin(), more.end());
}

// An unknown place falls back to 0; the focus then goes to the first row, or -1 if there are none.
void TDataSentakuLogic::SelectPlace(int32_t place) {
  if (serverMode_ == 0) return;
  place_ = 0;
  for (const auto& p : places_)
    if (p.Rec == place) place_ = place;
  CurrentDataPlace() = place_;
  focused_ = -1;
  Reload();
  focused_ = rows_.empty() ? -1 : 0;
}

// Fills d for the focused row from its information file; false when no row is focused.
bool TDataSentakuLogic::Detail(TDataDetail& d) {
  TDataListRec* row = Focused();
  if (!row) return false;
  d = TDataDetail{};
  d.Folder = row->LocalPath;
  if (serverMode_ == 0 && row->SharedNotTakenOut()) d.Folder = row->PasName;  // the data set is on the share
  db::TDataInfomationRec info;
  info_.ReadIniFile(Def().HostName, d.Folder, info);
  d.State = info.Status;
  d.StateText = StateName(info.Status);
  d.UpdateLocked = info.UpdateLockFlag != 0;
  // Stand-alone states from InUse up to Damaged can be cleared; on a server only a lock can.
  if (serverMode_ == 0) d.Clearable = info.Status >= db::kStateInUse && info.Status <= db::kStateDamaged;
  else d.Clearable = info.Status == db::kStateLocked;
  // E.g. on 1 and count 3 with unit "部門" give "する（3部門）"; on 0 gives "しない".
  auto yesNo = [](int on, int count, const char* unit) {
    return on > 0 ? "する（" + std::to_string(count) + unit + "）" : std::string("しない");
  };
  std::string kind = db::DataKindName(info.DataKbn);
  std::string code = db::CodeSystemName(info.DataKbn, info.CodeKbn);
  if (!code.empty()) kind += "／" + code;
  d.Basic = {{"コード", info.Code},
             {"データ区分", kind},
             {"会社名", info.CompanyName},
             {"フリガナ", info.CompanyKana},
             {"データリスト名", info.ListName},
             {"会計年度", info.Status == db::kStateNone ? "" : std::to_string(info.FiscalYear) + " 期"},
             {"会計期間", info.PeriodStart.empty() ? "" : info.PeriodStart + " ～ " + info.PeriodEnd},
             {"担当者", info.Tanto != 0 ? std::to_string(info.Tanto) : ""},
             {"部門管理", yesNo(info.Bumon, info.BumonCount, "部門")},
             {"支店管理", yesNo(info.Siten, info.SitenCount, "支店")},
             {"仕訳件数", std::to_string(info.Siwake) + " 件（訂正・削除を含む " + std::to_string(info.TotalSiwake) + " 件）"}};
  return true;
}

// Takes effect only for a detail marked Clearable and a focused row, then reloads.
bool TDataSentakuLogic::ClearState(const TDataDetail& d) {
  TDataListRec* row = Focused();
  if (!row || !d.Clearable) return false;
  db::TDM& dm = db::DM();
  if (serverMode_ == 0) {
    // A damaged mark is also cleared from the list record; if the check fails nothing is cleared.
    if (d.State == db::kStateDamaged) {
      // A damaged mark goes only when the data set validates as sound.
      if (dm.RunDataCheck(Def().HostName, d.Folder, 1, 0) != 1) return false;
      TDataListRec rec = *row;
      if (list_.GetDataListRecord(0, rec, true)) {
        rec.DataStatus = 0;
        list_.UpdateDataListRecord(rec);
      }
    }
    info_.SetStatus(d.Folder, db::kStateNormal);
  } else {
    TDataListRec rec = *row;
    if (!list_.GetDataListRecord(0, rec, true)) return false;
    // On a server the lock lives in the list record, not in the information file.
    rec.DataLock = 0;
    if (!list_.UpdateDataListRecord(rec)) return false;
  }
  Reload();
  return true;
}

// ---- Data places ------------------------------------------------------------------------------------------

bool TDataPlaceList::Load(std::vector<TDataPlace>& places) {
  places.clear();
  db::TDM& dm = db::DM();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    fb::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
    q.SetSQL("SELECT DATAPLACEREC,ENTTEXT,PASNAME FROM DATAPLACE ORDER BY DATAPLACEREC");
    for (q.Open(); !q.Eof(); q.Next())
      places.push_back({q.FieldByName("DATAPLACEREC").AsInteger(), q.FieldByName("ENTTEXT").AsString(),
                        ReplaceAll(q.FieldByName("PASNAME").AsString(), "\\", "/")});
    q.Close();
    guard.Commit();
    return true;
  } catch (const std::exception& e) {
    places.clear();
    dm.ReportError(e, "TDataPlaceList.Load", kPlaceReadFailed, 1);
    return false;
  }
}

// Trims and validates the place, then saves it through DATAPLACE_SAVE and stores the returned
// NEWREC back in place.Rec.
bool TDataPlaceList::Save(TDataPlace& place) {
  place.Name = TrimWide(place.Name);
  place.Path = ExcludeTrailingSeparator(TrimWide(place.Path));
  auto refuse = [](const char* text) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, text);
    return false;
  };
  // Only job level 9 may change data places.
  if (Def().JobLevel != 9) return refuse(kPlaceAdminOnly);
  if (place.Name.empty()) return refuse(kPlaceNoName);
  // The limit counts code points, not bytes: 40 kana pass.
  if (DecodeUtf8(place.Name).size() > 40) return refuse(kPlaceNameTooLong);
  if (place.Path.empty()) return refuse(kPlaceNoFolder);
  db::TDM& dm = db::DM();
  if (!dm.DataDirExists(place.Path, app::App().ServerMode)) return refuse(kPlaceFolderMissing);
  std::vector<TDataPlace> existing;
  if (!Load(existing)) return false;
  // The place's own Rec is skipped, so saving it again with the same folder is accepted.
  for (const auto& p : existing)
    if (p.Rec != place.Rec && SameFolder(p.Path, place.Path)) return refuse(kPlaceFolderTaken);
  try {
    // The server checks that an administrator asks: a data place widens what its file procedures reach.
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    fb::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
    q.SetSQL("SELECT NEWREC FROM DATAPLACE_SAVE(:DATAPLACEREC,:ENTTEXT,:PASNAME)");
    q.SetParam("DATAPLACEREC", int64_t{place.Rec});
    q.SetParam("ENTTEXT", place.Name);
    q.SetParam("PASNAME", place.Path);
    q.Open();
    int32_t rec = q.FieldByName("NEWREC").AsInteger();
    q.Close();
    guard.Commit();
    place.Rec = rec;
    return true;
  } catch (const std::exception& e) {
    dm.ReportError(e, "TDataPlaceList.Save", kPlaceWriteFailed, 1);
    return false;
  }
}

// Place 0, the system place, and other non-positive records are never deleted.
bool TDataPlaceList::Delete(const TDataPlace& place) {
  if (place.Rec <= 0) return false;
  if (Def().JobLevel != 9) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kPlaceAdminOnly);
    return false;
  }
  if (ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, FormatS(kPlaceDeleteAsk, place.Name)) != MsgResult::Yes)
    return false;
  db::TDM& dm = db::DM();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    fb::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
    q.SetSQL("SELECT DELETED FROM DATAPLACE_DELETE(:DATAPLACEREC)");
    q.SetParam("DATAPLACEREC", int64_t{place.Rec});
    q.Open();
    // The procedure answers 1 when it deleted the place; anything else is shown as the place being
    // in use.
    bool deleted = q.FieldByName("DELETED").AsInteger() == 1;
    q.Close();
    guard.Commit();
    if (!deleted) ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kPlaceInUse);
    return deleted;
  } catch (const std::exception& e) {
    dm.ReportError(e, "TDataPlaceList.Delete", kPlaceDeleteFailed, 1);
    return false;
  }
}

}  // namespace rendo::selection
