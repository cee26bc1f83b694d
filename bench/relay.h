// A TCP relay between Firebird clients and a server, for measuring round trips: every connection it
// accepts is passed on to the server; it counts per connection the turns (the client sends, then the
// server answers), names each turn by the client's operation when the wire is not encrypted, and can
// hold every piece of data a chosen time in each direction (a slow link).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rendo::bench {

struct RelayConnection {
  int id = 0;
  std::string what;  // the database (or "service_mgr") the client asked for
  long turns = 0;
  long bytesUp = 0, bytesDown = 0;
  bool encrypted = false;                 // the wire was encrypted after the logon
  std::map<std::string, long> operations;  // turns by the client's operation
  bool closed = false;
};

class Relay {
 public:
  // Listens on 127.0.0.1 (a free port) and passes connections to 127.0.0.1:targetPort.
  Relay(int targetPort, int delayMs = 0);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  int Port() const { return port_; }
  void SetDelay(int delayMs) { delayMs_ = delayMs; }
  // Writes each turn's operation (a prepare with its statement text) to the file, as "connection text".
  void SetLog(std::FILE* log) { log_ = log; }
  // The connections since the last Reset, in the order they were accepted.
  std::vector<RelayConnection> Connections() const;
  void Reset();
  // Waits until every connection has closed (at most the given milliseconds); false when some are open.
  bool WaitIdle(int ms) const;

 private:
  struct Link;
  void Accept();
  void Pump(std::shared_ptr<Link> link, bool up);
  void Note(Link& link, bool up, const unsigned char* data, size_t n);

  int targetPort_;
  std::atomic<int> delayMs_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::shared_ptr<Link>> links_;
  std::vector<std::thread> threads_;
  int nextId_ = 1;
  std::FILE* log_ = nullptr;
};

// The name of a client operation of the Firebird wire protocol ("prepare", "fetch" ...).
std::string OperationName(int op);

}  // namespace rendo::bench
