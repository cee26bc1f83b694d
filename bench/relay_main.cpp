// rendo-relay: the benchmarks' relay on its own, between Firebird clients and a server.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/relay.h"

namespace {

constexpr const char* kUsage =
    "usage: rendo-relay --to PORT [--delay MS]\n"
    "\n"
    "Listens on a free port of 127.0.0.1 (printed on the first line) and passes every connection to\n"
    "127.0.0.1:PORT, holding each piece of data MS milliseconds (default 0) in each direction. Ends at\n"
    "the end of its standard input (or Ctrl-C) and prints then the round trips of each connection\n"
    "(the client sends, the server answers) by the client's operation where the wire is not encrypted.\n";

}  // namespace

int main(int argc, char** argv) {
  int to = 0, delay = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Each of "--to" and "--delay" takes the next argument. std::atoi turns text that is not a
    // number into 0, so "--to x" is refused below as port 0. Any other argument, or a flag with
    // nothing after it, ends at the usage text.
    if ((a == "--to" || a == "--delay") && i + 1 < argc) (a == "--to" ? to : delay) = std::atoi(argv[++i]);
    else {
      // Only "--help" prints the usage to standard output and exits with 0; anything else goes to
      // standard error and exits with 2.
      bool help = a == "--help";
      std::fputs(kUsage, help ? stdout : stderr);
      return help ? 0 : 2;
    }
  }
  if (to <= 0 || delay < 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::signal(SIGINT, [](int) { std::fclose(stdin); });
  rendo::bench::Relay relay(to, delay);
  // The port is printed and flushed before the reading loop blocks, so a caller reading the first
  // line learns where to connect.
  std::printf("%d\n", relay.Port());
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  // Open connections get at most five seconds to close. The answer is not checked, so the report
  // prints either way, possibly with the counts of connections still open.
  relay.WaitIdle(5000);
  for (const auto& c : relay.Connections()) {
    std::printf("connection %d (%s): %ld round trips, %ld bytes up, %ld down\n", c.id, c.what.c_str(), c.turns,
                c.bytesUp, c.bytesDown);
    for (const auto& [name, n] : c.operations) std::printf("  %s %ld\n", name.c_str(), n);
  }
  return 0;
}
