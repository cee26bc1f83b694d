// The statement preview window: the checks' outcome on top (the faults listed, or that there are
// none) and one tab per table of the model, amounts right-aligned, faulty rows highlighted; the tab
// 「前回との差異」 when a file is already at the output path; 「印刷」 and 「PDF保存」 put the tables on
// paper.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "wizard/preview.h"

class QListWidget;
class QPrinter;
class QTabWidget;
class QTableWidget;

namespace rendo::wizard {

class TPreviewWindow : public QDialog {
  Q_OBJECT
 public:
  TPreviewWindow(PreviewModel model, QWidget* owner);
  ~TPreviewWindow() override;

  const PreviewModel& Model() const { return model_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The table widget of a tab; nullptr for a table without rows.
  QTableWidget* TableOf(int tab) const;
  // Shows the tab and the row where a listed fault is marked.
  void GoToFault(int fault);
  // The printer 「印刷」 offers in the print dialog: A4 portrait with 15 mm margins unless changed there.
  QPrinter& Printer() { return *printer_; }
  // Where 「PDF保存」 proposes to save (OpenPreview: the output path with ".pdf").
  void SetPdfPath(const std::string& path) { pdfPath_ = path; }
  // 「印刷」: the system's print dialog, then the pages on the chosen printer.
  void PrintClicked();
  // 「PDF保存」: a file dialog, then the pages into the chosen PDF file.
  void SavePdfClicked();

 private:
  QTableWidget* MakeTable(const PreviewTable& table);
  QWidget* MakeEmptyPage(const PreviewTable& table);
  QWidget* MakePreviousPage(const PreviousFileComparison& previous);

  PreviewModel model_;
  QTabWidget* tabs_;
  QListWidget* faults_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
  std::string pdfPath_;
};

// Builds the preview on the frame and opens its window over owner (window-modal, deleted on close);
// progress frames the build. Nothing opens when the build failed (its boxes have been shown).
TPreviewWindow* OpenPreview(QWidget* owner, THojinZeiDataExport& frame, const std::function<void(bool busy)>& progress);

}  // namespace rendo::wizard
