/*
 * Keeps the system database's register of data sets and serves the data selection list from it:
 * DATALIST, or DATALIST_EX when a data place is chosen, holds the data sets, and CHILD_DATALIST
 * holds their children. ReadRow turns each fetched row into a record, and ComputeLocalPath then
 * gives it a LocalPath; a shared row (NETDRIVE 1) maps to a numbered working folder under the
 * system folder. Lookups fetch a group's rows and compare paths in code with SamePath, not in SQL.
 * Each database step runs inside a DefWork and commits at its end. Take-out and store-back write
 * the share mark into the information files, copy whole folders with ReplaceFolder, and set
 * KYOYULOCK last; with Enabled false most methods report success and do nothing.
 */
#include "selection/data_list.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <filesystem>
#include <stdexcept>

#include "app/app_info.h"
#include "app/system_def.h"
#include "balance/japanese_calendar.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/run_context.h"
#include "platform/shell_files.h"
#include "platform/text.h"

namespace rendo::selection {

namespace fs = std::filesystem;

namespace {

// The prefix of the place named in error reports; Report appends the operation, e.g.
// "TDataSentakuListCtl.Execute".
constexpr const char* kWhere = "TDataSentakuListCtl.";
// The columns every list query reads after REC (and ROWNO for children). ReadRow fetches each of
// them by name, so a column added here must also be read there, and WriteRow lists them again.
constexpr const char* kColumns =
    "ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,VER_MAJOR,"
    "VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";

// The shared system definition; its GroupId scopes every query in this file.
app::TSystemDef& Def() { return app::SystemDef(); }

// The ORDER BY texts of the sort kinds 1 to 7, ascending and descending.
const char* const kOrders[8][2] = {
    {"", ""},
    {"ORDER BY REC", "ORDER BY REC DESC"},
    {"ORDER BY ENTTEXT,NENDO DESC,REC", "ORDER BY ENTTEXT DESC,NENDO DESC,REC DESC"},
    {"ORDER BY NENDO,REC", "ORDER BY NENDO DESC,REC DESC"},
    {"ORDER BY KISHU,REC", "ORDER BY KISHU DESC,REC DESC"},
    {"ORDER BY UPPER(PASNAME),REC", "ORDER BY UPPER(PASNAME) DESC,REC DESC"},
    {"ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC", "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC"},
    {"ORDER BY DATACODE,NENDO DESC,REC", "ORDER BY DATACODE DESC,NENDO DESC,REC DESC"},
};

// The caller's ORDER BY text is taken only when it is one of the list's own: its sort kind and
// direction.
std::pair<int, bool> CheckedOrder(const std::string& text) {
  // A text is accepted only when, once trimmed and compared without ASCII case, it equals one of
  // the fourteen texts of kinds 1 to 7, so no caller text reaches the SQL. For example, "order by
  // nendo desc,rec desc" gives {3, true}. The empty texts of kind 0 are never tried.
  std::string wanted = Trim(text);
  for (int kind = 1; kind <= 7; ++kind)
    for (int d = 0; d < 2; ++d)
      if (SameTextAscii(wanted, kOrders[kind][d])) return {kind, d == 1};
  // Any other text, an empty one included, is refused; Execute catches this and reports a failed
  // read.
  throw std::invalid_argument(kBadSortOrder);
}

// The sort key of a folder as the suite orders folders: its Shift_JIS bytes (JIS order for kanji),
// without letter case when asked; a character Shift_JIS lacks keeps its UTF-8 bytes.
std::string FolderSortKey(const std::string& path, bool withoutCase) {
  // "\" is read as "/", so a path written either way gets the same key.
  std::string p = ReplaceAll(path, "\\", "/");
  // Only ASCII letters are upper-cased; multibyte characters are left as they are.
  if (withoutCase) p = AsciiUpper(p);
  try {
    // The conversion throws ECodecError when any character has no CP932 form. The whole path, not
    // only that character, then keys on its UTF-8 bytes, so it can sort apart from its neighbours.
    return ToCp932(p);
  } catch (const ECodecError&) {
    return p;
  }
}

// Paths as the list compares them: "\" read as "/", no trailing separator, without letter case.
std::string NormalPath(const std::string& path) {
  // The text is trimmed, then trailing separators are dropped, though a lone "/" is kept. For
  // example, "\\srv\d\0012\" becomes "//srv/d/0012". Letter case is kept here; SamePath is what
  // ignores it.
  std::string p = ReplaceAll(Trim(path), "\\", "/");
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// NormalPath runs first, so a folder given with a trailing separator still yields its own last
// name.
std::string LastComponent(const std::string& path) { return ExtractFileName(NormalPath(path)); }

// A day of the information file, "yyyy/mm/dd"; unset when it is not one.
Date InfoDay(const std::string& text) {
  // A text without exactly three "/" parts gives an unset Date.
  auto items = SplitDelimitedText(text, '/');
  if (items.size() != 3) return Date();
  // A part that is not a number reads as 0, and Encode returns nothing for an impossible day; both
  // give an unset Date.
  auto d = Date::Encode(StrToIntDef(items[0], 0), StrToIntDef(items[1], 0), StrToIntDef(items[2], 0));
  return d ? *d : Date();
}

// Computer names are trimmed and compared without ASCII case.
bool SameComputer(const std::string& a, const std::string& b) { return SameTextAscii(Trim(a), Trim(b)); }

// Whether a share's information says it is taken out to this working copy by this operator on this
// computer. A file written before the computer was recorded names only the operator.
bool TakenOutHere(const db::TDataInfomationRec& info, const std::string& copyFolder) {
  // ShareStatus 2 is the taken-out mark: WriteShareStatus writes 2 on take-out and 1 on release.
  // The holder's operator code must also be this operator's.
  if (info.ShareStatus != 2 || info.ShareOpCode != Def().OpCode) return false;
  // An information file with an empty ShareCopy matches any computer and any folder.
  if (info.ShareCopy.empty()) return true;
  return SameComputer(info.ShareComputer, Def().PcName) && SamePath(info.ShareCopy, copyFolder);
}

// A DateNumber of 0 or less is an unset day, and it is stored as NULL.
void SetDate(fb::Query& q, const char* name, const Date& d) {
  if (d.DateNumber() > 0) q.SetParam(name, d);
  else q.SetNull(name);
}

// A transaction of the system database: started here when not active, finished only when started here.
struct DefWork {
  // Members are built in the order they are declared, so the guard exists before the query that
  // uses its transaction. They are destroyed in reverse, so the query goes before the guard. Every
  // user calls guard.Commit() last; an exception skips that commit.
  db::TDM& dm = db::DM();
  fb::TransactionGuard guard{dm.IBTransactionDEF};
  fb::Query q{dm.IBDatabaseDEF, dm.IBTransactionDEF};
};

void Report(const std::exception& e, const char* operation, const std::string& message) {
  // The place is built before the HasDM check, but it is only used when a data module exists.
  std::string where = std::string(kWhere) + operation;
  // Without a data module nothing is reported at all.
  if (!db::HasDM()) return;
  // With no message, only Firebird errors are logged, and any other exception is dropped silently.
  // The caller returns false either way.
  if (message.empty()) {
    // logged only: the caller says what the user reads
    if (auto fe = dynamic_cast<const fb::EFbError*>(&e)) db::DM().ReportIBError(*fe, where, "", 1);
    return;
  }
  // With a message, every kind of exception is reported together with it.
  db::DM().ReportError(e, where, message, 1);
}

// Runs a maintenance operation; a failure is reported with its message and gives false.
template <class Fn>
bool Reported(const char* operation, const char* message, Fn fn) {
  // Maintenance failures become a report and a false result, so callers receive no exceptions from
  // fn.
  try {
    return fn();
  } catch (const std::exception& e) {
    Report(e, operation, message);
    return false;
  }
}

}  // namespace

// For example, "C:\Data\0012\" and "c:/data/0012" compare equal: both normalize to one form, and
// ASCII case is then ignored.
bool SamePath(const std::string& a, const std::string& b) { return SameTextAscii(NormalPath(a), NormalPath(b)); }

std::string StateName(int32_t state) { return db::DataStateName(state); }

std::string PeriodText(const Date& start, const Date& end) {
  // If either day is unset the text is empty, so a row without a period shows nothing.
  if (start.DateNumber() <= 0 || end.DateNumber() <= 0) return "";
  auto day = [](const Date& d) {
    // The setting picks the calendar; without era dates each day is plain yyyy/mm/dd.
    if (!db::SysDef().WarekiDates()) return d.Format("yyyy/mm/dd");
    balance::TWarekiRec w = balance::DateToWareki(d);
    char b[64];
    // The era year, month and day are zero-padded to two digits after the era name; year 5, month
    // 4, day 1 gives " 05/04/01".
    std::snprintf(b, sizeof b, " %.2d/%.2d/%.2d", w.year, w.month, w.day);
    return w.name + b;
  };
  // The two days are joined by " ～ ".
  return day(start) + " ～ " + day(end);
}

namespace {
// The data place chosen in the current run context; 0 means none.
struct DataPlace {
  int32_t place = 0;
};
}  // namespace

// Returns a reference into the run context's own part, so assigning to it changes the place for
// later callers, InstallDataListRefresh among them.
int32_t& CurrentDataPlace() { return RunContext::Current().Part<DataPlace>().place; }

// ---- Rows ---------------------------------------------------------------------------------------------

namespace {

void ReadRow(const fb::Query& q, TDataListRec& r) {
  auto text = [&](const char* c) { return q.FieldByName(c).AsString(); };
  auto number = [&](const char* c) { return q.FieldByName(c).AsInteger(); };
  // ROWNO exists only in child queries and in those that select "0 AS ROWNO"; Execute's top-level
  // queries lack it, and those rows get 0.
  r.Rec = number("REC");
  r.RowNo = q.HasField("ROWNO") ? number("ROWNO") : 0;
  // GroupId comes from the system definition, not from the row; every query already filters on it.
  r.GroupId = Def().GroupId;
  r.DataCode = text("DATACODE");
  r.EntText = text("ENTTEXT");
  r.Shougou = text("SHOUGOU");
  r.Nendo = number("NENDO");
  r.Kishu = q.FieldByName("KISHU").AsDate();
  r.Kimatu = q.FieldByName("KIMATU").AsDate();
  // The period text is derived from the two days and is never read from the table.
  r.KikanText = PeriodText(r.Kishu, r.Kimatu);
  r.NetDrive = number("NETDRIVE");
  // The path is normalized as it is read, so comparisons and ComputeLocalPath always see a single
  // form.
  r.PasName = NormalPath(text("PASNAME"));
  r.DataType = number("DATATYPE");
  r.CodeType = number("CODETYPE");
  r.DataLock = number("DATALOCK");
  r.KyoyuLock = number("KYOYULOCK");
  r.Tantou = number("TANTOU");
  r.VerMajor = number("VER_MAJOR");
  r.VerMinor1 = number("VER_MINOR1");
  r.VerMinor2 = number("VER_MINOR2");
  r.VerText = text("VER_TEXT");
  r.UpdateLock = number("UPDATE_LOCK");
  r.Gassan = number("GASSAN");
  // DispName starts as the entry name; NumberChildren later prefixes the children's names.
  r.DispName = r.EntText;
  r.DataStatus = number("DATA_STATUS");
  r.Yobi1 = text("YOBI1");
  r.Yobi2 = text("YOBI2");
  r.Yobi3 = text("YOBI3");
  // Marks belong to the screen, so a freshly read row starts unmarked.
  r.Mark = 0;
  r.MarkText.clear();
}

}  // namespace

// Only the top-level table has a data-place variant; child rows always live in CHILD_DATALIST.
std::string TDataSentakuListCtl::Table() const { return place_ > 0 ? "DATALIST_EX" : "DATALIST"; }

// Data places apply only when ServerMode is not 0; a negative place also means none.
void TDataSentakuListCtl::SetDataPlace(int32_t place) { place_ = ServerMode == 0 || place < 0 ? 0 : place; }

void TDataSentakuListCtl::ComputeLocalPath(TDataListRec& rec) const {
  std::string registered = NormalPath(rec.PasName);
  rec.LocalPath = registered;
  // Only a shared row with a registered path gets a separate working folder, named by its REC
  // padded to four digits: REC 12 gives SysDir/0012.
  if (rec.NetDrive == 1 && !registered.empty()) {
    char number[16];
    std::snprintf(number, sizeof number, "%.4d", rec.Rec);
    std::string local = JoinPath(NormalPath(Def().SysDir), number);
    // A row whose Gassan is not 0, 1 or 2 (children carry 10) gets its registered folder's last
    // name appended. For example, a child of REC 12 registered as //srv/d/sub gives
    // SysDir/0012/sub.
    if (rec.Gassan != 0 && rec.Gassan != 1 && rec.Gassan != 2) local = JoinPath(local, LastComponent(registered));
    rec.LocalPath = local;
  }
  // When the working folder is the registered path itself, NETDRIVE is cleared to 0, and the row
  // is then treated as not shared.
  if (SamePath(rec.LocalPath, registered)) rec.NetDrive = 0;
}

void TDataSentakuListCtl::ClearRecord(TDataListRec& rec, const std::string& path) const {
  // Every field returns to its default, so nothing from a previous lookup survives. Only the
  // group, the year 1 and the asked path are set again.
  rec = TDataListRec{};
  rec.GroupId = Def().GroupId;
  rec.Nendo = 1;
  rec.PasName = NormalPath(path);
  ComputeLocalPath(rec);
}

void TDataSentakuListCtl::NumberChildren(TDataSentakuRec& parent) {
  int n = 0;
  for (auto& child : parent.Children) {
    char prefix[16];
    // Two-digit numbers in list order: the third child named "Branch" shows as "03 Branch". From
    // 100 on, the number has three digits.
    std::snprintf(prefix, sizeof prefix, "%.2d ", ++n);
    child.DispName = prefix + child.EntText;
  }
  parent.ChildCount = static_cast<int32_t>(parent.Children.size());
}

namespace {
// What a data set says of itself: code, company, year and period, kinds, person in charge, version.
void CopyDescription(const db::TDataInfomationRec& info, TDataListRec& rec) {
  // Only the descriptive fields are copied; paths, locks and Gassan are left to the caller.
  rec.DataCode = info.Code;
  rec.Shougou = info.CompanyName;
  rec.Nendo = info.FiscalYear;
  rec.Kishu = InfoDay(info.PeriodStart);
  rec.Kimatu = InfoDay(info.PeriodEnd);
  rec.KikanText = PeriodText(rec.Kishu, rec.Kimatu);
  rec.DataType = info.DataKbn;
  rec.CodeType = info.CodeKbn;
  rec.Tantou = info.Tanto;
  rec.VerMajor = info.VerMajor;
  rec.VerMinor1 = info.VerMinor1;
  rec.VerMinor2 = info.VerMinor2;
  rec.VerText = info.VerName;
}
}  // namespace

void TDataSentakuListCtl::FillFromInfo(const db::TDataInfomationRec& info, TDataListRec& rec) const {
  // Disabled, the record is left exactly as it came.
  if (!Enabled) return;
  CopyDescription(info, rec);
  rec.UpdateLock = info.UpdateLockFlag;
  rec.DataLock = 0;
  // A child row (RowNo above 0) gets Gassan 10, which makes ComputeLocalPath append the child's
  // folder name.
  if (rec.RowNo > 0) rec.Gassan = 10;
  if (info.Status == db::kStateLocked && info.StatusOpCode != 0)
    rec.DataLock = info.StatusOpCode % (Def().GroupId * 10000);
  // Taken out to this very folder on this computer: a copy brought from elsewhere is not.
  if (TakenOutHere(info, rec.LocalPath.empty() ? rec.PasName : rec.LocalPath)) rec.KyoyuLock = 1;
  // The list name from the information file replaces the entry name only when that name is empty,
  // or when a shared row still carries one of the placeholder names.
  bool placeholder = rec.EntText.empty() || (rec.NetDrive != 0 && (rec.EntText == kFreeRowName || rec.EntText == kNewRowName));
  if (placeholder) rec.EntText = info.ListName;
  rec.DispName = rec.EntText;
  // Recomputed because Gassan may have just changed.
  ComputeLocalPath(rec);
}

// ---- Loading --------------------------------------------------------------------------------------------

bool TDataSentakuListCtl::Execute(int32_t kyoyuLockFilter, int32_t sortKind, const std::string& customOrder,
                                  bool descending) {
  // Both lists are cleared first, so a disabled list or a failure leaves them empty rather than
  // stale.
  records_.clear();
  children_.clear();
  if (!Enabled) return true;
  // The taken-out filter is ignored on a server.
  if (ServerMode != 0) kyoyuLockFilter = 0;
  db::TDM& dm = db::DM();
  try {
    // An unknown kind is thrown, and the catch below turns it into a reported failure.
    if (sortKind < 0 || sortKind > 7) throw std::invalid_argument(kBadSortOrder);
    // Kind 0 takes the caller's text; CheckedOrder yields both the kind and the direction,
    // overriding the descending argument.
    if (sortKind == 0) std::tie(sortKind, descending) = CheckedOrder(customOrder);
    std::string order = kOrders[sortKind][descending ? 1 : 0];
    // Kinds 2 to 7 sort by named columns, so rows with an empty ENTTEXT are kept out of the first
    // query and appended by the second.
    bool namedSort = sortKind >= 2 && sortKind <= 7;
    // The server cannot upper-case every Shift_JIS character (①, ㈱, 髙): folders are ordered here.
    bool byFolder = sortKind == 5;
    // The server orders by REC only; read() then sorts stably by folder key, so REC remains the
    // tie-breaker.
    if (byFolder) order = kOrders[1][descending ? 1 : 0];

    std::string filters;
    // Only the filter texts are built here; their values are bound by name in bind.
    if (kyoyuLockFilter == 1) filters += " AND (KYOYULOCK<>1)";
    if (NendoFilter > 0) filters += " AND (NENDO=:NENDO)";
    if (!ShougouFilter.empty()) filters += " AND (SHOUGOU=:SHOUGOU)";
    if (place_ > 0) filters += " AND (DATAPLACEREC=:DATAPLACEREC)";
    auto bind = [&](fb::Query& q) {
      // GROUPID is bound for every query; the other parameters only when their filter was added.
      q.SetParam("GROUPID", int64_t{Def().GroupId});
      if (NendoFilter > 0) q.SetParam("NENDO", int64_t{NendoFilter});
      if (!ShougouFilter.empty()) q.SetParam("SHOUGOU", ShougouFilter);
      if (place_ > 0) q.SetParam("DATAPLACEREC", int64_t{place_});
    };
    // Reads the rows; by folder they are ordered here, by the folder and then by REC (already the
    // server's order), in the direction asked.
    auto read = [&](fb::Query& q, bool withoutCase) {
      // Only the rows added by this query are sorted, so the named rows and the free rows stay as
      // two separate blocks.
      size_t first = records_.size();
      for (q.Open(); !q.Eof(); q.Next()) {
        TDataSentakuRec r;
        ReadRow(q, r);
        ComputeLocalPath(r);
        records_.push_back(std::move(r));
      }
      q.Close();
      if (!byFolder) return;
      std::vector<std::pair<std::string, size_t>> keys;
      // The first query's rows sort without ASCII case and the free rows with it, because the two
      // read() calls pass true and false.
      for (size_t i = first; i < records_.size(); ++i) keys.emplace_back(FolderSortKey(records_[i].PasName, withoutCase), i);
      std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        // The comparison is reversed for a descending list. The stable sort keeps the server's REC
        // order, already reversed when descending, among equal keys.
        return descending ? b.first < a.first : a.first < b.first;
      });
      TDataSentakuRecArray sorted;
      for (const auto& k : keys) sorted.push_back(std::move(records_[k.second]));
      // The sorted rows are moved back into the slots they came from.
      std::move(sorted.begin(), sorted.end(), records_.begin() + static_cast<std::ptrdiff_t>(first));
    };

