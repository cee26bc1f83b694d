// A thin layer over the Firebird 3 client: databases, transactions with the suite's parameter sets,
// queries with named parameters and fields read by name, scripts and the services manager.
// Texts are UTF-8 here and CP932 on the wire.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/amount.h"
#include "platform/dates.h"

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
}  // namespace Firebird

namespace rendo::fb {

// A failure reported by Firebird: the first status code (such as 335544336), the SQL code and the
// client library's text.
class EFbError : public std::runtime_error {
 public:
  EFbError(const std::string& message, int64_t status, int32_t sqlCode, std::vector<int64_t> codes)
      : std::runtime_error(message), Status(status), SqlCode(sqlCode), Codes(std::move(codes)) {}
  int64_t Status;
  int32_t SqlCode;
  std::vector<int64_t> Codes;  // every status code of the vector, in order
  bool Has(int64_t code) const;
};

// A misuse of the layer (no such parameter or field, no connection).
class EFbUsage : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// The embedded engine did not finish opening a file in time: it waits on something another process
// holds in the engine's lock folder (a stopped or hung program). The message names the folder and
// what to do. The process cannot use the engine any more and ends without waiting for it.
class EEngineNotResponding : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Waits in seconds; 0 waits without limit.
inline constexpr int kDefaultConnectTimeout = 15;
inline constexpr int kDefaultRequestTimeout = 60;
inline constexpr int kDefaultOpenTimeout = 30;

struct ConnectParams {
  std::string user;
  std::string password;
  std::string charset = "SJIS_0208";
  std::string role;  // such as "RDB$ADMIN"; empty for none
  // Reach the database through the local server even without a host part.
  bool forceServer = false;
  int connectTimeout = kDefaultConnectTimeout;  // reaching a server until it has answered the attach
  int requestTimeout = kDefaultRequestTimeout;  // one call to a server (the connection is closed then)
  int openTimeout = kDefaultOpenTimeout;        // an attach through the embedded engine
};

// The status codes of a connection that is gone (network error, read or write error, connection
// lost, connection shutdown, connection lost to a pipe server).
bool IsLostStatus(int64_t status);

// A connection string that goes through a server: a host part, or forced through the local server.
bool IsRemoteName(const std::string& name, bool forceServer);

// The lock folder of the embedded engine in this process: a private folder of the program's user
// (under the run folder), unless FIREBIRD_LOCK was set before the first use of the client library.
std::string EngineLockFolder();

// The connection string of the suite's rule: "host:folder/file" over TCP when in client/server mode
// and the host is not "127.0.0.1", else the local "folder/file".
std::string DatabaseName(int serverMode, const std::string& host, const std::string& folder, const std::string& file);

// Ctrl-C and SIGTERM no longer make the client library shut down every attachment on its own; the
// program's handlers (installed before the first attachment, so that the library calls them too)
// decide what happens. Idempotent.
void KeepAttachmentsOnSignals();

// Before the program leaves: the request watchdog's thread is ended and the client library shut down
// (every attachment it still has closed, its threads ended), so that nothing of it runs while the
// process exits. Only once every database of the program is disconnected; nothing is done when the
// library was never used. False when the library did not finish within ten seconds (a server that
// stopped answering, a call left waiting): the caller then ends without the library's clean-up at exit.
bool ShutdownClient();

// A database outlives the transactions and queries made on it.
class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Connect(const std::string& name, const ConnectParams& params);
  // Rolls back the transactions still active on it, then detaches. A connection that is already lost
  // is let go all the same (the error is raised after).
  // Creates a database with default character set SJIS_0208, dialect 3, and stays connected to it.
  void Create(const std::string& name, const ConnectParams& params, int pageSize = 8192);
  void Disconnect();
  // Ends the connection without waiting for the server: a connection through a server is closed on
  // this side at once, its transactions and statements are let go. Never raises.
  void ForceClose();
  void Drop();
  bool Connected() const { return attachment_ != nullptr; }
  const std::string& Name() const { return name_; }

