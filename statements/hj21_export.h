// The corporate-tax export frame: the envelope of the base frame, and the DATA block from the
// statement builder.
#pragma once

#include "export/com_data_export.h"

namespace rendo {

class THojinZeiKabunusiSihonHendouKeisansyo;  // the equity statement calculator

class THojinZeiDataExport : public TComDataExport {
 public:
  using TComDataExport::TComDataExport;

  // The statement builder is not part of the program yet: nothing is written into DATA.
  void ExportData(TXmlSaveDoc& doc) override;

  // Owned by the wizard, created right after the frame and freed before it.
  THojinZeiKabunusiSihonHendouKeisansyo* Calculator = nullptr;
};

}  // namespace rendo
