// rendo-batch-bench: exports the 50 data sets of a many-data-set installation in one batch on the
// headless command's road (one logon, each data set connected, checked, built, saved and released)
// and reports data sets per second and the process's memory as the batch goes on.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/folders.h"
#include "pipeline/batch_export.h"

namespace {

using namespace rendo;

// Benchmarks the in-process batch export over a throw-away installation of kDataSets corporate
// data sets. main strips --jobs, lets ParseRuns handle --runs, creates the installation in a child
// process and points the program's folders at it. It then calls RunBatchExport once per run, each
// run with its own output folder. A per-item callback counts finished data sets, reports failures
// and samples resident memory from /proc/self/status after 10, 25 and 50 items, while wall and CPU
// time around each call give the two rates. A run that selects other than 50 data sets, or fails
// any of them, ends the program with status 1 before the summary.
constexpr int kDataSets = 50;
constexpr const char* kUsage =
    "usage: rendo-batch-bench [--runs N] [--jobs N]\n"
    "\n"
    "In-process: the batch's road from the logon to its removal (the selection, and per data set the\n"
    "state check, connect and mark in use, authority, version, build, save, release), without the\n"
    "process's start; the engine starts cold in the first run and is warm in the later ones. Creates in\n"
    "a temporary folder an installation of 50 corporate data sets (rendo-standin --many 50; made by a\n"
    "child process), then runs the batch export over all of them N times (default 3) in this process,\n"
    "as rendo-export --batch --jobs N does (default 1), and prints for each run the data sets per\n"
    "second and the resident memory after 10, 25 and 50 data sets; then the median rate with quartiles\n"
    "and range (target at least 18 per second on the embedded engine, one job), the rate per second of\n"
    "the process's CPU time (less dependent on what else runs on the machine) and the peak memory of\n"
    "the process. rendo-perf-bench times the same batch as whole processes.\n";

// A value of /proc/self/status in kB (VmRSS, VmHWM); 0 when missing.
long StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return 0;
}

double Mb(long kb) { return kb / 1024.0; }

// User and system time of the whole process (every thread of the engine included), in seconds.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Microseconds are scaled to seconds, so 2 s and 500000 µs give 2.5.
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3, jobs = 1;
  std::vector<char*> args;
  // --jobs is taken out before ParseRuns, which rejects every argument other than --runs. argv[0]
  // stays in args because ParseRuns starts at index 1.
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--jobs" && i + 1 < argc) {
      auto n = ParseInt32(argv[++i]);
      // A non-integer or a count below 1 prints the usage and exits with 2.
      if (!n || *n < 1) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      jobs = *n;
    } else {
      args.push_back(argv[i]);
    }
  }
  // A status of 0 or more means help or an error and ends the program. -1 means go on with runs
  // set, 3 by default.
  if (int status = bench::ParseRuns(static_cast<int>(args.size()), args.data(), kUsage, runs, 3); status >= 0)
    return status;
  try {
    bench::TempInstallation install("rendo-batch-bench", standin::ManyDataSets(kDataSets), true);
    ::setenv("CORVIX_ROOT", install.Root().c_str(), 1);
    SetFolders(DetectFolders(ExecutablePath()));
    std::vector<double> rates, cpuRates;
    std::vector<long> after10, after50;
    for (int run = 1; run <= runs; ++run) {
      wizard::BatchOptions o;
      o.logon.executablePath = ExecutablePath();
      o.logon.operatorCode = "10";
      o.logon.password = "admin";
      o.jobs = jobs;
      // Each run writes to its own folder, out1, out2 and so on, so files of an earlier run are
      // never overwritten.
      o.outputDir = install.Folder() + "/out" + std::to_string(run);
      std::filesystem::create_directories(o.outputDir);
      int done = 0, failed = 0;
      long memory[3] = {0, 0, 0};
      o.finished = [&](const wizard::BatchItem& item) {
        ++done;
        if (item.status != wizard::BatchStatus::Ok) {
          ++failed;
          std::fprintf(stderr, "%d %s: %s %s\n", item.number, item.company.c_str(), wizard::BatchStatusName(item.status),
                       item.reason.c_str());
        }
        // done counts every finished item, failed or not, so the samples follow the 10th, 25th and
        // 50th item whatever their outcome. A run that stops short leaves the later samples at 0.
        if (done == 10) memory[0] = StatusKb("VmRSS");
        if (done == 25) memory[1] = StatusKb("VmRSS");
        if (done == kDataSets) memory[2] = StatusKb("VmRSS");
      };
      auto start = std::chrono::steady_clock::now();
      double cpuStart = CpuSeconds();
      wizard::BatchOutcome outcome = wizard::RunBatchExport(o);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      double cpu = CpuSeconds() - cpuStart;
      if (outcome.items.size() != kDataSets || failed > 0) {
        std::fprintf(stderr, "run %d: %zu data sets selected, %d not written\n", run, outcome.items.size(), failed);
        return 1;
      }
      // Rates are data sets per second of wall time: 50 in 2.5 s gives 20.
      double rate = kDataSets / seconds;
      rates.push_back(rate);
      // CPU time counts every thread of the process, so with several jobs it can exceed the wall
      // time and this rate then falls below the wall rate.
      cpuRates.push_back(kDataSets / cpu);
      after10.push_back(memory[0]);
      after50.push_back(memory[2]);
      std::printf("run %d: %d data sets in %.2f s, %.1f data sets per second (%.2f s of CPU, %.1f per CPU second); "
                  "resident memory after 10 / 25 / 50: %.1f / %.1f / %.1f MB\n",
                  run, kDataSets, seconds, rate, cpu, kDataSets / cpu, Mb(memory[0]), Mb(memory[1]), Mb(memory[2]));
      std::fflush(stdout);
    }
    std::printf("%d job(s): %s data sets per second (target at least 18 with one job); %.1f per second of CPU time\n",
                jobs, bench::ShowSpread(bench::SpreadOf(rates), "%.1f").c_str(), bench::Median(cpuRates));
    // runs is at least 1, so both vectors hold a value. The first run's early sample set against
    // the last run's late one shows memory kept across runs.
    std::printf("resident memory after 10 data sets of the first run %.1f MB, after 50 of the last run %.1f MB\n",
                Mb(after10.front()), Mb(after50.back()));
    // VmHWM is this process's peak resident size; the installation was created in a child and is
    // not part of it.
    std::printf("peak memory of the process (VmHWM): %.1f MB\n", Mb(StatusKb("VmHWM")));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
