#include "wizard/batch_export.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "app/system_def.h"
#include "db/acc_info.h"
#include "db/data_info.h"
#include "db/data_module.h"
#include "db/firebird/fb.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "selection/data_sentaku.h"
#include "wizard/form1_logic.h"

namespace rendo::wizard {

namespace fs = std::filesystem;

namespace {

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

// Records each box for the data set being worked on, then shows it through the output service.
class RecordingMessages : public IMessageService {
 public:
  explicit RecordingMessages(std::shared_ptr<IMessageService> output) : output_(std::move(output)) {}
  MsgResult Show(MsgType type, MsgButtons buttons, const std::string& text) override {
    if (item) {
      item->messages.push_back(BoxLines(text));
      // A refusal or failure decides the outcome; informations do not.
      if (item->reason.empty() && (type == MsgType::Warning || type == MsgType::Error)) item->reason = FirstLine(text);
    }
    if (output_) return output_->Show(type, buttons, text);
    return buttons == MsgButtons::Yes || buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
  }
  BatchItem* item = nullptr;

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

bool Stopping(const volatile std::sig_atomic_t* stop) { return stop && *stop != 0; }

// Moves the finished file to the first free name of the folder; an existing file is never replaced.
std::string Publish(const std::string& temp, const std::string& folder, const std::string& name, std::set<std::string>& taken) {
  for (;;) {
    std::string candidate = UniqueFileName(folder, name, taken);
    std::string path = JoinPath(folder, candidate);
    int done = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (done != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: a second link, then the temporary name goes.
      done = ::link(temp.c_str(), path.c_str());
      if (done == 0) ::unlink(temp.c_str());
    }
    if (done == 0) {
      taken.insert(AsciiLower(candidate));
      return path;
    }
    if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), path);
    taken.insert(AsciiLower(candidate));  // made by someone else meanwhile
  }
}

class BatchRun {
 public:
  BatchRun(const BatchOptions& o, TForm1Logic& form, RecordingMessages& messages)
      : o_(o), form_(form), messages_(messages), sentaku_(o.logon.serverMode) {
    temp_ = JoinPath(o.outputDir, ".rendo-batch-" + std::to_string(::getpid()) + ".part");
    sentaku_.ShowState = [this](const selection::TStateNotice& notice) {
      if (messages_.item) messages_.item->reason = FirstLine(notice.Message);
      ShowMessageBox(MsgType::Warning, MsgButtons::Ok, selection::StateNoticeText(notice));
    };
  }

  void Export(const selection::TDataListRec& row, BatchItem& item) {
    try {
      ExportRow(row, item);
    } catch (const std::exception& e) {
      ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
      item.status = BatchStatus::Failed;
    }
    std::error_code ec;
    fs::remove(temp_, ec);
    form_.ReleaseDataSet();
    if (item.status != BatchStatus::Ok && item.reason.empty())
      item.reason = item.messages.empty() ? "not written" : FirstLine(item.messages.front());
  }

 private:
  void ExportRow(const selection::TDataListRec& row, BatchItem& item) {
    int32_t mode = o_.logon.serverMode;
    item.status = BatchStatus::Skipped;
    if (RefuseSharedNotTakenOut(mode, row)) {
      item.reason = FirstLine(selection::kKyoyuNotTakenOut);
      return;
    }
    // As the data selection dialog: a damaged row cannot be chosen, nor a data set in a state that
    // refuses it (the state window's text is shown).
    int state = row.DataStatus != 0 ? db::kStateDamaged : sentaku_.CheckFolderState(row.LocalPath, true);
    if (state == db::kStateNone) {
      item.status = BatchStatus::Failed;
      return;
    }
    if (!sentaku_.Allowed(state)) {
      if (state == db::kStateDamaged)
        ShowMessageBox(MsgType::Warning, MsgButtons::Ok, FormatS(selection::kStateRefused, selection::StateName(state)));
      return;
    }
    item.status = BatchStatus::Failed;
    if (!ConnectDataSet(form_, row.LocalPath)) return;
    // The data set's own description names the file.
    const db::TAccInfoRec& a = db::AccInfo();
    if (!a.SCode1.empty()) item.dataCode = a.SCode1;
    if (!a.Shougou.empty()) item.company = a.Shougou;
    item.fiscalYear = a.Nendo;
    if (ExportConnectedDataSet(form_, o_.logon, row.LocalPath, temp_) != 0) return;
    item.file = Publish(temp_, o_.outputDir, LinkageFileName(item.dataCode, item.company, item.fiscalYear), taken_);
    form_.Frame->OutputPath = item.file;
    item.status = BatchStatus::Ok;
  }

