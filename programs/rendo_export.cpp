// rendo-export: writes the linkage file of one data set, or of many in a batch, without any window,
// on the wizard's road.
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include "db/firebird/fb.h"
#include "platform/error_text.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/translation.h"
#include "pipeline/batch_export.h"
#include "pipeline/batch_jobs.h"
#include "pipeline/batch_report.h"
#include "pipeline/headless_export.h"
#include "print/printed_statements.h"

namespace {

constexpr const char* kUsage = RENDO_TR_NOOP(
    "rendo-export",
    "usage: rendo-export --operator CODE (--data FOLDER | --number N) --output FILE\n"
    "                    [--server] [--period full|half] [--tax own|inclusive|exclusive]\n"
    "                    [--password-file FILE]\n"
    "       rendo-export --operator CODE --batch --output-dir DIR [--report FILE] [--pdf]\n"
    "                    [--overview FILE.csv]\n"
    "                    [--pdf-combined FILE] [--statements LIST]\n"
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
    "The password comes from the first line of --password-file, else from RENDO_PASSWORD, else from a\n"
    "prompt on the terminal; never from the command line. Messages are printed on standard error; the\n"
    "path of the written file on standard output. Ctrl-C or SIGTERM stop at the next safe point (a build\n"
    "under way is finished); the data set and the logon are always released. Exit status: 0 written,\n"
    "1 refused, failed or stopped by a signal, 3 stopped with an information (the file was not\n"
    "written), 2 wrong usage.\n"
    "\n"
    "--batch logs on once and exports every corporation and medical corporation of the data list (the\n"
    "system data place) that passes the filters, one after the other, into DIR (created when missing):\n"
    "  --all              every one (the default without filters)\n"
    "  --kind KIND        corporation (法人) or medical (医療法人)\n"
    "  --year N           the fiscal year (期) N\n"
    "  --company TEXT     the company name contains TEXT (full- and half-width alike)\n"
    "  --code PREFIX      the data code starts with PREFIX (full- and half-width alike, letter case\n"
    "                     ignored)\n"
    "  --numbers N,N,...  these data-list numbers\n"
    "  --report FILE      one JSON object per data set and line: number, folder, data_code, company,\n"
    "                     fiscal_year, kind (法人, 医療法人), period_start, period_end (YYYY-MM-DD),\n"
    "                     status (ok, warning, failed, skipped, stopped), file, pdf, reason, messages,\n"
    "                     warnings (warning: written, the equity assignments not stored back)\n"
    "  --overview FILE    one CSV row per data set (UTF-8 with BOM, a header row): number, data code,\n"
    "                     company, kind, fiscal year, period, status, reason, file and the key figures\n"
    "                     of the written file (売上高 ... 純資産合計; blank without a file)\n"
    "  --pdf              also the statements as a PDF beside each file (<name>.pdf, A4); a data set\n"
    "                     whose PDF cannot be made counts as failed (its file stays)\n"
    "  --pdf-combined FILE  the statements of every written file in one PDF, in the list's order,\n"
    "                     its first page listing them with the page each starts on\n"
    "  --statements LIST  the PDFs hold only these tables, a comma list of: info (the file's\n"
    "                     envelope), bs, pl, cost, equity, notes, appropriation (the medical\n"
    "                     corporation's)\n"
    "  --jobs N           N data sets at a time (default: the number of cores, at most 4; 4 with\n"
    "                     --server), each on connections of its own; files are named, reported and\n"
    "                     summed up in the list's order all the same, and Ctrl-C lets every data set\n"
    "                     at hand finish\n"
    "Each file is named <data code>_<company>_<year>期.xml; an existing file is never replaced (-2, -3,\n"
    "... are added). A data set in use or locked by someone else is skipped with the state message; one\n"
    "that fails is reported and the batch goes on; each box on standard error starts with the data\n"
    "set's number and company ([31 株式会社青葉運輸]). On a terminal a progress line (data sets done, the\n"
    "company just done, time taken and left) is drawn on standard error; at the end a summary table is\n"
    "printed on standard output. Ctrl-C or SIGTERM finish the data set being exported, then stop; the\n"
    "rest is reported as stopped. Exit status: 0 when every selected\n"
    "data set was written, 1 otherwise (also when nothing was selected, the batch was stopped, the\n"
    "connection was lost or the report or overview could not be written), 2 wrong usage.\n");

// A wrong command line: one line, exit status 2.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "rendo-export: %s\n", rendo::Arg(rendo::Tr("rendo-export", "%1 (see rendo-export --help)"), {problem}).c_str());
  return 2;
}

