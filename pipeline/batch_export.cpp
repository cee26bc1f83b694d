#include "pipeline/batch_export.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/system_def.h"
#include "db/acc_info.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "db/firebird/fb.h"
#include "platform/error_text.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "selection/data_selection.h"
#include "pipeline/batch_jobs.h"
#include "wizard/main_window_logic.h"

namespace rendo::wizard {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPdfFailedText = "PDFファイルを作成できませんでした。";

// A box's text as the report keeps it: "\r" breaks read as "\n", no trailing breaks.
std::string BoxLines(const std::string& text) {
  std::string lines = ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n");
  while (!lines.empty() && lines.back() == '\n') lines.pop_back();
  return lines;
}

std::string FirstLine(const std::string& text) {
  std::string lines = BoxLines(text);
  return lines.substr(0, lines.find('\n'));
}

// Records each box for the data set being worked on (the report lists them), then shows it through
// the output service.
class RecordingMessages : public IMessageService {
 public:
  explicit RecordingMessages(std::shared_ptr<IMessageService> output) : output_(std::move(output)) {}
  MsgResult Show(MsgType type, MsgButtons buttons, const std::string& shown) override {
    // The file being built is told by the name it is to have, not by the hidden one it is built in.
    const std::string text = buildFile.empty() ? shown : ReplaceAll(shown, buildFile, targetFile);
    if (item) item->messages.push_back(BoxLines(text));
    if (held) held->push_back({type, buttons, text});
    else if (output_) return output_->Show(type, buttons, text);
    return buttons == MsgButtons::Yes || buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
  }
  BatchItem* item = nullptr;
  std::string buildFile, targetFile;
  // A worker's boxes, kept for the batch to show when it hands the data set's outcome on.
  std::vector<ScriptedMessageService::Box>* held = nullptr;

 private:
  std::shared_ptr<IMessageService> output_;
};

// A part of a file name: characters no file system or the other platform's takes become "_".
std::string SafePart(const std::string& text) {
  std::u32string out;
  for (char32_t c : DecodeUtf8(TrimWide(text))) {
    bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    bool reserved = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
    out.push_back(control || reserved ? U'_' : c);
  }
  return EncodeUtf8(out);
}

bool Stopping(const StopFlag* stop) { return stop && stop->load() != 0; }

// Gives the finished file its name unless a file has it; false then.
bool RenameNoReplace(const std::string& temp, const std::string& path) {
  int done = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
  if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a second link, then the temporary name goes.
    done = ::link(temp.c_str(), path.c_str());
    if (done == 0) ::unlink(temp.c_str());
  }
  if (done == 0) return true;
  if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), path);
  return false;
}

// "<stem>.pdf" of a file name.
std::string PdfName(const std::string& name) {
  size_t dot = name.rfind('.');
  return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".pdf";
}

// Moves the finished file to the first free name of the folder; an existing file is never replaced.
std::string Publish(const std::string& temp, const std::string& folder, const std::string& name, std::set<std::string>& taken,
                    const std::vector<std::string>& siblings) {
  for (;;) {
    std::string candidate = UniqueFileName(folder, name, taken, siblings);
    taken.insert(AsciiLower(candidate));  // made here, or by someone else meanwhile
    if (!siblings.empty()) taken.insert(AsciiLower(PdfName(candidate)));
    std::string path = JoinPath(folder, candidate);
    if (RenameNoReplace(temp, path)) return path;
  }
}

// ".rendo-batch-<pid><tag>.part" of this process in the folder; a tag ("-w1", "-n12", "-pdf") tells
// the batch's files apart.
std::string BatchTemporary(const std::string& folder, const std::string& tag) {
  return JoinPath(folder, ".rendo-batch-" + std::to_string(::getpid()) + tag + ".part");
}

