// The statements on paper: the preview's tables laid out on A4 portrait pages (each table from a new
// page; the company, the period and the table's title on every page; page numbers at the foot;
// amounts right-aligned with separators) and painted on a printer or into a PDF with the Japanese
// font embedded. Needs Qt Gui, not widgets.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

#include "linkage/statement_tables.h"
#include "print/printed_statements.h"

class QPagedPaintDevice;

namespace rendo::wizard {

class EStatementPrint : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The family the pages are printed in: IPAGothic (fonts-ipafont-gothic), else another installed
// family that writes Japanese. Raises EStatementPrint when there is none.
std::string PrintFontFamily();

// Makes the process's GUI application when there is none, for a command without a window: on the
// offscreen platform unless QT_QPA_PLATFORM names another. Raises EStatementPrint when the process
// already has an application without a GUI.
void EnsurePrintApplication();

// Paints the pages on the device as it is set up (page size, orientation and margins are the
// caller's); returns the number of pages. source, when not empty, is named at the foot of each page;
// elements, when not empty, are the tables printed (of PrintedElements), else every table. On paper
// negative amounts stand with △, so do the deductions of the income and cost statements, and the
// balance sheet has its total lines. Raises EStatementPrint when the device cannot be painted on.
int PrintStatements(const PreviewModel& model, QPagedPaintDevice& device, const std::string& source = "",
                    const std::vector<std::string>& elements = {});

// The PDF of the model: A4 portrait, 15 mm margins. Raises EStatementPrint.
std::string StatementsPdf(const PreviewModel& model, const std::string& source = "",
                          const std::vector<std::string>& elements = {});

// The help of rendo-inspect --pdf, in the user's language.
std::string InspectPdfUsage();
// One file of a combined print: its name at the foot of its pages, its model; Problem, when not
// empty, says why it has no pages (it is listed with that on the contents page).
struct PrintedFile {
  std::string Source;
  PreviewModel Model;
  std::string Problem;
};
// One PDF of many files for one print run: a contents page (each file with its company, period, the
// inspector's verdict and the page it starts on), then each file's pages, numbered through.
std::string CombinedStatementsPdf(const std::vector<PrintedFile>& files, const std::vector<std::string>& elements = {});

// rendo-inspect --pdf OUT [--statements LIST] FILE: 0 written and every check passed, 1 a check failed
// (faults on err; the PDF is written unless the file is not well-formed XML), 2 wrong usage, a file
// that cannot be read or a PDF that cannot be written. --pdf-combined OUT [--statements LIST] FILE...:
// the files in one PDF with a contents page; the same statuses (1 also when a file is not well-formed:
// it is listed without pages).
int RunInspectPdf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// rendo-inspect --pdf-font: prints the family of PrintFontFamily, 0; 2 when there is none (told on
// err) or on wrong usage.
int RunInspectPdfFont(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rendo::wizard
