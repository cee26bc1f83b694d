/*
 * Listens on a loopback port and relays each accepted connection to a target port on loopback,
 * holding every piece read back by delayMs in each direction. Accept runs on its own thread; for
 * each client it connects to the target, records a Link and starts two Pump threads, one per
 * direction, each reading pieces, stamping them with a due time and queueing them for its own
 * writer thread. Readers pass each piece to Note, which under mutex_ counts bytes and
 * request-reply turns and names each turn. Connections, Reset and WaitIdle read that state under
 * mutex_; the last Pump of a link closes it and wakes WaitIdle.
 */
#include "bench/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace rendo::bench {

namespace {

using Clock = std::chrono::steady_clock;

// What one direction holds back: the pieces read and when each is due at the other side; an empty
// piece is the end of the stream.
struct Queue {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::pair<Clock::time_point, std::string>> pieces;
};

// Turns off Nagle's algorithm so small pieces leave at once and the only added wait is the chosen
// delay.
void NoDelay(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Loops because send may take fewer bytes than asked; MSG_NOSIGNAL makes a closed peer give an
// error instead of SIGPIPE. Returns false on an error or a zero-byte send.
bool SendAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads four bytes as a big-endian unsigned integer, e.g. 00 00 00 44 gives 68.
uint32_t Be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

}  // namespace

// Names for the operation codes Note reads; any code not listed shows as "operation N".
std::string OperationName(int op) {
  switch (op) {
    case 1: return "connect";
    case 6: return "disconnect";
    case 19: return "attach";
    case 21: return "detach";
    case 29: return "start transaction";
    case 30: return "commit";
    case 31: return "rollback";
    case 36: return "blob segment";
    case 39: return "close blob";
    case 40: return "database info";
    case 42: return "transaction info";
    case 43: return "blob info";
    case 50: return "commit retaining";
    case 56: return "open blob";
    case 57: return "create blob";
    case 62: return "allocate statement";
    case 63: return "execute";
    case 64: return "execute immediate";
    case 65: return "fetch";
    case 67: return "free statement";
    case 68: return "prepare";
    case 44: return "blob write";
    case 70: return "statement info";
    case 75: return "execute immediate";
    case 76: return "execute (singleton)";
    case 82: return "services attach";
    case 83: return "services detach";
    case 84: return "services query";
    case 85: return "services start";
    case 86: return "rollback retaining";
    case 92: return "authentication";
    case 93: return "ping";
    case 96: return "wire encryption";
    default: return "operation " + std::to_string(op);
  }
}

// Shared by the link's two Pump threads and Note: awaitingReply holds from a client piece until
// the first server bytes after it; deferredOnly marks a turn that so far holds only skipped
// operations, so a later piece may still rename it; writersDone counts the Pumps that have
// finished.
struct Relay::Link {
  int client = -1, server = -1;
  Queue toServer, toClient;
  RelayConnection info;
  bool awaitingReply = false;
  bool deferredOnly = false;
  std::string turnName;
  int writersDone = 0;
  bool failed = false;
};

// The zeroed address leaves port 0, so the system picks a free port, which getsockname reads back
// into port_.
Relay::Relay(int targetPort, int delayMs) : targetPort_(targetPort), delayMs_(delayMs) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listener_, 64) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error(std::string("the relay cannot listen: ") + std::strerror(errno));
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { Accept(); });
}

// Shutting the listener down makes the blocked accept return so the acceptor can be joined; then
// every socket is shut and an end piece queued in both directions so readers and writers leave.
// The threads are joined outside mutex_ because each Pump takes mutex_ as it finishes.
Relay::~Relay() {
  stop_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  {
    std::lock_guard lock(mutex_);
    for (auto& l : links_) {
      ::shutdown(l->client, SHUT_RDWR);
      ::shutdown(l->server, SHUT_RDWR);
      for (Queue* q : {&l->toServer, &l->toClient}) {
        std::lock_guard ql(q->m);
        q->pieces.emplace_back(Clock::now(), std::string());
        q->cv.notify_all();
      }
    }
  }
  for (auto& t : threads_) t.join();
}

void Relay::Accept() {
  while (!stop_) {
    int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) {
      if (stop_) return;
      continue;
    }
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(targetPort_));
    // When the target refuses, the client's connection is closed and no Link is recorded.
    if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(server);
      ::close(client);
      continue;
    }
    NoDelay(client);
    NoDelay(server);
    auto link = std::make_shared<Link>();
    link->client = client;
    link->server = server;
    // Registration and thread start happen under mutex_, and the destructor stops the acceptor
    // before joining, so it sees every thread.
    std::lock_guard lock(mutex_);
    link->info.id = nextId_++;
    links_.push_back(link);
    threads_.emplace_back([this, link] { Pump(link, true); });
    threads_.emplace_back([this, link] { Pump(link, false); });
  }
}

