/*
 * Builds the logon dialog around a TLogonModel: mode radio buttons with a server settings button,
 * a code field of up to nine digits, a masked password field, and OK and cancel buttons. The model
 * makes the decisions. Its mode picks the first checked radio button, ModeChanged passes the
 * choice back and enables the settings button as the model says, and OkClicked hands it the typed
 * code and password and then closes with 1 or 2 or stays open. ShowLogon runs the dialog modally
 * and folds every exit into those two codes.
 */
#include "selection/widgets/logon_box.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/environment.h"

namespace rendo::selection {

TLogonBox::TLogonBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kLogonCaption));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(model_.Greeting()), this));
  layout->addWidget(new QLabel(QStringLiteral("コードとパスワードを入力して[OK]を押してください。"), this));

  auto* modeBox = new QGroupBox(this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  btnSA_ = new QRadioButton(QStringLiteral("スタンドアロン"), modeBox);
  btnSA_->setToolTip(QStringLiteral("このコンピュータで管理しているデータを処理します。"));
  btnCS_ = new QRadioButton(QStringLiteral("クライアント(C/S)"), modeBox);
  btnCS_->setToolTip(QStringLiteral("ネットワークに接続して、サーバーで管理しているデータを処理します。"));
  btnServerSettei_ = new QPushButton(QStringLiteral("サーバー設定"), modeBox);
  btnServerSettei_->setToolTip(QStringLiteral("データサーバーの情報を設定します。"));
  modeLayout->addWidget(btnSA_);
  modeLayout->addWidget(btnCS_);
  modeLayout->addWidget(btnServerSettei_);
  layout->addWidget(modeBox);

  auto* form = new QFormLayout();
  txtOpCode_ = new QLineEdit(this);
  txtOpCode_->setObjectName("txtOpCode");
  txtOpCode_->setMaxLength(9);
  // Only digits pass, and an empty field passes too.
  txtOpCode_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtOpCode_));
  txtPassword_ = new QLineEdit(this);
  txtPassword_->setObjectName("txtPassword");
  txtPassword_->setMaxLength(16);
  txtPassword_->setEchoMode(QLineEdit::Password);
  txtPassword_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // masked with "*"
  form->addRow(QStringLiteral("コード:"), txtOpCode_);
  form->addRow(QStringLiteral("パスワード:"), txtPassword_);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  auto* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  ok->setObjectName("OKBtn");
  cancel->setObjectName("CancelBtn");
  layout->addWidget(buttons);

  (model_.Mode() == 1 ? btnCS_ : btnSA_)->setChecked(true);
  // Called by hand before the toggled connection exists, so the model and the settings button
  // match the initial check without the slot running during construction.
  ModeChanged();
  // Only the stand-alone button is connected: both buttons share modeBox as parent, so a switch
  // either way toggles it.
  connect(btnSA_, &QRadioButton::toggled, this, &TLogonBox::ModeChanged);
  connect(btnServerSettei_, &QPushButton::clicked, this, [] { app::ShowServerSettings(); });
  connect(ok, &QPushButton::clicked, this, &TLogonBox::OkClicked);
  connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
  txtOpCode_->setFocus();
}

void TLogonBox::ModeChanged() {
  model_.SetMode(btnCS_->isChecked() ? 1 : 0);
  btnServerSettei_->setEnabled(model_.ServerSettingsEnabled());
}

void TLogonBox::OkClicked() {
  switch (model_.Ok(txtOpCode_->text().toStdString(), txtPassword_->text().toStdString())) {
    case TLogonModel::Result::LoggedOn:
      done(1);
      break;
    case TLogonModel::Result::EndApplication:
      done(2);
      break;
    case TLogonModel::Result::Stay:
      // The Stay result keeps the dialog open, and focus moves only when the model asks for the
      // code field.
      if (model_.FocusAfter() == TLogonModel::Focus::Code) txtOpCode_->setFocus();
      break;
  }
}

int ShowLogon(QWidget* parent) {
  TLogonBox box(parent);
  int result = box.exec();
  // Any other result, such as 0 from Escape or the window's close button, is reported as 2.
  return result == 1 ? 1 : 2;
}

}  // namespace rendo::selection
