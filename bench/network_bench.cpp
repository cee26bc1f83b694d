// rendo-network-bench: the exports in client/server mode as a branch office over a VPN sees them:
// round trips to the server and the time they take through a link that holds every piece of data a
// while in each direction.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/relay.h"
#include "platform/folders.h"

namespace {

namespace fs = std::filesystem;
using namespace rendo;

// Measures whole rendo-export processes in client/server mode through a relay that can delay
// traffic. Bench::Main creates a temporary folder, starts a private Firebird server there through
// a script and puts a Relay in front of its port. It then creates the demo and many-data-set
// installations through that relay. Counts records round trips with no delay for the single
// export, the least export and a one-job batch. Unless --counts-only is given, the single and
// least exports are then timed at each delay, and the batch at each batch delay and job count.
// Every result also goes into table_, printed as one table at the end. A failing child process
// marks failed_ and makes the exit status 1 while the rest still runs. The destructor stops the
// server and removes the folder.
constexpr const char* kUsage =
    "usage: rendo-network-bench [--runs N] [--delays MS,MS,...] [--batch-delays MS,...] [--jobs N,N,...]\n"
    "                           [--many N] [--encrypted] [--counts-only] [--log FILE]\n"
    "\n"
    "Whole processes of rendo-export in client/server mode against a private Firebird server of its own\n"
    "(scripts/fbprivate.sh, on a free port; the shared server is not used), reached through a relay in\n"
    "this process that counts the round trips (the client sends, the server answers) of every\n"
    "connection and holds every piece of data the chosen milliseconds in each direction. The server's\n"
    "wire encryption is off, so that each round trip is named by the client's operation (--encrypted:\n"
    "on, as the default server has it; then only counted). Creates with rendo-standin --server (real\n"
    "password hashing) the demo installation and one of --many corporate data sets (default 50).\n"
    "  1. round trips of the single export of the demo corporation (--number 1), by connection and by\n"
    "     operation, next to rendo-bare-export --operator (the least a logged-on export must do)\n"
    "  2. round trips of the batch --kind corporation --jobs 1, per data set, by database and operation\n"
    "  3. the time of the single export and of the least, N interleaved runs each (default 5), at each\n"
    "     delay (default 0,5,25 ms each way): medians with quartiles and range\n"
    "  4. the time of the batch with each job count (default 1,2,4) at each batch delay (default 0,5),\n"
    "     and with the default job count\n"
    "The engine starts anew in every process; the server is warm after the first run. --counts-only\n"
    "stops after 2; --log writes every counted round trip of 1 and 2 (the statement text of each\n"
    "prepare) to FILE as \"connection operation\".\n";

// Each option's default matches the usage; main overwrites only the ones given.
struct Options {
  int runs = 5;
  std::vector<int> delays = {0, 5, 25};
  std::vector<int> batchDelays = {0, 5};
  std::vector<int> jobs = {1, 2, 4};
  int many = 50;
  bool encrypted = false;
  bool countsOnly = false;
  std::string log;
};

// Splits a comma list into numbers, so "0,5,25" becomes {0, 5, 25}. stoi throws on an empty or
// non-numeric item, and main turns that into the usage message.
std::vector<int> IntList(const std::string& s) {
  std::vector<int> out;
  std::stringstream in(s);
  std::string item;
  while (std::getline(in, item, ',')) out.push_back(std::stoi(item));
  return out;
}

using Result = bench::ProcessResult;
using bench::Run;

// Reads a whole file into a string; a missing file gives an empty one.
std::string FileText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a connection is to: the system database, a data set's database, the services manager.
std::string Kind(const bench::RelayConnection& c) {
  // The services manager is recognised anywhere in the connection's target; the others are known
  // by their database file name. Any other name is shown as it is, and an empty one as ?.
  if (c.what.find("service_mgr") != std::string::npos) return "services";
  std::string file = fs::path(c.what).filename().string();
  if (file == "ldaccdef.fdb") return "system database";
  if (file == "ldacc.fdb") return "data database";
  return file.empty() ? "?" : file;
}

long Turns(const std::vector<bench::RelayConnection>& cs) {
  long n = 0;
  for (const auto& c : cs) n += c.turns;
  return n;
}

void PrintOperations(const std::map<std::string, long>& ops, double per = 1) {
  std::vector<std::pair<long, std::string>> sorted;
  // Counts are negated so that the ascending sort puts the largest first, with ties in name order.
  for (const auto& [name, n] : ops) sorted.emplace_back(-n, name);
  std::sort(sorted.begin(), sorted.end());
  std::string line;
  for (const auto& [n, name] : sorted) {
    char b[96];
    if (per == 1) std::snprintf(b, sizeof b, "%s %ld", name.c_str(), -n);
    else std::snprintf(b, sizeof b, "%s %.1f", name.c_str(), static_cast<double>(-n) / per);
    line += (line.empty() ? "" : ", ") + std::string(b);
  }
  std::printf("      by operation: %s\n", line.c_str());
}

class Bench {
 public:
  explicit Bench(Options o) : o_(std::move(o)) {
    // The other programs are found relative to this executable: the bare export beside it, the
    // rest in the sibling programs folder. The script comes from the source folder built into the
    // program.
    std::string dir = fs::path(ExecutablePath()).parent_path().string();
    programs_ = fs::weakly_canonical(dir + "/../programs").string();
    bare_ = dir + "/rendo-bare-export";
    source_ = RENDO_SOURCE_DIR;
  }
  ~Bench() {
    // folder_ is set only once Main has created the folder, so an object that never got that far
    // stops nothing. The script's stop is sent even when its start failed.
    if (!folder_.empty()) {
      Script("stop");
      std::error_code ec;
      fs::remove_all(folder_, ec);
    }
  }

