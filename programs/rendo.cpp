// The linkage wizard's program entry.
#include <QApplication>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/environment.h"
#include "app/process_start.h"
#include "db/data_module.h"
#include "db/firebird/fb.h"
#include "platform/caller_window.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/widgets/qt_cursor.h"
#include "platform/widgets/qt_message_service.h"
#include "platform/widgets/qt_translations.h"
#include "selection/widgets/data_selection_box.h"
#include "wizard/widgets/server_settings_box.h"
#include "wizard/widgets/main_window.h"
#include "wizard/widgets/stop_signals.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);  // takes its own options out of argv
  rendo::InstallJapaneseQtTranslations();
  rendo::SetMessageService(std::make_shared<rendo::QtMessageService>());
  rendo::SetScreenCursor(std::make_shared<rendo::QtScreenCursor>());
  // The process windows this program can start by name: the data selection dialog only. The suite's
  // data communication (QxDataTusin) and login-user (WebMenuL) windows are not part of it.
  rendo::selection::RegisterDataSentakuBox();
  // Boxes shown before the window (a second wizard refused) carry the program's title.
  QApplication::setApplicationDisplayName(QString::fromUtf8(rendo::app::kApplicationTitle));

  std::unique_ptr<rendo::NamedMutex> mutex;
  try {
    mutex = rendo::app::AcquireWizardMutex();
  } catch (const std::exception& e) {
    rendo::ShowMessageBox(rendo::MsgType::Error, rendo::MsgButtons::Ok, e.what());
    return 1;
  }
  if (!mutex) return 0;

  rendo::app::SetShowServerSettings(rendo::wizard::RunServerSettingsDialog);

  std::vector<std::string> args(argv + 1, argv + argc);
  rendo::SocketCallerWindow caller;
  int result = 1;
  {
    rendo::wizard::TForm1 window(rendo::ExecutablePath(), caller);

    // SIGTERM or SIGINT end the wizard as a cancel at any point, so that the caller still hears
    // from it.
    rendo::wizard::StopSignalsEndWizard stopSignals(window);

    if (window.Logic().FormCreate(args) && window.Logic().InitApplication()) {
      // A fatal database error ends the application.
      rendo::db::SetTerminateRequest([] { QTimer::singleShot(0, [] { QApplication::exit(1); }); });
      window.ShowWizard();
      result = QApplication::exec();
    }
    window.Logic().CloseConnections();
    // The wizard's mutex goes when its loop ends, before the caller is told.
    mutex.reset();
  }
  rendo::db::FreeDM();
  // Nothing of the client library may still run while the process exits.
  if (!rendo::fb::ShutdownClient()) {
    std::fflush(nullptr);
    ::_exit(result);
  }
  return result;
}
