// rendo-export: writes the linkage file of one data set, or of many in a batch, without any window,
// on the wizard's road.
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>

#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "wizard/batch_export.h"
#include "wizard/batch_jobs.h"
#include "wizard/batch_report.h"
#include "wizard/headless_export.h"

namespace {

// The --help text, which is also printed after every usage error; it documents the exit statuses
// and the batch filters.
constexpr const char* kUsage =
    "usage: rendo-export --operator CODE (--data FOLDER | --number N) --output FILE\n"
    "                    [--server] [--period full|half] [--tax own|inclusive|exclusive]\n"
    "                    [--password-file FILE]\n"
    "       rendo-export --operator CODE --batch --output-dir DIR [--report FILE]\n"
    "                    [--all | --kind corporation|medical --year N --company TEXT --code PREFIX\n"
    "                     --numbers N,N,...] [--jobs N] [--server] [--period ...] [--tax ...]\n"
    "                    [--password-file FILE]\n"
    "\n"
    "Logs on as the operator, connects the data set in FOLDER (or of the data list's number N, the\n"
    "number the data selection dialog shows) and marks it in use, checks the operator's authority and\n"
    "the data version, writes the linkage file FILE for the corporate-tax product and releases the\n"
    "data set again. The installation is found through CORVIX_ROOT (or the real locations); --server\n"
    "logs on in client/server mode (default: stand-alone).\n"
    "  --period  full: the whole fiscal year (default); half: the first half (a data set whose books\n"
    "            start during the year always takes the full year)\n"
    "  --tax     own: the data set's own setting (default); inclusive or exclusive amounts\n"
    "The password comes from RENDO_PASSWORD, from the first line of --password-file, or from a prompt\n"
    "on the terminal; never from the command line. Messages are printed on standard error; the path\n"
    "of the written file on standard output. Exit status: 0 written, 1 refused or failed, 3 stopped\n"
    "with an information (the file was not written), 2 wrong usage.\n"
    "\n"
    "--batch logs on once and exports every corporation and medical corporation of the data list (the\n"
    "system data place) that passes the filters, one after the other, into DIR (created when missing):\n"
    "  --all              every one (the default without filters)\n"
    "  --kind KIND        corporation (法人) or medical (医療法人)\n"
    "  --year N           the fiscal year (期) N\n"
    "  --company TEXT     the company name contains TEXT (full- and half-width alike)\n"
    "  --code PREFIX      the data code starts with PREFIX (letter case ignored)\n"
    "  --numbers N,N,...  these data-list numbers\n"
    "  --report FILE      one JSON object per data set and line: number, folder, data_code, company,\n"
    "                     fiscal_year, status (ok, failed, skipped, stopped), file, reason, messages\n"
    "Each file is named <data code>_<company>_<year>期.xml; an existing file is never replaced (-2, -3,\n"
    "... are added). A data set in use or locked by someone else is skipped with the state message; one\n"
    "that fails is reported and the batch goes on. On a terminal a progress line is drawn on standard\n"
    "error; at the end a summary table is printed on standard output. Ctrl-C or SIGTERM finish the data\n"
    "set being exported, then stop; the rest is reported as stopped. Exit status: 0 when every selected\n"
    "data set was written, 1 otherwise (also when nothing was selected or the batch was stopped), 2 wrong\n"
    "usage.\n"
    "  --jobs N           N data sets at a time (default: the number of cores, at most 4), each on\n"
    "                     connections of its own; files are named, reported and summed up in the list's\n"
    "                     order all the same, and Ctrl-C lets every data set at hand finish\n";

// Prints the problem and the usage text on standard error and returns exit status 2.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "%s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// Reads a line from the terminal without echo; empty when there is no terminal.
bool PromptPassword(std::string& password) {
  // Opening /dev/tty reads from the controlling terminal even when standard input is redirected;
  // without a terminal the function returns false and the password stays untouched.
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return false;
  std::fputs("パスワード: ", tty);
  std::fflush(tty);
  termios old{};
  // If the terminal settings cannot be read, echo is not turned off, but the line is still read.
  bool restore = tcgetattr(fileno(tty), &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // TCSAFLUSH also discards any input typed before the prompt.
    tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
  }
  char buffer[512];
  // fgets reads at most 511 bytes, so a longer password is cut there.
  bool read = std::fgets(buffer, sizeof buffer, tty) != nullptr;
  // Echo is restored before the read result is checked, so a failed read also leaves the terminal
  // echoing.
  if (restore) tcsetattr(fileno(tty), TCSAFLUSH, &old);
  std::fputs("\n", tty);
  std::fclose(tty);
  if (!read) return false;
  password = buffer;
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return true;
}

// Set by the signal handler and read by the batch through BatchOptions::stop; sig_atomic_t makes
// the store safe inside a handler.
volatile std::sig_atomic_t stopRequested = 0;

// The notice is written only for the first signal; write is used because it may be called from a
// handler, and the size leaves out the terminating NUL.
void OnStopSignal(int) {
  if (!stopRequested) {
    static const char notice[] = "\nstopping after the data set being exported ...\n";
    (void)!write(STDERR_FILENO, notice, sizeof notice - 1);
  }
  stopRequested = 1;
}

// Ctrl-C and SIGTERM only set the flag; interrupted system calls go on.
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, system calls interrupted by the signal are restarted instead of failing with
  // EINTR, so only the flag changes the batch's course.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// The progress line on a terminal, taken away while a box is printed.
class Progress {
 public:
  // The line is drawn only when standard error is a terminal; otherwise Show, Clear and Draw print
  // nothing.
  Progress() : on_(::isatty(STDERR_FILENO) == 1) {}
  void Show(size_t done, size_t total, const std::string& company) {
    done_ = done;
    total_ = total;
    company_ = company;
    Draw();
  }
  void Clear() {
    // "\r" goes back to the start of the line and "\033[K" erases it, so a box starts on a clean
    // line.
    if (on_ && drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }
  void Draw() {
    // Nothing is drawn before the first Show, while total_ is still zero.
    if (!on_ || total_ == 0) return;
    winsize size{};
    // The terminal's width is used, or 80 columns when the ioctl fails or reports zero.
    int columns = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    std::fprintf(stderr, "\r\033[K%s", rendo::wizard::BatchProgressLine(done_, total_, company_, columns).c_str());
    std::fflush(stderr);
    drawn_ = true;
  }

 private:
  bool on_;
  bool drawn_ = false;
  size_t done_ = 0, total_ = 0;
  std::string company_;
};

// Wraps the console message service so that each box is printed with the progress line erased and
// then redrawn below it.
class ConsoleWithProgress : public rendo::IMessageService {
 public:
  explicit ConsoleWithProgress(Progress& progress) : progress_(progress) {}
  rendo::MsgResult Show(rendo::MsgType type, rendo::MsgButtons buttons, const std::string& text) override {
    progress_.Clear();
    rendo::MsgResult r = console_.Show(type, buttons, text);
    progress_.Draw();
    return r;
  }

