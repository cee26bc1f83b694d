/*
 * Counts the wait cursors this object pushed on Qt's override-cursor stack, so Restore pops one at
 * a time and only while its own remain.
 */
#include "platform/widgets/qt_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace rendo {

bool QtScreenCursor::IsBusy() const {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

void QtScreenCursor::SetBusy() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++depth_;
}

void QtScreenCursor::Restore() {
  if (depth_ == 0) return;
  --depth_;
  QGuiApplication::restoreOverrideCursor();
}

}  // namespace rendo
