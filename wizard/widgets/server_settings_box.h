// The server settings dialog "データサーバーの設定".
#pragma once

#include <QDialog>

#include "app/server_settings.h"

class QCheckBox;
class QLineEdit;

namespace rendo::wizard {

class TAppIniCreateBox : public QDialog {
  Q_OBJECT
 public:
  TAppIniCreateBox(const std::string& iniPath, int mode, QWidget* parent = nullptr);

  void accept() override;

 private:
  app::ServerSettingsModel model_;
  QLineEdit* host_;
  QLineEdit* sysDir_;
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* goGlobal_;
  QCheckBox* group_;
};

// Opens the dialog for the local settings file and the current server mode; true when saved.
bool RunServerSettingsDialog();

}  // namespace rendo::wizard
