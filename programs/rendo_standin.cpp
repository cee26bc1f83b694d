// rendo-standin: creates a stand-in installation of the accounting suite for the demo and the tests.
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "db/firebird/fb.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/translation.h"
#include "standin/installation.h"

namespace {

constexpr const char* kUsage = RENDO_TR_NOOP(
    "rendo-standin",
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
    "instead of the place it was made in; without it a copy works on the original's databases.\n"
    "\n"
    "When done it prints the installation's folder, then how to log on to it: the operators' codes and\n"
    "passwords (10 admin, the administrator; 11 hanako; 12 jiro, granted no data set), the data sets\n"
    "(data list number, data code, kind, company) and the commands that use them.\n");

// The command's own texts in the user's language.
std::string Usage() { return rendo::Tr("rendo-standin", kUsage); }

const char* KindName(rendo::standin::BookKind kind) {
  switch (kind) {
    case rendo::standin::BookKind::Corporation: return "法人";
    case rendo::standin::BookKind::MedicalCorporation: return "医療法人";
    case rendo::standin::BookKind::Individual: return "個人";
  }
  return "";
}

// A word of a shell command line: as it is when the shell takes it so, else in single quotes.
std::string ShellWord(const std::string& s) {
  bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("_/.,:@%+=-").find(c) != std::string_view::npos;
  });
  return plain ? s : "'" + rendo::ReplaceAll(s, "'", "'\\''") + "'";
}

std::string DatabaseError(const rendo::fb::EFbError& e) {
  return rendo::Arg(rendo::Tr("rendo-standin", "database error %1: %2"), {std::to_string(e.Status), e.what()});
}

// How to log on to the installation just made: the operators with their passwords and the data sets
// they may use, the data sets of the data list, and the commands that take them.
std::string LogonGuide(const rendo::standin::InstallOptions& o, const std::vector<rendo::standin::Operator>& operators,
                       const std::vector<rendo::standin::DataListEntry>& sets) {
  using rendo::Arg;
  using rendo::PadToWidth;
  std::vector<const rendo::standin::DataListEntry*> used;
  for (const auto& e : sets)
    if (!e.listName.empty()) used.push_back(&e);
  std::string root = ShellWord(std::filesystem::absolute(o.root).lexically_normal().string());
  std::string guide = Arg(rendo::Tr("rendo-standin", "Log on with an operator's code and password (the programs find the installation "
                             "through CORVIX_ROOT=%1):\n"),
                          {root});
  size_t nameWidth = 0, passwordWidth = 0;
  for (const auto& op : operators) {
    nameWidth = std::max(nameWidth, rendo::DisplayWidth(op.name));
    passwordWidth = std::max(passwordWidth, rendo::DisplayWidth(op.password));
  }
  for (const auto& op : operators) {
    size_t granted = 0;
    for (const auto* e : used) granted += std::find(e->licensed.begin(), e->licensed.end(), op.code) != e->licensed.end();
    std::string may = op.jobLevel == 9           ? rendo::Tr("rendo-standin", "the administrator: every data set")
                      : granted == used.size() ? rendo::Tr("rendo-standin", "every data set")
                      : granted == 0           ? rendo::Tr("rendo-standin", "granted no data set")
                                               : Arg(rendo::Tr("rendo-standin", "%1 data sets"), {std::to_string(granted)});
    guide += Arg(rendo::Tr("rendo-standin", "  operator %1  %2  password %3  %4\n"),
                 {PadToWidth(std::to_string(op.code), 3), PadToWidth(op.name, nameWidth), PadToWidth(op.password, passwordWidth), may});
  }
  guide += rendo::Tr("rendo-standin", "Data sets (data list number, data code, kind, company):\n");
  for (const auto* e : used) {
    guide += "  " + PadToWidth(std::to_string(e->rec), 4, true) + "  " + PadToWidth(e->plan.dataCode, 6) + "  " +
             PadToWidth(KindName(e->plan.kind), 8) + "  " + e->plan.companyName + "\n";
  }
  std::string server = o.serverMode ? " --server" : "";
  const rendo::standin::Operator* admin = operators.empty() ? nullptr : &operators.front();
  for (const auto& op : operators)
    if (op.jobLevel == 9) {
      admin = &op;
      break;
    }
  const rendo::standin::DataListEntry* first = nullptr;
  for (const auto* e : used)
    if (e->plan.kind != rendo::standin::BookKind::Individual && e->place == 0 && !e->shared && !e->damaged) {
      first = e;
      break;
    }
  guide += rendo::Tr("rendo-standin", "For example, the wizard and an export of one data set, and of all:\n");
  guide += "  CORVIX_ROOT=" + root + " rendo\n";
  if (admin && first) {
    std::string logon = "CORVIX_ROOT=" + root + " RENDO_PASSWORD=" + ShellWord(admin->password) +
                        " rendo-export --operator " + std::to_string(admin->code) + server;
    guide += "  " + logon + " --number " + std::to_string(first->rec) + " --output linkage.xml\n";
    guide += "  " + logon + " --batch --output-dir linkage\n";
  }
  return guide;
}

