/*
 * Builds the progress dialog and keeps a stack of caption and text pairs. Start pushes a pair and
 * shows it; Stop pops one and shows the pair below it. Only the first Start disables the parent,
 * starts the animation and shows the dialog. Only the Stop that empties the stack hides the dialog
 * and undoes those steps. Each Start and each Stop also calls the screen cursor once.
 */
#include "wizard/widgets/progress_box.h"

#include <QApplication>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QVBoxLayout>

#include "platform/cursor.h"

namespace rendo::wizard {

TProgressBox::TProgressBox(QWidget* owner, const QString& animationFile) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  auto* movie = new QMovie(animationFile, QByteArray(), this);
  // The movie is kept only when a file was given, Qt accepts it and it reports a frame count other
  // than zero. Otherwise it is deleted and a busy bar takes its place.
  if (!animationFile.isEmpty() && movie->isValid() && movie->frameCount() != 0) {
    movie_ = movie;
    auto* picture = new QLabel(this);
    picture->setObjectName("animation");
    picture->setAlignment(Qt::AlignCenter);
    picture->setMovie(movie_);
    layout->addWidget(picture);
  } else {
    delete movie;
    auto* busy = new QProgressBar(this);
    busy->setObjectName("animation");
    // A range of 0 to 0 makes the bar run as an indeterminate busy indicator with no percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    layout->addWidget(busy);
  }
  text_ = new QLabel(this);
  text_->setObjectName("text");
  layout->addWidget(text_);
  setMinimumWidth(320);
}

// Undoes each open Start one by one, so every SetBusy gets its Restore and the parent is enabled
// again.
TProgressBox::~TProgressBox() {
  while (!frames_.empty()) Stop();
}

QString TProgressBox::Text() const { return text_->text(); }

void TProgressBox::ShowFrame() {
  setWindowTitle(frames_.back().first);
  text_->setText(frames_.back().second);
}

void TProgressBox::Start(const QString& caption, const QString& text) {
  frames_.emplace_back(caption, text);
  ScreenCursor().SetBusy();
  ShowFrame();
  // Nested Starts only change the caption and text; the parent, the movie and visibility are
  // handled once.
  if (frames_.size() == 1) {
    if (parentWidget()) parentWidget()->setEnabled(false);
    if (movie_) movie_->start();
    show();
  }
  // Lets the dialog paint before the caller's blocking work begins, while user input stays queued.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgressBox::Stop() {
  if (frames_.empty()) return;
  frames_.pop_back();
  ScreenCursor().Restore();
  if (!frames_.empty()) {
    ShowFrame();
    return;
  }
  // The keyboard goes back to the window the dialog stood over, also where no window manager gives it.
  const bool active = isActiveWindow();
  hide();
  if (movie_) movie_->stop();
  if (parentWidget()) {
    parentWidget()->setEnabled(true);
    if (active) parentWidget()->activateWindow();
  }
}

}  // namespace rendo::wizard
