/*
 * Puts the 16-cell period model on screen and passes the user's input to it. Cells are painted 30
 * pixels apart, and the cells from Stno to Edno are filled as the selection. Mouse positions
 * become cell indices through CellAt, and arrow and Enter keys become model calls; the widget
 * repaints after each one. The constructor takes over the model's OnMouseUp hook, so a finished
 * selection repaints the widget and reaches the owner's MouseUp callback.
 */
#include "wizard/widgets/period_selector_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace rendo::wizard {

TxKikanPanelWidget::TxKikanPanelWidget(balance::TxKikanPanel16& model, QWidget* parent) : QWidget(parent), model_(model) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The model's OnMouseUp is replaced here. Repainting before and after the owner's callback shows
  // the finished selection first, then anything the callback changed.
  model_.OnMouseUp = [this] {
    update();
    if (MouseUp) MouseUp();
    update();
  };
}

int TxKikanPanelWidget::CellAt(int x) const {
  // Cells start at x=1 and are 30 px wide, so x=61 gives cell 2. x=0 gives (−1)/30 = 0 because
  // integer division truncates, and x=500 gives 16, which is clamped to 15.
  int cell = (x - 1) / 30;
  return cell < 0 ? 0 : cell > 15 ? 15 : cell;
}

void TxKikanPanelWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor navy(0, 0, 128), disabled(192, 192, 192);
  for (int cell = 0; cell < 16; ++cell) {
    if (!model_.CellVisible(cell)) continue;
    QRect r(1 + cell * 30, 1, 29, height() - 2);
    // Both ends of the range count as selected.
    bool selected = cell >= model_.Stno() && cell <= model_.Edno();
    p.fillRect(r, !isEnabled() ? disabled : selected ? navy : palette().base().color());
    p.setPen(palette().mid().color());
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(selected && isEnabled() ? Qt::white : palette().text().color());
    p.drawText(r, Qt::AlignCenter, QString::fromStdString(model_.CellLabel(cell)));
  }
  if (hasFocus()) {
    p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TxKikanPanelWidget::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  model_.MouseDown(CellAt(e->position().toPoint().x()));
  update();
}

void TxKikanPanelWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  model_.MouseMove(CellAt(e->position().toPoint().x()));
  update();
}

void TxKikanPanelWidget::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  model_.MouseUp();
  update();
}

void TxKikanPanelWidget::keyPressEvent(QKeyEvent* e) {
  const bool extend = e->modifiers() & Qt::ShiftModifier;
  switch (e->key()) {
    case Qt::Key_Left:
      model_.KeyLeft(extend);
      break;
    case Qt::Key_Right:
      model_.KeyRight(extend);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      model_.KeyEnter();
      // Moving focus away also runs focusOutEvent, so the model gets FocusLeft right after
      // KeyEnter.
      focusNextChild();
      break;
    default:
      // Other keys go to the base class and return before update(), so they cause no repaint.
      QWidget::keyPressEvent(e);
      return;
  }
  update();
}

void TxKikanPanelWidget::focusOutEvent(QFocusEvent* e) {
  model_.FocusLeft();
  QWidget::focusOutEvent(e);
  update();
}

}  // namespace rendo::wizard