  // Runs an isql-style script: statements end with ";" or the terminator set by SET TERM; COMMIT
  // statements commit; every other statement runs in its own transaction. Comments are skipped.
  void ExecuteScript(const std::string& utf8Script);
  // One statement without parameters in its own transaction.
  void ExecuteImmediate(const std::string& sql);

  Firebird::IAttachment* Handle() const;
  // Counts connections: handles made under an earlier one are dead.
  uint64_t Generation() const { return generation_; }
  // A call to the server that takes longer than this closes the connection (0: no limit).
  int RequestTimeout() const { return remote_ ? requestTimeout_ : 0; }

  // Keeps the statements its queries prepared, by their text, for the queries after them on the same
  // attachment: each text is prepared once per attachment. Off by default; a statement of its own
  // (ExecuteImmediate, ExecuteScript) lets the kept ones go first, as they hold their tables.
  void KeepPreparedStatements(bool on);
  size_t KeptStatements() const { return prepared_.size(); }

 private:
  friend class Transaction;
  friend class Query;
  // A kept statement of the text, taken out of the store while a query uses it; null when none.
  Firebird::IStatement* TakePrepared(const std::string& wireSql);
  // Back into the store (or let go when statements are not kept or the store is full).
  void GivePrepared(const std::string& wireSql, Firebird::IStatement* statement);
  void LetPreparedGo();

  friend class CallWatch;
  Firebird::IAttachment* Open(const std::string& name, const ConnectParams& params, bool create, int pageSize);
  Firebird::IAttachment* attachment_ = nullptr;
  std::string name_;
  uint64_t generation_ = 0;
  std::vector<class Transaction*> active_;
  bool keepPrepared_ = false;
  std::unordered_multimap<std::string, Firebird::IStatement*> prepared_;
  bool remote_ = false;
  int requestTimeout_ = 0;
};

enum class TransactionKind {
  ReadCommitted,  // read_committed, rec_version, nowait
  Snapshot,       // concurrency, nowait
  Stable,         // write, consistency
};

class Transaction {
 public:
  Transaction(Database& db, TransactionKind kind) : db_(db), kind_(kind) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Start();
  void Commit();
  void CommitRetaining();
  void Rollback();
  bool Active() const { return transaction_ != nullptr; }
  Database& Db() const { return db_; }
  Firebird::ITransaction* Handle() const;
  // Counts starts: a cursor opened under an earlier one is dead.
  uint64_t Generation() const { return generation_; }

 private:
  Database& db_;
  TransactionKind kind_;
  Firebird::ITransaction* transaction_ = nullptr;
  uint64_t generation_ = 0;
  uint64_t dbGeneration_ = 0;  // the connection it was started on
  bool Orphaned() const;       // its connection has gone
  void Forget();               // no longer active on its database
};

// Starts the transaction only when it is not active and finishes only what it started: Commit()
// commits it; leaving the scope without Commit() rolls it back, or, made with Unwind::Commit, commits
// it (rolled back when that fails): a read that keeps what it read whatever happens.
class TransactionGuard {
 public:
  enum class Unwind { Rollback, Commit };
  explicit TransactionGuard(Transaction& t, Unwind unwind = Unwind::Rollback);
  ~TransactionGuard() { Finish(); }
  TransactionGuard(const TransactionGuard&) = delete;
  TransactionGuard& operator=(const TransactionGuard&) = delete;
  // Commits what it started; raises when that fails (it is then finished on leaving).
  void Commit();
  // Finishes now what it started and has not finished, as leaving the scope does; never raises.
  void Finish() noexcept;
  bool Started() const { return started_; }

 private:
  Transaction& t_;
  Unwind unwind_;
  bool started_;
  bool done_ = false;
};

struct Bytes {
  std::string data;  // binary content (a blob of sub-type 0 or an OCTETS text)
};

using Value = std::variant<std::monostate, std::string, int64_t, double, Amount, Date, Bytes>;

class Field {
 public:
  Field() = default;
  explicit Field(Value v) : value_(std::move(v)) {}
  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  std::string AsString() const;  // null → ""
  int64_t AsInt64() const;       // null → 0; a text that is not a number raises EFbUsage
  int32_t AsInteger() const;
  double AsDouble() const;
  Amount AsAmount() const;
  Date AsDate() const;           // null → the zero date
  const Value& Raw() const { return value_; }