// One direction: a reader that stamps each piece with the time it is due, and a writer that hands it
// on at that time.
void Relay::Pump(std::shared_ptr<Link> link, bool up) {
  int from = up ? link->client : link->server;
  int to = up ? link->server : link->client;
  Queue& q = up ? link->toServer : link->toClient;
  // Writer: sends pieces in queue order, sleeping until each is due; pieces are stamped in order,
  // so order and spacing are kept. An empty piece ends it, and shutting `to` for writing passes
  // the end of stream on. A failed send shuts `from` so the reader's recv ends too.
  std::thread writer([&] {
    for (;;) {
      std::unique_lock lock(q.m);
      q.cv.wait(lock, [&] { return !q.pieces.empty(); });
      auto [due, piece] = std::move(q.pieces.front());
      q.pieces.pop_front();
      lock.unlock();
      if (piece.empty()) break;
      std::this_thread::sleep_until(due);
      if (!SendAll(to, piece)) {
        ::shutdown(from, SHUT_RDWR);
        break;
      }
    }
    ::shutdown(to, SHUT_WR);
  });
  std::string buffer(65536, '\0');
  for (;;) {
    ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    Note(*link, up, reinterpret_cast<const unsigned char*>(buffer.data()), static_cast<size_t>(n));
    std::lock_guard lock(q.m);
    // Each piece is due delayMs after it was read, so a request and its reply together gain twice
    // the delay.
    q.pieces.emplace_back(Clock::now() + std::chrono::milliseconds(delayMs_.load()), buffer.substr(0, n));
    q.cv.notify_all();
  }
  {
    std::lock_guard lock(q.m);
    q.pieces.emplace_back(Clock::now(), std::string());
    q.cv.notify_all();
  }
  writer.join();
  std::lock_guard lock(mutex_);
  // Only the second Pump to finish closes both sockets, so no descriptor is closed while the other
  // direction still uses it.
  if (++link->writersDone == 2) {
    ::close(link->client);
    ::close(link->server);
    link->info.closed = true;
    changed_.notify_all();
  }
}

void Relay::Note(Link& link, bool up, const unsigned char* data, size_t n) {
  std::lock_guard lock(mutex_);
  RelayConnection& c = link.info;
  // Any server bytes after a client piece end the turn and count it under the name it was given.
  if (!up) {
    c.bytesDown += static_cast<long>(n);
    if (link.awaitingReply) {
      ++c.turns;
      ++c.operations[link.turnName];
      link.awaitingReply = false;
    }
    return;
  }
  c.bytesUp += static_cast<long>(n);
  // A turn is named by the first operation that waits for the answer: deferred operations (freeing
  // a statement, allocating one) travel ahead of it, sometimes in a piece of their own.
  if (link.awaitingReply && !link.deferredOnly) return;
  if (!link.awaitingReply) {
    link.awaitingReply = true;
    link.deferredOnly = false;
    // The name stays "encrypted" when the stream can no longer be read.
    link.turnName = "encrypted";
  }
  if (c.encrypted) return;
  size_t at = 0;
  link.deferredOnly = true;
  link.turnName = "free statement";
  // Each operation starts with a 4-byte code; 67 (free statement) and 62 (allocate statement) are
  // stepped over by 12 and 8 bytes, e.g. a piece with 67 then 68 is named "prepare". The first
  // other code names the turn and parsing stops there.
  while (at + 4 <= n) {
    uint32_t op = Be32(data + at);
    if (op == 67) {
      at += 12;
      continue;
    }
    if (op == 62) {
      at += 8;
      continue;
    }
    link.deferredOnly = false;
    link.turnName = OperationName(static_cast<int>(op));
    // For the first connect seen, the length at offset 16 and the text after it become what; a
    // word of 82 at offset 4 names the turn a services attach.
    if (op == 1 && at + 20 <= n && c.what.empty()) {
      uint32_t len = Be32(data + at + 16);
      if (at + 20 + len <= n) c.what.assign(reinterpret_cast<const char*>(data + at + 20), len);
      if (Be32(data + at + 4) == 82) link.turnName = "services attach";
    }
    // With a log, prepare writes its statement text and any other operation just its name; text
    // cut off by the piece's end is not logged.
    if (op == 68 && log_ && at + 20 <= n) {
      uint32_t len = Be32(data + at + 16);
      if (at + 20 + len <= n)
        std::fprintf(log_, "%d %s\n", c.id, std::string(reinterpret_cast<const char*>(data + at + 20), len).c_str());
    } else if (log_) {
      std::fprintf(log_, "%d (%s)\n", c.id, link.turnName.c_str());
    }
    // After wire encryption no piece of this link is parsed again.
    if (op == 96) c.encrypted = true;
    break;
  }
}

std::vector<RelayConnection> Relay::Connections() const {
  std::lock_guard lock(mutex_);
  std::vector<RelayConnection> out;
  for (const auto& l : links_) out.push_back(l->info);
  return out;
}

// Drops closed links and zeroes the counters of open ones, keeping their ids and what, so
// Connections then covers only what follows.
void Relay::Reset() {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<Link>> open;
  for (auto& l : links_)
    if (!l->info.closed) {
      l->info.turns = 0;
      l->info.bytesUp = l->info.bytesDown = 0;
      l->info.operations.clear();
      open.push_back(l);
    }
  links_ = std::move(open);
}

// True once every recorded link is closed, false if ms pass first; woken by the last Pump of each
// link.
bool Relay::WaitIdle(int ms) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
    for (const auto& l : links_)
      if (!l->info.closed) return false;
    return true;
  });
}

}  // namespace rendo::bench
