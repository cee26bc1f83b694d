// A Firebird server of the test's own (scripts/fbprivate.sh): its own folder, lock folder and port, so
// that a test may stop, freeze or kill it without disturbing the shared server or other tests.
#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

namespace rendo::test {

class PrivateServer {
 public:
  // Whether the machine has a Firebird server program to run.
  static bool Available() { return ::access("/usr/sbin/firebird", X_OK) == 0; }

  PrivateServer() : port_(FreePort()) {}
  ~PrivateServer() { Script("stop"); }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // Starts it (again, on the same port); false with the script's words in the failure when it cannot.
  bool Start() { return Script("start", std::to_string(port_)); }
  bool Stop() { return Script("stop"); }
  bool Kill() { return Script("kill"); }
  bool Freeze() { return Script("freeze"); }
  bool Thaw() { return Script("thaw"); }

  // The host as the settings name it ("127.0.0.1/PORT").
  std::string Host() const { return "127.0.0.1/" + std::to_string(port_); }
  int Port() const { return port_; }
  std::string LockFolder() const { return dir_ / "lock"; }
  std::string Folder() const { return dir_.Path(); }

 private:
  static int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    return port;
  }
  bool Script(const std::string& action, const std::string& extra = "") {
    std::string log = dir_ / "script.log";
    // The instance ends with this process, also when it is killed.
    std::string cmd = "RENDO_PRIVATE_OWNER=" + std::to_string(::getpid()) + " " + std::string(RENDO_SOURCE_DIR) +
                      "/scripts/fbprivate.sh " + action + " '" + dir_.Path() + "' " + extra + " >'" + log + "' 2>&1";
    int rc = std::system(cmd.c_str());
    if (rc != 0) {
      std::string said;
      try {
        said = ReadBytes(log);
      } catch (...) {
      }
      ADD_FAILURE() << cmd << "\n" << said;
    }
    return rc == 0;
  }

  TempDir dir_;
  int port_;
};

}  // namespace rendo::test
