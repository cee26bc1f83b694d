/*
 * Shows a progress box once Start is called: a caption, a text line and either the given animation
 * or an indeterminate bar, while its owner is disabled and a wait cursor is set. Stop undoes each
 * of these. Stop returns early while the box is hidden, so a repeated Stop leaves the override
 * cursor and the owner untouched.
 */
#include "wizard/progress_box.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QVBoxLayout>

namespace rendo::wizard {

TProgressBox::TProgressBox(QWidget* owner, const QString& animationFile) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  auto* movie = new QMovie(animationFile, QByteArray(), this);
  // The movie is parented to the box; only a playable one with frames becomes movie_, which is
  // what Animated reports.
  if (!animationFile.isEmpty() && movie->isValid() && movie->frameCount() != 0) {
    movie_ = movie;
    auto* picture = new QLabel(this);
    picture->setObjectName("animation");
    picture->setAlignment(Qt::AlignCenter);
    picture->setMovie(movie_);
    layout->addWidget(picture);
  } else {
    // The unusable movie goes at once, so movie_ stays null and Start and Stop skip it.
    delete movie;
    auto* busy = new QProgressBar(this);
    busy->setObjectName("animation");
    // A range of 0 to 0 makes the bar a busy indicator with no percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(busy);
  }
  text_ = new QLabel(this);
  layout->addWidget(text_);
  setMinimumWidth(320);
}

void TProgressBox::Start(const QString& caption, const QString& text) {
  setWindowTitle(caption);
  text_->setText(text);
  if (parentWidget()) parentWidget()->setEnabled(false);
  if (movie_) movie_->start();
  show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Lets the box and cursor paint before control returns to the caller; keystrokes and clicks are
  // not delivered here.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressBox::Stop() {
  if (!isVisible()) return;
  hide();
  if (movie_) movie_->stop();
  QApplication::restoreOverrideCursor();
  if (parentWidget()) parentWidget()->setEnabled(true);
}

}  // namespace rendo::wizard
