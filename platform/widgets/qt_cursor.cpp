#include "platform/widgets/qt_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace rendo {

bool QtScreenCursor::IsBusy() const {
  const QCursor* c = QGuiApplication::overrideCursor();
  return c && c->shape() == Qt::WaitCursor;
}

void QtScreenCursor::SetBusy() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

void QtScreenCursor::Restore() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

}  // namespace rendo
