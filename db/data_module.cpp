/*
 * Keeps the run's data module, which holds the connections to the system database, the data
 * database and ldfileman.fdb, and provides connect, disconnect, status queries and file operations
 * around them. The instance, a fatal-error flag, a terminate callback and a data-list refresh
 * callback live in a part of the current run context, so every accessor reaches that run's copy.
 * Connecting a data set can mark its information file in use, and closing it writes the state
 * back. A connection failure that reached the file runs the data check. Firebird errors pass
 * through ReportIBError, which logs them and shows a message. On a lost connection with retry it
 * force-closes and reopens both databases, and if that fails it sets the fatal flag and calls the
 * terminate callback.
 */
#include "db/data_module.h"
#include "db/data_info.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/ib_error_text.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/run_context.h"
#include "platform/shell_files.h"
#include "platform/text.h"

namespace rendo::db {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNetworkError = 335544721;
constexpr int64_t kIoError = 335544344;
constexpr int64_t kBugCheck = 335544333;

// The run's data module and what goes with it: a batch worker's connections are its own.
struct DataModuleValues {
  // Not destroyed with the context, when the client library may already be gone: FreeDM ends it.
  TDM* dm = nullptr;
  // Set by ReportIBError on a fatal status or a failed reconnect; it stays set until
  // ResetFatalDbError, and while it is set errors are neither logged nor shown.
  bool fatal = false;
  // Called by ReportIBError at the end of every call made while the fatal flag is set, when one is
  // given.
  std::function<void()> terminate;
  // Called by AccDatDisConnect with the folder and its freshly read record when closing is asked
  // to refresh the list.
  DataListRefreshFn refresh;
};
// Each accessor returns a reference into the current run's part, so assigning through it changes
// only that run's module, flag or callbacks.
DataModuleValues& Values() { return RunContext::Current().Part<DataModuleValues>(); }
TDM*& Instance() { return Values().dm; }
bool& Fatal() { return Values().fatal; }
std::function<void()>& Terminate() { return Values().terminate; }
DataListRefreshFn& Refresh() { return Values().refresh; }

app::TSystemDef& Def() { return app::SystemDef(); }
// Read on every call: 0 is stand-alone, and any other value takes the client/server paths below.
int Mode() { return app::App().ServerMode; }

// The stand-alone note is appended only in mode 0.
void ShowFatal(const std::string& text) {
  std::string shown = text;
  if (Mode() == 0) shown += kStandAloneFatalNote;
  ShowMessageBox(MsgType::Error, MsgButtons::Ok, shown);
}

}  // namespace

bool IsConnectionLost(const fb::EFbError& e) { return fb::IsLostStatus(e.Status); }

// Used by fnAccDatConnected to skip the damage check, and by ValidateDataBase to count an
// unexaminable file as sound.
bool FailedBeforeTheFile(const fb::EFbError& e) {
  if (IsConnectionLost(e)) return true;
  // 335544421 connection rejected (also a server that never answered), 335544972 invalid connection
  // string, 335544565 cannot transliterate, 335544472 login failed, 335544528 database shut down,
  // 335544794 operation cancelled, 335544375 unavailable database, 335544325 bad parameters on attach.
  for (int64_t code : {kIoError, int64_t{335544421}, int64_t{335544972}, int64_t{335544565}, int64_t{335544472},
                       int64_t{335544528}, int64_t{335544794}, int64_t{335544375}, int64_t{335544325}})
    if (e.Status == code) return true;
  return false;
}

// Throws rather than returning null, so code that may run before CreateDM or after FreeDM should
// test HasDM first.
TDM& DM() {
  if (!Instance()) throw std::logic_error("the data module has not been created");
  return *Instance();
}
bool HasDM() { return Instance() != nullptr; }
void CreateDM() {
  // Any earlier instance is deleted first, so its destructor closes its connections before the new
  // module exists; a run holds at most one.
  FreeDM();
  Instance() = new TDM();
}
void FreeDM() {
  // With no instance this deletes a null pointer, which does nothing, so calling FreeDM twice is
  // harmless.
  delete Instance();
  Instance() = nullptr;
}
bool FatalDbError() { return Fatal(); }
void ResetFatalDbError() { Fatal() = false; }
void SetTerminateRequest(std::function<void()> fn) { Terminate() = std::move(fn); }
void SetDataListRefresh(DataListRefreshFn fn) { Refresh() = std::move(fn); }
bool HasDataListRefresh() { return static_cast<bool>(Refresh()); }

ConnectedHere::ConnectedHere(std::function<bool()> connected, std::function<bool()> connect,
                             std::function<void()> disconnect)
    : disconnect_(std::move(disconnect)) {
  // ok_ is true when the database was already connected; only when a connection is made here does
  // here_ become true, so Disconnect closes only what this object opened.
  ok_ = connected();
  if (!ok_) here_ = ok_ = connect();
}

ConnectedHere ConnectedHere::SystemDatabase(TDM& dm) {
  // The lambdas capture dm by reference, so the returned object must not outlive the module.
  return ConnectedHere([&dm] { return dm.IBDatabaseDEF.Connected(); },
                       [&dm] { return dm.fnAccDefConnected(Def().HostName, db::ConnectErrors::Tell); }, [&dm] { dm.DisconnectDef(); });
}

