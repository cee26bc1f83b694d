// The modeless progress dialog: caption, a text line and an animation over the main window, which it
// disables while shown. The animation is the file given when the toolkit can play it, else a busy bar.
#pragma once

#include <QDialog>

class QLabel;
class QMovie;

namespace rendo::wizard {

class TProgressBox : public QDialog {
  Q_OBJECT
 public:
  TProgressBox(QWidget* owner, const QString& animationFile);
  bool Animated() const { return movie_ != nullptr; }
  void Start(const QString& caption, const QString& text);
  void Stop();

 private:
  QLabel* text_;
  QMovie* movie_ = nullptr;
};

}  // namespace rendo::wizard
