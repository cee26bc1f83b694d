// Helpers of the tests that drive real widgets.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/test_support.h"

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

// A real X server (Xvfb, on a display it picks itself) with a window manager (openbox) on it, for the
// tests that need windows placed, activated and given back the focus as on a desktop. Not Ready()
// where either is missing.
class DesktopDisplay {
 public:
  DesktopDisplay() {
    int number[2];
    if (::pipe(number) != 0) return;
    xvfb_ = ::fork();
    if (xvfb_ == 0) {
      ::close(number[0]);
      Quiet();
      std::string fd = std::to_string(number[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(number[1]);
    std::string text;
    pollfd p{number[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 10000) > 0 && ::read(number[0], &c, 1) == 1 && c != '\n') text += c;
    ::close(number[0]);
    if (text.empty()) return;
    name_ = ":" + text;
    wm_ = ::fork();
    if (wm_ == 0) {
      ::setenv("DISPLAY", name_.c_str(), 1);
      Quiet();
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100 && !ready_; ++i) {
      ready_ = RunShell("DISPLAY=" + name_ + " wmctrl -m").status == 0;
      if (!ready_) ::usleep(100000);
    }
  }
  ~DesktopDisplay() {
    for (pid_t p : {wm_, xvfb_})
      if (p > 0) {
        ::kill(p, SIGTERM);
        ::waitpid(p, nullptr, 0);
      }
  }
  DesktopDisplay(const DesktopDisplay&) = delete;
  DesktopDisplay& operator=(const DesktopDisplay&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Name() const { return name_; }
  // The titles of the windows the window manager manages.
  std::vector<std::string> WindowTitles() const {
    std::vector<std::string> titles;
    std::istringstream lines(RunShell("DISPLAY=" + name_ + " wmctrl -l").out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string id, desktop, host, title;
      fields >> id >> desktop >> host;
      std::getline(fields, title);
      titles.push_back(title.empty() ? title : title.substr(1));
    }
    return titles;
  }

 private:
  static void Quiet() {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  pid_t xvfb_ = -1, wm_ = -1;
  std::string name_;
  bool ready_ = false;
};

}  // namespace rendo::test
