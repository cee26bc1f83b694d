/*
 * Hosts the wizard's frame window: a heading, an empty page area and Back/Next/Cancel buttons,
 * while all lifecycle decisions go to the owned TForm1Logic. On the first show a zero-delay timer
 * runs the logon through the logic, and the process exits if it is refused. The cancel button
 * closes only after the logic's confirmation question. `closingByProgram_` marks closes started by
 * code so that closeEvent reports only the user's title-bar close as a cancel. Destruction
 * releases connections before the logic's destroy step notifies the caller.
 */
#include "wizard/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "selection/logon_box.h"

namespace rendo::wizard {

TForm1::TForm1(const std::string& executablePath, ICallerWindow& callerWindow) : logic_(executablePath, callerWindow) {
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("連動データの作成ウィザード"), this);
  QFont font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.3);
  heading->setFont(font);
  layout->addWidget(heading);
  auto* pageArea = new QFrame(this);
  pageArea->setFrameShape(QFrame::StyledPanel);
  pageArea->setMinimumSize(520, 320);
  layout->addWidget(pageArea, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  back_ = new QPushButton(QStringLiteral("< 戻る(&B)"), this);
  next_ = new QPushButton(QStringLiteral("次へ(&N) >"), this);
  cancel_ = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
  cancel_->setObjectName("cancel");
  back_->hide();  // hidden on the first page
  next_->setEnabled(false);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, &TForm1::CancelClicked);
  // The logon dialog is parented to this window; FirstShown calls it and treats only a return of 1
  // as logged on.
  logic_.ShowLogonDialog = [this] { return selection::ShowLogon(this); };
}

TForm1::~TForm1() {
  // The data set is marked free and the logon record removed before FormDestroy notifies the
  // caller; both steps return early when they have already run.
  logic_.CloseConnections();
  logic_.FormDestroy();
}

void TForm1::ShowWizard() {
  setWindowTitle(QString::fromStdString(logic_.Caption));
  QApplication::setApplicationDisplayName(QString::fromStdString(logic_.Caption));
  show();
}

void TForm1::CancelClicked() {
  if (!logic_.CancelClicked()) return;
  // Set before close() so closeEvent skips CloseRequested for this close.
  closingByProgram_ = true;
  close();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The logon must run on the first show only, not on every later show of the window.
  if (shown_) return;
  shown_ = true;
  // Paints the window now, before the modal logon dialog blocks the event loop.
  repaint();
  // The logon runs once the window is on screen.
  QTimer::singleShot(0, this, [this] {
    if (!logic_.FirstShown()) {
      closingByProgram_ = true;
      QApplication::exit(0);
    }
  });
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Only a close the program did not start counts as the user's cancel; connections are released
  // on every close.
  if (!closingByProgram_) logic_.CloseRequested();
  logic_.CloseConnections();
  event->accept();
}

}  // namespace rendo::wizard