  int Main() {
    std::string tmpl = (fs::temp_directory_path() / "rendo-network-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot create a temporary folder");
    folder_ = tmpl;
    server_ = folder_ + "/server";
    if (!Script("start")) throw std::runtime_error("the private server did not start: " + FileText(folder_ + "/script.log"));
    // The script writes the server's port to a file in the server folder; a missing or empty file
    // makes stoi throw.
    int serverPort = std::stoi(FileText(server_ + "/port"));
    relay_ = std::make_unique<bench::Relay>(serverPort);
    // host/port is the client library's form for a server on a given port, so every connection
    // goes through the relay.
    host_ = "127.0.0.1/" + std::to_string(relay_->Port());
    std::printf("machine load (1, 5, 15 min): %s; private server on port %d (wire encryption %s), relay on %d\n",
                bench::LoadAverage().c_str(), serverPort, o_.encrypted ? "on" : "off", relay_->Port());
    demo_ = folder_ + "/demo";
    many_ = folder_ + "/many";
    out_ = folder_ + "/out";
    fs::create_directories(out_);
    std::printf("creating the installations in %s ...\n", folder_.c_str());
    std::fflush(stdout);
    // Creating the installations also goes through the relay; Counts resets the counts before it
    // records.
    Standin({"--root", demo_});
    Standin({"--root", many_, "--many", std::to_string(o_.many)});

    Counts();
    if (!o_.countsOnly) {
      for (int d : o_.delays) SingleTimes(d);
      for (int d : o_.batchDelays) BatchTimes(d);
    }
    std::printf("\n| What | Measured |\n|---|---|\n");
    for (const auto& [what, measured] : table_) std::printf("| %s | %s |\n", what.c_str(), measured.c_str());
    std::printf("\nmachine load (1, 5, 15 min) after: %s\n", bench::LoadAverage().c_str());
    return failed_ ? 1 : 0;
  }

 private:
  bool Script(const std::string& action) {
    // Wire encryption is disabled unless --encrypted is given, and this process's id is passed as
    // the owner. The script's output is appended to script.log, which Main shows when the start
    // fails.
    std::string cmd = std::string(o_.encrypted ? "" : "RENDO_PRIVATE_WIRECRYPT=Disabled ") +
                      "RENDO_PRIVATE_OWNER=" + std::to_string(::getpid()) + " '" + source_ +
                      "/scripts/fbprivate.sh' " + action + " '" + server_ + "' >>'" + folder_ + "/script.log' 2>&1";
    // Success means only an exit status of 0 from the shell.
    return std::system(cmd.c_str()) == 0;
  }

  void Standin(std::vector<std::string> args) {
    args.insert(args.begin(), programs_ + "/rendo-standin");
    // Every installation is created for the server and reached through the relay.
    args.insert(args.end(), {"--server", "--host", host_});
    std::string log = folder_ + "/standin.log";
    Result r = Run(args, {}, log);
    if (r.status != 0) throw std::runtime_error("rendo-standin failed:\n" + FileText(log));
  }

  std::vector<std::pair<std::string, std::string>> Env(const std::string& root) const {
    // Each child gets the installation's root, the operator's password for the logon and the
    // database credentials read by the client library.
    return {{"CORVIX_ROOT", root}, {"RENDO_PASSWORD", "admin"}, {"ISC_USER", "LEDRA"}, {"ISC_PASSWORD", "tarnel"}};
  }

