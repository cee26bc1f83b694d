// The data module: every connection to the suite's databases, their transactions, the operations
// the other parts call, the server-mode file operations and the one reporter of database errors.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/data_info.h"
#include "db/firebird/fb.h"

namespace rendo::db {

inline constexpr const char* kDefConnectFailed = "システムデータベースの接続処理に失敗しました。";
inline constexpr const char* kDatConnectFailed =
    "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または 使用中の可能性がありますので接続パスを確認して下さい。";
inline constexpr const char* kInConnectionFailed = "データベースの使用情報の取得に失敗しました。";
inline constexpr const char* kDropFailed = "ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。";
inline constexpr const char* kVersionFailed = "データベースのバージョンの取得に失敗しました。";
inline constexpr const char* kDeleteLogonFailed = "ログイン情報の削除に失敗しました。";
inline constexpr const char* kTableExistenceFailed = "テーブルの存在情報の取得に失敗しました。";
inline constexpr const char* kFieldExistenceFailed = "テーブル項目の存在情報の取得に失敗しました。";
inline constexpr const char* kAuthorityFailed = "データの使用権限の取得に失敗しました。";

// What the authority check found: the operator may use the data set, may not, or the check itself
// failed (reported as a database error, not as a refusal).
enum class TAuthority { Granted, Denied, Failed };
inline constexpr const char* kFatalTail =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）\r"
    "アプリケーションが終了しましたら再起動して下さい。\r";
inline constexpr const char* kNetworkLostText =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。";
inline constexpr const char* kDamagedText =
    "データ検証の結果、このデータは破損している恐れがあります。\rデータのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\rご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";
inline constexpr const char* kStandAloneFatalNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

// Status codes of a lost connection: the network error, and what Firebird 3 reports when the server
// is killed or shut down under a live attachment.
bool IsConnectionLost(const fb::EFbError& e);
// A failure on the way to the database file, which says nothing about its content: the connection
// or the server (lost, refused, timed out, shut down), the name (a connection string or a path that
// cannot be converted), the login, a file missing or held by another engine. Such a failure is never
// taken for damage.
bool FailedBeforeTheFile(const fb::EFbError& e);

// A failed connection of the system database: raised to the caller, or told by the reporter (false).
enum class ConnectErrors { Raise, Tell };
// Connecting a data set stand-alone: its information file marked in use, or left as it is.
enum class InUse { Leave, Mark };
// Closing the data set: the connection only; also its information file written (state normal, no
// holder); or the data list's row refreshed from its information.
enum class OnClose { Close, WriteInfo, RefreshList };

class TDM {
 public:
  TDM();
  ~TDM();
  TDM(const TDM&) = delete;
  TDM& operator=(const TDM&) = delete;

  // Connections.
  bool fnAccDefConnected(const std::string& host, ConnectErrors errors);
  bool fnAccDatConnected(const std::string& host, const std::string& folder, InUse inUse);
  bool AccDatDisConnect(const std::string& folder, OnClose onClose);
  bool fnFileManConnected(const std::string& host);
  // Whether the database has attachments (in client/server mode: any but the asking one). With
  // askOnOwn and this module connected to that database (kept), that connection asks, and so counts
  // only the others; else a probe connection asks, and this module's own connection counts.
  bool AccDatInConnection(int kind, const std::string& host, int keepOwn, const std::string& folder,
                          bool askOnOwn = false);
  bool AccDatDropDatabase(const std::string& host, const std::string& folder);
  void DisconnectDef();

  // Operations on the connected databases.
  std::string fnGetDataBaseVer();
  TAuthority CheckDataAuthority();
  bool fnCheckDataAuthority() { return CheckDataAuthority() == TAuthority::Granted; }
  void DeleteLogonInfo();
  bool fnExistence_Table(const std::string& table);
  // Whether the system database still answers. A lost connection goes the reporter's road: the
  // reconnect, else the fatal message.
  bool SystemDatabaseAnswers();
  bool fnExistence_Field(const std::string& table, const std::string& field);
  int RunDataCheck(const std::string& host, const std::string& folder, int force, int quiet);

  // Writes the data state of a folder's information file (stand-alone only); state 1 clears the holder,
  // any other records the current operator.
  void SetDataStatus(const std::string& folder, int state);
  // The whole information file of the connected data set with the state (stand-alone only).
  void WriteDataInfo(const std::string& folder, int state);
  // The connected data set's information (GetDataInfoRec), read once per connection: what opening
  // it read serves its closing too. False when it could not be read.
  bool ConnectedDataInfo(TDataInfomationRec& rec);

  // The data check behind the data check hook: validates the folder's database and marks a damaged one
  // in the data list, in its information file and in DamageFound. 1 sound, 0 damaged.
  int DataCheck(const std::string& host, const std::string& folder, int quiet);
  // The server's full validation; true = sound (also when the file cannot be examined).
  bool ValidateDataBase(bool tcp, const std::string& server, const std::string& file);
  int DamageFound() const { return damageFound_; }
  void ResetDamageFound() { damageFound_ = 0; }