// A single export's exit status: 0 written, 3 stopped with an information, 1 refused, failed or
// stopped by a signal.
int ExitStatus(rendo::wizard::ExportResult result) {
  using rendo::wizard::ExportResult;
  return result == ExportResult::Written ? 0 : result == ExportResult::Informed ? 3 : 1;
}

// A failure at run time: one line, exit status 1.
int Fail(const std::string& problem) {
  std::fprintf(stderr, "rendo-export: %s\n", problem.c_str());
  return 1;
}

// The first line of the password file, read no further than kPasswordFileLimit bytes. False with the
// problem for the user.
constexpr size_t kPasswordFileLimit = 4096;
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& problem) {
  std::string head;
  try {
    head = rendo::ReadFileUpTo(path, kPasswordFileLimit);
  } catch (const std::system_error&) {
    problem = rendo::Arg(rendo::Tr("rendo-export", "cannot read the password file %1"), {path});
    return false;
  }
  size_t end = head.find('\n');
  if (end == std::string::npos && head.size() == kPasswordFileLimit) {
    problem = rendo::Arg(rendo::Tr("rendo-export", "the password file %1 has no line within its first %2 bytes"), {path, std::to_string(kPasswordFileLimit)});
    return false;
  }
  password = head.substr(0, end);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  if (password.find('\0') != std::string::npos) {
    problem = rendo::Arg(rendo::Tr("rendo-export", "the password file %1 holds a NUL byte in its first line"), {path});
    return false;
  }
  return true;
}

// Reads a line from the terminal without echo; empty when there is no terminal.
bool PromptPassword(std::string& password) {
  FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return false;
  std::fputs("パスワード: ", tty);
  std::fflush(tty);
  termios old{};
  bool restore = tcgetattr(fileno(tty), &old) == 0;
  if (restore) {
    termios quiet = old;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(fileno(tty), TCSAFLUSH, &quiet);
  }
  char buffer[512];
  bool read = std::fgets(buffer, sizeof buffer, tty) != nullptr;
  if (restore) tcsetattr(fileno(tty), TCSAFLUSH, &old);
  std::fputs("\n", tty);
  std::fclose(tty);
  if (!read) return false;
  password = buffer;
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
  return true;
}

rendo::wizard::StopFlag stopRequested{0};
const char* stopNotice = "";

void OnStopSignal(int) {
  if (stopRequested.exchange(1) == 0) (void)!write(STDERR_FILENO, stopNotice, std::strlen(stopNotice));
}