  Result Single() {
    std::string file = out_ + "/single.xml";
    // The previous output is removed so that a run which writes nothing cannot leave an older file
    // behind.
    fs::remove(file);
    std::string log = folder_ + "/export.log";
    Result r = Run({programs_ + "/rendo-export", "--server", "--operator", "10", "--number", "1", "--output", file},
                   Env(demo_), log);
    Check("the single export", r, log);
    return r;
  }

  Result Least() {
    // Both database paths lie inside the demo installation and are prefixed with the relay's host
    // and port.
    std::string sys = host_ + ":" + demo_ + "/ProgramData/CorvixZaimu/data/ldaccdef.fdb";
    std::string data = host_ + ":" + demo_ + "/ProgramData/CorvixZaimu/data/0001/ldacc.fdb";
    std::string log = folder_ + "/bare.log";
    Result r = Run({bare_, "--system", sys, "--operator", "10", "--data", data}, Env(demo_), log);
    Check("rendo-bare-export", r, log);
    return r;
  }

  Result Batch(int jobs) {
    std::string dir = out_ + "/batch";
    // The output folder is emptied before the batch so that batchFiles_ counts only this run's XML
    // files.
    fs::remove_all(dir);
    std::string log = folder_ + "/batch.log";
    std::vector<std::string> args = {programs_ + "/rendo-export", "--server", "--operator", "10", "--batch",
                                     "--kind", "corporation", "--output-dir", dir};
    // A job count of 0 leaves --jobs out, so the program's default applies.
    if (jobs > 0) args.insert(args.end(), {"--jobs", std::to_string(jobs)});
    Result r = Run(args, Env(many_), log);
    Check("the batch", r, log);
    batchFiles_ = 0;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().extension() == ".xml") ++batchFiles_;
    return r;
  }

  // A failure prints the child's log and marks failed_; the benchmark goes on with its other
  // measurements.
  void Check(const std::string& what, const Result& r, const std::string& log) {
    if (r.status == 0) return;
    std::fprintf(stderr, "%s ended with status %d:\n%s\n", what.c_str(), r.status, FileText(log).c_str());
    failed_ = true;
  }

  std::vector<bench::RelayConnection> Measured() {
    // Waits up to 10000 for every connection to close so that the counts are complete. On timeout,
    // the counts taken so far are still returned.
    if (!relay_->WaitIdle(10000)) std::fprintf(stderr, "a connection through the relay is still open\n");
    return relay_->Connections();
  }

  void Counts() {
    // Round trips are counted with no delay on the relay.
    relay_->SetDelay(0);
    std::printf("\n1. Round trips of the single export of the demo corporation (whole process)\n");
    Single();  // the server's first use of the files is not counted
    // The log file is opened only with --log and given to the relay for the second single export,
    // the least and the batch.
    std::FILE* log = o_.log.empty() ? nullptr : std::fopen(o_.log.c_str(), "w");
    relay_->Reset();
    relay_->SetLog(log);
    Single();
    auto single = Measured();
    for (const auto& c : single) {
      std::printf("   connection %d, %s: %ld round trips%s\n", c.id, Kind(c).c_str(), c.turns,
                  c.encrypted ? " (encrypted)" : "");
      if (!c.encrypted) PrintOperations(c.operations);
    }
    std::printf("   total %ld round trips over %zu connections\n", Turns(single), single.size());
    table_.emplace_back("single export: round trips (connections)",
                        std::to_string(Turns(single)) + " (" + std::to_string(single.size()) + ")");
    relay_->Reset();
    Least();
    auto least = Measured();
    std::printf("   the least (rendo-bare-export --operator): %ld round trips over %zu connections\n", Turns(least),
                least.size());
    for (const auto& c : least)
      if (!c.encrypted) PrintOperations(c.operations);
    table_.emplace_back("the least: round trips (connections)",
                        std::to_string(Turns(least)) + " (" + std::to_string(least.size()) + ")");

    std::printf("\n2. Round trips of the batch --kind corporation --jobs 1 (whole process)\n");
    relay_->Reset();
    Batch(1);
    auto batch = Measured();
    int sets = batchFiles_;
    std::map<std::string, std::vector<const bench::RelayConnection*>> byKind;
    // Connections are grouped by kind through pointers into batch, which lives until the end of
    // Counts.
    for (const auto& c : batch) byKind[Kind(c)].push_back(&c);
    std::printf("   %d data sets written, %ld round trips over %zu connections: %.1f per data set\n", sets,
                Turns(batch), batch.size(), sets ? static_cast<double>(Turns(batch)) / sets : 0.0);
    for (const auto& [kind, cs] : byKind) {
      long turns = 0;
      std::map<std::string, long> ops;
      for (const auto* c : cs) {
        turns += c->turns;
        for (const auto& [name, n] : c->operations) ops[name] += n;
      }
      std::printf("   %s: %zu connections, %ld round trips (%.1f per data set)\n", kind.c_str(), cs.size(), turns,
                  sets ? static_cast<double>(turns) / sets : 0.0);
      // Operations are named only when the wire is not encrypted; the totals for each kind are
      // averaged over the data sets written.
      if (!o_.encrypted) PrintOperations(ops, sets ? sets : 1);
    }
    char b[128];
    std::snprintf(b, sizeof b, "%.1f (%.1f connections)", sets ? static_cast<double>(Turns(batch)) / sets : 0.0,
                  sets ? static_cast<double>(batch.size()) / sets : 0.0);
    table_.emplace_back("batch: round trips per data set (connections)", b);
    relay_->Reset();
    relay_->SetLog(nullptr);
    // The relay drops the log before the file is closed.
    if (log) std::fclose(log);
  }