// A name of BatchTemporary and the writer's own ".<that>.<pid>.XXXXXX": the pid of the process that
// wrote it; 0 for any other name.
long PidOfBatchTemporary(const std::string& name) {
  constexpr std::string_view kStart = ".rendo-batch-", kPart = ".part";
  std::string_view n = name;
  bool inner = n.size() > 1 && n[0] == '.' && n.substr(1, kStart.size()) == kStart;
  if (inner) n.remove_prefix(1);
  if (n.substr(0, kStart.size()) != kStart) return 0;
  n.remove_prefix(kStart.size());
  size_t part = n.find(kPart);
  if (part == std::string_view::npos) return 0;
  std::string_view own = n.substr(0, part), rest = n.substr(part + kPart.size());
  std::string_view digits = own.substr(0, std::min(own.size(), own.find_first_not_of("0123456789")));
  std::string_view tag = own.substr(digits.size());
  if (digits.empty()) return 0;
  if (!tag.empty() && (tag.size() < 2 || tag[0] != '-' ||
                       tag.find_first_not_of("-abcdefghijklmnopqrstuvwxyz0123456789") != std::string_view::npos))
    return 0;
  if (inner) {
    // ".<pid>.XXXXXX" of the writer
    if (rest.size() < 9 || rest[0] != '.' || rest[rest.size() - 7] != '.') return 0;
    digits = rest.substr(1, rest.size() - 8);
  } else if (!rest.empty()) {
    return 0;
  }
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return std::stol(std::string(digits));
}

// The batch's temporary files left in the folder by batches that were killed.
void RemoveStaleBatchFiles(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    long pid = PidOfBatchTemporary(it->path().filename().string());
    if (pid > 0 && IsStaleTemporaryFile(it->path().string(), pid)) fs::remove(it->path(), ec);
  }
}

// The extension whose file must be free too under a name: the PDF's, when one is made.
std::vector<std::string> PdfSiblings(const BatchOptions& o) {
  if (o.pdf) return {".pdf"};
  return {};
}

// A data set that was written and then failed: the failure told, the item failed with it as its
// reason. Returns the failure's text.
std::string FailWritten(BatchItem& item, const std::string& text) {
  ShowMessageBox(MsgType::Error, MsgButtons::Ok, text);
  item.status = BatchStatus::Failed;
  item.reason = FirstLine(text);
  return text;
}

// The statements' PDF beside the written file, under the name kept free for it. Without it the
// data set has not been done as asked: it fails with the reason, its linkage file stays. Returns the
// failure's text; empty when the PDF was written.
std::string WritePdfBeside(const BatchOptions& o, BatchItem& item, const std::string& pdfTemp) {
  std::string path = JoinPath(o.outputDir, PdfName(ExtractFileName(item.file)));
  try {
    std::string bytes = o.pdf(item.file);
    try {
      WriteFileAtomically(pdfTemp, bytes);
    } catch (const std::system_error& e) {
      // Told as the linkage file's failure is, by the name the PDF is to have.
      throw std::runtime_error("ファイル " + path + " を保存できません: " + FileErrorText(e.code()));
    }
    if (!RenameNoReplace(pdfTemp, path)) throw std::runtime_error(path + ": a file of this name was made meanwhile");
    item.pdf = path;
    return "";
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(pdfTemp, ec);
    return FailWritten(item, std::string(kPdfFailedText) + "\r" + e.what());
  }
}

class BatchRun {
 public:
  // A file the batch publishes later: the built file, the name it is to have.
  using HoldFn = std::function<void(const std::string& temp, const std::string& name)>;

  BatchRun(const BatchOptions& o, TForm1Logic& form, RecordingMessages& messages, const std::string& tempTag = "",
           HoldFn hold = nullptr)
      : o_(o), form_(form), messages_(messages), sentaku_(o.logon.serverMode), hold_(std::move(hold)) {
    temp_ = BatchTemporary(o.outputDir, tempTag);
    pdfTemp_ = BatchTemporary(o.outputDir, tempTag + "-pdf");
    sentaku_.ShowState = [this](const selection::TStateNotice& notice) {
      stateRefusal_ = notice.Message;
      ShowMessageBox(MsgType::Warning, MsgButtons::Ok, selection::StateNoticeText(notice));
    };
  }