    // This guard's transaction stays open while GetDataListChildRecord runs its own DefWork below.
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    fb::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
    // ListKind 0 reads every row and 1 only named rows; with the REC sort (kind 1), kind 0 reads
    // every row in this one query.
    if (ListKind == 0 || ListKind == 1) {
      std::string sql = std::string("SELECT REC,") + kColumns + " FROM " + Table() + " WHERE (GROUPID=:GROUPID)";
      if (ListKind == 1 || namedSort) sql += " AND (ENTTEXT<>'')";
      q.SetSQL(sql + filters + " " + order);
      bind(q);
      read(q, true);
    }
    // Free rows come after the named ones when sorted by a named column; a list of free rows only
    // takes them in the order asked for.
    if ((ListKind == 0 && namedSort) || ListKind == 2) {
      // By folder: by PASNAME (with its letter case), then REC.
      std::string freeOrder = descending ? "ORDER BY REC DESC" : "ORDER BY REC";
      // Free rows are always read in REC order; by folder, read() then re-sorts them on a key that
      // keeps letter case.
      q.SetSQL(std::string("SELECT REC,") + kColumns + " FROM " + Table() + " WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')" +
               filters + " " + freeOrder);
      bind(q);
      read(q, false);
    }
    // All children of the group, ordered by REC and then PASNAME, for lookups from the list.
    q.SetSQL(std::string("SELECT REC,ROWNO,") + kColumns + " FROM CHILD_DATALIST WHERE (GROUPID=:GROUPID) ORDER BY REC,PASNAME");
    q.SetParam("GROUPID", int64_t{Def().GroupId});
    for (q.Open(); !q.Eof(); q.Next()) {
      TDataListRec r;
      ReadRow(q, r);
      ComputeLocalPath(r);
      children_.push_back(std::move(r));
    }
    q.Close();
    // Only on a client does each merged parent (Gassan 1 or 2) get its own numbered children, each
    // set read by a further query.
    if (ServerMode == 0) {
      for (auto& parent : records_)
        if (parent.Gassan == 1 || parent.Gassan == 2) GetDataListChildRecord(parent);
    }
    guard.Commit();
    return true;
  } catch (const std::exception& e) {
    // A partial list is never left behind after a failure.
    records_.clear();
    children_.clear();
    Report(e, "Execute", kListReadFailed);
    return false;
  }
}

