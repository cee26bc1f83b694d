// The modeless progress dialog: caption, a text line and an animation over the main window, which it
// disables while shown. The animation is the file given when the toolkit can play it, else a busy bar.
// Starts nest: each Start puts one hourglass up and shows its texts, each Stop takes the latest start
// down again and brings back the texts of the one before; the dialog hides with the last.
#pragma once

#include <QDialog>
#include <utility>
#include <vector>

class QLabel;
class QMovie;

namespace rendo::wizard {

class TProgressBox : public QDialog {
  Q_OBJECT
 public:
  TProgressBox(QWidget* owner, const QString& animationFile);
  ~TProgressBox() override;
  bool Animated() const { return movie_ != nullptr; }
  void Start(const QString& caption, const QString& text);
  // Ends the latest Start; nothing when none is open.
  void Stop();
  // The Starts not yet stopped.
  int Depth() const { return static_cast<int>(frames_.size()); }
  QString Text() const;

 private:
  void ShowFrame();

  QLabel* text_;
  QMovie* movie_ = nullptr;
  std::vector<std::pair<QString, QString>> frames_;  // caption and text of each open Start
};

}  // namespace rendo::wizard
