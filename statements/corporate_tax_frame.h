// The corporate-tax export frame: the envelope of the base frame, and the DATA block from the
// statement builder.
#pragma once

#include "statements/export_frame.h"

namespace rendo {

class THojinZeiKabunusiSihonHendouKeisansyo;  // the equity statement calculator

inline constexpr const char* kAggregationFailed = "決算書の集計処理に失敗しました。";
inline constexpr const char* kEquityInconsistent =
    "株主資本等変動計算書に項目の不整合がありました。\rウィザード画面の[戻る]ボタンで設定ページに戻り、不整合項目を見直して下さい。\r\r"
    "見直さずに終了するには、ウィザード画面の[キャンセル]ボタンを押してください。";

class THojinZeiDataExport : public TComDataExport {
 public:
  using TComDataExport::TComDataExport;

  // DATA from the statement builder over the selected periods. Raises EDataExportError: code 1 when
  // the balances cannot be aggregated, 2 for an empty print name, 6 when the equity statement's
  // assignments are inconsistent.
  void ExportData(TXmlSaveDoc& doc) override;

  // Owned by the wizard, created right after the frame and freed before it; without it no statement
  // of changes in equity is built.
  THojinZeiKabunusiSihonHendouKeisansyo* Calculator = nullptr;
  // The file of equity assignments the build reads; empty: the working file KrRendo.ini.
  std::string AssignmentFile;
  std::string AssignmentFileToRead() const;
};

}  // namespace rendo
