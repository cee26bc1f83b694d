#include "db/firebird/fb.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <firebird/Interface.h>
#include <functional>
#include <ibase.h>
#include <list>
#include <mutex>
#include <future>
#include <thread>

#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/text.h"

namespace rendo::fb {

using namespace Firebird;

namespace {

void PrepareClient();

IMaster* Master() {
  PrepareClient();
  return fb_get_master_interface();
}

// ---- Before the first call to the client library ------------------------------------------------------

std::string& LockFolder() {
  static std::string folder;
  return folder;
}

// Files the engine keeps in its lock folder (shared memory of the lock manager, the user mapping, the
// monitoring and trace areas, events).
bool IsEngineFile(const std::string& name) { return name.rfind("fb", 0) == 0; }

// The lock folder is the program's own: every process of the program that uses it holds a shared lock
// on a file in it for its whole life. The first one to find nobody there removes what crashed, killed
// or stopped processes left behind, so that it cannot hold up the engine.
void ClaimLockFolder(const std::string& folder) {
  int fd = ::open((folder + "/rendo-users").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::error_code ignored;
      if (IsEngineFile(entry.path().filename().string()) && entry.is_regular_file(ignored))
        std::filesystem::remove(entry.path(), ignored);
    }
  }
  ::flock(fd, LOCK_SH);  // kept until the process ends (the descriptor is never closed)
}

std::atomic<bool> clientUsed{false};

void PrepareClient() {
  static std::once_flag once;
  std::call_once(once, [] {
    clientUsed = true;
    // File names go to the client library and the engine as UTF-8; both convert them with the
    // process's character type, read once at their first use, which must therefore be a UTF-8 one.
    const char* codeset = ::nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0) {
      for (const char* locale : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, locale)) break;
    }
    // The embedded engine does not share its lock folder with a server or other programs: what they
    // leave there (a stopped or killed server's user mapping) cannot hold up an open here. A folder
    // given in the environment is used as it is, unless a program of ours set it for itself and it
    // came down to this one from there.
    const char* given = std::getenv("FIREBIRD_LOCK");
    const char* ours = std::getenv("RENDO_FIREBIRD_LOCK");
    if (given && *given && !(ours && std::strcmp(given, ours) == 0)) {
      LockFolder() = given;
      return;
    }
    std::string folder = JoinPath(Folders().runDir, "firebird");
    try {
      EnsurePrivateFolder(folder);
    } catch (const std::exception&) {
      if (given && *given) LockFolder() = given;  // the one it came with, else the engine's default
      return;
    }
    ::setenv("FIREBIRD_LOCK", folder.c_str(), 1);
    ::setenv("RENDO_FIREBIRD_LOCK", folder.c_str(), 1);
    LockFolder() = folder;
    ClaimLockFolder(folder);
  });
}

// A status wrapper freed at scope end.
class Status {
 public:
  Status() : status_(Master()->getStatus()), wrapper_(status_) {}
  ~Status() { status_->dispose(); }
  ThrowStatusWrapper* operator&() { return &wrapper_; }

 private:
  IStatus* status_;
  ThrowStatusWrapper wrapper_;
};

EFbError Translate(const FbException& e) {
  IStatus* status = e.getStatus();
  char text[2048] = {};
  Master()->getUtilInterface()->formatStatus(text, sizeof text, status);
  const intptr_t* vector = status->getErrors();
  std::vector<int64_t> codes;
  for (const intptr_t* p = vector; *p != isc_arg_end;) {
    intptr_t kind = *p++;
    intptr_t value = *p++;
    if (kind == isc_arg_gds) codes.push_back(value);
    if (kind == isc_arg_cstring) ++p;  // length, then pointer
  }
  int32_t sqlCode = isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(vector));
  std::string message = text;
  // File names in the messages are UTF-8; texts of the connection's character set are CP932.
  std::string utf8 = message;
  if (!IsValidUtf8(message)) {
    try {
      utf8 = FromCp932(message);
    } catch (const ECodecError&) {
    }
  }
  int64_t first = codes.empty() ? 0 : codes.front();
  return EFbError(utf8, first, sqlCode, std::move(codes));
}

