/*
 * Gives the frame an empty DATA step: ExportData adds nothing to the document.
 */
#include "statements/hj21_export.h"

namespace rendo {

void THojinZeiDataExport::ExportData(TXmlSaveDoc&) {}

}  // namespace rendo
