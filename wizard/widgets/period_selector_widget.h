// The 16-cell period selector on screen: paints TxKikanPanel16 and hands it the mouse and the keys.
#pragma once

#include <QWidget>
#include <functional>

#include "balance/period_selector.h"

namespace rendo::wizard {

class TxKikanPanelWidget : public QWidget {
  Q_OBJECT
 public:
  TxKikanPanelWidget(balance::TxKikanPanel16& model, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {16 * 30 + 2, 30}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  // After a completed selection (the owner's mouse-up event).
  std::function<void()> MouseUp;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  int CellAt(int x) const;
  balance::TxKikanPanel16& model_;
};

}  // namespace rendo::wizard
