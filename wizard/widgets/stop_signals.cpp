#include "wizard/widgets/stop_signals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

#include "db/firebird/fb.h"
#include "platform/messages.h"
#include "wizard/widgets/main_window.h"

namespace rendo::wizard {

namespace {

constexpr std::chrono::seconds kClosingLimit{20};
int signalPipe[2] = {-1, -1};

void OnStopSignal(int signalNumber) {
  char c = static_cast<char>(signalNumber);
  (void)!write(signalPipe[0], &c, 1);
}

}  // namespace

StopSignalsEndWizard::StopSignalsEndWizard(TForm1& window) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [&window] {
    char c;
    while (read(signalPipe[1], &c, 1) == 1) {
    }
    // Boxes are no longer shown once it is ending; a modal box or dialog still open ends with the loop.
    SetEnding();
    // The way out is bounded: should the client library never return from closing the connections,
    // the process ends all the same (the mutexes go with it).
    std::thread([] {
      std::this_thread::sleep_for(kClosingLimit);
      static const char notice[] = "the connections did not close in time: ending\n";
      (void)!write(STDERR_FILENO, notice, sizeof notice - 1);
      _exit(1);
    }).detach();
    window.Logic().CloseRequested();
    QApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
  // The client library would end the attachments on these signals itself; the wizard closes them on
  // its way out, marking the data set free.
  try {
    fb::KeepAttachmentsOnSignals();
  } catch (const std::exception&) {
  }
}

StopSignalsEndWizard::~StopSignalsEndWizard() = default;


}  // namespace rendo::wizard
