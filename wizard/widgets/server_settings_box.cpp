/*
 * Edits the server settings file through a form with host, data path, database user, password and
 * two check boxes. The form is filled from the model when the dialog is built and written back
 * through the model on OK. A load failure is reported in a box, and the form then shows
 * default-constructed settings. OK closes the dialog only when Save returns true without throwing;
 * a false result or an exception keeps it open for another try.
 */
#include "wizard/widgets/server_settings_box.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_info.h"
#include "app/system_def.h"
#include "platform/messages.h"

namespace rendo::wizard {

TAppIniCreateBox::TAppIniCreateBox(const std::string& iniPath, int mode, QWidget* parent)
    : QDialog(parent), model_(iniPath, mode) {
  setWindowTitle(QString::fromUtf8(app::kServerSettingsTitle));
  auto* layout = new QVBoxLayout(this);
  // A mode of 1 is labelled client/server; any other value is labelled stand-alone.
  layout->addWidget(new QLabel(mode == 1 ? QStringLiteral("クライアント／サーバー") : QStringLiteral("スタンドアロン"), this));
  auto* form = new QFormLayout();
  host_ = new QLineEdit(this);
  sysDir_ = new QLineEdit(this);
  user_ = new QLineEdit(this);
  password_ = new QLineEdit(this);
  // The password is masked while typed, but it is loaded into and saved from the field as plain
  // text.
  password_->setEchoMode(QLineEdit::Password);
  host_->setObjectName("host");
  sysDir_->setObjectName("sysDir");
  user_->setObjectName("user");
  password_->setObjectName("password");
  goGlobal_ = new QCheckBox(QStringLiteral("GO-Globalを使用する"), this);
  group_ = new QCheckBox(QStringLiteral("グループを使用する"), this);
  form->addRow(QStringLiteral("サーバーのコンピュータ名"), host_);
  form->addRow(QStringLiteral("データのパス"), sysDir_);
  form->addRow(QStringLiteral("データベースのユーザー"), user_);
  form->addRow(QStringLiteral("データベースのパスワード"), password_);
  form->addRow(QString(), goGlobal_);
  form->addRow(QString(), group_);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TAppIniCreateBox::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TAppIniCreateBox::reject);
  layout->addWidget(buttons);

  // s keeps its defaults when Load throws, so the fields below are still filled.
  app::ServerSettings s;
  try {
    s = model_.Load();
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
  }
  host_->setText(QString::fromStdString(s.HostName));
  sysDir_->setText(QString::fromStdString(s.SysDir));
  user_->setText(QString::fromStdString(s.User));
  password_->setText(QString::fromStdString(s.Password));
  goGlobal_->setChecked(s.GoGlobal);
  group_->setChecked(s.Group);
}

void TAppIniCreateBox::accept() {
  app::ServerSettings s;
  s.HostName = host_->text().toStdString();
  s.SysDir = sysDir_->text().toStdString();
  s.User = user_->text().toStdString();
  s.Password = password_->text().toStdString();
  s.GoGlobal = goGlobal_->isChecked();
  s.Group = group_->isChecked();
  try {
    // A false Save returns without a box of its own, and the dialog stays open.
    if (!model_.Save(s)) return;
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    return;
  }
  // Only reached after a successful Save, so Accepted always means the file was written.
  QDialog::accept();
}

bool RunServerSettingsDialog() {
  // Uses the local settings path and the current server mode; exec blocks until the dialog is
  // closed.
  TAppIniCreateBox box(app::SystemDef().LocalIniPath, app::App().ServerMode);
  return box.exec() == QDialog::Accepted;
}

}  // namespace rendo::wizard
