// Data sets of the stand-in installation: one data database with its settings and books.
#pragma once

#include <string>

#include "db/firebird/fb.h"
#include "platform/dates.h"

namespace rendo::standin {

enum class BookKind {
  Corporation,         // 法人: full chart of accounts, a year of journals, bills, equity changes, notes
  MedicalCorporation,  // 医療法人: facilities of two business kinds, appropriation registers
  Individual,          // 個人
};

struct DataSetPlan {
  BookKind kind = BookKind::Corporation;
  std::string dataCode;     // data code (DATACODE)
  std::string companyName;  // SHOUGOU
  int codeType = 1;         // CODETYPE: 1 一般, 2 不動産, 3 クリニック, 4 農業
  int fiscalYear = 1;       // NENDO
  Date start, end;          // KISHU, KIMATU
  int closingDay = 99;      // SIME: 1..28, 99 month end
  int kaisiNo = 1;          // KAISINO: 1 normal, above 1 the books start in that month of the year
  bool billOffset = false;  // the bill-offset setting of the statements
  std::string version = "10.0.0";  // data version (ACCVERSION)
  // A corporation's chart grown to this many accounts (0: the standard 124), the added ones spread over
  // a few groups with a line in every month, for data sets of a larger size.
  int accountCount = 0;
  int gassan = 0;           // ACCREG 基本設定/合算データ区分: 0 normal, 1 consolidated, 2 consolidated branch
  unsigned seed = 1;        // journals are generated from this seed, the same every time
};

// What the books of a data set add up to, for checks: the sum of every journal line's amount and
// the number of lines.
struct BooksSummary {
  int journalLines = 0;
  Amount totalAmount;
};

// Fills a new, empty data database (created with the default character set SJIS_0208) with the data
// schema, its seed rows and the books of the plan. Deterministic for the same plan.
BooksSummary CreateDataSet(fb::Database& db, const DataSetPlan& plan);

// An empty data database of the kind: the schema and its summary rows, no accounts, settings or books.
// Forced writes stay off (a throw-away data set for tests and benchmarks).
void CreateDataSchema(fb::Database& db, BookKind kind);

// The folder holding the schema scripts: RENDO_SCHEMA_DIR, else schema/ beside the program.
std::string SchemaFolder();

}  // namespace rendo::standin
