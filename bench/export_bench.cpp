// rendo-export-bench: times the export of a data set phase by phase (connect, trial-balance fetch,
// other queries, aggregation, build, save) on the demo corporation and on a corporation of 1,000
// accounts, and reports the process's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_info.h"
#include "app/system_def.h"
#include "balance/japanese_calendar.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "statements/statement_builder.h"
#include "statements/equity_assignments.h"
#include "statements/equity_assignments_file.h"
#include "standin/installation.h"
#include "bench/bench_support.h"
#include "pipeline/export_road.h"

namespace {

using namespace rendo;
using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;
namespace fs = std::filesystem;

// Times each phase of a single export inside one warmed process. main builds a BenchInstallation
// with a ready session and data module, connects the system database once, then runs Measure for
// data folders 1 and 2. Measure discards two warm-up exports and collects the phases of the runs
// that follow. ExportOnce follows the wizard's road and wraps each phase in Timed, which splits
// the wall time from the time spent in the client library. The library share of the load and of
// the build becomes the fetch and other-queries phases; the rest becomes aggregation and build.
// The process's peak memory is printed last, even after a failure.
constexpr const char* kUsage =
    "usage: rendo-export-bench [--runs N]\n"
    "\n"
    "In-process and warm: the phases of an export inside one process whose engine has already\n"
    "started and been warmed by two exports of the same data set. Creates a stand-in installation in\n"
    "a temporary folder with the demo corporation and a corporation of 1,000 accounts, logs nobody on\n"
    "(the session is set up directly), keeps the system database connected, then exports each N times\n"
    "(default 20) on the road of the wizard's Finish and prints each phase's median with quartiles\n"
    "and range: connect (attach, mark in use, basic information, authority), trial-balance fetch (the\n"
    "load's database round trips), aggregation (the load's own work), other queries (the build's round\n"
    "trips: equity, notes, registers), build (the builder's own work), save and release (information\n"
    "written, detach). Not timed: process and engine start, the logon, the equity assignments'\n"
    "preparation; rendo-perf-bench times whole processes. Then the share of the phases that are not\n"
    "database round trips and the process's peak memory.\n";

double Ms(Nanos d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Wall time of fn and the part of it spent inside the client library.
template <typename Fn>
std::pair<Nanos, Nanos> Timed(Fn fn) {
  // The round-trip clock is reset and started for each call, so the library time returned belongs
  // to fn alone. The clock is stopped only after the wall time is taken.
  fb::RoundTripClock::Reset();
  fb::RoundTripClock::Run(true);
  auto start = Clock::now();
  fn();
  Nanos wall = Clock::now() - start;
  fb::RoundTripClock::Run(false);
  return {wall, fb::RoundTripClock::Elapsed()};
}

struct Phases {
  // Each vector gets one value in milliseconds per successful export.
  std::vector<double> connect, fetch, aggregate, queries, build, save, release, total;
};

bool ExportOnce(const std::string& folder, const std::string& out, Phases& p) {
  bool ok = true;
  // Connect, basic information and authority are timed together and stop at the first failure. A
  // failure returns without recording anything.
  auto [connectWall, connectDb] = Timed([&] {
    ok = db::DM().fnAccDatConnected("", folder, db::InUse::Mark) && db::fnGetAccInfo() && db::DM().fnCheckDataAuthority();
  });
  if (!ok) return false;
  const db::TAccInfoRec& a = db::AccInfo();
  THojinZeiKabunusiSihonHendouKeisansyo calculator;
  // The equity assignments are prepared and saved outside any timing.
  if (!wizard::PrepareAssignments(calculator, a.DataType)) return false;
  calculator.SaveAssignments(AssignmentFilePath());

  THojinZeiDataMake make;
  make.DataType = a.DataType;
  make.Jigyou = a.DataType == 3 ? 16 : 0;
  make.NetAssetsFlag = calculator.SakuseiKubun;
  make.StartIndex = balance::MonthToSlot(a.KaisiNo);
  make.EndIndex = make.LastIndex = balance::ClosingSlotAfter(a.Sime, a.Kimatu, a.Kishu);
  auto [loadWall, loadDb] = Timed([&] { make.LoadZaimuData(); });
  TXmlSaveDoc doc("1.0", "", "Shift_JIS");
  doc.CreateRootNode("REPORT", "");
  int result = 0;
  auto [buildWall, buildDb] = Timed([&] { result = make.MakeData(doc); });
  auto [saveWall, saveDb] = Timed([&] { doc.SaveToFile(out); });
  // The release runs before the build's result is checked, so a failed build still leaves the data
  // set disconnected with its information written.
  auto [releaseWall, releaseDb] = Timed([&] { db::DM().AccDatDisConnect(folder, db::OnClose::WriteInfo); });
  if (result != 1) return false;

  p.connect.push_back(Ms(connectWall));
  p.fetch.push_back(Ms(loadDb));
  // Aggregation is the load's wall time less its library time: a 12 ms load with 10 ms in the
  // library gives a fetch of 10 and an aggregation of 2.
  p.aggregate.push_back(Ms(loadWall - loadDb));
  p.queries.push_back(Ms(buildDb));
  p.build.push_back(Ms(buildWall - buildDb));
  p.save.push_back(Ms(saveWall));
  p.release.push_back(Ms(releaseWall));
  // The total sums the five timed wall times, so the untimed assignment preparation is left out.
  p.total.push_back(Ms(connectWall + loadWall + buildWall + saveWall + releaseWall));
  return true;
}

bool Measure(const std::string& folder, const std::string& out, int runs) {
  Phases warm, p;
  // The two warm-up exports go into a separate Phases and are never reported. Any failed export,
  // warm or measured, ends Measure with false.
  for (int i = 0; i < 2; ++i)
    if (!ExportOnce(folder, out, warm)) return false;
  for (int i = 0; i < runs; ++i)
    if (!ExportOnce(folder, out, p)) return false;
  double aggregate = bench::Median(p.aggregate), build = bench::Median(p.build), save = bench::Median(p.save),
         total = bench::Median(p.total);
  // Every export overwrites the same file, so the size shown is the last run's. The name comes
  // from the data set's basic information.
  std::printf("%s: %d runs (in-process, warm), file of %ju bytes; median (quartiles, range) in ms\n",
              db::AccInfo().Shougou.c_str(), runs, static_cast<uintmax_t>(fs::file_size(out)));
  const std::pair<const char*, const std::vector<double>*> phases[] = {
      {"connect", &p.connect}, {"trial-balance fetch", &p.fetch}, {"aggregation", &p.aggregate},
      {"other queries", &p.queries}, {"build", &p.build}, {"save", &p.save}, {"release", &p.release},
      {"whole export", &p.total}};
  for (const auto& [name, values] : phases)
    std::printf("  %-22s %s\n", name, bench::ShowSpread(bench::SpreadOf(*values)).c_str());
  // The share sets a sum of medians against the median total: 1.2 + 3.0 + 0.8 = 5 ms of a 60 ms
  // export prints 8.3 %.
  double own = aggregate + build + save;
  std::printf("  not database round trips: %.2f ms, %.1f %% of the export (target < 10 %%)\n", own, 100 * own / total);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 20;
  if (int status = bench::ParseRuns(argc, argv, kUsage, runs); status >= 0) return status;
  int status = 0;
  try {
    bench::BenchInstallation install("rendo-export-bench");
    // The system database stays connected for every export. If it cannot be connected, nothing is
    // measured and the status is 1.
    if (!db::DM().fnAccDefConnected("", db::ConnectErrors::Tell)) status = 1;
    // Data folder 1 is the demo corporation and 2 the one of 1,000 accounts; after the first
    // failure the rest is skipped.
    for (int rec : {1, 2})
      if (status == 0 && !Measure(install.DataFolder(rec), install.Folder() + "/out.xml", runs)) status = 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in kilobytes here, so dividing by 1024 gives megabytes.
  std::printf("peak memory of the process: %.1f MB (target < 64 MB)\n", usage.ru_maxrss / 1024.0);
  return status;
}