ConnectedHere ConnectedHere::DataSet(TDM& dm, const std::string& host, const std::string& folder) {
  // Host and folder are captured by value so the lambdas keep them after the caller's strings are
  // gone. Connecting leaves the information file unmarked (InUse::Leave), and closing writes
  // nothing back (OnClose::Close).
  return ConnectedHere([&dm] { return dm.IBDatabaseDAT.Connected(); },
                       [&dm, host, folder] { return dm.fnAccDatConnected(host, folder, db::InUse::Leave); },
                       [&dm, folder] { dm.AccDatDisConnect(folder, db::OnClose::Close); });
}

void ConnectedHere::Disconnect() {
  // here_ is cleared before disconnect_ runs, so a second call, or one made after disconnect_
  // threw, does nothing.
  if (!here_) return;
  here_ = false;
  disconnect_();
}

void TDM::ReportError(const std::exception& e, const std::string& where, const std::string& message, int retry) {
  // Firebird errors get logging and the lost-connection handling of ReportIBError; any other
  // exception is only shown with its what() text.
  if (auto fe = dynamic_cast<const fb::EFbError*>(&e)) ReportIBError(*fe, where, message, retry);
  else ShowErrorDetail(message, e.what());
}

void ShowErrorDetail(const std::string& message, const std::string& detail) {
  // For message "A" and detail "B" the box shows "A\r\r[詳細情報]\rB"; with both empty nothing is
  // shown.
  if (message.empty() && detail.empty()) return;
  std::string text = message;
  if (!detail.empty()) text += "\r\r[詳細情報]\r" + detail;
  ShowMessageBox(MsgType::Error, MsgButtons::Ok, text);
}

TDM::TDM() {
  // Registers, settings and information reads run the same statements again and again.
  IBDatabaseDEF.KeepPreparedStatements(true);
  IBDatabaseDAT.KeepPreparedStatements(true);
}

TDM::~TDM() {
  // Each disconnect sits in its own try, so a failure closing one database does not skip the
  // others and nothing escapes the destructor. The order is data, ldfileman.fdb, system.
  try {
    IBDatabaseDAT.Disconnect();
  } catch (...) {
  }
  try {
    IBFileMan.Disconnect();
  } catch (...) {
  }
  try {
    IBDatabaseDEF.Disconnect();
  } catch (...) {
  }
}

fb::ConnectParams TDM::Params(const std::string& host) const {
  // Built fresh from the current settings on every call, so a change to the timeouts or
  // credentials applies to the next connect.
  fb::ConnectParams p;
  p.user = Def().DbUser;
  p.password = Def().DbPassword;
  // Every connection uses the same character set.
  p.charset = "SJIS_0208";
  // "127.0.0.1" gives the local name, which in client/server mode must still reach the server.
  p.forceServer = Mode() != 0 && host == "127.0.0.1";
  p.connectTimeout = Def().ConnectTimeout;
  p.requestTimeout = Def().RequestTimeout;
  p.openTimeout = Def().OpenTimeout;
  return p;
}

std::string TDM::Name(const std::string& host, const std::string& folder, const std::string& file) const {
  return fb::DatabaseName(Mode(), host, folder, file);
}

void TDM::Connect(fb::Database& db, const std::string& host, const std::string& folder, const std::string& file) {
  db.Connect(Name(host, folder, file), Params(host));
}

void TDM::DisconnectDef() {
  // Only Firebird errors are swallowed; any other exception reaches the caller.
  try {
    IBDatabaseDEF.Disconnect();
  } catch (const fb::EFbError&) {
    // a lost connection is gone all the same
  }
}

bool TDM::fnAccDefConnected(const std::string& hostIn, ConnectErrors errors) {
  // An empty host means the configured host. An existing connection is reused without being
  // checked.
  std::string host = hostIn.empty() ? Def().HostName : hostIn;
  if (IBDatabaseDEF.Connected()) return true;
  try {
    Connect(IBDatabaseDEF, host, Def().SysDir, Def().DataDefFile);
    return IBDatabaseDEF.Connected();
  } catch (const fb::EFbError& e) {
    // With Raise the caller handles the error and nothing is shown; with Tell it is reported.
    // During a reconnect, ReportIBError only logs it and the plain error is not shown.
    if (errors == ConnectErrors::Raise) throw;
    ReportIBError(e, "TDM.fnAccDefConnected", kDefConnectFailed, 0);
  } catch (const std::exception& e) {
    if (errors == ConnectErrors::Raise) throw;
    if (!reconnecting_) ShowErrorDetail(kDefConnectFailed, e.what());
  }
  return false;
}

// A temporary TDataInfomation with the current mode does the write, so in client/server mode the
// file is left as it is.
void TDM::SetDataStatus(const std::string& folder, int state) { TDataInfomation(Mode()).SetStatus(folder, state); }

// The information of the connected data set, read once per connection.
bool TDM::ConnectedDataInfo(TDataInfomationRec& rec) {
  // The cache answers only while the data database is connected and its generation is the one the
  // record was read at, so a reconnect forces a fresh read.
  if (IBDatabaseDAT.Connected() && datInfo_ && datInfoGeneration_ == IBDatabaseDAT.Generation()) {
    rec = *datInfo_;
    return true;
  }
  datInfo_.reset();
  // Taken before the read because GetDataInfoRec connects DataPath when nothing is connected; a
  // record read on a connection opened that way is returned but not cached.
  bool connected = IBDatabaseDAT.Connected();
  bool filled = TDataInfomation(Mode()).GetDataInfoRec(rec);
  // Only a record of the connection it was read on is kept for it.
  if (filled && connected && IBDatabaseDAT.Connected()) {
    datInfo_ = rec;
    datInfoGeneration_ = IBDatabaseDAT.Generation();
  }
  return filled;
}

