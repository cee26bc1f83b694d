// A wizard that logs on and opens a data set by itself, then runs its window's loop as the program
// does, with the program's signal handling: the signal tests end it with real signals.
// Usage: wizard_signal_child OPERATOR FOLDER [server]; the password in RENDO_PASSWORD. Prints "ready"
// once the data set is open.
// Or: wizard_signal_child OPERATOR FOLDER finish CALLER-ARGUMENT before|during: launched with the
// caller's argument, it walks its pages with its buttons and presses 完了; it prints "building" when
// the Finish's progress dialog comes up and waits a moment there, before the dialog is shown (before)
// or once it is up (during), for the signal to arrive.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "app/hooks.h"
#include "app/process_start.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/caller_window.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "selection/logon.h"
#include "wizard/widgets/main_window.h"
#include "pipeline/headless_export.h"
#include "wizard/widgets/stop_signals.h"

namespace {

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// The pages walked with the window's buttons up to the Finish, the data selection confirming the folder.
void WalkToFinish(rendo::wizard::TForm1& window, const std::string& folder, bool waitBeforeShown) {
  rendo::app::ProcessHooks().LaunchHook = [folder](const std::string&, int, const std::string&) {
    rendo::app::SystemDef().DataPath = folder;
    return 1;
  };
  rendo::wizard::TForm1Logic& logic = window.Logic();
  auto show = logic.ShowProgress;
  logic.ShowProgress = [show, waitBeforeShown](const std::string& caption, const std::string& text) {
    const bool finishing = caption == "連動データの作成中";
    if (finishing) Say("building");
    if (finishing && waitBeforeShown) std::this_thread::sleep_for(std::chrono::milliseconds(400));
    show(caption, text);
    if (finishing && !waitBeforeShown) std::this_thread::sleep_for(std::chrono::milliseconds(400));
  };
  auto* next = window.findChild<QPushButton*>("next");
  next->click();
  window.findChild<QPushButton*>("btnDataSentaku")->click();
  for (int i = 0; i < 6 && !window.Wizard().OnLastPage(); ++i) next->click();
  if (!window.Wizard().OnLastPage()) {
    QApplication::exit(5);
    return;
  }
  next->click();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) return 2;
  std::string code = argv[1], folder = argv[2];
  std::string mode = argc > 3 ? argv[3] : "";
  int serverMode = mode == "server" ? 1 : 0;
  const bool finish = mode == "finish" && argc > 5;
  const char* password = std::getenv("RENDO_PASSWORD");
  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());

  auto mutex = rendo::app::AcquireWizardMutex();
  if (!mutex) return 3;
  rendo::SocketCallerWindow caller;
  int result = 1;
  {
    rendo::wizard::TForm1 window(rendo::ExecutablePath(), caller);
    rendo::wizard::StopSignalsEndWizard stop(window);
    rendo::wizard::TForm1Logic& logic = window.Logic();
    std::vector<std::string> args;
    if (finish) args.push_back(argv[4]);
    if (logic.FormCreate(args) && logic.InitApplication()) {
      logic.ShowLogonDialog = [&] {
        rendo::selection::TLogonModel logon;
        logon.SetMode(serverMode);
        return logon.Ok(code, password ? password : "") == rendo::selection::TLogonModel::Result::LoggedOn ? 1 : 2;
      };
      window.ShowWizard();
      // After the logon, which the window's first appearance runs.
      QTimer::singleShot(0, [&] {
        if (!logic.LoggedOn) {
          QApplication::exit(4);
          return;
        }
        if (finish) {
          WalkToFinish(window, folder, std::string(argv[5]) == "before");
          return;
        }
        if (!rendo::wizard::ConnectDataSet(logic, folder).Written()) {
          QApplication::exit(4);
          return;
        }
        Say("ready");
      });
      result = QApplication::exec();
    }
    logic.CloseConnections();
    mutex.reset();
  }
  rendo::db::FreeDM();
  return result;
}