// Ctrl-C, SIGTERM, a closed terminal (SIGHUP) and a closed pipe (SIGPIPE: a message written to a reader
// that is gone) only set the flag; interrupted system calls go on, unless restart is false (the
// password prompt ends then). A write to a closed pipe then fails without ending the program.
void CatchStopSignals(bool restart = true) {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

// The progress line on a terminal, taken away while a box is printed: how many data sets are done,
// the times and the company just done. Redrawn every second, so that the times go on while a data set
// takes long.
class Progress {
 public:
  Progress() : on_(::isatty(STDERR_FILENO) == 1) {
    if (on_) ticker_ = std::thread([this] { Tick(); });
  }
  ~Progress() { Stop(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(size_t done, size_t total, const std::string& company) {
    std::lock_guard lock(m_);
    done_ = done;
    total_ = total;
    company_ = company;
    Draw();
  }
  // Before the first data set is done: the count and the time so far.
  void Begin(size_t total) {
    std::lock_guard lock(m_);
    total_ = total;
    Draw();
  }
  // Prints with the line taken away, and draws it again below.
  void Around(const std::function<void()>& print) {
    std::lock_guard lock(m_);
    Clear();
    print();
    Draw();
  }
  // The line taken away for good.
  void Stop() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
      Clear();
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
  }

 private:
  void Clear() {
    if (on_ && drawn_) std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }
  void Draw() {
    if (!on_ || total_ == 0 || stopping_) return;
    winsize size{};
    int columns = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(stderr, "\r\033[K%s", rendo::wizard::BatchProgressLine(done_, total_, company_, columns, elapsed).c_str());
    std::fflush(stderr);
    drawn_ = true;
  }
  void Tick() {
    std::unique_lock lock(m_);
    while (!stopping_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      if (drawn_) Draw();
    }
  }

  bool on_;
  std::mutex m_;
  std::condition_variable wake_;
  bool drawn_ = false, stopping_ = false;
  size_t done_ = 0, total_ = 0;
  std::string company_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::thread ticker_;
};

class ConsoleWithProgress : public rendo::IMessageService {
 public:
  explicit ConsoleWithProgress(Progress& progress) : progress_(progress) {}
  rendo::MsgResult Show(rendo::MsgType type, rendo::MsgButtons buttons, const std::string& text) override {
    // The boxes name data sets and folders: no control character of theirs reaches a terminal.
    std::string box = rendo::ConsoleBoxText(type, text);
    if (terminal_) box = rendo::wizard::WithoutControlCharacters(box);
    progress_.Around([&] { std::fprintf(stderr, "%s\n", box.c_str()); });
    return rendo::DefaultAnswer(buttons);
  }

 private:
  Progress& progress_;
  bool terminal_ = ::isatty(STDERR_FILENO) == 1;
};

struct BatchArgs {
  bool batch = false, all = false, filtered = false, pdf = false;
  int jobs = 0;  // 0: not given
  std::string outputDir, report, overview;
  std::string statements, combined;  // --statements (checked), --pdf-combined
  rendo::wizard::BatchFilter filter;
};

// The JSON report or the overview, written line by line as the data sets are done; every write and
// the close are checked, and the first failure is told once.
class ReportFile {
 public:
  explicit ReportFile(std::string what) : what_(std::move(what)) {}
  // As an output file: a regular file is written in its place (a read-only one refused), anything
  // else there (a link, a pipe, a device) is refused and left as it is.
  bool Open(const std::string& path) {
    path_ = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && !Writable(st)) return false;
    // Not following a link, nor waiting for a pipe's reader that came meanwhile.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd_ < 0) {
      Failed(errno == ELOOP ? rendo::MakeErrorCode(rendo::NotAFile::SymbolicLink) : std::error_code(errno, std::generic_category()));
      return false;
    }
    if (::fstat(fd_, &st) != 0 || !Writable(st) || ::ftruncate(fd_, 0) != 0 ||
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK) != 0) {
      if (ok_) Failed(std::error_code(errno, std::generic_category()));
      ::close(fd_);
      fd_ = -1;
    }
    return fd_ >= 0;
  }
  void Write(const std::string& line) {
    for (size_t at = 0; fd_ >= 0 && ok_ && at < line.size();) {
      ssize_t n = ::write(fd_, line.data() + at, line.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return Failed(n < 0 ? errno : ENOSPC);
      at += static_cast<size_t>(n);
    }
  }
  // Closes the file; false when any write or the close failed.
  bool Close() {
    if (fd_ >= 0) {
      if (ok_ && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Failed(errno);
      if (::close(fd_) != 0 && ok_) Failed(errno);
      fd_ = -1;
    }
    return ok_;
  }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  bool Writable(const struct stat& st) {
    if (std::error_code kind = rendo::NotARegularFile(st.st_mode)) Failed(kind);
    else if ((st.st_mode & 0222) == 0 || ::access(path_.c_str(), W_OK) != 0) Failed(EACCES);
    return ok_;
  }
  void Failed(int error) { Failed(std::error_code(error, std::generic_category())); }
  void Failed(const std::error_code& error) {
    if (ok_)
      Fail(rendo::Arg(what_ == "overview" ? rendo::Tr("rendo-export", "cannot write the overview file %1: %2")
                                          : rendo::Tr("rendo-export", "cannot write the report file %1: %2"),
                      {path_, error.message()}));
    ok_ = false;
  }
  std::string what_;
  std::string path_;
  int fd_ = -1;
  bool ok_ = true;
};

// The PDFs are painted by the inspector beside this program, in a child: this program then needs
// neither the GUI's libraries nor their memory for the exports themselves.
std::string InspectorPath() {
  return rendo::JoinPath(rendo::ExtractFileDir(rendo::ExecutablePath()), "rendo-inspect");
}

// Runs the inspector with the arguments until it ends, its errors kept. The child has its own
// process group, so that Ctrl-C on the terminal reaches only this program, which finishes the data
// set at hand with its PDF; the child ends with the thread that started it.
void RunInspector(QProcess& child, const QStringList& args) {
  child.setProgram(QString::fromStdString(InspectorPath()));
  child.setArguments(args);
  child.setStandardInputFile(QProcess::nullDevice());
  child.setStandardOutputFile(QProcess::nullDevice());
  // Nothing but the standard descriptors goes to the child: no database, no lock file of the engine,
  // no connection to a server.
  child.setChildProcessModifier([] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  });
  child.start();
  if (child.waitForStarted(-1)) child.waitForFinished(-1);
}

