// What the batch tells its user: the JSON lines of the report, the summary table and the progress line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "wizard/batch_export.h"

namespace rendo::wizard {

// One JSON object on one line (with its "\n"): number, folder, data_code, company, fiscal_year, status,
// file, pdf, reason, messages.
std::string BatchReportLine(const BatchItem& item);

// The table of the outcomes: number, company, result, and the file's name or the reason. Columns are
// aligned by display width (full-width characters take two columns); companies are cut to 40.
std::string BatchSummaryTable(const std::vector<BatchItem>& items);

// "[#####.....]  3/50  <company>", fitted into the columns of the terminal.
std::string BatchProgressLine(size_t done, size_t total, const std::string& company, int columns);

}  // namespace rendo::wizard
