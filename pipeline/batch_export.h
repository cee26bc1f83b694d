// The export of many data sets in one logon: the rows of the data list chosen by filters, each data
// set exported on the single export's road into a file named after it, every outcome recorded with
// the boxes shown for it; a signal stops the batch after the data set being worked on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dates.h"
#include "platform/messages.h"
#include "selection/data_list.h"
#include "pipeline/headless_export.h"

namespace rendo::wizard {

// Which rows of the data list a batch takes. Free rows, children and individuals' data sets are
// never taken (the wizard's data selection lists corporations and medical corporations only).
struct BatchFilter {
  int32_t dataType = 0;          // 0 both corporate kinds; 1 corporations; 3 medical corporations
  int32_t fiscalYear = 0;        // NENDO; 0 any
  std::string company;           // part of the company name, compared in full-width form
  std::string codePrefix;        // start of the data code, compared in full-width form (no letter case)
  std::vector<int32_t> numbers;  // data-list numbers; empty any
  bool Passes(const selection::TDataListRec& row) const;
};

// "corporation" / "法人" → 1, "medical" / "医療法人" → 3; 0 for anything else.
int32_t DataTypeOfKindName(const std::string& name);

// Warning: written, but something after the file went wrong (the equity assignments not stored back).
enum class BatchStatus { Pending, Ok, Warning, Failed, Skipped, Stopped };
// ok, warning, failed, skipped, stopped ("pending" before the outcome).
const char* BatchStatusName(BatchStatus status);

// "31 株式会社青葉運輸": the data set's number and company as a batch's boxes name it.
std::string BatchSubject(int32_t number, const std::string& company);

struct BatchItem {
  int32_t number = 0;  // the data list's number
  std::string folder, dataCode, company;
  int32_t fiscalYear = 0;
  int32_t dataType = 0;           // 1 corporation, 3 medical corporation
  Date periodStart, periodEnd;    // the fiscal year's first and last day (unset: not known)
  BatchStatus status = BatchStatus::Pending;
  std::string file;                   // the written file
  std::string pdf;                    // its statements' PDF beside it, when asked for and written
  std::string reason;                 // why it was not written: the first line of the deciding message
  std::vector<std::string> messages;  // the boxes shown for it, lines broken by "\n"
  std::vector<std::string> warnings;  // what went wrong after the file was written
  bool Written() const { return status == BatchStatus::Ok || status == BatchStatus::Warning; }
};

struct BatchOptions {
  HeadlessOptions logon;  // operator, password, server mode, period and tax; folder and file unused
  std::string outputDir;
  BatchFilter filter;
  // Set by a signal handler: no further data set is started once it is not 0. The handler is to be
  // installed before the batch runs; the client library then leaves the attachments alone.
  const StopFlag* stop = nullptr;
  // The boxes are recorded per data set and then shown through this service (none: not shown).
  std::shared_ptr<IMessageService> output;
  // When set, a PDF of the statements beside each written file, "<name>.pdf": the PDF's bytes made
  // from the written file (raises on failure). A name is then taken when either file of it exists.
  std::function<std::string(const std::string& linkageFile)> pdf;
  // Before a data set is started (index from 0 of total) and once its outcome is known; the
  // data sets the batch did not reach are told at the end as stopped.
  std::function<void(const BatchItem&, size_t index, size_t total)> started;
  std::function<void(const BatchItem&)> finished;
  // As data sets are done, in the order they are done (on workers not always the list's): the one
  // just done and how many are. A data set is done when its file is built (with pdf: when its PDF is
  // painted too) or its failure known.
  std::function<void(const BatchItem&, size_t done, size_t total)> progress;
  // Data sets at a time, each on a worker with connections of its own; the outcomes, the names of
  // the files and the report keep the list's order.
  int jobs = 1;
};

struct BatchOutcome {
  bool allWritten = false;             // every selected data set was written, the batch not stopped
  bool loggedOn = false;
  bool interrupted = false;
  bool connectionLost = false;         // a fatal database error ended the batch
  std::vector<int32_t> unknownNumbers;  // numbers of the filter that no selectable row has
  std::vector<BatchItem> items;        // the selected data sets in the list's order
};

// The selectable rows of the data list (the system data place) that pass the filter, by number.
// False after the list's message.
bool SelectDataSets(selection::TDataSentakuListCtl& list, const BatchFilter& filter,
                    std::vector<selection::TDataListRec>& rows);

// "<code>_<company>_<year>期.xml" made safe as a file name: no "/", "\", control or Windows-reserved
// characters, no leading dot, at most kMaxFileNameBytes bytes of UTF-8 before the extension.
inline constexpr size_t kMaxFileNameBytes = 200;
std::string LinkageFileName(const std::string& dataCode, const std::string& company, int32_t fiscalYear);
// The name, or "<stem>-2.xml", "<stem>-3.xml" … , the first that is neither in taken (compared
// without ASCII letter case) nor a file of the folder; with siblings (".pdf"), the stem with each of
// those extensions must be free as well.
std::string UniqueFileName(const std::string& folder, const std::string& name, const std::set<std::string>& taken,
                           const std::vector<std::string>& siblings = {});

// Logs on once, exports the selected data sets one after the other, releases each, removes the logon.
BatchOutcome RunBatchExport(const BatchOptions& options);

}  // namespace rendo::wizard