  void Export(const selection::TDataListRec& row, BatchItem& item) {
    ExportOutcome outcome;
    try {
      outcome = ExportRow(row, item);
    } catch (const std::exception& e) {
      ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
      item.status = BatchStatus::Failed;
      outcome = {ExportResult::Failed, e.what(), ""};
    }
    std::error_code ec;
    fs::remove(temp_, ec);
    form_.ReleaseDataSet();
    if (item.Written()) return;
    // A step that failed on a lost connection without retrying tells nothing of the loss (at most that
    // the data set could not be connected): the system database is asked, so that a loss is told, or
    // mended, with the data set it met, and decides its outcome. The lost connection's box is shown
    // once for the whole batch: a data set that met it after that still names it.
    if (!db::FatalDbError()) db::DM().SystemDatabaseAnswers();
    item.reason = db::FatalDbError()        ? std::string(db::kNetworkLostText)
                  : !outcome.message.empty() ? FirstLine(outcome.message)
                                             : "not written";
  }

 private:
  // The data set's export; the item's status and files are set here, its reason from the outcome.
  ExportOutcome ExportRow(const selection::TDataListRec& row, BatchItem& item) {
    int32_t mode = o_.logon.serverMode;
    item.status = BatchStatus::Skipped;
    if (RefuseSharedNotTakenOut(mode, row)) return {ExportResult::Refused, selection::kKyoyuNotTakenOut, ""};
    // As the data selection dialog: a damaged row cannot be chosen, nor a data set in a state that
    // refuses it (the state window's text is shown).
    stateRefusal_.clear();
    std::string damaged;
    StateCheck state = CheckDataSetState(sentaku_, row.LocalPath, row.DataStatus != 0, &damaged);
    if (state == StateCheck::NoData || state == StateCheck::Lost) {
      item.status = BatchStatus::Failed;
      return {ExportResult::Failed, state == StateCheck::NoData ? selection::kNoFinancialData : db::kNetworkLostText, ""};
    }
    if (state == StateCheck::Refused) return {ExportResult::Refused, damaged.empty() ? stateRefusal_ : damaged, ""};
    item.status = BatchStatus::Failed;
    if (ExportOutcome connected = ConnectDataSet(form_, row.LocalPath); !connected.Written()) return connected;
    // The data set's own description names the file.
    const db::TAccInfoRec& a = db::AccInfo();
    if (!a.SCode1.empty()) item.dataCode = a.SCode1;
    if (!a.Shougou.empty()) item.company = a.Shougou;
    item.fiscalYear = a.Nendo;
    if (a.DataType != 0) item.dataType = a.DataType;
    if (a.Kishu != Date()) item.periodStart = a.Kishu;
    if (a.Kimatu != Date()) item.periodEnd = a.Kimatu;
    std::string name = LinkageFileName(item.dataCode, item.company, item.fiscalYear);
    const std::string target = JoinPath(o_.outputDir, name);
    messages_.buildFile = temp_;
    messages_.targetFile = target;
    std::shared_ptr<void> told(nullptr, [this](void*) { messages_.buildFile.clear(); });
    ExportOutcome outcome = ExportConnectedDataSet(form_, o_.logon, row.LocalPath, temp_);
    told.reset();
    if (!outcome.Written()) {
      outcome.message = ReplaceAll(outcome.message, temp_, target);
      return outcome;
    }
    item.status = outcome.warning.empty() ? BatchStatus::Ok : BatchStatus::Warning;
    if (!outcome.warning.empty()) item.warnings.push_back(outcome.warning);
    if (hold_) {
      hold_(temp_, name);  // a worker's file: named by the batch, in number order
      return outcome;
    }
    item.file = Publish(temp_, o_.outputDir, name, taken_, PdfSiblings(o_));
    form_.Frame->RememberedOutput = item.file;
    if (o_.pdf)
      if (std::string failed = WritePdfBeside(o_, item, pdfTemp_); !failed.empty()) return {ExportResult::Failed, failed, ""};
    return outcome;
  }

  const BatchOptions& o_;
  TForm1Logic& form_;
  RecordingMessages& messages_;
  selection::TDataSentakuLogic sentaku_;
  std::string temp_, pdfTemp_;
  std::string stateRefusal_;  // the state window's message of the data set at hand
  std::set<std::string> taken_;
  HoldFn hold_;
};