bool TDataSentakuListCtl::GetDataListChildRecord(TDataSentakuRec& parent) {
  if (!Enabled) return true;
  // Cleared before the read, so a failure leaves the parent with no children and a count of 0.
  parent.Children.clear();
  parent.ChildCount = 0;
  try {
    DefWork w;
    w.q.SetSQL(std::string("SELECT REC,ROWNO,") + kColumns +
               " FROM CHILD_DATALIST WHERE (REC=:REC) AND (GROUPID=:GROUPID) ORDER BY PASNAME");
    w.q.SetParam("REC", int64_t{parent.Rec});
    w.q.SetParam("GROUPID", int64_t{Def().GroupId});
    for (w.q.Open(); !w.q.Eof(); w.q.Next()) {
      TDataListRec child;
      ReadRow(w.q, child);
      ComputeLocalPath(child);
      parent.Children.push_back(std::move(child));
    }
    w.q.Close();
    w.guard.Commit();
    NumberChildren(parent);
    return true;
  } catch (const std::exception& e) {
    parent.Children.clear();
    Report(e, "GetDataListChildRecord", kChildReadFailed);
    return false;
  }
}

// ---- Lookups ---------------------------------------------------------------------------------------------

bool TDataSentakuListCtl::GetLocalPathToData(const std::string& path, TDataListRec& rec) {
  // On a server, or disabled, the record is left untouched and true is returned.
  if (!Enabled || ServerMode != 0) return true;
  // The normalized path is stored even when it is blank, in which case false is returned.
  rec.PasName = NormalPath(path);
  if (IsBlank(path)) return false;
  // rec.IsChild() chooses the table; FindByPath sets Gassan before calling to make that choice.
  bool child = rec.IsChild();
  try {
    DefWork w;
    w.q.SetSQL(std::string("SELECT PASNAME FROM ") + (child ? "CHILD_DATALIST" : "DATALIST") + " WHERE (GROUPID=:GROUPID)");
    w.q.SetParam("GROUPID", int64_t{Def().GroupId});
    bool registered = false;
    // The scan stops at the first registered path equal to this one.
    for (w.q.Open(); !w.q.Eof() && !registered; w.q.Next()) registered = SamePath(w.q.FieldByName("PASNAME").AsString(), path);
    w.q.Close();
    // Only an unregistered path that UniversalName leaves unchanged, that is a local one, is
    // looked up as a working folder.
    if (!registered && UniversalName(NormalPath(path)) == NormalPath(path)) {
      // A local working folder: ...\nnnn for a data set, ...\nnnn\<child folder> for a child.
      std::string folder = NormalPath(path);
      // The REC comes from the folder name: ".../0012" gives 12, and for a child ".../0012/sub"
      // gives 12 too. A name that is not a number gives 0, and then nothing is looked up.
      std::string recPart = child ? LastComponent(ExtractFileDir(folder)) : LastComponent(folder);
      int32_t number = StrToIntDef(recPart, 0);
      if (number > 0) {
        w.q.SetSQL(std::string("SELECT REC,PASNAME,NETDRIVE,GASSAN FROM ") + (child ? "CHILD_DATALIST" : "DATALIST") +
                   " WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
        w.q.SetParam("GROUPID", int64_t{Def().GroupId});
        w.q.SetParam("REC", int64_t{number});
        for (w.q.Open(); !w.q.Eof(); w.q.Next()) {
          TDataListRec found;
          found.Rec = number;
          found.PasName = NormalPath(w.q.FieldByName("PASNAME").AsString());
          found.NetDrive = w.q.FieldByName("NETDRIVE").AsInteger();
          found.Gassan = w.q.FieldByName("GASSAN").AsInteger();
          // For a child, the registered folder's last name must also match the last name of the
          // asked folder.
          if (child && !SameTextAscii(LastComponent(found.PasName), LastComponent(folder))) continue;
          // Only the row whose local folder this is: another folder that merely ends in the number is not it.
          ComputeLocalPath(found);
          // ComputeLocalPath must rebuild exactly this folder. "D:/other/0012" also yields 12, yet
          // it is not SysDir/0012, so it is skipped.
          if (!SamePath(found.LocalPath, folder)) continue;
          rec.PasName = found.PasName;
          rec.NetDrive = found.NetDrive;
          break;
        }
        w.q.Close();
      }
    }
    w.guard.Commit();
    // For a working folder that was found, this rebuilds its LocalPath. Otherwise LocalPath equals
    // PasName, and ComputeLocalPath clears NetDrive.
    ComputeLocalPath(rec);
    return true;
  } catch (const std::exception& e) {
    // Logged only; the caller decides what the user reads.
    Report(e, "GetLocalPathToData", "");
    return false;
  }
}

// Reads the row of the table (or of the children) whose registered path is the path; among several
// the one whose local folder is the folder asked for.
bool TDataSentakuListCtl::FindByPath(const std::string& path, bool child, TDataListRec& rec) {
  TDataListRec probe;
  probe.Gassan = child ? 10 : 0;
  // A working folder is first resolved to its registered share path; a failed lookup throws, so
  // GetDataListRecord reports it.
  if (!GetLocalPathToData(path, probe)) throw std::runtime_error(kListReadFailed);
  // On a server GetLocalPathToData does nothing, so the asked path itself is the registered one.
  std::string registered = ServerMode == 0 ? probe.PasName : NormalPath(path);
  DefWork w;
  std::string sql = child ? std::string("SELECT REC,ROWNO,") + kColumns + " FROM CHILD_DATALIST WHERE (GROUPID=:GROUPID)"
                          : std::string("SELECT REC,0 AS ROWNO,") + kColumns + " FROM " + Table() + " WHERE (GROUPID=:GROUPID)";
  // The data-place condition applies only to top-level rows.
  if (!child && place_ > 0) sql += " AND (DATAPLACEREC=:DATAPLACEREC)";
  // The server cannot fold every CP932 character: the paths are compared here.
  w.q.SetSQL(sql + " ORDER BY REC");
  w.q.SetParam("GROUPID", int64_t{Def().GroupId});
  if (!child && place_ > 0) w.q.SetParam("DATAPLACEREC", int64_t{place_});
  bool found = false;
  for (w.q.Open(); !w.q.Eof(); w.q.Next()) {
    if (!SamePath(w.q.FieldByName("PASNAME").AsString(), registered)) continue;
    TDataListRec r;
    ReadRow(w.q, r);
    ComputeLocalPath(r);
    // The first row with the same registered path is kept unless a later row's working folder is
    // exactly the asked path. With REC 3 and REC 7 both registered on one share and the path
    // SysDir/0007, REC 7 is returned.
    bool exact = SamePath(r.LocalPath, path);
    if (!found || exact) rec = r;
    found = true;
    if (exact) break;
  }
  w.q.Close();
  w.guard.Commit();
  return found;
}

bool TDataSentakuListCtl::GetDataListRecord(int keyKind, TDataListRec& rec, bool showErrors) {
  if (!Enabled) return true;
  try {
    // keyKind 1 finds the row by PasName; any other kind finds it by REC, plus ROWNO for a child.
    if (keyKind == 1) {
      std::string path = rec.PasName;
      bool child = rec.IsChild();
      // A child's folder may be asked for as a data set's and the other way round.
      if (FindByPath(path, child, rec) || FindByPath(path, !child, rec)) return true;
      // When neither table holds the path, rec is reset but keeps the path.
      ClearRecord(rec, path);
      return false;
    }
    DefWork w;
    if (rec.IsChild()) {
      w.q.SetSQL(std::string("SELECT REC,ROWNO,") + kColumns +
                 " FROM CHILD_DATALIST WHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)");
      w.q.SetParam("ROWNO", int64_t{rec.RowNo});
    } else {
      // "0 AS ROWNO" makes ReadRow set RowNo to 0, so the record reads as a top-level row.
      std::string sql = std::string("SELECT REC,0 AS ROWNO,") + kColumns + " FROM " + Table() +
                        " WHERE (REC=:REC) AND (GROUPID=:GROUPID)";
      if (place_ > 0) {
        sql += " AND (DATAPLACEREC=:DATAPLACEREC)";
        w.q.SetSQL(sql);
        w.q.SetParam("DATAPLACEREC", int64_t{place_});
      } else {
        w.q.SetSQL(sql);
      }
    }
    w.q.SetParam("REC", int64_t{rec.Rec});
    w.q.SetParam("GROUPID", int64_t{Def().GroupId});
    w.q.Open();
    // Only the first row is read.
    bool found = !w.q.Eof();
    if (found) {
      ReadRow(w.q, rec);
      ComputeLocalPath(rec);
    }
    w.q.Close();
    w.guard.Commit();
    return found;
  } catch (const std::exception& e) {
    // With showErrors false the exception goes to the caller and is not reported here.
    if (!showErrors) throw;
    Report(e, "GetDataListRecord", kListReadFailed);
    return false;
  }
}

int32_t TDataSentakuListCtl::GetRecNo(const std::string& path) {
  if (!Enabled || IsBlank(path)) return 0;
  // On a client the number is parsed from the folder name, without any query.
  if (ServerMode == 0) return db::SplitDataFolder(path).rec;
  TDataListRec rec;
  rec.PasName = path;
  // On a server the number comes from the row registered for the path; 0 when there is none.
  return GetDataListRecord(1, rec, true) ? rec.Rec : 0;
}

bool TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& path, std::string& sharePath, int32_t& kyoyuLock,
                                                   int32_t& netDrive) {
  // The outputs are set first, so every early return passes the path through unchanged, with both
  // flags at 0.
  sharePath = path;
  kyoyuLock = 0;
  netDrive = 0;
  if (!Enabled) return true;
  if (IsBlank(path)) return false;
  // A server uses registered paths directly.
  if (ServerMode != 0) return true;
  try {
    std::string folder = NormalPath(path);
    std::string universal = UniversalName(folder);
    DefWork w;
    int registered = 0;
    // Registrations of the universal form are counted in both tables; any match means the path is
    // already a share path.
    for (const char* table : {"DATALIST", "CHILD_DATALIST"}) {
      w.q.SetSQL(std::string("SELECT PASNAME FROM ") + table + " WHERE (GROUPID=:GROUPID)");
      w.q.SetParam("GROUPID", int64_t{Def().GroupId});
      for (w.q.Open(); !w.q.Eof(); w.q.Next())
        if (SamePath(w.q.FieldByName("PASNAME").AsString(), universal)) ++registered;
      w.q.Close();
    }
    // Only a path that is unregistered and local is taken as a working folder.
    if (registered == 0 && universal == folder) {
      db::DataFolderParts parts = db::SplitDataFolder(folder);
      w.q.SetSQL("SELECT REC,PASNAME,NETDRIVE,KYOYULOCK,GASSAN FROM DATALIST WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
      w.q.SetParam("GROUPID", int64_t{Def().GroupId});
      // parts.rec may be 0 here; the check below then discards any row.
      w.q.SetParam("REC", int64_t{parts.rec});
      w.q.Open();
      if (parts.rec > 0 && !w.q.Eof()) {
        TDataListRec row;
        row.Rec = parts.rec;
        row.PasName = NormalPath(w.q.FieldByName("PASNAME").AsString());
        row.NetDrive = w.q.FieldByName("NETDRIVE").AsInteger();
        row.Gassan = w.q.FieldByName("GASSAN").AsInteger();
        // The share path is the registered folder, plus the child's folder when the working folder
        // is a child's.
        std::string shared = parts.child.empty() ? row.PasName : JoinPath(row.PasName, parts.child);
        ComputeLocalPath(row);
        // Only the row's own local folder (or a child folder in it) is its working copy.
        std::string local = parts.child.empty() ? row.LocalPath : JoinPath(row.LocalPath, parts.child);
        // ComputeLocalPath clears NetDrive for a row whose working folder is the share itself, so
        // this only matches a truly shared row whose rebuilt working folder is the given one.
        if (row.NetDrive == 1 && SamePath(local, folder)) {
          sharePath = shared;
          netDrive = w.q.FieldByName("NETDRIVE").AsInteger();
          kyoyuLock = w.q.FieldByName("KYOYULOCK").AsInteger();
        }
      }
      w.q.Close();
    }
    w.guard.Commit();
    return true;
  } catch (const std::exception& e) {
    // A failure still returns the given path, as if the path were not a working folder.
    sharePath = path;
    Report(e, "ConvLocalPathToSharePath", "");
    return false;
  }
}

bool TDataSentakuListCtl::IsDataPathToroku(const std::string& path) {
  if (!Enabled) return true;
  try {
    DefWork w;
    std::string sql = "SELECT PASNAME FROM " + Table() + " WHERE (GROUPID=:GROUPID)";
    if (place_ > 0) sql += " AND (DATAPLACEREC=:DATAPLACEREC)";
    w.q.SetSQL(sql);
    w.q.SetParam("GROUPID", int64_t{Def().GroupId});
    if (place_ > 0) w.q.SetParam("DATAPLACEREC", int64_t{place_});
    bool found = false;
    // Only rows of the current table and data place count; the scan stops at the first equal path.
    for (w.q.Open(); !w.q.Eof() && !found; w.q.Next()) found = SamePath(w.q.FieldByName("PASNAME").AsString(), path);
    w.q.Close();
    w.guard.Commit();
    return found;
  } catch (const std::exception& e) {
    Report(e, "IsDataPathToroku", kTorokuCheckFailed);
    return false;
  }
}

int32_t TDataSentakuListCtl::GetDataFolderName(int32_t offset) {
  if (!Enabled) return offset;
  try {
    DefWork w;
    // The next folder number derives from the highest REC in the current table and place: a
    // highest REC of 41 with offset 1 gives 42.
    std::string sql = "SELECT MAX(REC) AS RECMAX FROM " + Table() + " WHERE (GROUPID=:GROUPID)";
    if (place_ > 0) sql += " AND (DATAPLACEREC=:DATAPLACEREC)";
    w.q.SetSQL(sql);
    w.q.SetParam("GROUPID", int64_t{Def().GroupId});
    if (place_ > 0) w.q.SetParam("DATAPLACEREC", int64_t{place_});
    w.q.Open();
    int32_t highest = w.q.FieldByName("RECMAX").AsInteger();
    w.q.Close();
    w.guard.Commit();
    return highest + offset;
  } catch (const std::exception& e) {
    Report(e, "GetDataFolderName", kMaxRecFailed);
    // -1 marks a failure, since a real answer is the highest REC plus the offset.
    return -1;
  }
}

// ---- Maintenance -----------------------------------------------------------------------------------------

bool TDataSentakuListCtl::WriteRow(const TDataListRec& rec, bool insert, bool child) {
  std::string table = child ? "CHILD_DATALIST" : Table();
  // Only a top-level row under a data place carries DATAPLACEREC, both as a column and as a key.
  bool ex = !child && place_ > 0;
  DefWork w;
  if (insert) {
    std::string columns = std::string(ex ? "DATAPLACEREC," : "") + "REC," + (child ? "ROWNO," : "") +
                          "GROUPID,PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,"
                          "KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,"
                          "DATA_STATUS,YOBI1,YOBI2,YOBI3";
    // Each column becomes a parameter of the same name: "REC,GROUPID" gives ":REC,:GROUPID".
    std::string values = ":" + ReplaceAll(columns, ",", ",:");
    w.q.SetSQL("INSERT INTO " + table + "(" + columns + ") VALUES(" + values + ")");
  } else {
    // An update keys on GROUPID and REC, plus ROWNO for a child or DATAPLACEREC under a place;
    // those key columns are never changed.
    std::string where = child ? " WHERE (GROUPID=:GROUPID) AND (REC=:REC) AND (ROWNO=:ROWNO)"
                              : std::string(" WHERE (GROUPID=:GROUPID) AND (REC=:REC)") +
                                    (ex ? " AND (DATAPLACEREC=:DATAPLACEREC)" : "");
    w.q.SetSQL("UPDATE " + table +
               " SET PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,NETDRIVE=:NETDRIVE,"
               "DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,"
               "DATALOCK=:DATALOCK,KYOYULOCK=:KYOYULOCK,TANTOU=:TANTOU,"
               "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,"
               "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,"
               "YOBI2=:YOBI2,YOBI3=:YOBI3" + where);
  }
  if (ex) w.q.SetParam("DATAPLACEREC", int64_t{place_});
  if (child) w.q.SetParam("ROWNO", int64_t{rec.RowNo});
  w.q.SetParam("REC", int64_t{rec.Rec});
  w.q.SetParam("GROUPID", int64_t{Def().GroupId});
  // The path is stored normalized, the form every comparison expects.
  w.q.SetParam("PASNAME", NormalPath(rec.PasName));
  w.q.SetParam("ENTTEXT", rec.EntText);
  w.q.SetParam("SHOUGOU", rec.Shougou);
  w.q.SetParam("NETDRIVE", int64_t{rec.NetDrive});
  w.q.SetParam("DATATYPE", int64_t{rec.DataType});
  w.q.SetParam("CODETYPE", int64_t{rec.CodeType});
  w.q.SetParam("NENDO", int64_t{rec.Nendo});
  // Unset days are stored as NULL.
  SetDate(w.q, "KISHU", rec.Kishu);
  SetDate(w.q, "KIMATU", rec.Kimatu);
  w.q.SetParam("DATALOCK", int64_t{rec.DataLock});
  w.q.SetParam("KYOYULOCK", int64_t{rec.KyoyuLock});
  w.q.SetParam("TANTOU", int64_t{rec.Tantou});
  w.q.SetParam("VER_MAJOR", int64_t{rec.VerMajor});
  w.q.SetParam("VER_MINOR1", int64_t{rec.VerMinor1});
  w.q.SetParam("VER_MINOR2", int64_t{rec.VerMinor2});
  w.q.SetParam("VER_TEXT", rec.VerText);
  w.q.SetParam("UPDATE_LOCK", int64_t{rec.UpdateLock});
  // A child row is always stored with Gassan 10, whatever the record holds.
  w.q.SetParam("GASSAN", int64_t{child ? 10 : rec.Gassan});
  w.q.SetParam("DATACODE", rec.DataCode);
  w.q.SetParam("DATA_STATUS", int64_t{rec.DataStatus});
  w.q.SetParam("YOBI1", rec.Yobi1);
  w.q.SetParam("YOBI2", rec.Yobi2);
  w.q.SetParam("YOBI3", rec.Yobi3);
  int64_t rows = w.q.ExecSQL();
  w.guard.Commit();
  // An insert counts as done whenever it does not throw; an update counts only when it matched a
  // row. Exceptions go to the caller.
  return insert || rows > 0;
}

bool TDataSentakuListCtl::InsertDataListRecord(const TDataListRec& rec) {
  if (!Enabled) return true;
  // A row needs a positive REC.
  if (rec.Rec <= 0) return false;
  return Reported("InsertDataListRecord", kListInsertFailed, [&] { return WriteRow(rec, true, false); });
}

bool TDataSentakuListCtl::UpdateDataListRecord(const TDataListRec& rec) {
  if (!Enabled) return true;
  if (rec.Rec <= 0 || IsBlank(rec.PasName)) return false;
  // A child record is updated in CHILD_DATALIST instead.
  if (rec.IsChild()) return UpdateDataListChildRecord(rec);
  try {
    // On a server the stored path is read again first. If the row is gone or now names another
    // folder, nothing is written, and true is still returned.
    if (ServerMode != 0) {
      // A row reused for another folder in the meantime is not overwritten.
      DefWork w;
      std::string sql = "SELECT PASNAME FROM " + Table() + " WHERE (GROUPID=:GROUPID) AND (REC=:REC)";
      if (place_ > 0) sql += " AND (DATAPLACEREC=:DATAPLACEREC)";
      w.q.SetSQL(sql);
      w.q.SetParam("GROUPID", int64_t{Def().GroupId});
      w.q.SetParam("REC", int64_t{rec.Rec});
      if (place_ > 0) w.q.SetParam("DATAPLACEREC", int64_t{place_});
      w.q.Open();
      bool same = !w.q.Eof() && SamePath(w.q.FieldByName("PASNAME").AsString(), rec.PasName);
      w.q.Close();
      w.guard.Commit();
      if (!same) return true;
    }
    return WriteRow(rec, false, false);
  } catch (const std::exception& e) {
    Report(e, "UpdateDataListRecord", kListUpdateFailed);
    return false;
  }
}

bool TDataSentakuListCtl::DeleteRow(const TDataListRec& rec, bool child) {
  DefWork w;
  if (child) {
    // A child is keyed by its ROWNO too, so its siblings stay.
    w.q.SetSQL("DELETE FROM CHILD_DATALIST WHERE (GROUPID=:GROUPID) AND (REC=:REC) AND (ROWNO=:ROWNO)");
    w.q.SetParam("ROWNO", int64_t{rec.RowNo});
  } else if (place_ > 0) {
    w.q.SetSQL("DELETE FROM DATALIST_EX WHERE (GROUPID=:GROUPID) AND (REC=:REC) AND (DATAPLACEREC=:DATAPLACEREC)");
    w.q.SetParam("DATAPLACEREC", int64_t{place_});
  } else {
    w.q.SetSQL("DELETE FROM DATALIST WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
  }
  w.q.SetParam("GROUPID", int64_t{Def().GroupId});
  w.q.SetParam("REC", int64_t{rec.Rec});
  int64_t rows = w.q.ExecSQL();
  w.guard.Commit();
  // false when no row matched; Reported passes that on unchanged.
  return rows > 0;
}

bool TDataSentakuListCtl::DeleteDataListRecord(const TDataListRec& rec) {
  if (!Enabled) return true;
  // A child record is deleted from CHILD_DATALIST instead.
  if (rec.IsChild()) return DeleteDataListChildRecord(rec);
  return Reported("DeleteDataListRecord", kListDeleteFailed, [&] { return DeleteRow(rec, false); });
}

bool TDataSentakuListCtl::InsertDataListChildRecord(const TDataListRec& rec) {
  if (!Enabled) return true;
  // A child needs both a positive REC and a positive ROWNO.
  if (rec.Rec <= 0 || rec.RowNo <= 0) return false;
  return Reported("InsertDataListChildRecord", kChildUpdateFailed, [&] { return WriteRow(rec, true, true); });
}

bool TDataSentakuListCtl::UpdateDataListChildRecord(const TDataListRec& rec) {
  if (!Enabled) return true;
  if (rec.Rec <= 0 || rec.RowNo <= 0 || IsBlank(rec.PasName)) return false;
  return Reported("UpdateDataListChildRecord", kChildUpdateFailed, [&] { return WriteRow(rec, false, true); });
}

bool TDataSentakuListCtl::DeleteDataListChildRecord(const TDataListRec& rec) {
  if (!Enabled) return true;
  return Reported("DeleteDataListChildRecord", kChildDeleteFailed, [&] { return DeleteRow(rec, true); });
}

// ---- Shared data: take-out and store-back ----------------------------------------------------------------

namespace {

// Replaces the folder `to` by a copy of `from`: the copy is made beside it first, so a failure leaves
// `to` as it was.
bool ReplaceFolder(const std::string& from, const std::string& to) {
  db::TDM& dm = db::DM();
  std::string target = NormalPath(to);
  // The staging copy and the set-aside old folder sit beside the target, under its name with a
  // suffix.
  std::string staging = target + ".rendo-new", old = target + ".rendo-old";
  // Leftovers of an earlier interrupted run are removed first.
  if (dm.DataDirExists(staging, 0)) dm.DataRemoveDir(staging, 0, false);
  if (dm.DataDirExists(old, 0)) dm.DataRemoveDir(old, 0, false);
  // The target's parent folder must exist before anything is copied into it.
  if (!dm.DataForceDirs(ExtractFileDir(target), 0)) return false;
  // The whole source is copied into staging; a failed copy is removed, and the target has not been
  // touched.
  if (!dm.DataCopyFile(NormalPath(from), staging, 0)) {
    dm.DataRemoveDir(staging, 0, false);
    return false;
  }
  bool had = dm.DataDirExists(target, 0);
  // The existing target is moved aside. If that fails, the staging copy is removed and the target
  // stays as it was.
  if (had && !dm.DataMoveFile(target, old, 0)) {
    dm.DataRemoveDir(staging, 0, false);
    return false;
  }
  if (!dm.DataMoveFile(staging, target, 0)) {
    // If moving staging into place fails, the old folder is moved back; the result of that move is
    // not checked.
    if (had) dm.DataMoveFile(old, target, 0);
    dm.DataRemoveDir(staging, 0, false);
    return false;
  }
  // The old folder is removed only after the new one is in place.
  if (had) dm.DataRemoveDir(old, 0, false);
  return true;
}

// A folder holds a data set when it contains the system's data file.
bool HoldsData(const std::string& folder) { return db::DM().DataFileExists(JoinPath(folder, Def().DataFile), 0); }

db::TDataInfomationRec ReadInfo(const std::string& folder) {
  db::TDataInfomation info(0);
  db::TDataInfomationRec rec;
  // The information file is read for this host's name.
  info.ReadIniFile(Def().HostName, folder, rec);
  return rec;
}

// The state window for a share taken out elsewhere: its holder with the computer and working copy.
TStateNotice TakenOutNotice(const std::string& folder, const db::TDataInfomationRec& info) {
  TStateNotice notice;
  notice.Lines = StateNoticeLines(folder, info.ShareOpCode, info.ShareOperator);
  // The computer and copy-folder lines are added only when the information file records them.
  if (!info.ShareCopy.empty())
    notice.Lines.insert(notice.Lines.end(), {"", "【コンピュータ】", "　" + info.ShareComputer, "", "【取得先フォルダ】",
                                             "　" + info.ShareCopy});
  // The refusal always names the in-use state, whatever the file's own status says.
  notice.Message = FormatS(kStateRefused, StateName(db::kStateInUse));
  return notice;
}

}  // namespace

std::string StateNoticeText(const TStateNotice& notice) {
  std::string text;
  // Each line ends with "\r", and the message comes last.
  for (const auto& line : notice.Lines) text += line + "\r";
  return text + notice.Message;
}

std::vector<std::string> StateNoticeLines(const std::string& folder, int32_t opCode, const std::string& opName) {
  int base = Def().GroupId * 10000;
  // The operator code is shown without its group part: with GroupId 3, code 30025 shows as 25.
  // With a base of 0 the code is shown as it is.
  return {"【データフォルダ】", "　" + folder, "", "【オペレータ】", "　" + std::to_string(base > 0 ? opCode % base : opCode),
          "", "【オペレータ名】", "　" + opName};
}

void TDataSentakuListCtl::Tell(const TStateNotice& notice) {
  // Marks that the user has been told, so the caller of a share operation does not show a second
  // message.
  told_ = true;
  // A ShowState handler, when one is set, shows the notice; otherwise it becomes a warning box.
  if (ShowState) ShowState(notice);
  else ShowMessageBox(MsgType::Warning, MsgButtons::Ok, StateNoticeText(notice));
}

void TDataSentakuListCtl::Tell(MsgType type, const std::string& text) {
  told_ = true;
  ShowMessageBox(type, MsgButtons::Ok, text);
}

// A folder may be copied when its data set is not in use, and, for a share, when it is not taken
// out by anyone but this working copy. The user has been told when false.
bool TDataSentakuListCtl::MayCopy(const std::string& folder, const std::string& copyFolder, bool asShare) {
  db::TDataInfomationRec info = ReadInfo(folder);
  // Any state other than normal refuses, and the notice names the holder that the file records.
  if (info.Status != db::kStateNormal) {
    TStateNotice notice;
    notice.Lines = StateNoticeLines(folder, info.StatusOpCode, info.StatusOperator);
    notice.Message = FormatS(kStateRefused, StateName(info.Status));
    Tell(notice);
    return false;
  }
  // A share taken out by anyone but this operator, to another folder or from another computer, is
  // refused with the holder's details.
  if (asShare && info.ShareStatus == 2 && !TakenOutHere(info, copyFolder)) {
    Tell(TakenOutNotice(folder, info));
    return false;
  }
  return true;
}

// The shared data set a row belongs to (a child stands for its parent) and its children.
bool TDataSentakuListCtl::SharedDataSet(TDataListRec& rec, TDataListArray& children) {
  if (rec.IsChild()) {
    TDataListRec parent;
    parent.Rec = rec.Rec;
    // A child stands for its parent, which is found by its REC.
    if (!GetDataListRecord(0, parent, true)) return false;
    rec = parent;
  }
  TDataSentakuRec withChildren;
  // Only the base part is copied, so that GetDataListChildRecord can fill in the children.
  static_cast<TDataListRec&>(withChildren) = rec;
  if (!GetDataListChildRecord(withChildren)) return false;
  children = withChildren.Children;
  // True only for a shared row that has both a registered path and a distinct working folder.
  return rec.NetDrive == 1 && !IsBlank(rec.PasName) && !IsBlank(rec.LocalPath);
}

bool TDataSentakuListCtl::SetKyoyuLock(int32_t rec, int32_t value) {
  try {
    DefWork w;
    // The parent and all its children get the same value, in one transaction.
    w.q.SetSQL("UPDATE DATALIST SET KYOYULOCK=:KYOYULOCK WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
    w.q.SetParam("KYOYULOCK", int64_t{value});
    w.q.SetParam("GROUPID", int64_t{Def().GroupId});
    w.q.SetParam("REC", int64_t{rec});
    w.q.ExecSQL();
    w.q.SetSQL("UPDATE CHILD_DATALIST SET KYOYULOCK=:KYOYULOCK WHERE (GROUPID=:GROUPID) AND (REC=:REC)");
    // The parameters are bound again after SetSQL for the second statement.
    w.q.SetParam("KYOYULOCK", int64_t{value});
    w.q.SetParam("GROUPID", int64_t{Def().GroupId});
    w.q.SetParam("REC", int64_t{rec});
    w.q.ExecSQL();
    w.guard.Commit();
    return true;
  } catch (const std::exception& e) {
    // Reported under the name of the update operation.
    Report(e, "UpdateDataListRecord", kListUpdateFailed);
    return false;
  }
}

std::vector<std::string> TDataSentakuListCtl::TreeFolders(const TDataListRec& parent, const TDataListArray& children,
                                                         bool share) {
  // The share side uses the registered paths. The local side uses the parent's working folder plus
  // each child's last folder name, the same folders that ComputeLocalPath gives the children.
  std::vector<std::string> folders = {share ? parent.PasName : parent.LocalPath};
  for (const auto& child : children)
    folders.push_back(share ? child.PasName : JoinPath(parent.LocalPath, LastComponent(child.PasName)));
  return folders;
}

namespace {

// Writes the shared status into the information files of the folders holding data; false when one
// cannot be written.
bool WriteShareStatus(const std::vector<std::string>& folders, int32_t state, const std::string& copyFolder) {
  db::TDataInfomation info(0);
  try {
    // Folders without the data file are skipped.
    for (const auto& folder : folders)
      if (HoldsData(folder)) info.SetShareStatus(folder, state, copyFolder);
    return true;
  } catch (const std::exception&) {
    // The first failure stops the loop; folders written before it keep their new status.
    return false;
  }
}

}  // namespace

ShareResult TDataSentakuListCtl::ReceiveShareData(TDataListRec& recIn, bool confirmed) {
  // Reset, so that after the call it tells whether this call has already spoken to the user.
  told_ = false;
  if (!Enabled) return ShareResult::Done;
  if (ServerMode != 0) return ShareResult::Failed;
  TDataListRec rec = recIn;
  TDataListArray children;
  if (!SharedDataSet(rec, children)) return ShareResult::Failed;
  // A row already taken out whose working copy holds data needs no copy.
  if (rec.KyoyuLock == 1 && HoldsData(rec.LocalPath)) return ShareResult::Done;  // already here
  if (!confirmed && ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, kKyoyuDownAsk) != MsgResult::Yes) return ShareResult::Declined;
  // The share must be reachable and hold the data set; the caller says so when it does not.
  if (!HoldsData(rec.PasName)) return ShareResult::Failed;
  if (!MayCopy(rec.PasName, rec.LocalPath, true)) return ShareResult::Failed;
  // A working copy already present must itself be in a normal state before it is replaced.
  if (HoldsData(rec.LocalPath) && !MayCopy(rec.LocalPath, rec.LocalPath, false)) return ShareResult::Failed;
  std::vector<std::string> share = TreeFolders(rec, children, true);
  auto release = [&] {
    // Only a mark that is still ours is taken back.
    if (TakenOutHere(ReadInfo(rec.PasName), rec.LocalPath)) WriteShareStatus(share, 1, "");
  };
  // The share is marked first, so that no one else takes it out while it is copied; the copy then
  // carries the mark. Another computer that marked it at the same moment keeps it.
  if (!WriteShareStatus(share, 2, rec.LocalPath)) {
    release();
    return ShareResult::Failed;
  }
  // The mark is read back. Another computer that wrote at the same moment may hold it now; nothing
  // is released then, because the mark is not ours.
  db::TDataInfomationRec marked = ReadInfo(rec.PasName);
  if (!TakenOutHere(marked, rec.LocalPath)) {
    Tell(TakenOutNotice(rec.PasName, marked));
    return ShareResult::Failed;
  }
  // The working copy is replaced by the whole share; a failure releases the share.
  if (!ReplaceFolder(rec.PasName, rec.LocalPath)) {
    release();
    Tell(MsgType::Error, kKyoyuCopyFailed);
    return ShareResult::Failed;
  }
  // If the list cannot record the take-out, the share is released and the working copy's mark is
  // reset, while the copied folder stays.
  if (!SetKyoyuLock(rec.Rec, 1)) {
    release();
    WriteShareStatus(TreeFolders(rec, children, false), 1, "");
    told_ = true;  // reported by the list
    return ShareResult::Failed;
  }
  // The caller's record changes only on success.
  recIn.KyoyuLock = 1;
  return ShareResult::Done;
}

ShareResult TDataSentakuListCtl::SendShareData(TDataListRec& recIn, bool confirmed) {
  told_ = false;
  if (!Enabled) return ShareResult::Done;
  if (ServerMode != 0) return ShareResult::Failed;
  TDataListRec rec = recIn;
  TDataListArray children;
  // Only a row that the list shows as taken out can be stored back.
  if (!SharedDataSet(rec, children) || rec.KyoyuLock != 1) return ShareResult::Failed;
  if (!confirmed && ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, kKyoyuUpAsk) != MsgResult::Yes) return ShareResult::Declined;
  if (!HoldsData(rec.LocalPath) || !MayCopy(rec.LocalPath, rec.LocalPath, false)) return ShareResult::Failed;
  // A missing share is simply written. An existing one must be in a normal state, and it must
  // still be taken out to this very copy.
  if (HoldsData(rec.PasName)) {
    // Never over a share that this copy no longer holds: someone else's work would be lost.
    db::TDataInfomationRec info = ReadInfo(rec.PasName);
    if (!MayCopy(rec.PasName, rec.LocalPath, true)) return ShareResult::Failed;
    if (!TakenOutHere(info, rec.LocalPath)) {
      Tell(MsgType::Warning, kKyoyuNotHeldHere);
      return ShareResult::Failed;
    }
  }
  // The copy that goes back says "not taken out"; the share is untouched until it is replaced.
  std::vector<std::string> local = TreeFolders(rec, children, false);
  // The copy is marked "not taken out" before it is sent; if that fails, its mark is restored to
  // taken out.
  if (!WriteShareStatus(local, 1, "")) {
    WriteShareStatus(local, 2, rec.LocalPath);
    return ShareResult::Failed;
  }
  // The share is replaced by the working copy; on failure the copy's taken-out mark is restored.
  if (!ReplaceFolder(rec.LocalPath, rec.PasName)) {
    WriteShareStatus(local, 2, rec.LocalPath);
    Tell(MsgType::Error, kKyoyuCopyFailed);
    return ShareResult::Failed;
  }
  // By this point the share has already been replaced; only the list's KYOYULOCK is left
  // unchanged.
  if (!SetKyoyuLock(rec.Rec, 0)) {
    told_ = true;  // reported by the list
    return ShareResult::Failed;
  }
  recIn.KyoyuLock = 0;
  return ShareResult::Done;
}

// ---- The refresh of a closed data set's row ----------------------------------------------------------

void InstallDataListRefresh() {
  // Each call builds a new list for the application's ServerMode and the run context's data place,
  // then finds the row by its folder.
  db::SetDataListRefresh([](const std::string& folder, const db::TDataInfomationRec& info) {
    TDataSentakuListCtl list(app::App().ServerMode);
    list.SetDataPlace(CurrentDataPlace());
    TDataListRec rec;
    rec.PasName = folder;
    // A folder with no row is left alone; lookup errors are reported.
    if (!list.GetDataListRecord(1, rec, true)) return;
    CopyDescription(info, rec);
    // Only top-level rows take the file's merge kind, and only values 0 to 2.
    if (!rec.IsChild() && info.GassanKbn >= 0 && info.GassanKbn <= 2) rec.Gassan = info.GassanKbn;
    list.UpdateDataListRecord(rec);
  });
}

}  // namespace rendo::selection
