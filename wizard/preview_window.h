// The statement preview window: the checks' outcome on top (the faults listed, or that there are
// none) and one tab per table of the model, amounts right-aligned, faulty rows highlighted.
#pragma once

#include <QDialog>
#include <functional>

#include "wizard/preview.h"

class QListWidget;
class QTabWidget;
class QTableWidget;

namespace rendo::wizard {

class TPreviewWindow : public QDialog {
  Q_OBJECT
 public:
  TPreviewWindow(PreviewModel model, QWidget* owner);

  const PreviewModel& Model() const { return model_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The table widget of a tab; nullptr for a table without rows.
  QTableWidget* TableOf(int tab) const;
  // Shows the tab and the row where a listed fault is marked.
  void GoToFault(int fault);

 private:
  QTableWidget* MakeTable(const PreviewTable& table);
  QWidget* MakeEmptyPage(const PreviewTable& table);

  PreviewModel model_;
  QTabWidget* tabs_;
  QListWidget* faults_ = nullptr;
};

// Builds the preview on the frame and opens its window over owner (window-modal, deleted on close);
// progress frames the build. Nothing opens when the build failed (its boxes have been shown).
TPreviewWindow* OpenPreview(QWidget* owner, THojinZeiDataExport& frame, const std::function<void(bool busy)>& progress);

}  // namespace rendo::wizard
