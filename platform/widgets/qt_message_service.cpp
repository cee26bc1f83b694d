/*
 * Shows each message as a modal QMessageBox, mapping the message type to an icon and the button
 * choice to standard buttons relabelled in Japanese. When IsEnding holds, a fixed answer comes
 * back and nothing is shown. While the box runs, a scoped PointerOverBusy puts an arrow over any
 * override cursor and takes it down when the box returns; the pressed standard button is then
 * mapped back to a MsgResult.
 */
#include "platform/widgets/qt_message_service.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>

namespace rendo {

namespace {

// An arrow over an hourglass for the life of a box, taken down however the box ends.
class PointerOverBusy {
 public:
  // Pushes only when some override cursor is already up, so the destructor pops just what it
  // pushed and the normal pointer is left alone.
  PointerOverBusy() : pushed_(QGuiApplication::overrideCursor() != nullptr) {
    if (pushed_) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  }
  ~PointerOverBusy() {
    if (pushed_) QGuiApplication::restoreOverrideCursor();
  }
  PointerOverBusy(const PointerOverBusy&) = delete;
  PointerOverBusy& operator=(const PointerOverBusy&) = delete;

 private:
  bool pushed_;
};

}  // namespace

MsgResult QtMessageService::Show(MsgType type, MsgButtons buttons, const std::string& text) {
  return ShowTitled(type, buttons, text, "");
}

MsgResult QtMessageService::ShowTitled(MsgType type, MsgButtons buttons, const std::string& text,
                                       const std::string& title) {
  // A program being ended from outside shows nothing more and takes the cautious answer.
  if (IsEnding()) {
    // A Yes box's only answer is Yes.
    switch (buttons) {
      case MsgButtons::Yes: return MsgResult::Yes;
      case MsgButtons::YesNo:
      case MsgButtons::YesNoDefaultNo: return MsgResult::No;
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
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
  }
  QString shown = QString::fromStdString(text);
  // Each CR becomes a line break, so a CR LF pair gives two breaks in the shown text.
  shown.replace(QStringLiteral("\r"), QStringLiteral("\n"));
  QString caption = title.empty() ? QApplication::applicationDisplayName() : QString::fromStdString(title);
  QMessageBox box(icon, caption, shown, set, QApplication::activeWindow());
  // button() gives null for a button not in the set, so only the buttons shown are relabelled.
  if (auto* b = box.button(QMessageBox::Yes)) b->setText(QStringLiteral("はい(&Y)"));
  if (auto* b = box.button(QMessageBox::No)) b->setText(QStringLiteral("いいえ(&N)"));
  if (auto* b = box.button(QMessageBox::Cancel)) b->setText(QStringLiteral("キャンセル"));
  if (buttons == MsgButtons::YesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
  // Made after the box is built and destroyed on return, so the arrow covers just the time exec
  // runs.
  PointerOverBusy pointer;
  switch (box.exec()) {
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    // Any other result, as from an Ok box, maps to Ok.
    default: return MsgResult::Ok;
  }
}

}  // namespace rendo