// Why the inspector cannot paint PDFs here (not there, or no Japanese font), else empty.
std::string PdfCannotBeMade() {
  if (::access(InspectorPath().c_str(), X_OK) != 0) return InspectorPath() + ": " + std::strerror(errno);
  QProcess child;
  RunInspector(child, {"--pdf-font"});
  if (child.error() == QProcess::FailedToStart) return InspectorPath() + ": " + child.errorString().toStdString();
  if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) return "";
  std::string said = child.readAllStandardError().trimmed().toStdString();
  const std::string prefix = "rendo-inspect: ";
  if (said.compare(0, prefix.size(), prefix) == 0) said.erase(0, prefix.size());
  return said.empty() ? InspectorPath() + " --pdf-font failed" : said;
}

// The PDF the inspector paints with its output option (--pdf, --pdf-combined), the tables chosen
// (empty: every one) and the linkage files.
std::string PdfByInspector(const char* option, const std::string& statements, const std::vector<std::string>& files) {
  QTemporaryDir dir;
  if (!dir.isValid()) throw std::runtime_error("cannot make a temporary folder: " + dir.errorString().toStdString());
  QString pdf = dir.filePath("statements.pdf");
  QStringList args{option, pdf};
  if (!statements.empty()) args << "--statements" << QString::fromStdString(statements);
  for (const auto& file : files) args << QString::fromStdString(file);
  QProcess child;
  RunInspector(child, args);
  if (child.error() == QProcess::FailedToStart)
    throw std::runtime_error(InspectorPath() + ": " + child.errorString().toStdString());
  std::string said = child.readAllStandardError().trimmed().toStdString();
  bool painted = child.exitStatus() == QProcess::NormalExit && (child.exitCode() == 0 || child.exitCode() == 1);
  std::string bytes;
  if (painted) bytes = rendo::ReadWholeFile(pdf.toStdString());
  if (bytes.empty()) {
    if (said.empty()) said = "rendo-inspect ended without a PDF (exit " + std::to_string(child.exitCode()) + ")";
    throw std::runtime_error(said);
  }
  return bytes;
}

// Why the combined PDF cannot go to the path, found before the batch runs: the folder is not there,
// or something stands under the name that is not a writable regular file (a link, a pipe, a
// folder). Empty when it can.
std::string CombinedRefused(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::path(path).parent_path(), ec))
    return std::strerror(ENOENT);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "";
  if (std::error_code kind = rendo::NotARegularFile(st.st_mode)) return kind.message();
  if ((st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) return std::strerror(EACCES);
  return "";
}

// The written files of the batch, in the list's order, in one PDF at --pdf-combined. False (told)
// when it could not be made or there was nothing to put in it.
bool WriteCombinedPdf(const BatchArgs& b, const rendo::wizard::BatchOutcome& outcome) {
  std::vector<std::string> files;
  for (const auto& item : outcome.items)
    if (item.Written() && !item.file.empty()) files.push_back(item.file);
  if (outcome.interrupted) {
    Fail(rendo::Arg(rendo::Tr("rendo-export", "the combined PDF %1 was not made: the batch was interrupted"), {b.combined}));
    return false;
  }
  if (files.empty()) {
    Fail(rendo::Arg(rendo::Tr("rendo-export", "the combined PDF %1 was not made: no file was written"), {b.combined}));
    return false;
  }
  try {
    rendo::WriteFileAtomically(b.combined, PdfByInspector("--pdf-combined", b.statements, files));
  } catch (const std::system_error& e) {
    Fail(rendo::Arg(rendo::Tr("rendo-export", "cannot write the combined PDF %1: %2"), {b.combined, rendo::FileErrorText(e.code())}));
    return false;
  } catch (const std::exception& e) {
    Fail(rendo::Arg(rendo::Tr("rendo-export", "cannot write the combined PDF %1: %2"), {b.combined, e.what()}));
    return false;
  }
  std::fprintf(stderr, "%s\n",
               rendo::Arg(rendo::Tr("rendo-export", "combined PDF of %1 files: %2"), {std::to_string(files.size()), b.combined}).c_str());
  return true;
}

