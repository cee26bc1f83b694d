// Offscreen pictures of the wizard on an installation: every page with its first corporation's data
// set, the logon dialog and the assignment dialog.
//   QT_QPA_PLATFORM=offscreen CORVIX_ROOT=$PWD/demo build/tools/rendo-screenshots docs/screenshots
#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <cstdio>
#include <filesystem>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/caller_window.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "selection/logon.h"
#include "selection/logon_box.h"
#include "statements/kabunusi.h"
#include "tools/standin/installation.h"
#include "wizard/form1.h"
#include "wizard/jiyuu_list.h"

namespace {

// Grabs the widget into folder/name.png and prints "wrote" or "FAILED" with the path; callers OR
// the negated result into status, so any failed picture makes the exit status 1.
bool Save(QWidget& w, const std::string& folder, const std::string& name) {
  // Lets pending layout and paint events run so the grab shows the current state.
  QApplication::processEvents();
  std::string path = folder + "/" + name + ".png";
  bool ok = w.grab().save(QString::fromStdString(path));
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Must be set before the QApplication is constructed, because it chooses the platform plugin; a
  // value set by the caller is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const char* root = std::getenv("CORVIX_ROOT");
  if (argc != 2 || !root) {
    std::fprintf(stderr, "usage: CORVIX_ROOT=<installation> rendo-screenshots <folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());
  // Layout gives the installation's folders: the application, the documents and the data sets by
  // number.
  rendo::standin::Layout layout(root);
  int status = 0;
  {
    rendo::SocketCallerWindow caller;
    rendo::wizard::TForm1 window(layout.appDir + "/rendo", caller);
    auto& logic = window.Logic();
    // Any failure to start the form logic ends the run with status 1.
    if (!logic.FormCreate({}) || !logic.InitApplication()) return 1;
    {
      // As the first show sets it before the logon.
      rendo::app::App().AppDisplayName = rendo::app::kAppDisplayName;
      rendo::selection::TLogonBox logon(&window);
      logon.adjustSize();
      status |= !Save(logon, folder, "logon");
    }
    // Replaces the logon dialog: it logs on as "10" with "admin" in mode 0 and returns 1 when
    // logged on, 2 otherwise.
    logic.ShowLogonDialog = [] {
      rendo::selection::TLogonModel model;
      model.SetMode(0);
      return model.Ok("10", "admin") == rendo::selection::TLogonModel::Result::LoggedOn ? 1 : 2;
    };
    // Runs the first-show sequence with the replaced logon; it returns 1 when that fails.
    if (!logic.FirstShown()) return 1;
    window.SetUpPages();
    // The data selection dialog confirms the demo's corporation.
    rendo::app::ProcessHooks().LaunchHook = [&](const std::string&, int, const std::string&) {
      rendo::app::SystemDef().DataPath = layout.DataFolder(1);
      return 1;
    };
    window.setWindowTitle(QString::fromStdString(logic.Caption));
    window.resize(1000, 600);
    auto& w = window.Wizard();
    // Each step moves the wizard on and refreshes the window so the next picture shows the new
    // page.
    auto next = [&] {
      w.Next();
      window.Refresh();
    };
    status |= !Save(window, folder, "page1");
    next();
    status |= !Save(window, folder, "page2-empty");
    // Runs the data selection, which calls the replaced launch hook and so picks data folder 1.
    w.DataSentakuClick();
    window.Refresh();
    status |= !Save(window, folder, "page2");
    next();
    status |= !Save(window, folder, "page3");
    next();
    status |= !Save(window, folder, "page9");
    // The page is pictured unchecked, then checked again so the later pages work with it checked.
    w.SakuseiChecked = false;
    window.Refresh();
    status |= !Save(window, folder, "page9-unchecked");
    w.SakuseiChecked = true;
    window.Refresh();
    // The assignment dialog is pictured only when the calculator has at least one account item,
    // preselected with the item's current assignment.
    if (!w.Calculator.AccountItems.empty()) {
      const auto& item = w.Calculator.AccountItems.front();
      rendo::wizard::TJiyuuSentakuDialog dialog(&window, item.SourceName, "Kamoku");
      dialog.Preselect(item.AssignedName);
      dialog.adjustSize();
      status |= !Save(dialog, folder, "jiyuu-dialog");
    }
    next();
    // The output path is set into the installation's documents folder, so page4 shows a fixed file
    // name.
    w.OutputEdit = layout.documents + "/rendo-demo.xml";
    window.Refresh();
    status |= !Save(window, folder, "page4");
    next();
    status |= !Save(window, folder, "page5");
    // The medical corporation's assignment page: the notice instead of the grids.
    while (w.CurrentPage() != "page2") w.Back();
    rendo::app::ProcessHooks().LaunchHook = [&](const std::string&, int, const std::string&) {
      rendo::app::SystemDef().DataPath = layout.DataFolder(2);
      return 1;
    };
    w.DataSentakuClick();
    // From page2, two steps reach page9, as in the walk through the first data set.
    next();
    next();
    status |= !Save(window, folder, "page9-medical");
  }
  // Releases the data module after the window and all its pages are gone.
  rendo::db::FreeDM();
  return status;
}