// The information file of a data set being opened or closed: its information read from the connected
// database with the state. When the information cannot be read, only the state section is written,
// so the last known information is kept.
void TDM::WriteDataInfo(const std::string& folder, int state) {
  TDataInfomation info(Mode());
  TDataInfomationRec rec;
  bool filled = ConnectedDataInfo(rec);
  // The share fields come from the file as it is now, so the state written below does not undo a
  // taken-out share.
  info.KeepShareStatus(folder, rec);
  rec.Status = state;
  // For any state but normal the current operator becomes the holder; for normal the holder is
  // left as read.
  if (state != kStateNormal) {
    rec.StatusOpCode = Def().OpCode;
    rec.StatusOperator = Def().OpName;
  }
  info.WriteIniFile(folder, filled ? "" : "DATASTS", rec);
}

bool TDM::fnAccDatConnected(const std::string& hostIn, const std::string& folderIn, InUse inUse) {
  std::string host = hostIn.empty() ? Def().HostName : hostIn;
  std::string folder = folderIn.empty() ? Def().DataPath : folderIn;
  try {
    // Any earlier data connection is closed first, even one to the same folder.
    IBDatabaseDAT.Disconnect();
  } catch (const fb::EFbError&) {
  }
  datFolder_.clear();
  // Recorded before connecting so LogIBError can name the database that failed when no connection
  // is open.
  attemptedDat_ = Name(host, folder, Def().DataFile);
  try {
    Connect(IBDatabaseDAT, host, folder, Def().DataFile);
    // Set only after the connect succeeds; ReportIBError's reconnect reopens the data set only
    // when this is non-empty.
    datFolder_ = folder;
    // Only stand-alone mode has an information file, and only InUse::Mark writes it.
    if (inUse == InUse::Mark && Mode() == 0) WriteDataInfo(folder, kStateInUse);
    return IBDatabaseDAT.Connected();
  } catch (const fb::EFbError& e) {
    ReportIBError(e, "TDM.fnAccDatConnected", kDatConnectFailed, 0);
    // Only a file that was reached and could not be opened is checked: a missing or locked file, a
    // server that could not be asked or a name that could not be passed says nothing of damage.
    if (!FailedBeforeTheFile(e)) RunDataCheck(host, folder, 0, 1);
  } catch (const std::exception& e) {
    // A plain error during a reconnect is left to the reconnect's own outcome message.
    if (!reconnecting_) ShowErrorDetail(kDatConnectFailed, e.what());
  }
  // Not left half open: a data set that could not be marked in use is not connected either.
  try {
    IBDatabaseDAT.Disconnect();
  } catch (const fb::EFbError&) {
  }
  datFolder_.clear();
  return false;
}

bool TDM::AccDatDisConnect(const std::string& folderIn, OnClose onClose) {
  // Always returns true: closing goes ahead whatever happens while the information is read or
  // written.
  std::string folder = folderIn.empty() ? Def().DataPath : folderIn;
  bool writeInfo = onClose == OnClose::WriteInfo, refreshList = onClose == OnClose::RefreshList;
  // In client/server mode there is no information file: nothing to read it for.
  if (writeInfo && Mode() != 0) writeInfo = false;
  if (writeInfo || refreshList) {
    try {
      // The information read from the still connected data set, state normal with no holder.
      TDataInfomation info(Mode());
      TDataInfomationRec rec;
      // Short-circuits when nothing is connected, so ConnectedDataInfo never opens a connection
      // just to close one.
      bool filled = IBDatabaseDAT.Connected() && ConnectedDataInfo(rec);
      info.KeepShareStatus(folder, rec);
      rec.Status = kStateNormal;
      if (writeInfo) {
        // Without the information only the state is written, so the last known information stays.
        if (filled) info.WriteIniFile(folder, "", rec);
        else SetDataStatus(folder, kStateNormal);
      }
      // The list is refreshed only with a record that was actually read and when a refresh
      // callback is set.
      if (refreshList && filled && Refresh()) Refresh()(folder, rec);
    } catch (const std::exception&) {
      // closing goes on; the file and the list keep their earlier state
    }
  }
  try {
    // The disconnect runs whether or not the information step above succeeded or threw.
    IBDatabaseDAT.Disconnect();
  } catch (const fb::EFbError&) {
  }
  datFolder_.clear();
  return true;
}

bool TDM::fnFileManConnected(const std::string& hostIn) {
  std::string host = hostIn.empty() ? Def().HostName : hostIn;
  // The file's presence is checked through the mode's route first; in client/server mode this is a
  // query on the system database.
  if (!DataFileExists(JoinPath(Def().SysDir, "ldfileman.fdb"), Mode())) return false;
  try {
    Connect(IBFileMan, host, Def().SysDir, "ldfileman.fdb");
    return IBFileMan.Connected();
  } catch (const std::exception&) {
    return false;
  }
}

