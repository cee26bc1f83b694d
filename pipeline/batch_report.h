// What the batch tells its user: the JSON lines of the report, the summary table and the progress line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "pipeline/batch_export.h"

namespace rendo::wizard {

// One JSON object on one line (with its "\n"): number, folder, data_code, company, fiscal_year, status,
// file, pdf, reason, messages.
std::string BatchReportLine(const BatchItem& item);

// The table of the outcomes: number, company, result, and the file's name or the reason. Columns are
// aligned by display width (full-width characters take two columns); companies are cut to 40. For a
// terminal, control characters in the texts are shown as U+FFFD, so that none reaches it.
std::string BatchSummaryTable(const std::vector<BatchItem>& items, bool terminal = false);

// The text with its control characters (C0 but line feed, DEL, C1) as U+FFFD.
std::string WithoutControlCharacters(const std::string& text);

// "[#####.....]  3/50  <company>", fitted into the columns of the terminal, without control characters.
std::string BatchProgressLine(size_t done, size_t total, const std::string& company, int columns);

}  // namespace rendo::wizard
