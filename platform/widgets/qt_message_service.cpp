#include "platform/widgets/qt_message_service.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace rendo {

MsgResult QtMessageService::Show(MsgType type, MsgButtons buttons, const std::string& text) {
  // A program being ended from outside shows nothing more and takes the cautious answer.
  if (IsEnding()) {
    switch (buttons) {
      case MsgButtons::Yes: return MsgResult::Yes;
      case MsgButtons::YesNo: return MsgResult::No;
      case MsgButtons::OkCancel: return MsgResult::Cancel;
      default: return MsgResult::Ok;
    }
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (type) {
    case MsgType::Warning: icon = QMessageBox::Warning; break;
    case MsgType::Error: icon = QMessageBox::Critical; break;
    case MsgType::Information: icon = QMessageBox::Information; break;
    case MsgType::Confirmation: icon = QMessageBox::Question; break;
  }
  QMessageBox::StandardButtons set = QMessageBox::Ok;
  switch (buttons) {
    case MsgButtons::Ok: set = QMessageBox::Ok; break;
    case MsgButtons::Yes: set = QMessageBox::Yes; break;
    case MsgButtons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
  }
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r"), QStringLiteral("\n"));
  QMessageBox box(icon, QApplication::applicationDisplayName(), shown, set, QApplication::activeWindow());
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("はい(&Y)"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("いいえ(&N)"));
  if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("キャンセル"));
  switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    default: return MsgResult::Ok;
  }
}

}  // namespace rendo