// The data sets on workers of their own (each with its connections), taken in number order; each
// one's outcome, boxes, file name and report line are handed on by the batch in number order, as
// one after the other would give them.
void BatchOnJobs(const BatchOptions& o, TForm1Logic& form, RecordingMessages& messages,
                 const std::vector<selection::TDataListRec>& rows, BatchOutcome& outcome) {
  struct Held {
    std::vector<ScriptedMessageService::Box> boxes;
    std::string temp, name;        // the built file and its name to be
    std::string company;           // the data set's name, when it went into the frame
  };
  std::vector<Held> held(rows.size());
  std::atomic<bool> lost{false};
  std::vector<std::vector<ScriptedMessageService::Box>> startBoxes(static_cast<size_t>(o.jobs) + 1);
  WorkerSeed seed = WorkerSeed::OfThisThread();

  struct Worker : JobWorker {
    Worker(const BatchOptions& o, const WorkerSeed& seed, int number, std::vector<ScriptedMessageService::Box>& start,
           std::vector<Held>& held, const std::vector<selection::TDataListRec>& rows, std::vector<BatchItem>& items,
           std::atomic<bool>& lost)
        : recorder(std::make_shared<RecordingMessages>(nullptr)), held_(held), rows_(rows), items_(items), lost_(lost) {
      recorder->held = &start;
      session = std::make_unique<WorkerSession>(seed, o.logon.executablePath, number, recorder);
      recorder->held = nullptr;
      if (!session->Ready()) return;
      run = std::make_unique<BatchRun>(o, session->Form(), *recorder, "-w" + std::to_string(number),
                                       [this, &o](const std::string& temp, const std::string& name) {
                                         std::string kept =
                                             BatchTemporary(o.outputDir, "-n" + std::to_string(items_[current].number));
                                         if (::rename(temp.c_str(), kept.c_str()) != 0)
                                           throw std::system_error(errno, std::generic_category(), kept);
                                         held_[current].temp = kept;
                                         held_[current].name = name;
                                       });
    }
    ~Worker() override {
      run.reset();
      session.reset();
    }
    void Work(size_t index) override {
      current = index;
      Held& h = held_[index];
      recorder->item = &items_[index];
      recorder->held = &h.boxes;
      THojinZeiDataExport& frame = *session->Form().Frame;
      frame.CompanyName.clear();
      run->Export(rows_[index], items_[index]);
      if (db::FatalDbError()) lost_ = true;
      h.company = frame.CompanyName;
      recorder->item = nullptr;
      recorder->held = nullptr;
    }
    std::shared_ptr<RecordingMessages> recorder;
    std::unique_ptr<WorkerSession> session;
    std::unique_ptr<BatchRun> run;
    std::vector<Held>& held_;
    const std::vector<selection::TDataListRec>& rows_;
    std::vector<BatchItem>& items_;
    std::atomic<bool>& lost_;
    size_t current = 0;
  };

  std::set<std::string> taken;
  const std::string pdfTemp = BatchTemporary(o.outputDir, "-pdf");
  OrderedJobs jobs;
  jobs.count = rows.size();
  jobs.jobs = static_cast<int>(std::min<size_t>(static_cast<size_t>(o.jobs), rows.size()));
  jobs.makeWorker = [&](int number) -> std::unique_ptr<JobWorker> {
    auto w = std::make_unique<Worker>(o, seed, number, startBoxes[static_cast<size_t>(number)], held, rows, outcome.items, lost);
    if (!w->run) return nullptr;
    return w;
  };
  // A worker whose connection is lost for good (the reporter has told it) ends the batch: nothing
  // further is taken.
  jobs.stopping = [&] { return Stopping(o.stop) || lost.load(); };
  // Told as the list has them: the worker is already filling the item in.
  const std::vector<BatchItem> listed = outcome.items;
  jobs.taken = [&](size_t index) {
    if (o.started) o.started(listed[index], index, rows.size());
  };
  // A data set is done when its worker is, unless its PDF is still to be painted on handing it on.
  size_t doneCount = 0;
  jobs.finished = [&](size_t index) {
    if (!o.pdf && o.progress) o.progress(outcome.items[index], ++doneCount, rows.size());
  };
  jobs.done = [&](size_t index) {
    BatchItem& item = outcome.items[index];
    Held& h = held[index];
    MessageSubjectScope subject(BatchSubject(listed[index].number, listed[index].company));
    if (o.output)
      for (const auto& b : h.boxes) o.output->Show(b.type, b.buttons, b.text);
    messages.item = &item;
    if (!h.company.empty()) form.Frame->CompanyName = h.company;
    if (!h.temp.empty()) {
      try {
        item.file = Publish(h.temp, o.outputDir, h.name, taken, PdfSiblings(o));
        form.Frame->RememberedOutput = item.file;
      } catch (const std::exception& e) {
        FailWritten(item, e.what());
        std::error_code ec;
        fs::remove(h.temp, ec);
      }
      // The pages are painted here, on the batch's thread.
      if (o.pdf && !item.file.empty()) WritePdfBeside(o, item, pdfTemp);
    }
    messages.item = nullptr;
    if (o.pdf && o.progress) o.progress(item, ++doneCount, rows.size());
    if (o.finished) o.finished(item);
  };
  RunOrderedJobs(jobs);
  outcome.connectionLost = lost;
  // A worker that could not start tells why once the others are done.
  for (const auto& boxes : startBoxes)
    for (const auto& b : boxes) ShowMessageBox(b.type, b.buttons, b.text);
}

