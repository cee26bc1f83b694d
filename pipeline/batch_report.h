// What the batch tells its user: the JSON lines of the report, the summary table and the progress line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pipeline/batch_export.h"

namespace rendo::wizard {

// One JSON object on one line (with its "\n"): number, folder, data_code, company, fiscal_year, kind
// (法人, 医療法人), period_start and period_end ("2024-04-01", empty when not known), status, file,
// pdf, reason, messages, warnings.
std::string BatchReportLine(const BatchItem& item);

// The overview of a batch as CSV (RFC 4180, UTF-8, CR LF): its start, the byte order mark and the
// header row, then one row per data set: number, data code, company, kind, fiscal year, period start
// and end, status, reason, the written file, and the key figures read from that file (blank without a
// file, or where the file has no such figure).
std::string BatchOverviewStart();
std::string BatchOverviewRow(const BatchItem& item);
// A field as CSV holds it: quoted, its quotes doubled, when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

// The table of the outcomes: number, company, result, and the file's name or the reason. Columns are
// aligned by display width (full-width characters take two columns); companies are cut to 40. For a
// terminal, control characters in the texts are shown as U+FFFD, so that none reaches it.
std::string BatchSummaryTable(const std::vector<BatchItem>& items, bool terminal = false);

// The text with its control characters (C0 but line feed, DEL, C1) as U+FFFD.
std::string WithoutControlCharacters(const std::string& text);

// "[#####.....] 3/50  0:12 elapsed  3:08 left  <company>", fitted into the columns of the terminal,
// without control characters; the times only when elapsed is not negative, the time left only once a
// data set is done.
std::string BatchProgressLine(size_t done, size_t total, const std::string& company, int columns,
                              double elapsedSeconds = -1);
// "0:07", "12:30", "1:02:03".
std::string ClockTime(long seconds);

}  // namespace rendo::wizard