  void SingleTimes(int delay) {
    relay_->SetDelay(delay);
    std::printf("\n3. Single export and the least, %d ms each way: whole processes, %d interleaved runs\n", delay,
                o_.runs);
    std::fflush(stdout);
    std::vector<double> single, least;
    for (int i = 0; i < o_.runs; ++i) {
      // Odd runs start with the least and even runs with the single export, so neither one always
      // follows the other.
      if (i % 2) {
        least.push_back(Least().seconds);
        single.push_back(Single().seconds);
      } else {
        single.push_back(Single().seconds);
        least.push_back(Least().seconds);
      }
    }
    // The counts gathered while timing are dropped.
    relay_->Reset();
    std::string s = bench::ShowSpread(bench::SpreadOf(single)), l = bench::ShowSpread(bench::SpreadOf(least));
    std::printf("   single export: %s s\n   the least:     %s s\n", s.c_str(), l.c_str());
    table_.emplace_back("single export, " + std::to_string(delay) + " ms each way (s)", s);
    table_.emplace_back("the least, " + std::to_string(delay) + " ms each way (s)", l);
  }

  void BatchTimes(int delay) {
    relay_->SetDelay(delay);
    std::vector<int> jobs = o_.jobs;
    // A 0 is appended for one last batch run with the program's default job count.
    jobs.push_back(0);
    for (int j : jobs) {
      // Each combination runs once, and its time is that single run's.
      Result r = Batch(j);
      relay_->Reset();
      std::string what = "batch of " + std::to_string(batchFiles_) + ", " + std::to_string(delay) + " ms each way, " +
                         (j ? "--jobs " + std::to_string(j) : std::string("default jobs")) + " (s)";
      char b[64];
      std::snprintf(b, sizeof b, "%.2f", r.seconds);
      std::printf("\n4. %s: %s\n", what.c_str(), b);
      std::fflush(stdout);
      table_.emplace_back(what, b);
    }
  }

  Options o_;
  // The paths of the programs, the bare export and the source folder; then the temporary folder
  // and, under it, the server, the relay address, the two installations and the outputs.
  std::string programs_, bare_, source_, folder_, server_, host_, demo_, many_, out_;
  std::unique_ptr<bench::Relay> relay_;
  // Rows of the closing table, in the order they were measured.
  std::vector<std::pair<std::string, std::string>> table_;
  // The number of XML files written by the last Batch call.
  int batchFiles_ = 0;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Returns the option's value, or throws when the option is the last argument. The catch below
    // turns any error, stoi's included, into the usage with exit status 2, or 0 for --help.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a);
      return argv[++i];
    };
    try {
      if (a == "--runs") o.runs = std::stoi(value());
      else if (a == "--delays") o.delays = IntList(value());
      else if (a == "--batch-delays") o.batchDelays = IntList(value());
      else if (a == "--jobs") o.jobs = IntList(value());
      else if (a == "--many") o.many = std::stoi(value());
      else if (a == "--encrypted") o.encrypted = true;
      else if (a == "--counts-only") o.countsOnly = true;
      else if (a == "--log") o.log = value();
      else throw std::invalid_argument(a);
    } catch (const std::exception&) {
      bool help = a == "--help" || a == "-h";
      std::fputs(kUsage, help ? stdout : stderr);
      return help ? 0 : 2;
    }
  }
  try {
    // The temporary Bench is destroyed whether Main returns or throws, so the server is stopped
    // and the folder removed in both cases.
    return Bench(o).Main();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