  const BatchOptions& o_;
  TForm1Logic& form_;
  RecordingMessages& messages_;
  selection::TDataSentakuLogic sentaku_;
  std::string temp_;
  std::set<std::string> taken_;
};

int Batch(const BatchOptions& o, TForm1Logic& form, RecordingMessages& messages, BatchOutcome& outcome) {
  if (!StartAndLogOn(form, o.logon)) return 1;
  outcome.loggedOn = true;
  selection::TDataSentakuListCtl list(o.logon.serverMode);
  std::vector<selection::TDataListRec> rows;
  if (!SelectDataSets(list, o.filter, rows)) return 1;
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
    outcome.items.push_back(item);
  }
  if (rows.empty()) return 1;

  BatchRun run(o, form, messages);
  size_t done = 0;
  // A fatal database error (a server that went away for good) ends the batch as it ends the wizard.
  for (; done < rows.size() && !Stopping(o.stop) && !db::FatalDbError(); ++done) {
    BatchItem& item = outcome.items[done];
    if (o.started) o.started(item, done, rows.size());
    messages.item = &item;
    run.Export(rows[done], item);
    messages.item = nullptr;
    if (o.finished) o.finished(item);
  }
  outcome.interrupted = Stopping(o.stop);
  return 0;
}

}  // namespace

bool BatchFilter::Passes(const selection::TDataListRec& row) const {
  if (row.IsFree() || row.IsChild()) return false;
  // The kinds and the code as the data selection dialog's conditions compare them.
  selection::TDataFilter conditions;
  conditions.DataType = dataType == 0 ? -13 : dataType;
  conditions.Code = codePrefix;
  if (!conditions.Passes(row)) return false;
  if (fiscalYear != 0 && row.Nendo != fiscalYear) return false;
  if (!company.empty() && !Contains(selection::FullWidthNormal(row.Shougou), selection::FullWidthNormal(company)))
    return false;
  return numbers.empty() || std::find(numbers.begin(), numbers.end(), row.Rec) != numbers.end();
}

int32_t DataTypeOfKindName(const std::string& name) {
  if (name == "corporation" || name == db::DataKindName(1)) return 1;
  if (name == "medical" || name == db::DataKindName(3)) return 3;
  return 0;
}

const char* BatchStatusName(BatchStatus status) {
  switch (status) {
    case BatchStatus::Pending: return "pending";
    case BatchStatus::Ok: return "ok";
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

std::string UniqueFileName(const std::string& folder, const std::string& name, const std::set<std::string>& taken) {
  std::string stem = name, extension;
  if (size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  std::string candidate = name;
  for (int n = 2;; ++n) {
    std::error_code ec;
    if (!taken.count(AsciiLower(candidate)) && !fs::exists(fs::path(JoinPath(folder, candidate)), ec) &&
        !fs::is_symlink(fs::path(JoinPath(folder, candidate)), ec))
      return candidate;
    candidate = stem + "-" + std::to_string(n) + extension;
  }
}

BatchOutcome RunBatchExport(const BatchOptions& o) {
  BatchOutcome outcome;
  // The data set at hand is finished and released after a signal: the engine must stay up for it.
  if (o.stop) fb::KeepAttachmentsOnSignals();
  auto messages = std::make_shared<RecordingMessages>(o.output);
  SetMessageService(messages);
  int status = RunAsWizard(o.logon.executablePath, [&](TForm1Logic& form) {
    return Batch(o, form, *messages, outcome);
  });
  SetMessageService(o.output);
  // Told once the logon is gone: the data sets the batch did not reach.
  for (auto& item : outcome.items) {
    if (item.status != BatchStatus::Pending) continue;
    item.status = BatchStatus::Stopped;
    item.reason = outcome.interrupted ? "not done: the batch was interrupted" : "not done";
    if (o.finished) o.finished(item);
  }
  bool allWritten = std::all_of(outcome.items.begin(), outcome.items.end(),
                                [](const BatchItem& i) { return i.status == BatchStatus::Ok; });
  outcome.status = status == 0 && !outcome.items.empty() && allWritten && !outcome.interrupted ? 0 : 1;
  return outcome;
}

}  // namespace rendo::wizard
