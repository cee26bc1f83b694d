// Helpers of the tests that drive real widgets.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

namespace rendo::test {

// The widget tests' application, made by the first that needs it (offscreen unless QT_QPA_PLATFORM
// names another platform).
inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "rendo-test";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

// Runs `act` on the modal window of type T once it is up (a dialog opened by what the test does
// next); gives up after about two and a half seconds.
template <class T>
void WhenModal(std::function<void(T*)> act) {
  auto* timer = new QTimer();
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(w);
    } else if (++*tries > 500) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(5);
}

// A key pressed and released on the widget, as it reaches the widget that has the focus: what the
// widget does not take goes on to its parents.
inline void PressKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(to, &release);
}

}  // namespace rendo::test