// ---- Pauses for tests ---------------------------------------------------------------------------------
// A test that stops a server at a given call names it in RENDO_TEST_PAUSE_AT, "KIND|TEXT|N": the N-th
// call of that kind (attach, prepare, fetch, service-query ...) whose subject (the database's name,
// then the statement's text) contains TEXT; and a folder of its own in RENDO_TEST_PAUSE_DIR. At that
// call the program writes the file "reached" there and waits, at most a minute, for the file "resume".
// Every call is listed in the file "calls" there. Nothing of this happens without both variables.
class TestPauses {
 public:
  static TestPauses& Get() {
    static TestPauses* pauses = new TestPauses();
    return *pauses;
  }
  bool On() const { return on_; }
  void At(const char* kind, const std::string& subject) {
    if (!on_) return;
    {
      std::lock_guard lock(mutex_);
      if (calls_) {
        std::string line = std::string(kind) + " " + subject;
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::fprintf(calls_, "%s\n", line.c_str());
        std::fflush(calls_);
      }
      if (kind_ != kind || subject.find(text_) == std::string::npos || ++seen_ != count_) return;
    }
    std::string reached = dir_ + "/reached";
    if (FILE* f = std::fopen((reached + ".part").c_str(), "w")) {
      std::fprintf(f, "%s %s\n", kind, subject.c_str());
      std::fclose(f);
      std::rename((reached + ".part").c_str(), reached.c_str());
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (::access((dir_ + "/resume").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  TestPauses() {
    const char* at = std::getenv("RENDO_TEST_PAUSE_AT");
    const char* dir = std::getenv("RENDO_TEST_PAUSE_DIR");
    if (!at || !dir || !*dir) return;
    std::string rule = at;
    size_t bar1 = rule.find('|'), bar2 = bar1 == std::string::npos ? bar1 : rule.find('|', bar1 + 1);
    if (bar2 == std::string::npos) return;
    kind_ = rule.substr(0, bar1);
    text_ = rule.substr(bar1 + 1, bar2 - bar1 - 1);
    count_ = std::atol(rule.c_str() + bar2 + 1);
    dir_ = dir;
    calls_ = std::fopen((dir_ + "/calls").c_str(), "ae");
    on_ = true;
  }
  bool on_ = false;
  std::string kind_, text_, dir_;
  long count_ = 0, seen_ = 0;
  FILE* calls_ = nullptr;
  std::mutex mutex_;
};

void PauseForTest(const char* kind, const std::string& subject) { TestPauses::Get().At(kind, subject); }

// Time inside the client library, summed while the round-trip clock runs (outermost calls only).
std::atomic<bool> clockRunning{false};
std::atomic<int64_t> clockNanoseconds{0};
thread_local int callDepth = 0;

class RoundTripScope {
 public:
  RoundTripScope() : timed_(clockRunning && callDepth == 0) {
    ++callDepth;
    if (timed_) start_ = std::chrono::steady_clock::now();
  }
  ~RoundTripScope() {
    --callDepth;
    if (timed_)
      clockNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  RoundTripScope(const RoundTripScope&) = delete;
  RoundTripScope& operator=(const RoundTripScope&) = delete;

 private:
  bool timed_;
  std::chrono::steady_clock::time_point start_;
};

// Runs a call against the client library, turning its failures into EFbError.
template <typename F>
auto Call(F&& f) -> decltype(f()) {
  RoundTripScope scope;
  try {
    return f();
  } catch (const FbException& e) {
    throw Translate(e);
  }
}

}  // namespace

bool IsLostStatus(int64_t status) {
  for (int64_t code : {int64_t{isc_network_error}, int64_t{isc_net_read_err}, int64_t{isc_net_write_err},
                       int64_t{isc_lost_db_connection}, int64_t{isc_att_shutdown}, int64_t{isc_conn_lost}})
    if (status == code) return true;
  return false;
}

namespace {

// A failure told as a lost connection (the network error first), with what happened before the
// client library's own words.
EFbError AsLostConnection(const EFbError& e, const std::string& note) {
  std::vector<int64_t> codes = e.Codes;
  int64_t status = e.Status;
  if (!IsLostStatus(status)) {
    status = isc_network_error;
    codes.insert(codes.begin(), status);
  }
  return EFbError(note + "\n" + e.what(), status, e.SqlCode, std::move(codes));
}

// Ends calls to a server that take longer than their database's request timeout: the attachment is
// aborted from this thread (the client library closes its side of the connection), and the waiting
// call fails as a lost connection. Lives until the process ends.
class Watchdog {
 public:
  struct Entry {
    IAttachment* attachment;
    std::chrono::steady_clock::time_point deadline;
    bool fired = false;
  };
  using Ticket = std::list<Entry>::iterator;

  static Watchdog& Get() {
    static Watchdog* watchdog = new Watchdog();
    return *watchdog;
  }
  Ticket Add(IAttachment* attachment, std::chrono::seconds timeout) {
    std::lock_guard lock(mutex_);
    if (!running_ && !stopping_) {
      thread_ = std::thread([this] { Run(); });
      running_ = true;
    }
    entries_.push_back({attachment, std::chrono::steady_clock::now() + timeout});
    wake_.notify_all();
    return std::prev(entries_.end());
  }
  // Ends the thread; calls made after it are not watched.
  void Stop() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    std::thread running = std::move(thread_);
    lock.unlock();
    if (running.joinable()) running.join();
  }
  // True when the call was aborted.
  bool Remove(Ticket ticket) {
    std::lock_guard lock(mutex_);
    bool fired = ticket->fired;
    entries_.erase(ticket);
    return fired;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      auto now = std::chrono::steady_clock::now();
      auto next = std::chrono::steady_clock::time_point::max();
      for (auto& e : entries_) {
        if (e.fired) continue;
        if (e.deadline <= now) {
          e.fired = true;
          // Under the lock: the call cannot end and let its attachment go meanwhile.
          IStatus* status = fb_get_master_interface()->getStatus();
          CheckStatusWrapper wrapper(status);
          e.attachment->cancelOperation(&wrapper, fb_cancel_abort);
          status->dispose();
        } else {
          next = std::min(next, e.deadline);
        }
      }
      if (next == std::chrono::steady_clock::time_point::max()) wake_.wait(lock);
      else wake_.wait_until(lock, next);
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::list<Entry> entries_;
  bool running_ = false, stopping_ = false;
  std::thread thread_;
};

}  // namespace

// One call on a database, watched when the database is reached through a server. The attachment is
// held while watched: a detach or drop that ends it cannot leave the watchdog a handle let go.
class CallWatch {
 public:
  explicit CallWatch(const Database& db) : CallWatch(db.attachment_, db.RequestTimeout()) {}
  CallWatch(IAttachment* attachment, int timeout) : timeout_(timeout), attachment_(attachment) {
    if (timeout_ > 0 && attachment_) {
      attachment_->addRef();
      ticket_ = Watchdog::Get().Add(attachment_, std::chrono::seconds(timeout_));
      watching_ = true;
    }
  }
  ~CallWatch() { Fired(); }
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;
  // Ends the watch; true when the call was aborted for taking too long.
  bool Fired() {
    if (watching_) {
      fired_ = Watchdog::Get().Remove(ticket_);
      watching_ = false;
      attachment_->release();
    }
    return fired_;
  }
  int Timeout() const { return timeout_; }

 private:
  int timeout_;
  IAttachment* attachment_;
  bool watching_ = false;
  bool fired_ = false;
  Watchdog::Ticket ticket_;
};

namespace {

// A call on a database: a call to a server that does not answer within the request timeout fails as
// a lost connection.
template <typename F>
auto Watched(CallWatch& watch, F&& f) -> decltype(f()) {
  RoundTripScope scope;
  try {
    return f();
  } catch (const FbException& e) {
    EFbError error = Translate(e);
    if (watch.Fired())
      throw AsLostConnection(error, "サーバーが" + std::to_string(watch.Timeout()) + "秒以内に応答しないため、接続を閉じました。");
    throw error;
  }
}

// A call to the database's server of the kind (for the pauses of tests), watched.
template <typename F>
auto CallOn(const Database& db, const char* kind, const std::string& what, F&& f) -> decltype(f()) {
  if (TestPauses::Get().On()) PauseForTest(kind, what.empty() ? db.Name() : db.Name() + " " + what);
  CallWatch watch(db);
  return Watched(watch, std::forward<F>(f));
}

template <typename F>
auto CallOn(const Database& db, const char* kind, F&& f) -> decltype(f()) {
  return CallOn(db, kind, std::string(), std::forward<F>(f));
}

std::vector<unsigned char> BuildDpb(const ConnectParams& p, bool create, int pageSize, bool remote) {
  Status st;
  IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertString(&st, isc_dpb_user_name, p.user.c_str());
  dpb->insertString(&st, isc_dpb_password, p.password.c_str());
  dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.c_str());
  dpb->insertTag(&st, isc_dpb_utf8_filename);  // the name is UTF-8, as the folder names on disk
  if (!p.role.empty()) dpb->insertString(&st, isc_dpb_sql_role_name, p.role.c_str());
  if (p.forceServer) dpb->insertString(&st, isc_dpb_config, "Providers=Loopback");
  // The embedded engine maps a database's page cache when its first attachment opens it and unmaps
  // it at the last detach; its default of 2048 pages (16 MB at 8 KB a page) is made and thrown away
  // for every data set. 256 pages keep the reads of the largest books in memory (the file system's
  // cache is behind them) at an eighth of the mapping.
  if (!remote) dpb->insertString(&st, isc_dpb_config, "DefaultDbCachePages=256");
  if (remote && p.connectTimeout > 0) dpb->insertInt(&st, isc_dpb_connect_timeout, p.connectTimeout);
  if (create) {
    dpb->insertString(&st, isc_dpb_set_db_charset, "SJIS_0208");
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    dpb->insertInt(&st, isc_dpb_page_size, pageSize);
  }
  const unsigned char* b = dpb->getBuffer(&st);
  std::vector<unsigned char> bytes(b, b + dpb->getBufferLength(&st));
  dpb->dispose();
  return bytes;
}

// ":NAME" parameters become "?"; strings, quoted names and comments are left alone.
std::string ReplaceNamedParams(const std::string& sql, std::vector<std::string>& order) {
  std::string out;
  order.clear();
  size_t i = 0;
  auto isIdent = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"') {
      size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] == c) {
          if (end + 1 < sql.size() && sql[end + 1] == c) {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      out.append(sql, i, end + 1 - i);
      i = end + 1;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      if (end == std::string::npos) end = sql.size();
      out.append(sql, i, end - i);
      i = end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      end = end == std::string::npos ? sql.size() : end + 2;
      out.append(sql, i, end - i);
      i = end;
    } else if (c == ':' && i + 1 < sql.size() && isIdent(sql[i + 1])) {
      size_t end = i + 1;
      while (end < sql.size() && isIdent(sql[end])) ++end;
      order.push_back(AsciiUpper(sql.substr(i + 1, end - i - 1)));
      out += '?';
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

ISC_DATE EncodeDate(const Date& d) {
  Status st;
  return Master()->getUtilInterface()->encodeDate(static_cast<unsigned>(d.Year()), static_cast<unsigned>(d.Month()),
                                                  static_cast<unsigned>(d.Day()));
}

Date DecodeDate(ISC_DATE value) {
  unsigned y = 0, m = 0, d = 0;
  Master()->getUtilInterface()->decodeDate(value, &y, &m, &d);
  return Date::Encode(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)).value_or(Date());
}

int64_t Pow10(int n) {
  int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

std::string Cp932OrRaw(const std::string& bytes, unsigned charset) {
  if (charset == 1) return bytes;  // OCTETS
  return FromCp932(bytes);
}

std::string ReadBlob(IAttachment* att, ITransaction* tra, ISC_QUAD id) {
  Status st;
  IBlob* blob = att->openBlob(&st, tra, &id, 0, nullptr);
  std::string data;
  char buffer[32768];
  for (;;) {
    unsigned got = 0;
    int rc = blob->getSegment(&st, sizeof buffer, buffer, &got);
    if (rc == IStatus::RESULT_NO_DATA) break;
    data.append(buffer, got);
  }
  blob->close(&st);
  return data;
}

ISC_QUAD WriteBlob(IAttachment* att, ITransaction* tra, const std::string& data) {
  Status st;
  ISC_QUAD id{};
  IBlob* blob = att->createBlob(&st, tra, &id, 0, nullptr);
  for (size_t at = 0; at < data.size(); at += 32768) {
    auto n = static_cast<unsigned>(std::min<size_t>(32768, data.size() - at));
    blob->putSegment(&st, n, data.data() + at);
  }
  blob->close(&st);
  return id;
}

}  // namespace

bool EFbError::Has(int64_t code) const { return std::find(Codes.begin(), Codes.end(), code) != Codes.end(); }

namespace {
int RefuseSignalShutdown(const int reason, const int, void*) { return reason == fb_shutrsn_signal ? 1 : 0; }
}  // namespace


void KeepAttachmentsOnSignals() {
  static const bool registered = [] {
    PrepareClient();
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
    // The library puts handlers of its own for SIGINT and SIGTERM in place at its first attach: they
    // start a thread of the library's, which can still be inside it while the process exits and then
    // brings the process down. It is made to do that now, by an attach that no provider takes (it
    // fails at once, reaching no engine and no server), and the program's handlers are put back. A
    // signal meanwhile waits for them.
    sigset_t stops, before;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    struct sigaction interrupt {}, terminate {};
    ::sigaction(SIGINT, nullptr, &interrupt);
    ::sigaction(SIGTERM, nullptr, &terminate);
    {
      IStatus* status = Master()->getStatus();
      CheckStatusWrapper st(status);
      IXpbBuilder* dpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
      dpb->insertString(&st, isc_dpb_config, "Providers = None");
      IProvider* dispatcher = Master()->getDispatcher();
      IAttachment* nothing = dispatcher->attachDatabase(&st, "none", dpb->getBufferLength(&st), dpb->getBuffer(&st));
      if (nothing) nothing->release();
      dispatcher->release();
      dpb->dispose();
      status->dispose();
    }
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::sigaction(SIGTERM, &terminate, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return status[1] == 0;
  }();
  if (!registered) throw EFbUsage("the client library refused the shutdown callback");
}

std::string DatabaseName(int serverMode, const std::string& host, const std::string& folder, const std::string& file) {
  std::string local = folder.empty() ? file : (folder.back() == '/' ? folder + file : folder + "/" + file);
  if (serverMode != 0 && host != "127.0.0.1" && !host.empty()) return host + ":" + local;
  return local;
}

// ---- Database ------------------------------------------------------------------------------------------

Database::~Database() {
  try {
    Disconnect();
  } catch (...) {
  }
}

IAttachment* Database::Handle() const {
  if (!attachment_) throw EFbUsage("データベースに接続していません。");
  return attachment_;
}

void Database::KeepPreparedStatements(bool on) {
  keepPrepared_ = on;
  if (!on) LetPreparedGo();
}

// Statements in the store belong to the current attachment: they go with it. Letting a statement go
// may wait for the server's answers still on their way (the rows another cursor asked for): watched.
void Database::LetPreparedGo() {
  if (prepared_.empty()) return;
  auto statements = std::move(prepared_);
  prepared_.clear();
  CallOn(*this, "free", [&] {
    for (auto& [text, statement] : statements) statement->release();
  });
}

IStatement* Database::TakePrepared(const std::string& wireSql) {
  auto it = prepared_.find(wireSql);
  if (it == prepared_.end()) return nullptr;
  IStatement* s = it->second;
  prepared_.erase(it);
  return s;
}

void Database::GivePrepared(const std::string& wireSql, IStatement* statement) {
  constexpr size_t kMostKept = 256;
  if (keepPrepared_ && attachment_ && prepared_.size() < kMostKept) {
    prepared_.emplace(wireSql, statement);
    return;
  }
  CallOn(*this, "free", [&] {
    try {
      Status st;
      statement->free(&st);
    } catch (...) {
      statement->release();
    }
  });
}

bool IsRemoteName(const std::string& name, bool forceServer) {
  if (forceServer) return true;
  // A local name is a path; "host:path", "host/port:path" and the protocol forms have a ':' first.
  size_t colon = name.find(':');
  return colon != std::string::npos && colon > 0 && name[0] != '/';
}

std::string EngineLockFolder() {
  PrepareClient();
  return LockFolder();
}

namespace {

IAttachment* AttachNow(const std::string& name, const std::vector<unsigned char>& dpb, bool create) {
  return Call([&] {
    Status st;
    IProvider* dispatcher = Master()->getDispatcher();
    return create ? dispatcher->createDatabase(&st, name.c_str(), static_cast<unsigned>(dpb.size()), dpb.data())
                  : dispatcher->attachDatabase(&st, name.c_str(), static_cast<unsigned>(dpb.size()), dpb.data());
  });
}

// The threads this file starts to call into the client library. They are joined before the library
// shuts down: a thread still ending (the library's thread-local clean-up runs as it ends) while the
// process runs its exit routines brings the process down.
class ClientThreads {
 public:
  static ClientThreads& Get() {
    static ClientThreads* threads = new ClientThreads();
    return *threads;
  }
  using Handle = uint64_t;
  Handle Start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    JoinEnded();
    auto ended = std::make_shared<bool>(false);
    Handle handle = ++started_;
    threads_.push_back({handle,
                        std::thread([this, ended, body = std::move(body)]() mutable {
                          body();
                          body = nullptr;  // what it holds goes before the thread counts as ended
                          std::lock_guard lock(mutex_);
                          *ended = true;
                          changed_.notify_all();
                        }),
                        ended});
    return handle;
  }
  // By the thread's starter once its work is done: only the thread's own end is left to wait for.
  void Join(Handle handle) {
    std::thread ending;
    {
      std::lock_guard lock(mutex_);
      auto it = std::find_if(threads_.begin(), threads_.end(), [&](const Running& r) { return r.handle == handle; });
      if (it == threads_.end()) return;
      ending = std::move(it->thread);
      threads_.erase(it);
    }
    if (ending.joinable()) ending.join();
  }
  // False when a thread has not ended by the deadline (it is left running).
  bool JoinAll(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    bool all = changed_.wait_until(lock, deadline, [this] {
      return std::all_of(threads_.begin(), threads_.end(), [](const Running& r) { return *r.ended; });
    });
    if (all) JoinEnded();
    return all;
  }

 private:
  struct Running {
    Handle handle;
    std::thread thread;
    std::shared_ptr<bool> ended;
  };
  // Under the lock; an ended thread has only its own exit left, which takes no lock.
  void JoinEnded() {
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (*it->ended) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Running> threads_;
  Handle started_ = 0;
};

std::atomic<bool> engineStuck{false};
std::atomic<bool> leftWaiting{false};

// A process that left a call waiting inside the client library ends at once with its status: the
// library's own clean-up at exit would wait on the same thing as that call.
void EndWithoutClientCleanUp(int status, void*) {
  std::fflush(nullptr);
  ::_exit(status);
}

void LeaveWaiting() {
  if (!leftWaiting.exchange(true)) ::on_exit(EndWithoutClientCleanUp, nullptr);
}

std::string NotRespondingText(int seconds) {
  std::string folder = LockFolder().empty() ? std::string("/tmp/firebird") : LockFolder();
  return "データベースエンジンが" + std::to_string(seconds) + "秒待っても応答しません。\r"
         "エンジンのロックフォルダ " + folder + " を使う別のプログラムが停止または応答なしになっている可能性があります。\r"
         "そのプログラムを終了（停止中のものは再開または終了）してから、もう一度実行して下さい。\r"
         "どのプログラムも動いていないのに続く場合は、ロックフォルダ " + folder + " の中のファイルを削除して下さい。";
}

// An attach that may wait without end (on the embedded engine's lock folder, or on a server that
// stopped answering in the middle of it), bounded: it runs on its own thread; when it does not finish
// in time it is left there (what it opens later is let go) and timedOut() raises the caller's error.
template <typename T>
T* Bounded(std::function<T*()> open, int timeout, const std::function<void()>& timedOut) {
  if (timeout <= 0) return open();
  struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    T* handle = nullptr;
    std::exception_ptr error;
  };
  auto pending = std::make_shared<Pending>();
  auto thread = ClientThreads::Get().Start([pending, open = std::move(open)] {
    T* handle = nullptr;
    std::exception_ptr error;
    try {
      handle = open();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(pending->mutex);
    if (pending->abandoned) {
      if (handle) {
        IStatus* status = fb_get_master_interface()->getStatus();
        CheckStatusWrapper wrapper(status);
        handle->detach(&wrapper);
        if (wrapper.getState() & IStatus::STATE_ERRORS) handle->release();
        status->dispose();
      }
      return;
    }
    pending->handle = handle;
    pending->error = error;
    pending->finished = true;
    pending->done.notify_all();
  });
  std::unique_lock lock(pending->mutex);
  if (!pending->done.wait_for(lock, std::chrono::seconds(timeout), [&] { return pending->finished; })) {
    pending->abandoned = true;
    LeaveWaiting();
    timedOut();
  }
  lock.unlock();
  ClientThreads::Get().Join(thread);
  if (pending->error) std::rethrow_exception(pending->error);
  return pending->handle;
}

// Through the embedded engine: a stuck engine stays stuck for the process.
template <typename T>
T* OpenLocal(std::function<T*()> open, int timeout) {
  if (engineStuck) throw EEngineNotResponding(NotRespondingText(timeout));
  return Bounded<T>(std::move(open), timeout, [timeout] {
    engineStuck = true;
    throw EEngineNotResponding(NotRespondingText(timeout));
  });
}

std::string NoAnswerText(int seconds) { return "サーバーが" + std::to_string(seconds) + "秒以内に応答しませんでした。"; }

// Through a server: the client library bounds the connection's first exchange by the connect timeout
// (and calls it a rejected connection); a server that stops answering later in the attach is bounded
// here. Both are told as a network error.
template <typename T>
T* OpenRemote(std::function<T*()> open, int timeout) {
  auto began = std::chrono::steady_clock::now();
  try {
    return Bounded<T>(std::move(open), timeout > 0 ? timeout + 1 : 0, [timeout] {
      throw AsLostConnection(EFbError("", isc_network_error, -902, {isc_network_error}), NoAnswerText(timeout));
    });
  } catch (const EFbError& e) {
    auto waited = std::chrono::steady_clock::now() - began;
    if (timeout > 0 && (e.Status == isc_connect_reject || IsLostStatus(e.Status)) &&
        waited >= std::chrono::milliseconds(timeout * 1000 - 500) &&
        std::string(e.what()).rfind(NoAnswerText(timeout), 0) != 0)
      throw AsLostConnection(e, NoAnswerText(timeout));
    throw;
  }
}

}  // namespace

bool ShutdownClient() {
  if (!clientUsed) return true;
  // A call left waiting inside the library would hold its shutdown up as well.
  if (leftWaiting) return false;
  // Every thread that called into the library ends first: one still ending while the process exits
  // brings it down. The shutdown waits for the server to let each attachment go; a server that
  // stopped answering must not keep the process from ending: ten seconds for all of it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  if (!ClientThreads::Get().JoinAll(deadline)) return false;
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread shutdown([done] {
    Watchdog::Get().Stop();
    fb_shutdown(5000, fb_shutrsn_app_stopped);
    done->set_value();
  });
  if (finished.wait_until(deadline) != std::future_status::ready) {
    shutdown.detach();
    return false;
  }
  shutdown.join();
  return true;
}

IAttachment* Database::Open(const std::string& name, const ConnectParams& params, bool create, int pageSize) {
  bool remote = IsRemoteName(name, params.forceServer);
  auto dpb = BuildDpb(params, create, pageSize, remote);
  std::function<IAttachment*()> open = [name, dpb, create] { return AttachNow(name, dpb, create); };
  PauseForTest(create ? "create" : "attach", name);
  return remote ? OpenRemote(std::move(open), params.connectTimeout) : OpenLocal(std::move(open), params.openTimeout);
}

void Database::Connect(const std::string& name, const ConnectParams& params) {
  if (attachment_) Disconnect();
  LetPreparedGo();
  attachment_ = Open(name, params, false, 0);
  name_ = name;
  remote_ = IsRemoteName(name, params.forceServer);
  requestTimeout_ = params.requestTimeout;
  ++generation_;
}

void Database::Create(const std::string& name, const ConnectParams& params, int pageSize) {
  if (attachment_) Disconnect();
  LetPreparedGo();
  attachment_ = Open(name, params, true, pageSize);
  name_ = name;
  remote_ = IsRemoteName(name, params.forceServer);
  requestTimeout_ = params.requestTimeout;
  ++generation_;
}

void Database::Disconnect() {
  LetPreparedGo();
  if (!attachment_) return;
  while (!active_.empty()) {
    try {
      active_.back()->Rollback();
    } catch (...) {
      // the connection is failing: its transactions end with it
    }
  }
  IAttachment* a = attachment_;
  attachment_ = nullptr;
  PauseForTest("detach", name_);
  try {
    CallWatch watch(a, RequestTimeout());
    Watched(watch, [&] {
      Status st;
      a->detach(&st);
    });
  } catch (...) {
    // A lost connection: the handle is dropped anyway, without asking the server again.
    if (remote_) {
      IStatus* status = Master()->getStatus();
      CheckStatusWrapper wrapper(status);
      a->cancelOperation(&wrapper, fb_cancel_abort);
      status->dispose();
    }
    a->release();
    throw;
  }
}

void Database::ForceClose() {
  if (!attachment_) return;
  IAttachment* a = attachment_;
  if (remote_) {
    IStatus* status = Master()->getStatus();
    CheckStatusWrapper wrapper(status);
    a->cancelOperation(&wrapper, fb_cancel_abort);
    status->dispose();
  }
  LetPreparedGo();
  attachment_ = nullptr;  // its transactions are orphaned now: they are only let go
  while (!active_.empty()) {
    try {
      active_.back()->Rollback();
    } catch (...) {
    }
  }
  IStatus* status = Master()->getStatus();
  CheckStatusWrapper wrapper(status);
  a->detach(&wrapper);
  if (wrapper.getState() & IStatus::STATE_ERRORS) a->release();
  status->dispose();
}

void Database::Drop() {
  IAttachment* a = Handle();
  LetPreparedGo();
  CallOn(*this, "drop", [&] {
    Status st;
    a->dropDatabase(&st);
  });
  attachment_ = nullptr;
}

void Database::ExecuteImmediate(const std::string& sql) {
  LetPreparedGo();
  Transaction t(*this, TransactionKind::ReadCommitted);
  t.Start();
  std::string wire = ToCp932(sql);
  CallOn(*this, "execute", sql, [&] {
    Status st;
    Handle()->execute(&st, t.Handle(), 0, wire.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
  });
  t.Commit();
}

void Database::ExecuteScript(const std::string& script) {
  std::string terminator = ";";
  std::string statement;
  size_t i = 0;
  auto flush = [&](std::string text) {
    text = Trim(text);
    if (text.empty()) return;
    std::string upper = AsciiUpper(text);
    if (StartsWith(upper, "SET TERM")) {
      terminator = Trim(text.substr(8));
      return;
    }
    if (upper == "COMMIT" || upper == "COMMIT WORK" || StartsWith(upper, "SET ")) return;
    ExecuteImmediate(text);
  };
  while (i < script.size()) {
    char c = script[i];
    if (c == '\'' || c == '"') {
      size_t end = script.find(c, i + 1);
      while (end != std::string::npos && end + 1 < script.size() && script[end + 1] == c) end = script.find(c, end + 2);
      end = end == std::string::npos ? script.size() : end + 1;
      statement.append(script, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      size_t end = script.find('\n', i);
      i = end == std::string::npos ? script.size() : end;
    } else if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
      size_t end = script.find("*/", i + 2);
      i = end == std::string::npos ? script.size() : end + 2;
    } else if (script.compare(i, terminator.size(), terminator) == 0) {
      flush(statement);
      statement.clear();
      i += terminator.size();
    } else {
      statement += c;
      ++i;
    }
  }
  flush(statement);
}

// ---- Round-trip clock ---------------------------------------------------------------------------------

void RoundTripClock::Run(bool on) { clockRunning = on; }
void RoundTripClock::Reset() { clockNanoseconds = 0; }
std::chrono::nanoseconds RoundTripClock::Elapsed() { return std::chrono::nanoseconds(clockNanoseconds.load()); }

// ---- Transactions --------------------------------------------------------------------------------------

Transaction::~Transaction() {
  Forget();
  if (!transaction_) return;
  try {
    Rollback();
  } catch (...) {
  }
}

ITransaction* Transaction::Handle() const {
  if (!transaction_) throw EFbUsage("トランザクションが開始されていません。");
  return transaction_;
}

void Transaction::Start() {
  if (transaction_) return;
  IAttachment* att = db_.Handle();
  transaction_ = CallOn(db_, "start", [&] {
    Status st;
    IXpbBuilder* tpb = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    switch (kind_) {
      case TransactionKind::ReadCommitted:
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
        tpb->insertTag(&st, isc_tpb_nowait);
        break;
      case TransactionKind::Snapshot:
        tpb->insertTag(&st, isc_tpb_concurrency);
        tpb->insertTag(&st, isc_tpb_nowait);
        break;
      case TransactionKind::Stable:
        tpb->insertTag(&st, isc_tpb_write);
        tpb->insertTag(&st, isc_tpb_consistency);
        break;
    }
    ITransaction* t = att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    return t;
  });
  ++generation_;
  dbGeneration_ = db_.Generation();
  db_.active_.push_back(this);
}

void Transaction::Forget() {
  auto& list = db_.active_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

bool Transaction::Orphaned() const { return !db_.Connected() || db_.Generation() != dbGeneration_; }

void Transaction::Commit() {
  if (!transaction_) return;
  if (Orphaned()) {
    transaction_->release();
    transaction_ = nullptr;
    Forget();
    throw EFbUsage("接続が切れたためトランザクションを確定できません。");
  }
  CallOn(db_, "commit", [&] {
    Status st;
    transaction_->commit(&st);
  });
  transaction_ = nullptr;
  Forget();
}

void Transaction::CommitRetaining() {
  CallOn(db_, "commit", [&] {
    Status st;
    Handle()->commitRetaining(&st);
  });
}

void Transaction::Rollback() {
  if (!transaction_) return;
  ITransaction* t = transaction_;
  transaction_ = nullptr;
  Forget();
  if (Orphaned()) {  // ended with its connection
    t->release();
    return;
  }
  // A transaction that could not be rolled back is let go under the same watch: letting it go asks
  // the server to roll it back once more.
  CallOn(db_, "rollback", [&] {
    try {
      Status st;
      t->rollback(&st);
    } catch (...) {
      t->release();
      throw;
    }
  });
}

TransactionGuard::TransactionGuard(Transaction& t, Unwind unwind) : t_(t), unwind_(unwind), started_(!t.Active()) {
  if (started_) t_.Start();
}

void TransactionGuard::Commit() {
  if (started_ && !done_) t_.Commit();
  done_ = true;
}

void TransactionGuard::Finish() noexcept {
  if (!started_ || done_) return;
  done_ = true;
  if (unwind_ == Unwind::Commit && t_.Active()) {
    try {
      t_.Commit();
      return;
    } catch (...) {
    }
  }
  try {
    t_.Rollback();
  } catch (...) {
  }
}

// ---- Fields --------------------------------------------------------------------------------------------

std::string Field::AsString() const {
  struct V {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const {
      char b[64];
      std::snprintf(b, sizeof b, "%.15g", v);
      return b;
    }
    std::string operator()(const Amount& a) const { return a.ToString(); }
    std::string operator()(const Date& d) const { return d.Format("yyyy/mm/dd"); }
    std::string operator()(const Bytes& b) const { return b.data; }
  };
  return std::visit(V{}, value_);
}

int64_t Field::AsInt64() const {
  if (auto p = std::get_if<int64_t>(&value_)) return *p;
  if (IsNull()) return 0;
  if (auto p = std::get_if<double>(&value_)) return static_cast<int64_t>(std::llround(*p));
  if (auto p = std::get_if<Amount>(&value_)) return p->RoundedYen();
  if (auto p = std::get_if<Date>(&value_)) return p->DateNumber();
  auto v = ParseInt64(AsString());
  if (!v) throw EFbUsage("数値ではありません: " + AsString());
  return *v;
}

int32_t Field::AsInteger() const { return static_cast<int32_t>(AsInt64()); }

double Field::AsDouble() const {
  if (auto p = std::get_if<double>(&value_)) return *p;
  if (auto p = std::get_if<Amount>(&value_)) return static_cast<double>(p->Raw()) / Amount::kScale;
  if (IsNull()) return 0;
  if (std::holds_alternative<std::string>(value_)) {
    try {
      return std::stod(AsString());
    } catch (...) {
      throw EFbUsage("数値ではありません: " + AsString());
    }
  }
  return static_cast<double>(AsInt64());
}

Amount Field::AsAmount() const {
  if (auto p = std::get_if<Amount>(&value_)) return *p;
  if (IsNull()) return Amount();
  if (auto p = std::get_if<int64_t>(&value_)) return Amount::FromYen(*p);
  auto a = Amount::Parse(AsString());
  if (!a) throw EFbUsage("金額ではありません: " + AsString());
  return *a;
}

Date Field::AsDate() const {
  if (auto p = std::get_if<Date>(&value_)) return *p;
  if (IsNull()) return Date();
  throw EFbUsage("日付ではありません: " + AsString());
}

// ---- Queries -------------------------------------------------------------------------------------------

Query::Query(Database& db, Transaction& transaction) : db_(db), transaction_(transaction) {
  if (&transaction.Db() != &db) throw EFbUsage("トランザクションが別のデータベースのものです。");
}

Query::~Query() {
  try {
    Close();
  } catch (...) {
  }
  FreeStatement();
}

// A statement of an earlier connection is only let go: the server side went with that connection.
void Query::FreeStatement() {
  if (inMeta_) inMeta_->release();
  if (outMeta_) outMeta_->release();
  inMeta_ = outMeta_ = nullptr;
  if (!statement_) return;
  IStatement* s = statement_;
  statement_ = nullptr;
  if (db_.Connected() && db_.Generation() == statementGeneration_) {
    db_.GivePrepared(wireSql_, s);
    return;
  }
  s->release();
}

void Query::SetSQL(const std::string& sql) {
  Close();
  FreeStatement();
  sql_ = sql;
  wireSql_ = ToCp932(ReplaceNamedParams(sql, paramOrder_));
  params_.clear();
  textSources_.clear();
}

void Query::SetTextSource(const std::string& column, const std::string& tableDotField) {
  textSources_[AsciiUpper(column)] = tableDotField;
}

std::vector<std::string> Query::ParamNames() const {
  std::vector<std::string> names;
  for (const auto& n : paramOrder_)
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  return names;
}

void Query::SetParam(const std::string& name, Value value) {
  std::string key = AsciiUpper(name);
  if (std::find(paramOrder_.begin(), paramOrder_.end(), key) == paramOrder_.end())
    throw EFbUsage("パラメータ " + name + " はSQLにありません。");
  params_[key] = std::move(value);
}

void Query::ClearParams() { params_.clear(); }

void Query::Prepare() {
  if (statement_ && db_.Connected() && db_.Generation() == statementGeneration_) return;
  FreeStatement();
  IAttachment* att = db_.Handle();
  statement_ = db_.TakePrepared(wireSql_);
  if (!statement_)
    statement_ = CallOn(db_, "prepare", sql_, [&] {
      Status st;
      return att->prepare(&st, transaction_.Handle(), 0, wireSql_.c_str(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    });
  statementGeneration_ = db_.Generation();
  CallOn(db_, "describe", [&] {
    Status st;
    // Output: texts, numbers and dates as described; the buffer follows the statement's own layout.
    outMeta_ = statement_->getOutputMetadata(&st);
    unsigned count = outMeta_->getCount(&st);
    fieldNames_.clear();
    fieldIndex_.clear();
    for (unsigned i = 0; i < count; ++i) {
      fieldNames_.push_back(AsciiUpper(outMeta_->getAlias(&st, i)));
      fieldIndex_.emplace(fieldNames_.back(), i);  // the first of equal names wins
    }
    outBuffer_.assign(outMeta_->getMessageLength(&st), 0);
  });
}

// Every parameter is sent as the type of the value given; the server converts it to the column's.
void Query::BuildInput() {
  CallOn(db_, "input", [&] {
    Status st;
    IMessageMetadata* described = statement_->getInputMetadata(&st);
    unsigned count = described->getCount(&st);
    if (count != paramOrder_.size()) {
      described->release();
      throw EFbUsage("パラメータの数がSQLと合いません。");
    }
    IMetadataBuilder* builder = described->getBuilder(&st);
    described->release();
    std::vector<std::string> wire(count);
    for (unsigned i = 0; i < count; ++i) {
      auto it = params_.find(paramOrder_[i]);
      if (it == params_.end()) {
        builder->release();
        throw EFbUsage("パラメータ " + paramOrder_[i] + " に値がありません。");
      }
      const Value& v = it->second;
      if (auto s = std::get_if<std::string>(&v)) {
        wire[i] = ToCp932(*s);
        if (wire[i].size() > 32765) {
          builder->release();
          throw EFbUsage("パラメータ " + paramOrder_[i] + " の文字列が長すぎます。");
        }
        builder->setType(&st, i, SQL_VARYING + 1);
        builder->setLength(&st, i, static_cast<unsigned>(std::max<size_t>(wire[i].size(), 1)));
        builder->setCharSet(&st, i, 5);  // SJIS_0208
        builder->setScale(&st, i, 0);
      } else if (std::holds_alternative<Bytes>(v)) {
        builder->setType(&st, i, SQL_BLOB + 1);
        builder->setSubType(&st, i, 0);
        builder->setLength(&st, i, sizeof(ISC_QUAD));
      } else if (std::holds_alternative<int64_t>(v)) {
        builder->setType(&st, i, SQL_INT64 + 1);
        builder->setLength(&st, i, 8);
        builder->setScale(&st, i, 0);
      } else if (std::holds_alternative<Amount>(v)) {
        builder->setType(&st, i, SQL_INT64 + 1);
        builder->setLength(&st, i, 8);
        builder->setScale(&st, i, -4);
      } else if (std::holds_alternative<double>(v)) {
        builder->setType(&st, i, SQL_DOUBLE + 1);
        builder->setLength(&st, i, 8);
        builder->setScale(&st, i, 0);
      } else if (std::holds_alternative<Date>(v)) {
        builder->setType(&st, i, SQL_TYPE_DATE + 1);
        builder->setLength(&st, i, sizeof(ISC_DATE));
        builder->setScale(&st, i, 0);
      } else {
        builder->setType(&st, i, SQL_VARYING + 1);
        builder->setLength(&st, i, 1);
        builder->setCharSet(&st, i, 5);
      }
    }
    if (inMeta_) inMeta_->release();
    inMeta_ = builder->getMetadata(&st);
    builder->release();
    inBuffer_.assign(inMeta_->getMessageLength(&st), 0);
    for (unsigned i = 0; i < count; ++i) {
      const Value& v = params_.at(paramOrder_[i]);
      unsigned char* data = inBuffer_.data() + inMeta_->getOffset(&st, i);
      auto* nullFlag = reinterpret_cast<short*>(inBuffer_.data() + inMeta_->getNullOffset(&st, i));
      *nullFlag = std::holds_alternative<std::monostate>(v) ? -1 : 0;
      if (std::holds_alternative<std::string>(v)) {
        auto len = static_cast<uint16_t>(wire[i].size());
        std::memcpy(data, &len, 2);
        std::memcpy(data + 2, wire[i].data(), wire[i].size());
      } else if (auto b = std::get_if<Bytes>(&v)) {
        ISC_QUAD id = WriteBlob(db_.Handle(), transaction_.Handle(), b->data);
        std::memcpy(data, &id, sizeof id);
      } else if (auto n = std::get_if<int64_t>(&v)) {
        std::memcpy(data, n, 8);
      } else if (auto a = std::get_if<Amount>(&v)) {
        int64_t raw = a->Raw();
        std::memcpy(data, &raw, 8);
      } else if (auto d = std::get_if<double>(&v)) {
        std::memcpy(data, d, 8);
      } else if (auto dt = std::get_if<Date>(&v)) {
        ISC_DATE x = EncodeDate(*dt);
        std::memcpy(data, &x, sizeof x);
      }
    }
  });
}

void Query::Fetch() {
  int rc = CallOn(db_, "fetch", [&] {
    Status st;
    return cursor_->fetchNext(&st, outBuffer_.data());
  });
  if (rc != IStatus::RESULT_OK) {
    eof_ = true;
    row_.clear();
    return;
  }
  eof_ = false;
  row_.assign(fieldNames_.size(), Field());
  // Decoding the row asks the server nothing, except for the contents of blobs.
  Call([&] {
    Status st;
    for (unsigned i = 0; i < fieldNames_.size(); ++i) try {
      const unsigned char* data = outBuffer_.data() + outMeta_->getOffset(&st, i);
      short isNull = 0;
      std::memcpy(&isNull, outBuffer_.data() + outMeta_->getNullOffset(&st, i), 2);
      if (isNull) continue;
      unsigned type = outMeta_->getType(&st, i) & ~1u;
      int scale = outMeta_->getScale(&st, i);
      unsigned charset = outMeta_->getCharSet(&st, i);
      if (charset == 1 && !textSources_.empty() && textSources_.count(fieldNames_[i])) charset = 0;
      Value v;
      switch (type) {
        case SQL_VARYING: {
          uint16_t len;
          std::memcpy(&len, data, 2);
          v = Cp932OrRaw(std::string(reinterpret_cast<const char*>(data + 2), len), charset);
          if (charset == 1) v = Bytes{std::get<std::string>(v)};
          break;
        }
        case SQL_TEXT: {
          std::string s(reinterpret_cast<const char*>(data), outMeta_->getLength(&st, i));
          if (charset == 1) {
            v = Bytes{s};
          } else {
            while (!s.empty() && s.back() == ' ') s.pop_back();  // CHAR pads with blanks
            v = Cp932OrRaw(s, charset);
          }
          break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
          int64_t n = 0;
          if (type == SQL_SHORT) { int16_t x; std::memcpy(&x, data, 2); n = x; }
          else if (type == SQL_LONG) { int32_t x; std::memcpy(&x, data, 4); n = x; }
          else std::memcpy(&n, data, 8);
          if (scale == 0) v = n;
          else if (scale >= -4) v = Amount::FromRaw(n * Pow10(4 + scale));
          else v = static_cast<double>(n) / static_cast<double>(Pow10(-scale));
          break;
        }
        case SQL_FLOAT: { float f; std::memcpy(&f, data, 4); v = static_cast<double>(f); break; }
        case SQL_DOUBLE: { double d; std::memcpy(&d, data, 8); v = d; break; }
        case SQL_TYPE_DATE: { ISC_DATE d; std::memcpy(&d, data, sizeof d); v = DecodeDate(d); break; }
        case SQL_TIMESTAMP: { ISC_TIMESTAMP t; std::memcpy(&t, data, sizeof t); v = DecodeDate(t.timestamp_date); break; }
        case SQL_BOOLEAN: v = static_cast<int64_t>(data[0] ? 1 : 0); break;
        case SQL_BLOB: {
          ISC_QUAD id;
          std::memcpy(&id, data, sizeof id);
          std::string content =
              CallOn(db_, "blob", [&] { return ReadBlob(db_.Handle(), transaction_.Handle(), id); });
          if (outMeta_->getSubType(&st, i) == 1 && charset != 1) v = Cp932OrRaw(content, charset);
          else v = Bytes{content};
          break;
        }
        default:
          throw EFbUsage("扱えない列の型です: " + fieldNames_[i]);
      }
      row_[i] = Field(std::move(v));
    } catch (const ECodecError& e) {
      throw ECodecError(e.what() + TextPlace(i));
    }
  });
}

// "[KAMOKUMST.KNAME, KCODE=111, /data/0001/ldacc.fdb]": the table (or procedure) and field of a column,
// the row's columns before it, and the database.
std::string Query::TextPlace(unsigned column) const {
  std::string table, field;
  try {
    Status st;
    table = outMeta_->getRelation(&st, column);
    field = outMeta_->getField(&st, column);
  } catch (const FbException&) {
  }
  std::string place = (table.empty() ? "" : table + ".") + (field.empty() ? fieldNames_[column] : field);
  if (auto source = textSources_.find(fieldNames_[column]); source != textSources_.end()) place = source->second;
  // The row's columns read before it (its keys, as a rule), the nearest four.
  std::string keys;
  for (unsigned k = column >= 4 ? column - 4 : 0; k < column; ++k)
    if (!row_[k].IsNull() && row_[k].AsString().size() <= 20) keys += ", " + fieldNames_[k] + "=" + row_[k].AsString();
  return " [" + place + keys + ", " + db_.Name() + "]";
}

void Query::Open() {
  Close();
  Prepare();
  ++executions_;
  BuildInput();
  cursor_ = CallOn(db_, "open", sql_, [&] {
    Status st;
    return statement_->openCursor(&st, transaction_.Handle(), inMeta_, inBuffer_.data(), outMeta_, 0);
  });
  cursorGeneration_ = transaction_.Generation();
  Fetch();
}

void Query::Next() {
  if (!cursor_ || eof_) return;
  if (!transaction_.Active() || transaction_.Generation() != cursorGeneration_)
    throw EFbUsage("カーソルのトランザクションは終了しています。");
  Fetch();
}

void Query::Close() {
  row_.clear();
  eof_ = true;
  if (!cursor_) return;
  IResultSet* c = cursor_;
  cursor_ = nullptr;
  // A cursor of a connection that has ended is only let go. Closing one, or letting go one whose
  // transaction has ended, may wait for the rows still on their way: watched, and a cursor that could
  // not be closed is let go under the same watch.
  if (!db_.Connected() || db_.Generation() != statementGeneration_) {
    c->release();
    return;
  }
  if (!transaction_.Active() || transaction_.Generation() != cursorGeneration_) {
    CallOn(db_, "close", [&] { c->release(); });
    return;
  }
  CallOn(db_, "close", [&] {
    try {
      Status st;
      c->close(&st);
    } catch (...) {
      c->release();
      throw;
    }
  });
}

Query::RowCount Query::ExecSQL() {
  Close();
  Prepare();
  BuildInput();
  ++executions_;
  CallOn(db_, "execute", sql_, [&] {
    Status st;
    unsigned type = statement_->getType(&st);
    lastWasSelect_ = type == isc_info_sql_stmt_select;
    if (lastWasSelect_) {
      IResultSet* rs = statement_->openCursor(&st, transaction_.Handle(), inMeta_, inBuffer_.data(), outMeta_, 0);
      rs->close(&st);
      return;
    }
    statement_->execute(&st, transaction_.Handle(), inMeta_, inBuffer_.data(), outMeta_,
                        outBuffer_.empty() ? nullptr : outBuffer_.data());
  });
  return RowCount(this, executions_);
}

int64_t Query::AffectedRows(uint64_t execution) {
  if (execution != executions_ || !statement_ || cursor_)
    throw EFbUsage("行数は、文を実行した直後にしか読めません: " + sql_);
  if (lastWasSelect_) return 0;
  return CallOn(db_, "rows", sql_, [&] {
    Status st;
    return static_cast<int64_t>(statement_->getAffectedRecords(&st));
  });
}

Query::RowCount::operator int64_t() const { return q_->AffectedRows(execution_); }

// Names are looked up as given first: callers mostly write them in upper case already.
const size_t* Query::FindField(const std::string& name) const {
  auto it = fieldIndex_.find(name);
  if (it == fieldIndex_.end()) it = fieldIndex_.find(AsciiUpper(name));
  return it == fieldIndex_.end() ? nullptr : &it->second;
}

bool Query::HasField(const std::string& name) const { return FindField(name) != nullptr; }

const Field& Query::FieldByName(const std::string& name) const {
  const size_t* i = FindField(name);
  if (!i) throw EFbUsage("列 " + name + " はありません。");
  if (eof_) throw EFbUsage("行がありません: " + name);
  return row_[*i];
}

std::vector<std::string> Query::FieldNames() const { return fieldNames_; }

// ---- Services ------------------------------------------------------------------------------------------

namespace {

std::string ServiceName(const std::string& host) { return host.empty() ? "service_mgr" : host + ":service_mgr"; }

class Service {
 public:
  Service(const std::string& host, const ConnectParams& params) : name_(ServiceName(host)) {
    bool remote = !host.empty() || params.forceServer;
    std::vector<unsigned char> spb = Call([&] {
      Status st;
      IXpbBuilder* b = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
      b->insertString(&st, isc_spb_user_name, params.user.c_str());
      b->insertString(&st, isc_spb_password, params.password.c_str());
      b->insertTag(&st, isc_spb_utf8_filename);  // the file names of the actions are UTF-8
      if (!params.role.empty()) b->insertString(&st, isc_spb_sql_role_name, params.role.c_str());
      if (params.forceServer) b->insertString(&st, isc_spb_config, "Providers=Loopback");
      if (remote && params.connectTimeout > 0) b->insertInt(&st, isc_spb_connect_timeout, params.connectTimeout);
      const unsigned char* bytes = b->getBuffer(&st);
      std::vector<unsigned char> copy(bytes, bytes + b->getBufferLength(&st));
      b->dispose();
      return copy;
    });
    auto attach = [name = name_, spb] {
      return Call([&] {
        Status st;
        return Master()->getDispatcher()->attachServiceManager(&st, name.c_str(), static_cast<unsigned>(spb.size()),
                                                               spb.data());
      });
    };
    PauseForTest("service-attach", name_);
    service_ = remote ? OpenRemote<IService>(attach, params.connectTimeout) : OpenLocal<IService>(attach, params.openTimeout);
  }
  ~Service() {
    PauseForTest("service-detach", name_);
    Asking();
    try {
      Status st;
      service_->detach(&st);
    } catch (...) {
      service_->release();
    }
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  // Called as each request is sent and as each answer comes.
  void OnAsking(std::function<void()> fn) { asking_ = std::move(fn); }
  // One query; what it sends and asks for as the services manager takes them.
  void Query(const std::vector<unsigned char>& send, const std::vector<unsigned char>& items, unsigned char* buffer,
             unsigned size) {
    PauseForTest("service-query", name_);
    Asking();
    Call([&] {
      Status st;
      service_->query(&st, static_cast<unsigned>(send.size()), send.empty() ? nullptr : send.data(),
                      static_cast<unsigned>(items.size()), items.data(), size, buffer);
    });
    Asking();
  }
  void Start(const std::vector<unsigned char>& spb) {
    PauseForTest("service-start", name_);
    Asking();
    Call([&] {
      Status st;
      service_->start(&st, static_cast<unsigned>(spb.size()), spb.data());
    });
    Asking();
  }

 private:
  void Asking() {
    if (asking_) asking_();
  }
  std::string name_;
  IService* service_;
  std::function<void()> asking_;
};

// The calls of a session.
using ServiceWork = std::function<void(Service& service)>;

// A session with a services manager: attach, the work, detach. The client library cannot cancel a
// call to a services manager, so a session with a server runs on a thread of its own: the attach is
// bounded by the connect timeout, and the session is given up when the server has not answered for
// the request timeout (the thread is left waiting, as an attach that does not finish, and what it
// finds later is dropped). The work must keep what it finds in storage of its own.
void RunServiceSession(const std::string& host, const ConnectParams& params, ServiceWork work) {
  bool remote = !host.empty() || params.forceServer;
  int timeout = params.requestTimeout;
  if (!remote || timeout <= 0) {
    Service service(host, params);
    work(service);
    return;
  }
  struct Pending {
    std::mutex mutex;
    std::condition_variable changed;
    bool attached = false;
    bool finished = false;
    std::chrono::steady_clock::time_point answered;
    std::exception_ptr error;
  };
  auto pending = std::make_shared<Pending>();
  auto thread = ClientThreads::Get().Start([pending, host, params, work = std::move(work)] {
    std::exception_ptr error;
    try {
      Service service(host, params);
      service.OnAsking([pending] {
        std::lock_guard lock(pending->mutex);
        pending->attached = true;
        pending->answered = std::chrono::steady_clock::now();
        pending->changed.notify_all();
      });
      work(service);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(pending->mutex);
    pending->error = error;
    pending->finished = true;
    pending->changed.notify_all();
  });
  std::unique_lock lock(pending->mutex);
  // The attach bounds itself (by the connect timeout); then each request, and each answer, gives the
  // server the request timeout again.
  while (!pending->finished) {
    if (!pending->attached) {
      pending->changed.wait(lock);
      continue;
    }
    auto deadline = pending->answered + std::chrono::seconds(timeout);
    if (std::chrono::steady_clock::now() >= deadline) {
      LeaveWaiting();
      throw AsLostConnection(EFbError("", isc_network_error, -902, {isc_network_error}), NoAnswerText(timeout));
    }
    pending->changed.wait_until(lock, deadline);
  }
  lock.unlock();
  ClientThreads::Get().Join(thread);
  if (pending->error) std::rethrow_exception(pending->error);
}

int ReadInt(const unsigned char*& p) {
  int v = static_cast<int>(isc_vax_integer(reinterpret_cast<const ISC_SCHAR*>(p), 4));
  p += 4;
  return v;
}

std::string ReadString(const unsigned char*& p) {
  int len = static_cast<int>(isc_vax_integer(reinterpret_cast<const ISC_SCHAR*>(p), 2));
  p += 2;
  std::string s(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
  p += len;
  return s;
}

}  // namespace

Services::Services(const std::string& host, const ConnectParams& params) : host_(host), params_(params) {}

std::vector<std::string> Services::AttachedDatabases() {
  auto names = std::make_shared<std::vector<std::string>>();
  RunServiceSession(host_, params_, [names](Service& svc) {
    std::vector<unsigned char> buffer(16384, 0);
    svc.Query({}, {isc_info_svc_svr_db_info}, buffer.data(), static_cast<unsigned>(buffer.size()));
    const unsigned char* p = buffer.data();
    const unsigned char* end = buffer.data() + buffer.size();
    if (*p++ != isc_info_svc_svr_db_info) return;
    while (p < end && *p != isc_info_flag_end && *p != isc_info_end) {
      unsigned char tag = *p++;
      if (tag == isc_spb_num_att || tag == isc_spb_num_db) ReadInt(p);
      else if (tag == isc_spb_dbname) names->push_back(ReadString(p));
      else break;
    }
  });
  return *names;  // UTF-8, as asked for when attaching
}

std::vector<std::string> Services::Validate(const std::string& databasePath) {
  auto lines = std::make_shared<std::vector<std::string>>();
  // A server that is validating a large database may have no line to tell for long: it is asked to
  // answer without one after half the request timeout, so that its silence means it has stopped.
  std::vector<unsigned char> send;
  if ((!host_.empty() || params_.forceServer) && params_.requestTimeout > 0) {
    int wait = std::max(1, params_.requestTimeout / 2);
    send = {isc_info_svc_timeout, 4, 0, static_cast<unsigned char>(wait & 0xFF), static_cast<unsigned char>((wait >> 8) & 0xFF),
            static_cast<unsigned char>((wait >> 16) & 0xFF), static_cast<unsigned char>((wait >> 24) & 0xFF)};
  }
  const std::string wire = databasePath;  // UTF-8, as announced when attaching
  RunServiceSession(host_, params_, [lines, send, wire](Service& svc) {
    std::vector<unsigned char> spb = Call([&] {
      Status st;
      IXpbBuilder* b = Master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
      b->insertTag(&st, isc_action_svc_repair);
      b->insertString(&st, isc_spb_dbname, wire.c_str());
      b->insertInt(&st, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full | isc_spb_rpr_ignore_checksum);
      const unsigned char* bytes = b->getBuffer(&st);
      std::vector<unsigned char> copy(bytes, bytes + b->getBufferLength(&st));
      b->dispose();
      return copy;
    });
    svc.Start(spb);
    // Damage is reported as a failure of the action; the output lines are read to its end.
    for (;;) {
      std::vector<unsigned char> buffer(4096, 0);
      svc.Query(send, {isc_info_svc_line}, buffer.data(), static_cast<unsigned>(buffer.size()));
      const unsigned char* p = buffer.data();
      if (*p++ != isc_info_svc_line) break;
      std::string line = ReadString(p);
      if (line.empty()) {
        // No line yet (the server's wait ran out, or the output is not ready): asked again.
        if (*p == isc_info_svc_timeout || *p == isc_info_data_not_ready) continue;
        break;
      }
      try {
        lines->push_back(FromCp932(line));
      } catch (const ECodecError&) {
        lines->push_back(line);
      }
    }
  });
  return *lines;
}

}  // namespace rendo::fb