 private:
  Progress& progress_;
  rendo::ConsoleMessageService console_;
};

struct BatchArgs {
  // filtered is set by any of --kind, --year, --company, --code or --numbers; all is set by --all,
  // and the two are exclusive.
  bool batch = false, all = false, filtered = false;
  int jobs = 0;  // 0: not given
  std::string outputDir, report;
  rendo::wizard::BatchFilter filter;
};

// Runs the batch and returns the exit status: 2 for a report file or output folder that cannot be
// set up, otherwise the outcome's status (0 only when every selected data set was written without
// interruption).
int RunBatch(const rendo::wizard::HeadlessOptions& o, const BatchArgs& b) {
  std::ofstream report;
  if (!b.report.empty()) {
    // The report file is truncated here, before the logon, so a report from an earlier run never
    // mixes with this one.
    report.open(b.report, std::ios::binary | std::ios::trunc);
    if (!report) return Usage("cannot write the report file " + b.report);
  }
  std::error_code ec;
  // The error code is ignored; is_directory decides, which also accepts a folder that already
  // existed.
  std::filesystem::create_directories(b.outputDir, ec);
  if (!std::filesystem::is_directory(b.outputDir)) return Usage("cannot create the output folder " + b.outputDir);

  Progress progress;
  rendo::wizard::BatchOptions options;
  options.logon = o;
  options.outputDir = b.outputDir;
  options.filter = b.filter;
  // The batch polls the flag between data sets; the signal handlers only set it.
  options.stop = &stopRequested;
  options.jobs = b.jobs > 0 ? b.jobs : rendo::wizard::DefaultBatchJobs();
  // RunBatchExport wraps this service to record each box for the report, so boxes still reach the
  // terminal around the progress line.
  options.output = std::make_shared<ConsoleWithProgress>(progress);
  // index counts from zero, so the first data set shows 0 of total.
  options.started = [&](const rendo::wizard::BatchItem& item, size_t index, size_t total) {
    progress.Show(index, total, item.company);
  };
  options.finished = [&](const rendo::wizard::BatchItem& item) {
    // Each line is flushed at once, so the report already holds every finished data set if the run
    // is killed later.
    if (report.is_open()) report << rendo::wizard::BatchReportLine(item) << std::flush;
  };
  CatchStopSignals();
  // Installed globally so that boxes shown outside the batch run also go through the
  // progress-aware console.
  rendo::SetMessageService(options.output);
  rendo::wizard::BatchOutcome outcome = rendo::wizard::RunBatchExport(options);
  progress.Clear();

  for (int32_t n : outcome.unknownNumbers)
    std::fprintf(stderr, "data list number %d: no corporate data set of this number passes the selection\n", n);
  // The logon was refused: outcome.status is 1 and no summary is printed.
  if (!outcome.loggedOn) return outcome.status;  // the refusal has been printed
  // Nothing passed the filters: exit status 1 without a summary table.
  if (outcome.items.empty()) {
    std::fprintf(stderr, "no data set of the data list matches the selection: nothing was exported\n");
    return 1;
  }
  std::fputs(rendo::wizard::BatchSummaryTable(outcome.items).c_str(), stdout);
  std::fflush(stdout);
  size_t written = 0;
  // The bool adds as 0 or 1, counting the data sets with status Ok.
  for (const auto& item : outcome.items) written += item.status == rendo::wizard::BatchStatus::Ok;
  std::fprintf(stderr, "%zu of %zu data sets written%s\n", written, outcome.items.size(),
               outcome.interrupted ? "; the batch was interrupted" : "");
  return outcome.status;
}

// "1,2,5" → the numbers; false for anything else.
bool ParseNumbers(const std::string& text, std::vector<int32_t>& numbers) {
  // Appends to numbers without clearing it, so repeated --numbers options add up. For "1,2,5", 1,
  // 2 and 5 are pushed; "1,x" fails at "x".
  for (const auto& part : rendo::SplitDelimitedText(text, ',')) {
    auto n = rendo::ParseInt32(part);
    if (!n || *n < 1) return false;
    numbers.push_back(*n);
  }
  // False when nothing was collected.
  return !numbers.empty();
}

}  // namespace

int main(int argc, char** argv) {
  rendo::wizard::HeadlessOptions o;
  o.executablePath = rendo::ExecutablePath();
  BatchArgs b;
  std::string passwordFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and advances i past it; it fails when the
    // option is the last argument.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--server") {
      o.serverMode = 1;
    } else if (a == "--batch") {
      b.batch = true;
    } else if (a == "--all") {
      b.all = true;
    } else if (a == "--operator" || a == "--data" || a == "--output" || a == "--period" || a == "--tax" ||
               a == "--password-file" || a == "--number" || a == "--output-dir" || a == "--report" || a == "--kind" ||
               a == "--year" || a == "--company" || a == "--code" || a == "--numbers" || a == "--jobs") {
      if (!value(v)) return Usage(a + " needs a value");
      // Notes whether a filter was given, so the later checks can refuse it without --batch or
      // together with --all.
      bool filter = a == "--kind" || a == "--year" || a == "--company" || a == "--code" || a == "--numbers";
      b.filtered = b.filtered || filter;
      if (a == "--operator") o.operatorCode = v;
      else if (a == "--data") o.dataFolder = v;
      else if (a == "--output") o.outputPath = v;
      else if (a == "--password-file") passwordFile = v;
      else if (a == "--output-dir") b.outputDir = v;
      else if (a == "--report") b.report = v;
      else if (a == "--company") b.filter.company = v;
      else if (a == "--code") b.filter.codePrefix = v;
      else if (a == "--jobs") {
        auto n = rendo::ParseInt32(v);
        // --jobs accepts 1 to 64; without it, jobs stays 0 and RunBatch uses DefaultBatchJobs().
        if (!n || *n < 1 || *n > 64) return Usage("--jobs takes a number from 1 to 64");
        b.jobs = *n;
      } else if (a == "--number" || a == "--year") {
        auto n = rendo::ParseInt32(v);
        if (!n || *n < 1) return Usage(a + " takes a positive number");
        (a == "--number" ? o.dataNumber : b.filter.fiscalYear) = *n;
      } else if (a == "--numbers") {
        if (!ParseNumbers(v, b.filter.numbers)) return Usage("--numbers takes positive numbers separated by commas");
      } else if (a == "--kind") {
        // DataTypeOfKindName gives 1 for corporation and 3 for medical, also for the kind names of
        // the data list, and 0 for anything else.
        b.filter.dataType = rendo::wizard::DataTypeOfKindName(v);
        if (b.filter.dataType == 0) return Usage("--kind takes corporation or medical");
      } else if (a == "--period") {
        if (v != "full" && v != "half") return Usage("--period takes full or half");
        o.firstHalf = v == "half";
      } else {
        if (v != "own" && v != "inclusive" && v != "exclusive") return Usage("--tax takes own, inclusive or exclusive");
        // own maps to -1, exclusive to 1 and inclusive to 0.
        o.taxExcluded = v == "own" ? -1 : v == "exclusive" ? 1 : 0;
      }
    } else if (a == "--password") {
      // --password is refused explicitly instead of being reported as an unknown argument.
      return Usage("the password is never taken from the command line: use RENDO_PASSWORD, --password-file or the prompt");
    } else {
      return Usage("unknown argument: " + a);
    }
  }
  // The checks come after the loop, so options may be given in any order.
  if (o.operatorCode.empty()) return Usage("--operator is needed");
  if (b.batch) {
    if (!o.dataFolder.empty() || o.dataNumber != 0 || !o.outputPath.empty())
      return Usage("--batch takes --output-dir and filters, not --data, --number or --output");
    if (b.outputDir.empty()) return Usage("--batch needs --output-dir");
    if (b.all && b.filtered) return Usage("--all takes no other filter");
  } else {
    if (!b.outputDir.empty() || !b.report.empty() || b.all || b.filtered || b.jobs > 0)
      return Usage("--output-dir, --report, --jobs, --all and the filters belong to --batch");
    // The sides are equal when both are missing or both are given, and either case is refused.
    if (o.dataFolder.empty() == (o.dataNumber == 0)) return Usage("one of --data and --number is needed");
    if (o.outputPath.empty()) return Usage("--output is needed");
  }

  // The order is a non-empty RENDO_PASSWORD, then the password file, then the terminal prompt; an
  // empty variable falls through to the next source.
  if (const char* env = std::getenv("RENDO_PASSWORD"); env && *env) {
    o.password = env;
  } else if (!passwordFile.empty()) {
    std::ifstream in(passwordFile);
    // Only the first line is read; an empty first line gives an empty password.
    if (!in || !std::getline(in, o.password)) return Usage("cannot read the password file " + passwordFile);
    // Drops the "\r" of a file with CRLF line ends.
    if (!o.password.empty() && o.password.back() == '\r') o.password.pop_back();
  } else if (!PromptPassword(o.password)) {
    return Usage("no password: set RENDO_PASSWORD, give --password-file or run on a terminal");
  }
  if (b.batch) {
    // Made absolute and normalized before the run, so the published file paths do not depend on
    // the folder the process works in.
    b.outputDir = std::filesystem::absolute(b.outputDir).lexically_normal().string();
    return RunBatch(o, b);
  }
  // A relative output path is taken from the current folder, not the documents folder.
  o.outputPath = std::filesystem::absolute(o.outputPath).lexically_normal().string();
  if (!o.dataFolder.empty()) {
    o.dataFolder = std::filesystem::absolute(o.dataFolder).lexically_normal().string();
    while (o.dataFolder.size() > 1 && o.dataFolder.back() == '/') o.dataFolder.pop_back();
  }

  // The single export shows its boxes on the plain console, with no progress line.
  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());
  int status = rendo::wizard::RunHeadlessExport(o);
  // The written path goes to standard output only on success (status 0).
  if (status == 0) std::printf("%s\n", o.outputPath.c_str());
  return status;
}