bool TDM::AccDatInConnection(int kind, const std::string& hostIn, int keepOwn, const std::string& folder,
                             bool askOnOwn) {
  std::string host = hostIn.empty() ? Def().HostName : hostIn;
  if (IsBlank(folder)) return false;
  std::string file = JoinPath(folder, kind == 0 ? Def().DataDefFile : Def().DataFile);
  fb::Database& own = kind == 0 ? IBDatabaseDEF : IBDatabaseDAT;
  bool wasConnected = own.Connected();
  // Saved before any disconnect so the same database can be reopened afterwards.
  std::string ownName = own.Name();
  bool result = false;
  try {
    if (!keepOwn && wasConnected) own.Disconnect();
    if (Mode() != 0) {
      // A server lists its attachments to administrators only, which the clients' shared user is
      // not; the database itself shows that user every connection of his, and every client is he.
      // Asked on the own connection (kept) when told to: it counts the others only.
      bool ownAsks = askOnOwn && keepOwn && wasConnected &&
                     ownName == Name(host, folder, kind == 0 ? Def().DataDefFile : Def().DataFile);
      fb::Database probe;
      fb::Database& asking = ownAsks ? own : probe;
      if (!ownAsks) Connect(probe, host, folder, kind == 0 ? Def().DataDefFile : Def().DataFile);
      fb::Transaction t(asking, fb::TransactionKind::ReadCommitted);
      t.Start();
      fb::Query q(asking, t);
      q.SetSQL("SELECT COUNT(*) AS N FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
               "AND MON$SYSTEM_FLAG = 0");
      q.Open();
      // Any other user attachment makes the file count as in use.
      result = q.FieldByName("N").AsInteger() > 0;
      q.Close();
      t.Commit();
      if (!ownAsks) probe.Disconnect();
    } else {
      // Paths keep their letter case here: short names are made from the real paths and compared
      // without letter case.
      std::string shortFile = AsciiLower(DataShortFileName(file, Mode()));
      // An empty service name asks the local server.
      fb::Services services("", Params(host));
      for (const auto& attached : services.AttachedDatabases()) {
        std::string name = AsciiLower(attached);
        // The server may list the file by either name, so a match on the lowercased full path or
        // on the lowercased short name counts; lowercasing both sides keeps the comparison
        // case-insensitive.
        if (name == AsciiLower(file) || (!shortFile.empty() && name == shortFile)) result = true;
      }
    }
  } catch (const fb::EFbError& e) {
    ReportIBError(e, "TDM.AccDatInConnection", kInConnectionFailed, 1);
    result = false;
  } catch (const std::exception& e) {
    ShowErrorDetail(kInConnectionFailed, e.what());
    result = false;
  }
  // Reopened only if it was closed here and is still closed, since a reconnect during error
  // reporting may already have reopened it.
  if (!keepOwn && wasConnected && !own.Connected()) {
    try {
      own.Connect(ownName, Params(host));
    } catch (const std::exception& e) {
      ReportError(e, "TDM.AccDatInConnection", kInConnectionFailed, 1);
    }
  }
  return result;
}

bool TDM::AccDatDropDatabase(const std::string& hostIn, const std::string& folder) {
  std::string host = hostIn.empty() ? Def().HostName : hostIn;
  if (IsBlank(folder)) return false;
  try {
    fb::Database temp;
    // Dropping always goes through the server in client/server mode, "127.0.0.1" included.
    std::string local = JoinPath(folder, Def().DataFile);
    // For host "srv" in client/server mode the name becomes "srv:" followed by the folder joined
    // with the data file; in stand-alone mode it is the local path alone.
    std::string name = Mode() != 0 && !host.empty() ? host + ":" + local : local;
    fb::ConnectParams p = Params(host);
    // The host already prefixes the name, so the local-name override in Params is turned off.
    p.forceServer = false;
    temp.Connect(name, p);
    temp.Drop();
    return true;
  } catch (const fb::EFbError& e) {
    ReportIBError(e, "TDM.AccDatDropDatabase", kDropFailed, 1);
  } catch (const std::exception& e) {
    ShowErrorDetail(kDropFailed, e.what());
  }
  return false;
}

// Gives "0.0.0" when ACCVERSION has no row with REC=1 or when anything fails. For row values 3, 1
// and 4 it gives "3.1.4".
std::string TDM::fnGetDataBaseVer() {
  std::string version = "0.0.0";
  try {
    // A transaction still active on IBTransactionDAT is committed first, together with any other
    // work that ran in it, so the read starts a new one.
    if (IBTransactionDAT.Active()) IBTransactionDAT.Commit();
    IBTransactionDAT.Start();
    fb::Query q(IBDatabaseDAT, IBTransactionDAT);
    q.SetSQL("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1");
    q.Open();
    if (!q.Eof()) {
      char b[64];
      std::snprintf(b, sizeof b, "%d.%d.%d", q.FieldByName("MAJOR").AsInteger(), q.FieldByName("MINOR1").AsInteger(),
                    q.FieldByName("MINOR2").AsInteger());
      version = b;
    }
    q.Close();
    IBTransactionDAT.Commit();
  } catch (const std::exception& e) {
    ReportError(e, "TDM.fnGetDataBaseVer", kVersionFailed, 1);
    try {
      IBTransactionDAT.Rollback();
    } catch (...) {
    }
    version = "0.0.0";
  }
  return version;
}

