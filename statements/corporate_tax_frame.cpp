/*
 * Builds the corporate-tax DATA block: the frame's data type, periods, assignment file and the
 * calculator's SakuseiKubun go to a THojinZeiDataMake, which loads the balances and writes into
 * the document. Its failures become EDataExportError code 1 (aggregation) or 6 (equity items).
 */
#include "statements/corporate_tax_frame.h"

#include <memory>

#include "statements/statement_builder.h"
#include "statements/equity_assignments.h"
#include "statements/equity_assignments_file.h"

namespace rendo {

std::string THojinZeiDataExport::AssignmentFileToRead() const {
  return AssignmentFile.empty() ? AssignmentFilePath() : AssignmentFile;
}

void THojinZeiDataExport::ExportData(TXmlSaveDoc& doc) {
  auto make = std::make_unique<THojinZeiDataMake>();
  make->DataType = DataType;
  make->TaxMode = TaxExcluded;
  // Jigyou is 16 only for DataType 3; without a Calculator, NetAssetsFlag is 0.
  make->Jigyou = DataType == 3 ? 16 : 0;
  make->NetAssetsFlag = Calculator ? Calculator->SakuseiKubun : 0;
  make->AssignmentFile = AssignmentFile;
  make->StartIndex = StartPeriod;
  make->EndIndex = EndPeriod;
  make->LastIndex = LastPeriod;
  try {
    make->LoadZaimuData();
  } catch (const std::exception& e) {
    // The cause goes with the place, so the box tells what failed.
    throw EDataExportError(kAggregationFailed, std::string("LoadZaimuData: ") + e.what(), 1);
  }
  if (make->MakeData(doc) == 9) throw EDataExportError(kEquityInconsistent, "", 6);
}

}  // namespace rendo
