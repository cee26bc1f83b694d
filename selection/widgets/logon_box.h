// The logon dialog "ログイン".
#pragma once

#include <QDialog>

#include "selection/logon.h"

class QLineEdit;
class QRadioButton;
class QPushButton;

namespace rendo::selection {

class TLogonBox : public QDialog {
  Q_OBJECT
 public:
  explicit TLogonBox(QWidget* parent = nullptr);
  TLogonModel& Model() { return model_; }

 private:
  void OkClicked();
  void ModeChanged();

  TLogonModel model_;
  QLineEdit* txtOpCode_;
  QLineEdit* txtPassword_;
  QRadioButton* btnSA_;
  QRadioButton* btnCS_;
  QPushButton* btnServerSettei_;
};

// Shows the dialog modally: 1 logged on, 2 cancelled or the application is to end.
int ShowLogon(QWidget* parent);

}  // namespace rendo::selection