std::atomic<int> stopRequested{0};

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
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  rendo::standin::InstallOptions options;
  options.stop = &stopRequested;
  int many = 0;
  std::string relocate;
  if (const char* pw = std::getenv("RENDO_DB_PASSWORD"); pw && *pw) options.dbPassword = pw;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s\n\n%s", rendo::Arg(rendo::Tr("rendo-standin", "%1 needs a value"), {a}).c_str(),
                     Usage().c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(Usage().c_str(), stdout);
      return 0;
    } else if (a == "--root") options.root = value();
    else if (a == "--relocate") relocate = value();
    else if (a == "--server") options.serverMode = 1;
    else if (a == "--host") options.host = value();
    else if (a == "--db-user") options.dbUser = value();
    else if (a == "--db-password") options.dbPassword = value();
    else if (a == "--iterations" || a == "--many") {
      auto n = rendo::ParseInt32(value());
      if (!n || *n < 1) {
        std::fprintf(stderr, "%s\n", rendo::Arg(rendo::Tr("rendo-standin", "%1 needs a positive number"), {a}).c_str());
        return 2;
      }
      (a == "--many" ? many : options.iterations) = *n;
    } else {
      std::fprintf(stderr, "%s\n\n%s", rendo::Arg(rendo::Tr("rendo-standin", "unknown argument: %1"), {a}).c_str(),
                   Usage().c_str());
      return 2;
    }
  }
  // The engine's lock folder goes into the run folder, which must be this user's own.
  try {
    rendo::EnsurePrivateFolder(rendo::Folders().runDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (!relocate.empty()) {
    if (!options.root.empty()) {
      std::fprintf(stderr, "%s\n\n%s", rendo::Tr("rendo-standin", "--relocate takes no --root").c_str(), Usage().c_str());
      return 2;
    }
    try {
      auto r = rendo::standin::RelocateInstallation(relocate, options);
      if (r.from == r.to)
        std::printf("%s\n", rendo::Arg(rendo::Tr("rendo-standin", "%1: the paths already name this installation"), {r.to}).c_str());
      else
        std::printf("%s\n", rendo::Arg(rendo::Tr("rendo-standin", "%1: moved from %2 (%3 settings, %4 database rows)"),
                                       {r.to, r.from, std::to_string(r.settings), std::to_string(r.rows)})
                                 .c_str());
      return 0;
    } catch (const rendo::fb::EFbError& e) {
      std::fprintf(stderr, "%s\n", DatabaseError(e).c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
    }
    return 1;
  }
  if (options.root.empty()) {
    std::fputs(Usage().c_str(), stderr);
    return 2;
  }
  const auto operators = rendo::standin::DemoOperators();
  const auto sets = many > 0 ? rendo::standin::ManyDataSets(many) : rendo::standin::DemoDataSets();
  try {
    rendo::fb::KeepAttachmentsOnSignals();
    rendo::standin::CreateInstallation(options, operators, sets);
  } catch (const rendo::fb::EFbError& e) {
    std::fprintf(stderr, "%s\n", DatabaseError(e).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::printf("%s\n%s", options.root.c_str(), LogonGuide(options, operators, sets).c_str());
  return 0;
}