 private:
  Value value_;
};

class Query {
 public:
  Query(Database& db, Transaction& transaction);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Text with ":NAME" parameters.
  void SetSQL(const std::string& sql);
  const std::string& SQL() const { return sql_; }
  std::vector<std::string> ParamNames() const;

  void SetParam(const std::string& name, Value value);
  void SetNull(const std::string& name) { SetParam(name, std::monostate{}); }
  void ClearParams();

  // A select: positions on the first row.
  void Open();
  bool Eof() const { return eof_; }
  void Next();
  void Close();
  bool IsOpen() const { return cursor_ != nullptr; }
  // The rows a statement affected, asked of the server only when read (an answer of its own); read
  // it before the query runs anything else.
  class RowCount {
   public:
    operator int64_t() const;  // NOLINT: reads as the number it stands for
   private:
    friend class Query;
    RowCount(Query* q, uint64_t execution) : q_(q), execution_(execution) {}
    Query* q_;
    uint64_t execution_;
  };
  // Any other statement (or a select whose rows are not wanted); gives the rows it affected.
  RowCount ExecSQL();

  // A column that carries, as bytes (CHARACTER SET OCTETS), the text of a table's text column, such
  // as a text blob cast to a VARCHAR so that it comes with its row instead of a read of its own: it
  // is decoded as that text and named "TABLE.FIELD" where a text cannot be read. Until the next SetSQL.
  void SetTextSource(const std::string& column, const std::string& tableDotField);

  bool HasField(const std::string& name) const;
  const Field& FieldByName(const std::string& name) const;
  std::vector<std::string> FieldNames() const;

 private:
  void Prepare();
  void BuildInput();
  void Fetch();
  // Where a text that could not be read comes from, for its message.
  std::string TextPlace(unsigned column) const;
  void FreeStatement();
  int64_t AffectedRows(uint64_t execution);
  uint64_t executions_ = 0;    // statements run, for the row count of the last
  bool lastWasSelect_ = false;

  Database& db_;
  Transaction& transaction_;
  std::string sql_;
  std::string wireSql_;
  std::vector<std::string> paramOrder_;  // the name of each "?" in order
  std::map<std::string, Value> params_;
  Firebird::IStatement* statement_ = nullptr;
  Firebird::IResultSet* cursor_ = nullptr;
  uint64_t statementGeneration_ = 0;  // the database's, when prepared
  uint64_t cursorGeneration_ = 0;     // the transaction's, when opened
  Firebird::IMessageMetadata* inMeta_ = nullptr;
  Firebird::IMessageMetadata* outMeta_ = nullptr;
  std::vector<unsigned char> inBuffer_, outBuffer_;
  const size_t* FindField(const std::string& name) const;

  std::vector<std::string> fieldNames_;
  std::unordered_map<std::string, size_t> fieldIndex_;
  std::map<std::string, std::string> textSources_;  // column → "TABLE.FIELD"
  std::vector<Field> row_;
  bool eof_ = true;
};

// Time spent inside the client library (preparing, opening, fetching and decoding rows, executing,
// starting and ending transactions), summed while it runs; the benchmarks tell the engine's own work
// from the database round trips with it.
class RoundTripClock {
 public:
  static void Run(bool on);
  static void Reset();
  static std::chrono::nanoseconds Elapsed();
};

// The services manager of the local engine ("service_mgr") or of a server ("host:service_mgr").
class Services {
 public:
  Services(const std::string& host, const ConnectParams& params);
  // Paths of the databases the server has attached (needs administrator rights).
  std::vector<std::string> AttachedDatabases();
  // Validates a database (validate, full, ignore checksum) and returns the lines the server wrote.
  // Damage is reported as an EFbError or as output lines.
  std::vector<std::string> Validate(const std::string& databasePath);

 private:
  std::string host_;
  ConnectParams params_;
};

}  // namespace rendo::fb