TAuthority TDM::CheckDataAuthority() {
  // Free data selection or job level 9 grants access without a query. Otherwise access is granted
  // when the operator has an OPDEFSISETU row matched by an OPLICENSE row.
  if (Def().DataFreeSelect == 1 || Def().JobLevel == 9) return TAuthority::Granted;
  try {
    fb::TransactionGuard guard(IBTransactionDAT);
    fb::Query q(IBDatabaseDAT, IBTransactionDAT);
    q.SetSQL("SELECT OD.OPCODE,OD.SCODE FROM OPDEFSISETU OD INNER JOIN OPLICENSE OL ON (OD.OPCODE=OL.OPCODE) "
             "WHERE OD.OPCODE=:OPCODE");
    q.SetParam("OPCODE", int64_t{Def().OpCode});
    q.Open();
    bool found = !q.Eof();
    q.Close();
    guard.Commit();
    return found ? TAuthority::Granted : TAuthority::Denied;
  } catch (const std::exception& e) {
    ReportError(e, "TDM.fnCheckDataAuthority", kAuthorityFailed, 1);
    // A third result lets callers tell a database error from a refusal.
    return TAuthority::Failed;
  }
}

void TDM::DeleteLogonInfo() {
  std::optional<fb::TransactionGuard> guard;  // finished after the report, which may reconnect
  try {
    guard.emplace(IBTransactionDEF);
    fb::Query q(IBDatabaseDEF, IBTransactionDEF);
    q.SetSQL("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE");
    // Removes the current operator's logon rows; when there are none the delete simply affects
    // nothing.
    q.SetParam("OPCODE", int64_t{Def().OpCode});
    q.ExecSQL();
    guard->Commit();
  } catch (const std::exception& e) {
    ReportError(e, "TDM.DeleteLogonInfo", kDeleteLogonFailed, 1);
    guard.reset();
  }
}

// True when the count the query gives is above 0; a database error is reported and gives false.
bool TDM::CountAboveZero(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params,
                         const char* where, const char* message) {
  // Only Firebird errors are caught here; any other exception reaches the caller. The parameters
  // are bound as strings.
  try {
    fb::TransactionGuard guard(IBTransactionDAT);
    fb::Query q(IBDatabaseDAT, IBTransactionDAT);
    q.SetSQL(sql);
    for (const auto& [name, value] : params) q.SetParam(name, value);
    q.Open();
    bool above = q.FieldByName("N").AsInteger() > 0;
    q.Close();
    guard.Commit();
    return above;
  } catch (const fb::EFbError& e) {
    ReportIBError(e, where, message, 1);
    return false;
  }
}

bool TDM::SystemDatabaseAnswers() {
  // Gives false without a query when the system database is not connected.
  if (!IBDatabaseDEF.Connected()) return false;
  try {
    fb::TransactionGuard guard(IBTransactionDEF);
    fb::Query q(IBDatabaseDEF, IBTransactionDEF);
    q.SetSQL("SELECT 1 AS N FROM RDB$DATABASE");
    q.Open();
    q.Close();
    guard.Commit();
    return true;
  } catch (const fb::EFbError& e) {
    // With an empty message nothing is shown, but the error is still logged and, since retry is 1,
    // a lost connection is reconnected.
    ReportIBError(e, "TDM.SystemDatabaseAnswers", "", 1);
    return false;
  }
}

bool TDM::fnExistence_Table(const std::string& table) {
  // Counts the table's column rows, so a table with at least one column is found. The name is
  // uppercased because the system tables store unquoted names in upper case.
  return CountAboveZero("SELECT Count(*) AS N FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:Table_NAME",
                        {{"TABLE_NAME", AsciiUpper(table)}}, "TDM.fnExistence_Table", kTableExistenceFailed);
}

bool TDM::fnExistence_Field(const std::string& table, const std::string& field) {
  return CountAboveZero(
      "SELECT count(*) AS N FROM RDB$RELATION_FIELDS WHERE (RDB$RELATION_NAME=:TABLE_NAME) AND (RDB$FIELD_NAME=:FIELD_NAME )",
      {{"TABLE_NAME", AsciiUpper(table)}, {"FIELD_NAME", AsciiUpper(field)}}, "TDM.fnExistence_Field",
      kFieldExistenceFailed);
}

int TDM::RunDataCheck(const std::string& host, const std::string& folder, int force, int quiet) {
  // Returns 1 without checking when checks are disabled and force is not 1, or when the process
  // has set no check hook.
  if (force != 1 && Def().DataCheckEnabled != 1) return 1;
  auto& hook = app::ProcessHooks().DataCheckHook;
  return hook ? hook(host, folder, quiet) : 1;
}

bool TDM::ValidateDataBase(bool tcp, const std::string& server, const std::string& file) {
  bool wasConnected = IBDatabaseDAT.Connected();
  std::string name = IBDatabaseDAT.Name();
  if (wasConnected) {
    try {
      // The module's own data connection is closed so it is not open while the file is validated,
      // and reopened at 607 after a completed validation.
      IBDatabaseDAT.Disconnect();
    } catch (const fb::EFbError&) {
    }
  }
  bool sound;
  try {
    fb::ConnectParams p = Params(server);
    // Without a TCP host in client/server mode, the local name is still sent through the server.
    p.forceServer = !tcp && Mode() != 0;
    // The server name is passed only for TCP; otherwise the local server is asked.
    fb::Services services(tcp ? server : "", p);
    sound = services.Validate(file).empty();  // any line the server writes means damage
  } catch (const fb::EFbError& e) {
    // A file that cannot be examined (in use, missing, out of reach) counts as sound; any other
    // failure as damaged.
    return FailedBeforeTheFile(e);
  } catch (const fb::EEngineNotResponding&) {
    return true;
  } catch (const std::exception&) {
    return false;
  }
  if (wasConnected) {
    try {
      IBDatabaseDAT.Connect(name, Params(server));
    } catch (const std::exception& e) {
      ReportError(e, "TDM.ValidateDataBase", kDatConnectFailed, 1);
    }
  }
  return sound;
}

