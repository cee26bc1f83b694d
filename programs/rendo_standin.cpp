// rendo-standin: creates a stand-in installation of the accounting suite for the demo and the tests.
#include <signal.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "db/firebird/fb.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "standin/installation.h"

namespace {

constexpr const char* kUsage =
    "usage: rendo-standin --root DIR [--server] [--host HOST] [--db-user USER] [--db-password PASSWORD]\n"
    "                     [--iterations N] [--many N]\n"
    "       rendo-standin --relocate DIR\n"
    "\n"
    "Creates under DIR (which must be empty or missing) the registry file, AppInfo.ini, the local\n"
    "settings, the system database with operators and data list, the file-management database and the\n"
    "demo data sets. --server writes a client/server installation: the local settings choose the server\n"
    "(HOST, default localhost) and the database files are handed to the server's user.\n"
    "--many N writes, instead of the demo data sets, N corporate data sets numbered 1 to N (varied\n"
    "companies on the demo's books, every tenth a medical corporation) for batches and their benchmark.\n"
    "The database password may also come from RENDO_DB_PASSWORD.\n"
    "--relocate DIR rewrites the paths of an installation copied or moved to DIR (its local settings,\n"
    "the other settings and information files, the data list, the data places) so that they name DIR\n"
    "instead of the place it was made in; without it a copy works on the original's databases.\n";

// Written only by the signal handler and read through options.stop, so the installation can notice
// a request between data sets.
std::atomic<int> stopRequested{0};

// The handler only stores the flag; the work of giving up happens in normal code.
void OnStopSignal(int) { stopRequested.store(1); }

}  // namespace

int main(int argc, char** argv) {
  // A reader of the output that is gone (a closed pipe) makes the write fail, never ends the program
  // in the middle of an installation.
  std::signal(SIGPIPE, SIG_IGN);
  // Ctrl-C, SIGTERM or a closed terminal give the installation up before its next data set; what was
  // made is removed, so the same root can be given again.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing, so only
  // the flag ends the run.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  rendo::standin::InstallOptions options;
  options.stop = &stopRequested;
  int many = 0;
  std::string relocate;
  // The environment value is taken first, so a --db-password on the command line, parsed later,
  // replaces it; an empty variable is ignored.
  if (const char* pw = std::getenv("RENDO_DB_PASSWORD"); pw && *pw) options.dbPassword = pw;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument so it is not parsed as an option; when there is none it prints
    // the usage and exits with 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--root") options.root = value();
    else if (a == "--relocate") relocate = value();
    else if (a == "--server") options.serverMode = 1;
    else if (a == "--host") options.host = value();
    else if (a == "--db-user") options.dbUser = value();
    else if (a == "--db-password") options.dbPassword = value();
    else if (a == "--iterations" || a == "--many") {
      auto n = rendo::ParseInt32(value());
      // A value ParseInt32 cannot read, or one below 1 such as "--many 0", ends with status 2.
      if (!n || *n < 1) {
        std::fprintf(stderr, "%s needs a positive number\n", a.c_str());
        return 2;
      }
      (a == "--many" ? many : options.iterations) = *n;
    } else {
      std::fprintf(stderr, "unknown argument: %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // The engine's lock folder goes into the run folder, which must be this user's own.
  try {
    // Runs before both relocation and creation; if the folder cannot be made private, the program
    // ends with status 1 before touching any installation.
    rendo::EnsurePrivateFolder(rendo::Folders().runDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!relocate.empty()) {
    // Relocation works on the given folder alone, so combining it with --root is refused.
    if (!options.root.empty()) {
      std::fprintf(stderr, "--relocate takes no --root\n\n%s", kUsage);
      return 2;
    }
    try {
      auto r = rendo::standin::RelocateInstallation(relocate, options);
      // Equal paths mean the installation already names its own folder.
      if (r.from == r.to) std::printf("%s: the paths already name this installation\n", r.to.c_str());
      else
        std::printf("%s: moved from %s (%d settings, %d database rows)\n", r.to.c_str(), r.from.c_str(), r.settings,
                    r.rows);
      return 0;
    } catch (const rendo::fb::EFbError& e) {
      // A database error reports the engine's status code as well as its message.
      std::fprintf(stderr, "database error %lld: %s\n", static_cast<long long>(e.Status), e.what());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
  }
  // Neither --relocate nor --root: there is nothing to do, so the usage goes to stderr.
  if (options.root.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    rendo::fb::KeepAttachmentsOnSignals();
    // A positive --many replaces the demo data sets with that many numbered corporate ones.
    rendo::standin::CreateInstallation(options, rendo::standin::DemoOperators(),
                                       many > 0 ? rendo::standin::ManyDataSets(many) : rendo::standin::DemoDataSets());
  } catch (const rendo::fb::EFbError& e) {
    std::fprintf(stderr, "database error %lld: %s\n", static_cast<long long>(e.Status), e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // The root alone is printed on success, so a script can capture where the installation is.
  std::printf("%s\n", options.root.c_str());
  return 0;
}