// False when it did not log on or found no data set to export.
bool Batch(const BatchOptions& o, TForm1Logic& form, RecordingMessages& messages, BatchOutcome& outcome) {
  if (!StartAndLogOn(form, o.logon)) return false;
  outcome.loggedOn = true;
  selection::TDataSentakuListCtl list(o.logon.serverMode);
  std::vector<selection::TDataListRec> rows;
  if (!SelectDataSets(list, o.filter, rows)) return false;
  for (int32_t n : o.filter.numbers) {
    bool found = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.Rec == n; });
    if (!found) outcome.unknownNumbers.push_back(n);
  }
  for (const auto& row : rows) {
    BatchItem item;
    item.number = row.Rec;
    item.folder = row.LocalPath;
    item.dataCode = row.DataCode;
    item.company = row.Shougou;
    item.fiscalYear = row.Nendo;
    item.dataType = row.DataType;
    item.periodStart = row.Kishu;
    item.periodEnd = row.Kimatu;
    outcome.items.push_back(item);
  }
  if (rows.empty()) return false;

  RemoveStaleBatchFiles(o.outputDir);
  if (o.jobs > 1) {
    BatchOnJobs(o, form, messages, rows, outcome);
    outcome.interrupted = Stopping(o.stop);
    return true;
  }
  BatchRun run(o, form, messages);
  size_t done = 0;
  // A fatal database error (a server that went away for good) ends the batch as it ends the wizard.
  for (; done < rows.size() && !Stopping(o.stop) && !db::FatalDbError(); ++done) {
    BatchItem& item = outcome.items[done];
    MessageSubjectScope subject(BatchSubject(item.number, item.company));
    if (o.started) o.started(item, done, rows.size());
    messages.item = &item;
    run.Export(rows[done], item);
    messages.item = nullptr;
    if (o.progress) o.progress(item, done + 1, rows.size());
    if (o.finished) o.finished(item);
  }
  outcome.interrupted = Stopping(o.stop);
  // The connection is lost for good (the reporter has told it): nothing further can be read, so the
  // rest is not tried.
  outcome.connectionLost = db::FatalDbError();
  return true;
}

}  // namespace

bool BatchFilter::Passes(const selection::TDataListRec& row) const {
  if (row.IsFree() || row.IsChild()) return false;
  // The kinds and the code as the data selection dialog's conditions compare them.
  selection::TDataFilter conditions;
  conditions.DataType = dataType == 0 ? -13 : dataType;
  if (!conditions.Passes(row)) return false;
  if (fiscalYear != 0 && row.Nendo != fiscalYear) return false;
  // The code as the company: full- and half-width alike, letter case aside.
  if (!codePrefix.empty() && !selection::FullWidthNormal(row.DataCode).starts_with(selection::FullWidthNormal(codePrefix)))
    return false;
  if (!company.empty() && !Contains(selection::FullWidthNormal(row.Shougou), selection::FullWidthNormal(company)))
    return false;
  return numbers.empty() || std::find(numbers.begin(), numbers.end(), row.Rec) != numbers.end();
}