int RunBatch(const rendo::wizard::HeadlessOptions& o, const BatchArgs& b) {
  if (!b.combined.empty()) {
    if (std::string why = CombinedRefused(b.combined); !why.empty())
      return Fail(rendo::Arg(rendo::Tr("rendo-export", "cannot write the combined PDF %1: %2"), {b.combined, why}));
  }
  ReportFile report("report"), overview("overview");
  if (!b.report.empty() && !report.Open(b.report)) return 1;
  if (!b.overview.empty()) {
    if (!overview.Open(b.overview)) return 1;
    overview.Write(rendo::wizard::BatchOverviewStart());
  }
  std::error_code ec;
  std::filesystem::create_directories(b.outputDir, ec);
  if (!std::filesystem::is_directory(b.outputDir, ec))
    return Fail(ec ? rendo::Arg(rendo::Tr("rendo-export", "cannot create the output folder %1: %2"), {b.outputDir, ec.message()})
                   : rendo::Arg(rendo::Tr("rendo-export", "cannot create the output folder %1"), {b.outputDir}));

  Progress progress;
  rendo::wizard::BatchOptions options;
  options.logon = o;
  options.outputDir = b.outputDir;
  options.filter = b.filter;
  options.stop = &stopRequested;
  options.jobs = b.jobs > 0 ? b.jobs : rendo::wizard::DefaultBatchJobs(o.serverMode);
  options.output = std::make_shared<ConsoleWithProgress>(progress);
  options.started = [&](const rendo::wizard::BatchItem&, size_t, size_t total) { progress.Begin(total); };
  options.progress = [&](const rendo::wizard::BatchItem& item, size_t done, size_t total) {
    progress.Show(done, total, item.company);
  };
  if (b.pdf)
    options.pdf = [&b](const std::string& file) { return PdfByInspector("--pdf", b.statements, {file}); };
  options.finished = [&](const rendo::wizard::BatchItem& item) {
    if (report.IsOpen()) report.Write(rendo::wizard::BatchReportLine(item));
    if (overview.IsOpen()) overview.Write(rendo::wizard::BatchOverviewRow(item));
  };
  static const std::string batchStopNotice = rendo::Tr("rendo-export", "\nstopping after the data set being exported ...\n");
  stopNotice = batchStopNotice.c_str();
  rendo::SetMessageService(options.output);
  rendo::wizard::BatchOutcome outcome = rendo::wizard::RunBatchExport(options);
  progress.Stop();
  bool reported = report.Close();
  bool overviewed = overview.Close();

  for (int32_t n : outcome.unknownNumbers)
    std::fprintf(stderr, "%s\n",
                 rendo::Arg(rendo::Tr("rendo-export", "data list number %1: no corporate data set of this number passes the selection"),
                            {std::to_string(n)}).c_str());
  if (!outcome.loggedOn) return 1;  // the refusal has been printed
  if (outcome.items.empty()) {
    std::fprintf(stderr, "%s\n", rendo::Tr("rendo-export", "no data set of the data list matches the selection: nothing was exported").c_str());
    return 1;
  }
  std::fputs(rendo::wizard::BatchSummaryTable(outcome.items, ::isatty(STDOUT_FILENO) == 1).c_str(), stdout);
  std::fflush(stdout);
  bool combined = b.combined.empty() || WriteCombinedPdf(b, outcome);
  size_t written = 0, warned = 0;
  for (const auto& item : outcome.items) {
    written += item.Written();
    warned += item.status == rendo::wizard::BatchStatus::Warning;
  }
  std::string line = rendo::Arg(rendo::Tr("rendo-export", "%1 of %2 data sets written"), {std::to_string(written), std::to_string(outcome.items.size())});
  if (warned > 0) line += rendo::Arg(rendo::Tr("rendo-export", " (%1 with a warning)"), {std::to_string(warned)});
  if (outcome.interrupted) line += rendo::Tr("rendo-export", "; the batch was interrupted");
  if (outcome.connectionLost) line += rendo::Tr("rendo-export", "; the connection to the database was lost");
  if (!reported) line += rendo::Tr("rendo-export", "; the report is incomplete");
  if (!overviewed) line += rendo::Tr("rendo-export", "; the overview is incomplete");
  std::fprintf(stderr, "%s\n", line.c_str());
  return reported && overviewed && combined && outcome.allWritten ? 0 : 1;
}

