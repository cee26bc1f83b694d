// The modeless progress dialog: caption, a text line and a busy indicator over the main window,
// which it disables while shown.
#pragma once

#include <QDialog>

class QLabel;

namespace rendo::wizard {

class TProgressBox : public QDialog {
  Q_OBJECT
 public:
  explicit TProgressBox(QWidget* owner);
  void Start(const QString& caption, const QString& text);
  void Stop();

 private:
  QLabel* text_;
};

}  // namespace rendo::wizard
