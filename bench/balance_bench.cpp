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
#include "balance/com_rendo.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "tools/standin/installation.h"
#include "bench/bench_support.h"

namespace {

using namespace rendo;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: rendo-balance-bench [--runs N]\n"
    "\n"
    "Creates a stand-in installation in a temporary folder with the demo corporation and a corporation\n"
    "of 1,000 accounts, then times N runs (default 20) of each: the bare fetch of SP_SISANHYO_KESSAN's\n"
    "rows through the access layer, and LoadZaimuData with the time inside the client library counted\n"
    "apart. Prints the medians, the ratio and the share of the engine's own work.\n";

double Ms(std::chrono::nanoseconds d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The procedure's rows through the data module's snapshot transaction, as the loader reads them.
std::pair<std::chrono::nanoseconds, int> BareFetch(int taxMode) {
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
  t.StartIndex = 0;
  t.EndIndex = 15;
  t.LastIndex = 15;
  t.TaxMode = taxMode;
  fb::RoundTripClock::Reset();
  fb::RoundTripClock::Run(true);
  auto start = Clock::now();
  t.LoadZaimuData();
  auto total = Clock::now() - start;
  fb::RoundTripClock::Run(false);
  return {total, fb::RoundTripClock::Elapsed(), t.LastRow - balance::kFirstLeafRow + 1};
}

bool Measure(const std::string& folder, int runs) {
  if (!db::DM().fnAccDatConnected("", folder, 0) || !db::fnGetAccInfo()) return false;
  const int taxMode = 1;
  for (int i = 0; i < 2; ++i) {  // warm the caches
    BareFetch(taxMode);
    Load(taxMode);
  }
  std::vector<double> bare, load, database, own;
  int rows = 0, leaves = 0;
  for (int i = 0; i < runs; ++i) {
    auto [fetch, n] = BareFetch(taxMode);
    LoadTiming l = Load(taxMode);
    rows = n;
    leaves = l.leaves;
    bare.push_back(Ms(fetch));
    load.push_back(Ms(l.total));
    database.push_back(Ms(l.database));
    own.push_back(Ms(l.total - l.database));
  }
  double b = bench::Median(bare), l = bench::Median(load), d = bench::Median(database), o = bench::Median(own);
  std::printf("%s: %d rows from the procedure, %d accounts in the table, %d runs\n", db::AccInfo().Shougou.c_str(), rows,
              leaves, runs);
  std::printf("  bare fetch of SP_SISANHYO_KESSAN   median %8.2f ms\n", b);
  std::printf("  LoadZaimuData                      median %8.2f ms   %.2f x the bare fetch (target < 1.5)\n", l,
              l / b);
  std::printf("    inside the client library        median %8.2f ms\n", d);
  std::printf("    engine's own work                median %8.2f ms   %.1f %% of the load (target < 10 %%)\n", o,
              100 * o / l);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  if (int status = bench::ParseRuns(argc, argv, kUsage, runs); status >= 0) return status;
  int status = 0;
  try {
    bench::BenchInstallation install("rendo-bench");
    if (!db::DM().fnAccDefConnected("", 1)) status = 1;
    for (int rec : {1, 2})
      if (status == 0 && !Measure(install.DataFolder(rec), runs)) status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  return status;
}
