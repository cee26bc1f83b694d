// A wizard that logs on and opens a data set by itself, then runs its window's loop as the program
// does, with the program's signal handling: the signal tests end it with real signals.
// Usage: wizard_signal_child OPERATOR FOLDER [server]; the password in RENDO_PASSWORD. Prints "ready"
// once the data set is open.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/process_start.h"
#include "db/data_module.h"
#include "platform/caller_window.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "selection/logon.h"
#include "wizard/widgets/main_window.h"
#include "pipeline/headless_export.h"
#include "wizard/widgets/stop_signals.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 3) return 2;
  std::string code = argv[1], folder = argv[2];
  int serverMode = argc > 3 && std::string(argv[3]) == "server" ? 1 : 0;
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
    if (logic.FormCreate({}) && logic.InitApplication()) {
      logic.ShowLogonDialog = [&] {
        rendo::selection::TLogonModel logon;
        logon.SetMode(serverMode);
        return logon.Ok(code, password ? password : "") == rendo::selection::TLogonModel::Result::LoggedOn ? 1 : 2;
      };
      window.ShowWizard();
      // After the logon, which the window's first appearance runs.
      QTimer::singleShot(0, [&] {
        if (!logic.LoggedOn || !rendo::wizard::ConnectDataSet(logic, folder).Written()) {
          QApplication::exit(4);
          return;
        }
        std::printf("ready\n");
        std::fflush(stdout);
      });
      result = QApplication::exec();
    }
    logic.CloseConnections();
    mutex.reset();
  }
  rendo::db::FreeDM();
  return result;
}
