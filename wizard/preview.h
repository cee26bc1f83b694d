// The statement preview of the confirmation page without its window: the linkage file built in
// memory from the page's state and laid out as the statement tables.
#pragma once

#include <optional>

#include "linkage/statement_tables.h"
#include "statements/corporate_tax_frame.h"

namespace rendo::wizard {

// The preview button: the file built in memory from the page's state, the equity assignments of the
// page saved as the Finish saves them but into a private copy of the working file (the working file,
// OutputPath and the data set are not touched), and compared with the file at OutputPath when one is
// there. Build errors are shown as the Finish shows them; nullopt then.
std::optional<PreviewModel> BuildPreview(THojinZeiDataExport& frame);

}  // namespace rendo::wizard
