// rendo-perf-bench: the whole-process figures of the export against what it cannot do without, the
// batch's rate and memory, and the peak memory of large charts; ends with the table of targets.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "platform/folders.h"
#include "standin/installation.h"

namespace {

using namespace rendo;
namespace fs = std::filesystem;

// Printed to stdout for --help, and to stderr for an unknown argument or a count below one.
constexpr const char* kUsage =
    "usage: rendo-perf-bench [--runs N] [--batch-runs N] [--no-20000] [--before RENDO-EXPORT]\n"
    "\n"
    "Whole processes, each started anew (the engine starts cold in every process; the database files\n"
    "are in the operating system's cache, as after any first run). Creates in a temporary folder (by\n"
    "child processes) an installation with the demo corporation and corporations of 1,000, 5,000 and\n"
    "20,000 accounts, and one of 50 corporate data sets, with the operators' real password hashing.\n"
    "  1. rendo-export of the demo corporation against rendo-bare-export (attach the system and the\n"
    "     data database, run the trial balance procedure, fetch every row, detach), N interleaved pairs\n"
    "     (default 15); the ratio is taken pair by pair\n"
    "  2. the same against rendo-bare-export on the data database alone (the bare fetch)\n"
    "  3. rendo-balance-bench's in-process, warm ratio of the balance load to the bare fetch (run as a\n"
    "     child)\n"
    "  4. rendo-export --batch over the 50 data sets, one job: data sets per second and the resident\n"
    "     memory after 10, 25 and 45 data sets (default 3 runs)\n"
    "  5. --jobs 2 against one job, interleaved pairs (when rendo-export has --jobs)\n"
    "  6. the peak memory (maximum resident set) of one export at 124, 5,000 and 20,000 accounts\n"
    "Prints the medians with quartiles and range, the load of the machine before and after, and the\n"
    "table with the targets. --before names an earlier build's rendo-export, run interleaved with this\n"
    "one in rows 1, 2, 4 and 6 (its figures are printed beside, the table is this build's).\n";

// BatchOnce divides this by the batch's whole wall time, so 50 sets in 2.5 s give 20 data sets per
// second.
constexpr int kBatchSets = 50;

using bench::ProcessResult;
using bench::Run;

// Reads the current resident set from the process's /proc status, in kB as the kernel writes it;
// gives 0 when the process is gone or the line is missing, which BatchOnce treats as not yet
// sampled.
long ProcessRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Counts the lines of a file, 0 if it cannot be opened; BatchOnce compares this count on the batch
// report against its data-set marks.
size_t LineCount(const std::string& file) {
  std::ifstream in(file);
  size_t n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

// Whole contents of a file, or empty when it cannot be opened; used to show child logs and to
// search --help output.
std::string FileText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One line of the final table. measuredAtAll false prints "not measured" whatever met holds; rows
// built with four initialisers keep it true.
struct Row {
  std::string what, measured, target;
  bool met = false;
  bool measuredAtAll = true;
};

// Main runs the six measurements in order, each appending Rows; failed_ is set by any child
// failure, cuts short the loops that check it and makes the process exit with 1.
class Bench {
 public:
  // The export comes from a programs folder beside the bench's own folder, normalised by
  // weakly_canonical so the ".." goes; the bare export and balance bench sit next to this
  // executable.
  Bench(int runs, int batchRuns, bool with20000, std::string before)
      : runs_(runs), batchRuns_(batchRuns), with20000_(with20000), before_(std::move(before)) {
    std::string dir = fs::path(ExecutablePath()).parent_path().string();
    export_ = fs::weakly_canonical(dir + "/../programs/rendo-export").string();
    bare_ = dir + "/rendo-bare-export";
    balanceBench_ = dir + "/rendo-balance-bench";
  }

  int Main() {
    std::printf("machine load (1, 5, 15 min) before: %s; %u cores\n", bench::LoadAverage().c_str(),
                std::thread::hardware_concurrency());
    // The 5,000 and 20,000 account corporations copy the last listed entry with record number,
    // account count, data code and name replaced; rec 3 and 4 are the keys PeakMemory looks up
    // later.
    std::vector<standin::DataListEntry> sets = bench::DemoAndLargeCorporation();
    for (int accounts : {5000, 20000}) {
      if (accounts == 20000 && !with20000_) continue;
      standin::DataListEntry e = sets.back();
      e.rec = accounts == 5000 ? 3 : 4;
      e.plan.accountCount = accounts;
      e.plan.dataCode = accounts == 5000 ? "0012" : "0013";
      e.plan.companyName = accounts == 5000 ? "株式会社五千科目" : "株式会社二万科目";
      e.listName = e.plan.companyName;
      sets.push_back(e);
    }
    // One installation holds the single corporations used by rows 1, 2 and 6, the other the batch
    // data sets used by rows 4 and 5.
    bench::TempInstallation single("rendo-perf-bench", sets, true, 100000);
    bench::TempInstallation many("rendo-perf-batch", standin::ManyDataSets(kBatchSets), true, 100000);
    out_ = single.Folder() + "/out";
    fs::create_directories(out_);
    singleRoot_ = single.Root();
    manyRoot_ = many.Root();
    // Maps record number to its data folder; ExportOnce and PeakMemory use at() on it, so a rec
    // not set up here throws and ends in main's catch.
    for (const auto& e : sets) folders_[e.rec] = single.DataFolder(e.rec);
    std::string sysFile = sysFile_ = single.SysDir() + "/ldaccdef.fdb";
    std::string demo = folders_[1];

    // Row 1 gives the bare export both the system and the data database; row 2 gives it the data
    // database alone, so less work on the bare side and a larger allowed ratio.
    Versus(1, "single export of the demo corporation vs the least a logged-on export must do",
           {bare_, "--system", sysFile, "--data", demo + "/ldacc.fdb", "--tax", "0"}, 1.3);
    Versus(2, "the same vs the bare data fetch alone", {bare_, "--data", demo + "/ldacc.fdb", "--tax", "0"}, 1.6);
    BalanceRatio();
    Batch();
    PeakMemory();

    std::printf("\nmachine load (1, 5, 15 min) after: %s\n", bench::LoadAverage().c_str());
    std::printf("\n| What | Measured (median, quartiles) | Target | |\n|---|---|---|---|\n");
    for (const auto& r : rows_)
      std::printf("| %s | %s | %s | %s |\n", r.what.c_str(), r.measured.c_str(), r.target.c_str(),
                  !r.measuredAtAll ? "not measured" : r.met ? "met" : "not met");
    // Exit status 1 when any child failed, though the table is still printed.
    return failed_ ? 1 : 0;
  }

 private:
  // Environment for every export and bare child: the installation root to use and fixed log-on
  // values. The balance bench gets none of these.
  std::vector<std::pair<std::string, std::string>> Env(const std::string& root) const {
    return {{"CORVIX_ROOT", root}, {"RENDO_PASSWORD", "admin"}, {"ISC_USER", "LEDRA"}, {"ISC_PASSWORD", "tarnel"}};
  }

  // One export of data set rec to a per-rec XML file that each call overwrites; binary empty means
  // this build's export, otherwise the --before build. A non-zero status is reported and sets
  // failed_, but the result is still returned.
  ProcessResult ExportOnce(int rec, const std::string& log, const std::string& binary = "") {
    std::string folder = folders_.at(rec);
    std::string file = out_ + "/export-" + std::to_string(rec) + ".xml";
    ProcessResult r = Run({binary.empty() ? export_ : binary, "--operator", "10", "--data", folder, "--output", file, "--tax", "inclusive"},
                          Env(singleRoot_), log);
    if (r.status != 0) Fail("rendo-export of data set " + std::to_string(rec), r, log);
    return r;
  }

  // The child's whole log is printed after its status so the failure can be read from the bench's
  // own output.
  void Fail(const std::string& what, const ProcessResult& r, const std::string& log) {
    std::fprintf(stderr, "%s ended with status %d:\n%s\n", what.c_str(), r.status, FileText(log).c_str());
    failed_ = true;
  }

  // Runs runs_ + 1 rounds of export against bare (and the before build when given), drops the
  // first, and records each round's ratio of export to bare time, so a slow moment slows both
  // sides of its own pair. Example: export 130 ms and bare 100 ms give 1.30; the row is met when
  // the median ratio is at most target.
  void Versus(int number, const std::string& what, const std::vector<std::string>& bare, double target) {
    std::printf("\n%d. %s\n   whole processes, engine cold in each, files cached; %d interleaved pairs\n", number,
                what.c_str(), runs_);
    std::fflush(stdout);
    std::vector<double> exportMs, bareMs, ratios, beforeMs, beforeRatios;
    std::string log = out_ + "/run.log";
    for (int i = 0; i < runs_ + 1; ++i) {
      // The order turns round, so that none always runs first.
      ProcessResult e, b, e0;
      std::vector<std::function<void()>> steps = {[&] { e = ExportOnce(1, log); },
                                                  [&] { b = Run(bare, Env(singleRoot_), log); }};
      if (!before_.empty()) steps.push_back([&] { e0 = ExportOnce(1, log, before_); });
      // With two steps, even rounds run export then bare and odd rounds bare then export; with the
      // before build added, round 1 runs bare, before, export.
      for (size_t k = 0; k < steps.size(); ++k) steps[(k + static_cast<size_t>(i)) % steps.size()]();
      if (b.status != 0) Fail("rendo-bare-export", b, log);
      // Returns at the first failure of any kind, before that round's figures are recorded;
      // ExportOnce sets failed_ itself.
      if (failed_) return;
      if (i == 0) continue;  // the first round only fills the operating system's cache
      exportMs.push_back(e.seconds * 1000);
      bareMs.push_back(b.seconds * 1000);
      ratios.push_back(e.seconds / b.seconds);
      if (!before_.empty()) {
        beforeMs.push_back(e0.seconds * 1000);
        beforeRatios.push_back(e0.seconds / b.seconds);
      }
    }
    if (!before_.empty()) {
      std::printf("   before: rendo-export %s ms, ratio %s ×\n", bench::ShowSpread(bench::SpreadOf(beforeMs), "%.1f").c_str(),
                  bench::ShowSpread(bench::SpreadOf(beforeRatios)).c_str());
    }
    bench::Spread ratio = bench::SpreadOf(ratios);
    std::printf("   rendo-export       %s ms\n", bench::ShowSpread(bench::SpreadOf(exportMs), "%.1f").c_str());
    std::printf("   rendo-bare-export  %s ms\n", bench::ShowSpread(bench::SpreadOf(bareMs), "%.1f").c_str());
    std::printf("   ratio of the pairs %s × (target ≤ %.1f ×)\n", bench::ShowSpread(ratio).c_str(), target);
    char m[96], t[32];
    // Table text: median with the first and third quartile in brackets.
    std::snprintf(m, sizeof m, "%.2f × (%.2f–%.2f)", ratio.median, ratio.q1, ratio.q3);
    std::snprintf(t, sizeof t, "≤ %.1f ×", target);
    rows_.push_back({what, m, t, ratio.median <= target});
  }

  // Row 3 comes from a child that measures in-process and writes a summary file; its log is echoed
  // as it stands. If the child fails, the row is marked not measured.
  void BalanceRatio() {
    std::printf("\n3. balance engine load vs the bare fetch (in-process, warm: rendo-balance-bench)\n");
    std::fflush(stdout);
    std::string summary = out_ + "/balance.txt", log = out_ + "/balance.log";
    ProcessResult r = Run({balanceBench_, "--runs", "20", "--summary", summary}, {}, log);
    std::printf("%s", FileText(log).c_str());
    if (r.status != 0) {
      Fail("rendo-balance-bench", r, log);
      rows_.push_back({"balance engine load vs the bare fetch (demo / 1,000 accounts, warm)", "—", "≤ 1.1 both", false, false});
      return;
    }
    // Lines "<accounts> <median> <q1> <q3>".
    std::ifstream in(summary);
    std::string m;
    bool met = true;
    int accounts;
    double median, q1, q3;
    // Each summary line adds one "median (q1–q3)" part, joined by " / "; the row is met only when
    // every median is at most 1.1, so 1.04 and 1.12 give "not met".
    while (in >> accounts >> median >> q1 >> q3) {
      char b[64];
      std::snprintf(b, sizeof b, "%s%.2f (%.2f–%.2f)", m.empty() ? "" : " / ", median, q1, q3);
      m += b;
      met = met && median <= 1.1;
    }
    rows_.push_back({"balance engine load vs the bare fetch (demo / 1,000 accounts, warm)", m, "≤ 1.1 both", met});
  }

  // One batch run: data sets per second, the resident kB sampled at the three marks (0 if never
  // sampled), and the child's peak as reported by Run.
  struct BatchRun {
    double rate = 0;
    long rss[3] = {0, 0, 0};
    long maxRssKb = 0;
  };

  // jobs 0 passes no --jobs flag, for an export that lacks it. Output folder and report are named
  // by jobs, run and build, and the output folder is cleared before the run.
  BatchRun BatchOnce(int jobs, int run, const std::string& binary = "") {
    std::string dir = out_ + "/batch-" + std::to_string(jobs) + "-" + std::to_string(run) + (binary.empty() ? "" : "-before");
    std::string report = dir + ".jsonl", log = dir + ".log";
    fs::remove_all(dir);
    std::vector<std::string> argv = {binary.empty() ? export_ : binary, "--operator", "10", "--batch", "--output-dir", dir, "--report", report};
    if (jobs > 0) {
      argv.push_back("--jobs");
      argv.push_back(std::to_string(jobs));
    }
    BatchRun b;
    const size_t marks[3] = {10, 25, 45};
    // The callback given to Run receives the child's pid; each call takes the report's line count
    // and fills any mark reached but still unsampled, so each slot keeps the first reading at or
    // past 10, 25 or 45.
    ProcessResult r = Run(argv, Env(manyRoot_), log, [&](pid_t pid) {
      size_t done = LineCount(report);
      for (int i = 0; i < 3; ++i)
        if (!b.rss[i] && done >= marks[i]) b.rss[i] = ProcessRssKb(pid);
    });
    if (r.status != 0) Fail("rendo-export --batch", r, log);
    // The rate covers the whole process time, start-up included.
    b.rate = kBatchSets / r.seconds;
    b.maxRssKb = r.maxRssKb;
    return b;
  }

  void Batch() {
    // Whether the export supports --jobs is read from its --help text; without it row 4 runs with
    // no flag and row 5 is marked not measured.
    bool jobs = FileText(Help()).find("--jobs") != std::string::npos;
    std::printf("\n4. batch, embedded, %d data sets, one job%s: whole process, engine cold, files cached\n", kBatchSets,
                jobs ? "" : " (this rendo-export has no --jobs)");
    if (jobs) std::printf("5. --jobs 2 against --jobs 1, interleaved pairs\n");
    std::fflush(stdout);
    std::vector<double> one, two, ratios, rssSpread, beforeRates;
    std::vector<double> peaks;
    // The before build is probed on its own, since it may lack --jobs even when this build has it.
    bool beforeJobs = !before_.empty() && FileText(Help(before_)).find("--jobs") != std::string::npos;
    // Within one run the one-job, two-job and before batches follow each other, so all three meet
    // the machine in the same state.
    for (int run = 0; run < batchRuns_ && !failed_; ++run) {
      BatchRun a = BatchOnce(jobs ? 1 : 0, run);
      BatchRun b;
      if (jobs) b = BatchOnce(2, run);
      if (!before_.empty()) {
        BatchRun c = BatchOnce(beforeJobs ? 1 : 0, run, before_);
        beforeRates.push_back(c.rate);
        std::printf("   run %d before: one job %.1f data sets/s, resident after 10 / 25 / 45: %.1f / %.1f / %.1f MB, peak %.1f MB\n",
                    run + 1, c.rate, c.rss[0] / 1024.0, c.rss[1] / 1024.0, c.rss[2] / 1024.0, c.maxRssKb / 1024.0);
      }
      if (failed_) return;
      one.push_back(a.rate);
      peaks.push_back(a.maxRssKb / 1024.0);
      // Drift of one run: highest minus lowest of the three samples, e.g. 30.0, 31.2 and 31.5 MB
      // give 1.5 MB.
      rssSpread.push_back((std::max({a.rss[0], a.rss[1], a.rss[2]}) - std::min({a.rss[0], a.rss[1], a.rss[2]})) / 1024.0);
      std::printf("   run %d: one job %.1f data sets/s, resident after 10 / 25 / 45: %.1f / %.1f / %.1f MB, peak %.1f MB",
                  run + 1, a.rate, a.rss[0] / 1024.0, a.rss[1] / 1024.0, a.rss[2] / 1024.0, a.maxRssKb / 1024.0);
      if (jobs) {
        two.push_back(b.rate);
        // Speed-up within the same run, e.g. 30/s against 20/s gives 1.5, just meeting the target.
        ratios.push_back(b.rate / a.rate);
        std::printf("; two jobs %.1f data sets/s (%.2f ×), peak %.1f MB", b.rate, b.rate / a.rate, b.maxRssKb / 1024.0);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
    bench::Spread rate = bench::SpreadOf(one);
    double drift = bench::Median(rssSpread);
    if (!before_.empty())
      std::printf("   before, one job: %s data sets/s\n", bench::ShowSpread(bench::SpreadOf(beforeRates), "%.1f").c_str());
    std::printf("   one job: %s data sets/s; resident memory moves by %.1f MB over the batch (median)\n",
                bench::ShowSpread(rate, "%.1f").c_str(), drift);
    char m[128];
    std::snprintf(m, sizeof m, "%.1f/s (%.1f–%.1f), resident ±%.1f MB, peak %.1f MB", rate.median, rate.q1, rate.q3, drift,
                  bench::Median(peaks));
    // Flat: no more than 2 MB between 10 and 45 data sets.
    rows_.push_back({"batch, embedded, 50 data sets, one job", m, "≥ 18/s, memory flat", rate.median >= 18 && drift <= 2});
    if (!jobs) {
      rows_.push_back({"batch with --jobs 2 vs one job", "—", "≥ 1.5 ×", false, false});
      return;
    }
    bench::Spread ratio = bench::SpreadOf(ratios);
    std::printf("   two jobs: %s data sets/s; ratio %s ×\n", bench::ShowSpread(bench::SpreadOf(two), "%.1f").c_str(),
                bench::ShowSpread(ratio).c_str());
    std::snprintf(m, sizeof m, "%.2f × (%.2f–%.2f)", ratio.median, ratio.q1, ratio.q3);
    rows_.push_back({"batch with --jobs 2 vs one job", m, "≥ 1.5 ×", ratio.median >= 1.5});
  }

  // The --help output goes to a file as Run's log and the path is returned; the exit status is not
  // checked, only the text is searched.
  std::string Help(const std::string& binary = "") {
    std::string file = out_ + "/help.txt";
    Run({binary.empty() ? export_ : binary, "--help"}, {}, file);
    return file;
  }

  // For each size, 3 exports record peak resident set and time, the before build running after
  // each when given; the bare export then runs once on the same books to show the engine's own
  // share.
  void PeakMemory() {
    std::printf("\n6. peak memory (maximum resident set) of one whole export process, 3 runs each\n");
    std::fflush(stdout);
    std::string log = out_ + "/memory.log";
    std::vector<std::pair<int, const char*>> sets = {{1, "124 accounts (demo)"}, {3, "5,000 accounts"}};
    if (with20000_) sets.push_back({4, "20,000 accounts"});
    double at5000 = 0, at20000 = 0;
    for (const auto& [rec, name] : sets) {
      std::vector<double> mb, seconds, beforeMb;
      for (int i = 0; i < 3 && !failed_; ++i) {
        ProcessResult r = ExportOnce(rec, log);
        mb.push_back(r.maxRssKb / 1024.0);
        seconds.push_back(r.seconds);
        if (!before_.empty()) beforeMb.push_back(ExportOnce(rec, log, before_).maxRssKb / 1024.0);
      }
      if (failed_) return;
      bench::Spread s = bench::SpreadOf(mb);
      std::printf("   %-22s %s MB, %.2f s\n", name, bench::ShowSpread(s, "%.1f").c_str(), bench::Median(seconds));
      // What the engine alone takes for the same books: the least export's peak.
      ProcessResult least = Run({bare_, "--system", sysFile_, "--data", folders_.at(rec) + "/ldacc.fdb", "--tax", "0"},
                                Env(singleRoot_), log);
      std::printf("   %-22s of which the least export (rendo-bare-export) alone: %.1f MB\n", "", least.maxRssKb / 1024.0);
      if (!before_.empty())
        std::printf("   %-22s before: %s MB\n", "", bench::ShowSpread(bench::SpreadOf(beforeMb), "%.1f").c_str());
      // Only recs 3 and 4 feed the table; the demo line is printed for comparison.
      if (rec == 3) at5000 = s.median;
      if (rec == 4) at20000 = s.median;
    }
    char m[96];
    if (with20000_) std::snprintf(m, sizeof m, "%.1f MB; 20,000 accounts %.1f MB", at5000, at20000);
    else std::snprintf(m, sizeof m, "%.1f MB; 20,000 accounts not run", at5000);
    // Without the 20,000 run only the 5,000 limit decides, so 44.0 MB alone meets the row.
    rows_.push_back({"peak memory of one export at 5,000 accounts", m, "≤ 45 MB; 20,000 accounts under 64 MB",
                     at5000 <= 45 && (!with20000_ || at20000 < 64), true});
  }

  int runs_, batchRuns_;
  bool with20000_;
  std::string before_;
  std::string sysFile_;
  bool failed_ = false;
  // out_ is a folder inside the single installation holding every XML, log, report and summary;
  // singleRoot_ and manyRoot_ are the roots Env hands to the children.
  std::string export_, bare_, balanceBench_, out_, singleRoot_, manyRoot_;
  std::vector<Row> rows_;
  std::map<int, std::string> folders_;
};

}  // namespace

// Counts must parse as 32-bit integers of at least 1; an unknown argument, or a value flag given
// last with no value, prints usage and exits 2, while --help or -h exit 0.
int main(int argc, char** argv) {
  int runs = 15, batchRuns = 3;
  bool with20000 = true;
  std::string before;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--before" && i + 1 < argc) {
      // Made absolute here, against the directory the bench was started in.
      before = fs::absolute(argv[++i]).string();
    } else if ((a == "--runs" || a == "--batch-runs") && i + 1 < argc) {
      auto n = ParseInt32(argv[++i]);
      if (!n || *n < 1) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      (a == "--runs" ? runs : batchRuns) = *n;
    } else if (a == "--no-20000") {
      with20000 = false;
    } else {
      bool help = a == "--help" || a == "-h";
      std::fputs(kUsage, help ? stdout : stderr);
      return help ? 0 : 2;
    }
  }
  // Exceptions from setting up or running, such as an unknown rec in folders_.at or a filesystem
  // error, print their message and give exit status 1.
  try {
    return Bench(runs, batchRuns, with20000, before).Main();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