  // A query on the system database ("ACCDEF") or the data database (snapshot: the snapshot transaction).
  std::unique_ptr<fb::Query> CreateAccQuery(const std::string& name, int snapshot);
  // The same for statements without rows: one query type serves both here.
  std::unique_ptr<fb::Query> CreateAccSQL(const std::string& name, int snapshot) { return CreateAccQuery(name, snapshot); }

  // Server-mode file operations.
  bool ServerFileOperation(const std::string& mode, const std::string& path1, const std::string& path2);
  std::string ServerLongToShortFileName(const std::string& path);
  bool DataDirExists(const std::string& path, int serverMode);
  bool DataForceDirs(const std::string& path, int serverMode);
  bool DataRemoveDir(const std::string& path, int serverMode, bool allowUndo);
  bool DataFileExists(const std::string& path, int serverMode);
  bool DataDeleteFile(const std::string& path, int serverMode, bool allowUndo);
  bool DataMoveFile(const std::string& from, const std::string& to, int serverMode);
  bool DataCopyFile(const std::string& from, const std::string& to, int serverMode);
  std::string DataShortFileName(const std::string& path, int serverMode);
  // REC and ROWNO of a data folder (0 when not found).
  std::pair<int, int> GetDataListRecNo(const std::string& folder);

  // The reporter of database errors: logs, explains, reconnects after a lost connection and ends the
  // application when the situation is fatal.
  void ReportIBError(const fb::EFbError& e, const std::string& where, const std::string& message, int retry);
  // Any exception of an operation: database errors through ReportIBError, others with their detail.
  void ReportError(const std::exception& e, const std::string& where, const std::string& message, int retry);

  fb::Database IBDatabaseDEF, IBDatabaseDAT, IBFileMan;
  fb::Transaction IBTransactionDEF{IBDatabaseDEF, fb::TransactionKind::ReadCommitted};
  fb::Transaction IBTransactionDAT{IBDatabaseDAT, fb::TransactionKind::ReadCommitted};
  fb::Transaction IBTransactionDATSS{IBDatabaseDAT, fb::TransactionKind::Snapshot};
  fb::Transaction IBTransactionDATStable{IBDatabaseDAT, fb::TransactionKind::Stable};
  fb::Transaction IBTransFileMan{IBFileMan, fb::TransactionKind::ReadCommitted};

 private:
  fb::ConnectParams Params(const std::string& host) const;
  std::string Name(const std::string& host, const std::string& folder, const std::string& file) const;
  void Connect(fb::Database& db, const std::string& host, const std::string& folder, const std::string& file);

  void LogIBError(const fb::EFbError& e, const std::string& where);
  bool CountAboveZero(const std::string& sql, const std::vector<std::pair<std::string, std::string>>& params,
                      const char* where, const char* message);

  std::string datFolder_;  // empty when no data set is open (the "parameter list")
  bool reconnecting_ = false;
  int damageFound_ = 0;  // failures while reconnecting are part of the report being made
  std::string attemptedDat_;  // the data database last asked for, for the error log
  std::optional<TDataInfomationRec> datInfo_;  // of the data connection datInfoGeneration_
  uint64_t datInfoGeneration_ = 0;
};

// The data list number of a stand-alone data folder and its child component: the components after the
// first one named DATA or CB_DATA (without letter case); 0 and empty when there is none.
struct DataFolderParts {
  int rec = 0;
  std::string child;
};
DataFolderParts SplitDataFolder(const std::string& folder);

// Refreshes the data list row of a data set being closed from its information (AccDatDisConnect with
// OnClose::RefreshList); installed by the data list model, empty until then.
using DataListRefreshFn = std::function<void(const std::string& folder, const TDataInfomationRec& info)>;
void SetDataListRefresh(DataListRefreshFn fn);
bool HasDataListRefresh();

// Connects a database that is not connected and, when the scope ends or Disconnect() is called,
// disconnects only what it connected.
class ConnectedHere {
 public:
  // The system database of the logged-on host (errors shown).
  static ConnectedHere SystemDatabase(TDM& dm);
  // The data set of the folder, not marked in use; disconnected without its information file.
  static ConnectedHere DataSet(TDM& dm, const std::string& host, const std::string& folder);
  ~ConnectedHere() { Disconnect(); }
  ConnectedHere(const ConnectedHere&) = delete;
  ConnectedHere& operator=(const ConnectedHere&) = delete;

  // Connected, before or here.
  bool Ok() const { return ok_; }
  void Disconnect();

 private:
  ConnectedHere(std::function<bool()> connected, std::function<bool()> connect, std::function<void()> disconnect);
  std::function<void()> disconnect_;
  bool ok_ = false;
  bool here_ = false;
};

// The one process-wide data module: created by the application's initialisation.
TDM& DM();
bool HasDM();
void CreateDM();
void FreeDM();

// Set once a fatal database error has been reported.
bool FatalDbError();
void ResetFatalDbError();
// Asks the application to end; set by the program (the wizard ends its event loop).
void SetTerminateRequest(std::function<void()> fn);

// The message, then "\r\r[詳細情報]\r" and the detail when there is one; nothing when both are empty.
void ShowErrorDetail(const std::string& message, const std::string& detail);

}  // namespace rendo::db