int TDM::DataCheck(const std::string& host, const std::string& folder, int quiet) {
  // Gives 1 for sound and 0 for damaged; damageFound_ is reset on every call and set only when
  // damage is found.
  damageFound_ = 0;
  std::string file = JoinPath(folder, Def().DataFile);
  bool tcp = !host.empty() && host != "127.0.0.1";
  if (ValidateDataBase(tcp, host, file)) return 1;
  damageFound_ = 1;
  if (!quiet) ShowMessageBox(MsgType::Error, MsgButtons::Ok, kDamagedText);
  try {
    auto [rec, row] = GetDataListRecNo(folder);
    // A folder found in no list row gives rec 0 and no update. Row 0 updates DATALIST by REC; any
    // other row updates CHILD_DATALIST by REC and ROWNO.
    if (rec > 0) {
      fb::TransactionGuard guard(IBTransactionDEF);
      fb::Query q(IBDatabaseDEF, IBTransactionDEF);
      if (row == 0) {
        q.SetSQL("UPDATE DATALIST SET DATA_STATUS=1 WHERE REC=:REC");
      } else {
        q.SetSQL("UPDATE CHILD_DATALIST SET DATA_STATUS=1 WHERE REC=:REC AND ROWNO=:ROWNO");
        q.SetParam("ROWNO", int64_t{row});
      }
      q.SetParam("REC", int64_t{rec});
      q.ExecSQL();
      guard.Commit();
    }
  } catch (const std::exception&) {
    // marking is best effort; the check's answer stands
  }
  try {
    // The information file records the damaged state (kStateDamaged).
    SetDataStatus(folder, 10);
  } catch (const std::exception&) {
  }
  return 0;
}

std::unique_ptr<fb::Query> TDM::CreateAccQuery(const std::string& name, int snapshot) {
  try {
    // "ACCDEF" gives a query on the system database; any other name gives one on the data
    // database, using the snapshot transaction when snapshot is non-zero. The caller owns the
    // query, and failure gives nullptr.
    if (name == "ACCDEF") return std::make_unique<fb::Query>(IBDatabaseDEF, IBTransactionDEF);
    return std::make_unique<fb::Query>(IBDatabaseDAT, snapshot ? IBTransactionDATSS : IBTransactionDAT);
  } catch (...) {
    return nullptr;
  }
}

// ---- Server-mode file operations ------------------------------------------------------------------------