int32_t DataTypeOfKindName(const std::string& name) {
  if (name == "corporation" || name == db::DataKindName(1)) return 1;
  if (name == "medical" || name == db::DataKindName(3)) return 3;
  return 0;
}

std::string BatchSubject(int32_t number, const std::string& company) {
  return std::to_string(number) + " " + company;
}

const char* BatchStatusName(BatchStatus status) {
  switch (status) {
    case BatchStatus::Pending: return "pending";
    case BatchStatus::Ok: return "ok";
    case BatchStatus::Warning: return "warning";
    case BatchStatus::Failed: return "failed";
    case BatchStatus::Skipped: return "skipped";
    case BatchStatus::Stopped: return "stopped";
  }
  return "";
}

bool SelectDataSets(selection::TDataSentakuListCtl& list, const BatchFilter& filter,
                    std::vector<selection::TDataListRec>& rows) {
  rows.clear();
  list.SetDataPlace(0);
  list.ListKind = 1;  // named rows
  if (!list.Execute(0, 1, "", false)) return false;
  for (const auto& r : list.Records())
    if (filter.Passes(r)) rows.push_back(r);
  return true;
}

std::string LinkageFileName(const std::string& dataCode, const std::string& company, int32_t fiscalYear) {
  std::string code = SafePart(dataCode), name = SafePart(company);
  std::string year = fiscalYear > 0 ? std::to_string(fiscalYear) + "期" : "";
  // The company's name gives way first, so that the code and the year stay.
  size_t fixed = code.size() + year.size() + (code.empty() ? 0 : 1) + (year.empty() ? 0 : 1);
  name = TruncateUtf8Bytes(name, fixed < kMaxFileNameBytes ? kMaxFileNameBytes - fixed : 0);
  std::string stem;
  for (const std::string* part : {&code, &name, &year}) {
    std::string p = TrimWide(*part);
    if (p.empty()) continue;
    if (!stem.empty()) stem += "_";
    stem += p;
  }
  stem = TrimWide(TruncateUtf8Bytes(stem, kMaxFileNameBytes));
  if (stem.empty()) stem = "linkage";
  // Not hidden.
  if (stem[0] == '.') stem[0] = '_';
  return stem + ".xml";
}

std::string UniqueFileName(const std::string& folder, const std::string& name, const std::set<std::string>& taken,
                           const std::vector<std::string>& siblings) {
  std::string stem = name, extension;
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  auto free = [&](const std::string& candidate) {
    std::error_code ec;
    return !taken.count(AsciiLower(candidate)) && !fs::exists(fs::path(JoinPath(folder, candidate)), ec) &&
           !fs::is_symlink(fs::path(JoinPath(folder, candidate)), ec);
  };
  for (int n = 1;; ++n) {
    std::string numbered = n == 1 ? stem : stem + "-" + std::to_string(n);
    bool all = free(numbered + extension);
    for (const auto& sibling : siblings) all = all && free(numbered + sibling);
    if (all) return numbered + extension;
  }
}

BatchOutcome RunBatchExport(const BatchOptions& o) {
  BatchOutcome outcome;
  // The data set at hand is finished and released after a signal: the engine must stay up for it.
  if (o.stop) fb::KeepAttachmentsOnSignals();
  auto messages = std::make_shared<RecordingMessages>(o.output);
  SetMessageService(messages);
  bool ran = false;
  RunAsWizard(o.logon.executablePath, [&](TForm1Logic& form) { ran = Batch(o, form, *messages, outcome); });
  SetMessageService(o.output);
  // Told once the logon is gone: the data sets the batch did not reach.
  for (auto& item : outcome.items) {
    if (item.status != BatchStatus::Pending) continue;
    item.status = BatchStatus::Stopped;
    item.reason = outcome.connectionLost ? std::string("not done: ") + db::kNetworkLostText
                  : outcome.interrupted  ? "not done: the batch was interrupted"
                                         : "not done";
    if (o.finished) o.finished(item);
  }
  bool allWritten = std::all_of(outcome.items.begin(), outcome.items.end(),
                                [](const BatchItem& i) { return i.Written(); });
  outcome.allWritten = ran && !outcome.items.empty() && allWritten && !outcome.interrupted && !outcome.connectionLost;
  return outcome;
}

}  // namespace rendo::wizard
