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
// caller's); returns the number of pages. source, when not empty, is named at the foot of each page.
// Raises EStatementPrint when the device cannot be painted on.
int PrintStatements(const PreviewModel& model, QPagedPaintDevice& device, const std::string& source = "");

// The PDF of the model: A4 portrait, 15 mm margins. Raises EStatementPrint.
std::string StatementsPdf(const PreviewModel& model, const std::string& source = "");

// The help of rendo-inspect --pdf, in the user's language.
std::string InspectPdfUsage();
// rendo-inspect --pdf OUT FILE: 0 written and every check passed, 1 a check failed (faults on err; the
// PDF is written unless the file is not well-formed XML), 2 wrong usage, a file that cannot be read
// or a PDF that cannot be written.
int RunInspectPdf(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// rendo-inspect --pdf-font: prints the family of PrintFontFamily, 0; 2 when there is none (told on
// err) or on wrong usage.
int RunInspectPdfFont(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rendo::wizard