bool TDM::ServerFileOperation(const std::string& modeIn, const std::string& path1, const std::string& path2) {
  // The mode is case-insensitive, so "DExist" becomes "DEXIST". Unknown modes, a blank first path,
  // or FCOPY without a target give false without any query.
  std::string mode = AsciiUpper(modeIn);
  bool fileMode = mode == "FEXIST" || mode == "FCOPY" || mode == "FDEL";
  bool dirMode = mode == "DEXIST" || mode == "MKDIR" || mode == "RMDIR";
  if ((!fileMode && !dirMode) || IsBlank(path1) || (mode == "FCOPY" && IsBlank(path2))) return false;
  // Connects the system database when it is not connected; without a connection the operation
  // gives false.
  ConnectedHere connection = ConnectedHere::SystemDatabase(*this);
  if (!connection.Ok()) return false;
  bool result = false;
  std::optional<fb::TransactionGuard> guard;  // finished after the report, which may reconnect
  try {
    guard.emplace(IBTransactionDEF);
    fb::Query q(IBDatabaseDEF, IBTransactionDEF);
    if (fileMode) {
      q.SetSQL("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
      q.SetParam("FILEPATH2", path2);
    } else {
      q.SetSQL("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
    }
    q.SetParam("MODE", mode);
    q.SetParam("FILEPATH1", path1);
    q.Open();
    // True only when the procedure returns a row whose WBOOL is 1.
    result = !q.Eof() && q.FieldByName("WBOOL").AsInteger() == 1;
    q.Close();
    guard->Commit();
  } catch (const std::exception& e) {
    std::string message = FormatS("サーバーへのファイル操作(%s)に失敗しました。", mode);
    ReportError(e, "TDM.ServerFileOperation", message, 1);
    guard.reset();
    result = false;
  }
  return result;
}

std::string TDM::ServerLongToShortFileName(const std::string& path) {
  // A blank path, no connection, no row or an error all give an empty string.
  if (IsBlank(path)) return {};
  ConnectedHere connection = ConnectedHere::SystemDatabase(*this);
  if (!connection.Ok()) return {};
  std::string result;
  std::optional<fb::TransactionGuard> guard;  // finished after the report, which may reconnect
  try {
    guard.emplace(IBTransactionDEF);
    fb::Query q(IBDatabaseDEF, IBTransactionDEF);
    q.SetSQL("SELECT SHORTNAME FROM LONGTOSHORTFILENAME(:LONGNAME)");
    q.SetParam("LONGNAME", path);
    q.Open();
    if (!q.Eof()) result = q.FieldByName("SHORTNAME").AsString();
    q.Close();
    guard->Commit();
  } catch (const std::exception& e) {
    const char* message = "サーバーからのファイル名の変換(LongToShort)に失敗しました。";
    ReportError(e, "TDM.ServerLongToShortFileName", message, 1);
    guard.reset();
    result.clear();
  }
  return result;
}

namespace {
// Shows the refusal and returns true for a protected path, so callers stop before deleting.
bool RefuseDelete(const std::string& path) {
  if (!IsProtectedPath(path)) return false;
  ShowMessageBox(MsgType::Error, MsgButtons::Ok, FormatS("ルート・システムディレクトリは、削除できません。<%s> ", path));
  return true;
}
bool RefuseCopy(const std::string& from, const std::string& to) {
  if (!IsProtectedPath(from) && !IsProtectedPath(to)) return false;
  ShowMessageBox(MsgType::Error, MsgButtons::Ok,
                 "指定ディレクトリ[" + from + "->" + to + "]の複写・移動はできません。 ");
  return true;
}
}  // namespace

bool TDM::DataDirExists(const std::string& path, int serverMode) {
  std::error_code ec;
  // Local checks use an error_code so a bad path gives false instead of throwing. Mode 1 goes
  // through the server, and any other mode gives false.
  if (serverMode == 0) return fs::is_directory(path, ec);
  return serverMode == 1 && ServerFileOperation("DExist", path, "");
}

bool TDM::DataForceDirs(const std::string& path, int serverMode) {
  std::error_code ec;
  if (serverMode == 0) {
    if (IsBlank(path)) return false;
    fs::create_directories(path, ec);
    // Success is judged by the directory existing afterwards, so a directory that already existed
    // counts.
    return fs::is_directory(path, ec);
  }
  return serverMode == 1 && ServerFileOperation("MkDir", path, "");
}

bool TDM::DataRemoveDir(const std::string& path, int serverMode, bool allowUndo) {
  if (serverMode == 0) return !RefuseDelete(path) && ShellDelete(path, allowUndo);
  return serverMode == 1 && ServerFileOperation("RmDir", path, "");
}

bool TDM::DataFileExists(const std::string& path, int serverMode) {
  std::error_code ec;
  if (serverMode == 0) return fs::is_regular_file(path, ec);
  return serverMode == 1 && ServerFileOperation("FExist", path, "");
}

bool TDM::DataDeleteFile(const std::string& path, int serverMode, bool allowUndo) {
  if (serverMode == 0) return !RefuseDelete(path) && ShellDelete(path, allowUndo);
  return serverMode == 1 && ServerFileOperation("FDel", path, "");
}

bool TDM::DataMoveFile(const std::string& from, const std::string& to, int serverMode) {
  if (serverMode == 0) {
    if (RefuseCopy(from, to)) return false;
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
  }
  // In server mode a move is a copy followed by a delete; the delete runs only after the copy
  // succeeded, and if it fails the copy stays and the result is false.
  return serverMode == 1 && ServerFileOperation("FCopy", from, to) && ServerFileOperation("FDel", from, "");
}

bool TDM::DataCopyFile(const std::string& from, const std::string& to, int serverMode) {
  if (serverMode == 0) return !RefuseCopy(from, to) && ShellCopy(from, to);
  return serverMode == 1 && ServerFileOperation("FCopy", from, to);
}

std::string TDM::DataShortFileName(const std::string& path, int serverMode) {
  if (serverMode == 0) {
    std::string s = ShortPathName(path);
    // Falls back to the given path when no short name is available; server mode gives empty on
    // failure.
    return s.empty() ? path : s;
  }
  return serverMode == 1 ? ServerLongToShortFileName(path) : std::string();
}

DataFolderParts SplitDataFolder(const std::string& folder) {
  std::vector<std::string> parts;
  // Backslashes become slashes so the path splits into components. The first component equal to
  // "DATA" or "CB_DATA", ignoring letter case, marks the list row.
  for (auto& p : fs::path(ReplaceAll(folder, "\\", "/"))) parts.push_back(p.string());
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!SameTextAscii(parts[i], "DATA") && !SameTextAscii(parts[i], "CB_DATA")) continue;
    DataFolderParts r;
    // For "C:\App\DATA\12\3" the component after DATA gives rec 12 and the next gives child "3"; a
    // non-numeric component gives rec 0, and a path without the marker gives the default parts.
    r.rec = i + 1 < parts.size() ? StrToIntDef(parts[i + 1], 0) : 0;
    if (i + 2 < parts.size()) r.child = parts[i + 2];
    return r;
  }
  return {};
}

