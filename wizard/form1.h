// The main window: the wizard's frame with its buttons. The pages come with the wizard itself.
#pragma once

#include <QWidget>

#include "wizard/form1_logic.h"

class QPushButton;

namespace rendo::wizard {

class TForm1 : public QWidget {
  Q_OBJECT
 public:
  TForm1(const std::string& executablePath, ICallerWindow& callerWindow);
  ~TForm1() override;

  TForm1Logic& Logic() { return logic_; }
  // Shows the window with the caption set by start-up.
  void ShowWizard();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CancelClicked();

  TForm1Logic logic_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* cancel_;
  bool closingByProgram_ = false;
  bool shown_ = false;
};

}  // namespace rendo::wizard
