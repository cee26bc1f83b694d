// rendo-balance-bench: times LoadZaimuData against the bare fetch of the trial balance procedure's
// rows through the same access layer, on the demo corporation and on a corporation of 1,000 accounts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/system_def.h"
#include "balance/balance_loader.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "standin/installation.h"
#include "bench/bench_support.h"

namespace {

using namespace rendo;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: rendo-balance-bench [--runs N] [--summary FILE]\n"
    "\n"
    "In-process and warm: one phase of the export, the balance table's load. Creates a stand-in\n"
    "installation in a temporary folder with the demo corporation and a corporation of 1,000 accounts,\n"
    "connects each once and, after two runs that warm the engine's caches, times N interleaved pairs\n"
    "(default 20): the bare fetch of SP_SISANHYO_KESSAN's rows through the access layer (snapshot\n"
    "transaction, rows decoded, nothing stored), and LoadZaimuData with the time inside the client\n"
    "library counted apart. Leaves out process start, engine start, attaching and everything else of\n"
    "the export. Prints the medians with quartiles and range, the ratio pair by pair (target at most\n"
    "1.1) and the share of the engine's own work. --summary writes \"<accounts> <median> <q1> <q3>\" of\n"
    "the ratio per data set into FILE.\n";

double Ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The procedure's rows through the data module's snapshot transaction, as the loader reads them.
std::pair<std::chrono::nanoseconds, int> BareFetch(int taxMode) {
  // The snapshot transaction is committed if a previous read left it open, so each fetch starts
  // its own; that commit and the start fall inside the timing.
  db::TDM& dm = db::DM();
  fb::Transaction& t = dm.IBTransactionDATSS;
  auto start = Clock::now();
  if (t.Active()) t.Commit();
  t.Start();
  auto q = dm.CreateAccQuery("ACCDAT", 1);
  q->SetSQL("SELECT * FROM SP_SISANHYO_KESSAN( :TAX , :ZENTAX ) ");
  q->SetParam("TAX", int64_t{taxMode});
  q->SetParam("ZENTAX", int64_t{-1});
  int rows = 0;
  // Each row is fetched and counted, and nothing is stored.
  for (q->Open(); !q->Eof(); q->Next()) ++rows;
  q->Close();
  t.Commit();
  return {Clock::now() - start, rows};
}

struct LoadTiming {
  std::chrono::nanoseconds total, database;
  int leaves;
};

LoadTiming Load(int taxMode) {
  balance::TZaimuDataLoad t;
  // Every slot from 0 to 15 is selected, with 15 as the last.
  t.StartIndex = 0;
  t.EndIndex = 15;
  t.LastIndex = 15;
  t.TaxMode = taxMode;
  // The client library's clock is reset and runs only around the load, so its elapsed time is the
  // load's database share.
  fb::RoundTripClock::Reset();
  fb::RoundTripClock::Run(true);
  auto start = Clock::now();
  t.LoadZaimuData();
  auto total = Clock::now() - start;
  fb::RoundTripClock::Run(false);
  // The number of leaf rows the load left in the table.
  return {total, fb::RoundTripClock::Elapsed(), t.LastRow - balance::kFirstLeafRow + 1};
}

bool Measure(const std::string& folder, int runs, FILE* summary) {
  // Connects to the data set's folder and reads its corporation info; a failure ends that data
  // set's measurement.
  if (!db::DM().fnAccDatConnected("", folder, db::InUse::Leave) || !db::fnGetAccInfo()) return false;
  const int taxMode = 1;
  for (int i = 0; i < 2; ++i) {  // warm the caches
    BareFetch(taxMode);
    Load(taxMode);
  }
  std::vector<double> bare, load, database, own, ratio;
  int rows = 0, leaves = 0;
  for (int i = 0; i < runs; ++i) {
    // The pair's order alternates, so that neither always runs first.
    std::pair<std::chrono::nanoseconds, int> fetch;
    LoadTiming l;
    if (i % 2 == 0) {
      fetch = BareFetch(taxMode);
      l = Load(taxMode);
    } else {
      l = Load(taxMode);
      fetch = BareFetch(taxMode);
    }
    rows = fetch.second;
    leaves = l.leaves;
    bare.push_back(Ms(fetch.first));
    load.push_back(Ms(l.total));
    database.push_back(Ms(l.database));
    own.push_back(Ms(l.total - l.database));
    // Each ratio compares a load with the fetch of the same pair, so drift over the runs cancels.
    ratio.push_back(Ms(l.total) / Ms(fetch.first));
  }
  // The engine's share printed below is the median own time over the median load, not a median of
  // the per-pair shares.
  double l = bench::Median(load), o = bench::Median(own);
  bench::Spread r = bench::SpreadOf(ratio);
  std::printf("%s: %d rows from the procedure, %d accounts in the table, %d pairs (in-process, warm)\n",
              db::AccInfo().Shougou.c_str(), rows, leaves, runs);
  std::printf("  bare fetch of SP_SISANHYO_KESSAN   %s ms\n", bench::ShowSpread(bench::SpreadOf(bare)).c_str());
  std::printf("  LoadZaimuData                      %s ms\n", bench::ShowSpread(bench::SpreadOf(load)).c_str());
  std::printf("    inside the client library        %s ms\n", bench::ShowSpread(bench::SpreadOf(database)).c_str());
  std::printf("    engine's own work                %s ms, %.1f %% of the load (median; target < 10 %%)\n",
              bench::ShowSpread(bench::SpreadOf(own)).c_str(), 100 * o / l);
  std::printf("  load / bare fetch, pair by pair    %s x (target <= 1.1)\n", bench::ShowSpread(r).c_str());
  std::fflush(stdout);
  if (summary) std::fprintf(summary, "%d %.4f %.4f %.4f\n", leaves, r.median, r.q1, r.q3);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  std::string summaryFile;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // --summary and its file are taken out before ParseRuns sees the arguments; a trailing
    // --summary without a file is passed on.
    if (i > 0 && std::string(argv[i]) == "--summary" && i + 1 < argc) summaryFile = argv[++i];
    else args.push_back(argv[i]);
  }
  // A status of 0 or above from ParseRuns ends the program with that status.
  if (int status = bench::ParseRuns(static_cast<int>(args.size()), args.data(), kUsage, runs); status >= 0) return status;
  // A file that cannot be opened gives no summary and no error.
  FILE* summary = summaryFile.empty() ? nullptr : std::fopen(summaryFile.c_str(), "w");
  int status = 0;
  try {
    // The installation object lives for the measurements in this block.
    bench::BenchInstallation install("rendo-bench");
    if (!db::DM().fnAccDefConnected("", db::ConnectErrors::Tell)) status = 1;
    // Data sets 1 and 2 are measured in turn; after the first failure, the rest are skipped and
    // the status is 1.
    for (int rec : {1, 2})
      if (status == 0 && !Measure(install.DataFolder(rec), runs, summary)) status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  if (summary) std::fclose(summary);
  return status;
}