std::pair<int, int> TDM::GetDataListRecNo(const std::string& folder) {
  if (IsBlank(folder)) return {0, 0};
  // Stand-alone mode takes the row from the path itself; client/server mode looks it up and always
  // gives child row 0.
  if (Mode() == 0) {
    DataFolderParts parts = SplitDataFolder(folder);
    return {parts.rec, StrToIntDef(parts.child, 0)};
  }
  int rec = 0;
  try {
    fb::TransactionGuard guard(IBTransactionDEF);
    fb::Query q(IBDatabaseDEF, IBTransactionDEF);
    // The server cannot fold every CP932 character: the group's rows are compared here.
    q.SetSQL("SELECT REC, PASNAME FROM DATALIST WHERE (GROUPID=:GROUPID)");
    q.SetParam("GROUPID", int64_t{Def().GroupId});
    // Both sides get slashes and ASCII upper case. When several rows match, the last one read
    // wins, and any error leaves rec 0.
    std::string wanted = AsciiUpper(ReplaceAll(folder, "\\", "/"));
    for (q.Open(); !q.Eof(); q.Next())
      if (AsciiUpper(ReplaceAll(q.FieldByName("PASNAME").AsString(), "\\", "/")) == wanted)
        rec = q.FieldByName("REC").AsInteger();
    q.Close();
    guard.Commit();
  } catch (const std::exception&) {
  }
  return {rec, 0};
}

// ---- Error reporting ------------------------------------------------------------------------------------

void TDM::LogIBError(const fb::EFbError& e, const std::string& where) {
  // The log uses the data database name, falling back to the last attempted one.
  std::string explanation = GetIBErrorText(e.Status, e.SqlCode);
  // A name reached through a server already starts with the host.
  std::string name = IBDatabaseDAT.Connected() ? IBDatabaseDAT.Name() : attemptedDat_;
  std::string host = Def().HostName + ":";
  // For host "srv" and name "D:\x.fdb" the log shows "srv:D:\x.fdb"; a name that already starts
  // with "srv:" is left unchanged.
  if (name.compare(0, host.size(), host) != 0) name = host + name;
  char head[2048];
  // The head line is cut at the buffer's 2048 bytes.
  std::snprintf(head, sizeof head, "%s,%s,%d,%s,%s,%s,%s", LocalTimeStamp().c_str(), Def().PcName.c_str(), Def().OpCode,
                "Serial=", ("AppVer=" + std::string(RENDO_VERSION)).c_str(),
                ("DBName=" + name).c_str(),
                ("DataVer=" + Def().DataVersion).c_str());
  std::string line2 = "Error=" + where + " [" + std::to_string(e.Status) + "] (" + std::to_string(e.SqlCode) + ") " +
                      explanation + "," + e.what();
  // Characters CP932 cannot hold are lost in conversion.
  std::string lines = ToCp932Lossy(std::string(head) + "\r\n" + line2 + "\r\n");
  try {
    // Each write has its own try, so a failure in one does not stop the other or escape.
    // FB_ERROR.LOG is appended to, while ErrFbAccess.txt gets these lines written to it as a
    // whole.
    fs::create_directories(Def().AppParentDir);
    AppendToLogFile(JoinPath(Def().AppParentDir, "FB_ERROR.LOG"), lines);
  } catch (...) {
  }
  try {
    WriteFileAtomically(JoinPath(Def().LogDir, "ErrFbAccess.txt"), lines);
  } catch (...) {
  }
}

void TDM::ReportIBError(const fb::EFbError& e, const std::string& where, const std::string& messageIn, int retry) {
  // Once the fatal flag is set, further errors are neither logged nor shown; only the terminate
  // call at the end runs.
  if (!Fatal()) {
    LogIBError(e, where);
    // A step of the reconnect below that failed: logged; the reconnect's outcome is what is shown.
    if (reconnecting_) return;
    std::string explanation = GetIBErrorText(e.Status, e.SqlCode);
    // Only this status counts as fatal by itself; its message is replaced by the explanation and
    // the fatal tail.
    bool fatal = e.Status == kBugCheck;
    bool lost = IsConnectionLost(e);
    std::string message = messageIn;
    if (fatal) {
      Fatal() = true;
      message = explanation + kFatalTail;
    }
    // A lost connection shows no detail box, with or without retry.
    if (!message.empty()) {
      if (fatal) ShowFatal(message);
      else if (!lost)
        ShowErrorDetail(message, "IBXエラーコード:" + std::to_string(e.Status) + "\r" + e.what() + "\r" + explanation);
    }

    // Reconnecting needs retry and a lost connection. While reconnecting_ is set, errors from the
    // connects below are only logged.
    if (!fatal && retry && lost) {
      reconnecting_ = true;
      bool ok = true;
      // Forced closed: the server may not answer at all.
      for (int i = 0; i < 5 && IBDatabaseDEF.Connected(); ++i) IBDatabaseDEF.ForceClose();
      if (IBDatabaseDEF.Connected() || !fnAccDefConnected(Def().HostName, db::ConnectErrors::Tell)) ok = false;
      if (ok) {
        // The data set is reopened only when one was open, from the configured DataPath and with
        // InUse::Leave, so its information file is not marked again.
        bool dataOpen = !datFolder_.empty();
        std::string folder = Def().DataPath;
        for (int i = 0; i < 5 && IBDatabaseDAT.Connected(); ++i) IBDatabaseDAT.ForceClose();
        if (IBDatabaseDAT.Connected()) ok = false;
        else if (dataOpen && !fnAccDatConnected(Def().HostName, folder, db::InUse::Leave)) ok = false;
      }
      // Cleared before the outcome is shown, so later errors are reported normally.
      reconnecting_ = false;
      if (!ok && !Fatal()) {
        Fatal() = true;
        ShowFatal(std::string(kNetworkLostText) + kFatalTail);
      }
    }
  }
  // Runs on every call made while the flag is set, including errors that arrive after the first
  // fatal one.
  if (Fatal() && Terminate()) Terminate()();
}

}  // namespace rendo::db
