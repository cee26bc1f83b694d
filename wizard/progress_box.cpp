#include "wizard/progress_box.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace rendo::wizard {

TProgressBox::TProgressBox(QWidget* owner) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  auto* busy = new QProgressBar(this);
  busy->setRange(0, 0);  // the animation
  busy->setTextVisible(false);
  text_ = new QLabel(this);
  layout->addWidget(busy);
  layout->addWidget(text_);
  setMinimumWidth(320);
}

void TProgressBox::Start(const QString& caption, const QString& text) {
  setWindowTitle(caption);
  text_->setText(text);
  if (parentWidget()) parentWidget()->setEnabled(false);
  show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressBox::Stop() {
  if (!isVisible()) return;
  hide();
  QApplication::restoreOverrideCursor();
  if (parentWidget()) parentWidget()->setEnabled(true);
}

}  // namespace rendo::wizard