// "1,2,5" → the numbers; false for anything else.
bool ParseNumbers(const std::string& text, std::vector<int32_t>& numbers) {
  for (const auto& part : rendo::SplitDelimitedText(text, ',')) {
    auto n = rendo::ParseInt32(part);
    if (!n || *n < 1) return false;
    numbers.push_back(*n);
  }
  return !numbers.empty();
}

}  // namespace

// A path made absolute from the current folder; as given when that cannot be read.
std::string Absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

int Main(int argc, char** argv) {
  // From the start, so that a signal never meets the client library's own handling.
  CatchStopSignals();
  rendo::wizard::HeadlessOptions o;
  o.executablePath = rendo::ExecutablePath();
  BatchArgs b;
  std::string passwordFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(rendo::Tr("rendo-export", kUsage).c_str(), stdout);
      return 0;
    } else if (a == "--server") {
      o.serverMode = 1;
    } else if (a == "--batch") {
      b.batch = true;
    } else if (a == "--all") {
      b.all = true;
    } else if (a == "--pdf") {
      b.pdf = true;
    } else if (a == "--statements" || a == "--pdf-combined") {
      if (!value(v) || v.empty()) return Usage(a + " needs a value");
      (a == "--statements" ? b.statements : b.combined) = v;
      if (a == "--statements") {
        try {
          rendo::wizard::PrintedElements(v);
        } catch (const std::invalid_argument& e) {
          return Usage(e.what());
        }
      }
    } else if (a == "--operator" || a == "--data" || a == "--output" || a == "--period" || a == "--tax" ||
               a == "--password-file" || a == "--number" || a == "--output-dir" || a == "--report" || a == "--kind" ||
               a == "--year" || a == "--company" || a == "--code" || a == "--numbers" || a == "--jobs" || a == "--overview") {
      if (!value(v) || v.empty()) return Usage(rendo::Arg(rendo::Tr("rendo-export", "%1 needs a value"), {a}));
      bool filter = a == "--kind" || a == "--year" || a == "--company" || a == "--code" || a == "--numbers";
      b.filtered = b.filtered || filter;
      if (a == "--operator") {
        auto n = rendo::ParseInt32(v);
        if (!n || *n < 1 || std::to_string(*n) != v) return Usage(rendo::Tr("rendo-export", "--operator takes the operator's code, a positive whole number"));
        o.operatorCode = v;
      }
      else if (a == "--data") o.dataFolder = v;
      else if (a == "--output") o.outputPath = v;
      else if (a == "--password-file") passwordFile = v;
      else if (a == "--output-dir") b.outputDir = v;
      else if (a == "--report") b.report = v;
      else if (a == "--overview") b.overview = v;
      else if (a == "--company") b.filter.company = v;
      else if (a == "--code") b.filter.codePrefix = v;
      else if (a == "--jobs") {
        auto n = rendo::ParseInt32(v);
        if (!n || *n < 1 || *n > 64) return Usage(rendo::Tr("rendo-export", "--jobs takes a number from 1 to 64"));
        b.jobs = *n;
      } else if (a == "--number" || a == "--year") {
        auto n = rendo::ParseInt32(v);
        if (!n || *n < 1) return Usage(rendo::Arg(rendo::Tr("rendo-export", "%1 takes a positive number"), {a}));
        (a == "--number" ? o.dataNumber : b.filter.fiscalYear) = *n;
      } else if (a == "--numbers") {
        if (!ParseNumbers(v, b.filter.numbers)) return Usage(rendo::Tr("rendo-export", "--numbers takes positive numbers separated by commas"));
      } else if (a == "--kind") {
        b.filter.dataType = rendo::wizard::DataTypeOfKindName(v);
        if (b.filter.dataType == 0) return Usage(rendo::Tr("rendo-export", "--kind takes corporation or medical"));
      } else if (a == "--period") {
        if (v != "full" && v != "half") return Usage(rendo::Tr("rendo-export", "--period takes full or half"));
        o.firstHalf = v == "half";
      } else {
        if (v != "own" && v != "inclusive" && v != "exclusive") return Usage(rendo::Tr("rendo-export", "--tax takes own, inclusive or exclusive"));
        o.taxExcluded = v == "own" ? -1 : v == "exclusive" ? 1 : 0;
      }
    } else if (a == "--password") {
      return Usage(rendo::Tr("rendo-export", "the password is never taken from the command line: use RENDO_PASSWORD, --password-file or the prompt"));
    } else {
      return Usage(rendo::Arg(rendo::Tr("rendo-export", "unknown argument: %1"), {a}));
    }
  }
  if (o.operatorCode.empty()) return Usage(rendo::Tr("rendo-export", "--operator is needed"));
  if (b.batch) {
    if (!o.dataFolder.empty() || o.dataNumber != 0 || !o.outputPath.empty())
      return Usage(rendo::Tr("rendo-export", "--batch takes --output-dir and filters, not --data, --number or --output"));
    if (b.outputDir.empty()) return Usage(rendo::Tr("rendo-export", "--batch needs --output-dir"));
    if (b.all && b.filtered) return Usage(rendo::Tr("rendo-export", "--all takes no other filter"));
    if (!b.statements.empty() && !b.pdf && b.combined.empty())
      return Usage(rendo::Tr("rendo-export", "--statements belongs to --pdf or --pdf-combined"));
  } else {
    if (!b.outputDir.empty() || !b.report.empty() || !b.overview.empty() || b.all || b.filtered || b.pdf || b.jobs > 0)
      return Usage(rendo::Tr("rendo-export", "--output-dir, --report, --overview, --pdf, --jobs, --all and the filters belong to --batch (one file's PDF: rendo-inspect --pdf)"));
    if (!b.combined.empty() || !b.statements.empty())
      return Usage(rendo::Tr("rendo-export", "--pdf-combined and --statements belong to --batch (one file's PDF: rendo-inspect --pdf)"));
    if (o.dataFolder.empty() == (o.dataNumber == 0)) return Usage(rendo::Tr("rendo-export", "one of --data and --number is needed"));
    if (o.outputPath.empty()) return Usage(rendo::Tr("rendo-export", "--output is needed"));
  }

  // An explicit password file wins over the environment.
  if (!passwordFile.empty()) {
    std::string problem;
    if (!ReadPasswordFile(passwordFile, o.password, problem)) return Fail(problem);
  } else if (const char* env = std::getenv("RENDO_PASSWORD"); env && *env) {
    o.password = env;
  } else {
    CatchStopSignals(false);
    bool read = PromptPassword(o.password);
    CatchStopSignals();
    if (stopRequested) return 1;
    if (!read) return Fail(rendo::Tr("rendo-export", "no password: set RENDO_PASSWORD, give --password-file or run on a terminal"));
  }
  if (b.batch) {
    b.outputDir = Absolute(b.outputDir);
    if (!b.combined.empty()) b.combined = Absolute(b.combined);
    if (b.pdf || !b.combined.empty()) {
      std::string why = PdfCannotBeMade();
      if (!why.empty()) return Fail(rendo::Arg(rendo::Tr("rendo-export", "cannot make PDFs: %1"), {why}));
    }
    return RunBatch(o, b);
  }
  // A relative output path is taken from the current folder, not the documents folder.
  o.outputPath = Absolute(o.outputPath);
  if (!o.dataFolder.empty()) {
    o.dataFolder = Absolute(o.dataFolder);
    while (o.dataFolder.size() > 1 && o.dataFolder.back() == '/') o.dataFolder.pop_back();
  }

  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());
  static const std::string stopNoticeText = rendo::Tr("rendo-export", "\nstopping: a build under way is finished, the data set released ...\n");
  stopNotice = stopNoticeText.c_str();
  o.stop = &stopRequested;
  rendo::wizard::ExportOutcome outcome = rendo::wizard::RunHeadlessExport(o);
  if (outcome.Written()) std::printf("%s\n", o.outputPath.c_str());
  return ExitStatus(outcome.result);
}

int main(int argc, char** argv) {
  // Whatever escapes is told in one line; the data set and the logon have been released on the way.
  int status;
  try {
    status = Main(argc, argv);
  } catch (const std::exception& e) {
    status = Fail(e.what());
  }
  // Nothing of the client library may still run while the process exits.
  if (!rendo::fb::ShutdownClient()) {
    std::fflush(nullptr);
    ::_exit(status);
  }
  return status;
}
