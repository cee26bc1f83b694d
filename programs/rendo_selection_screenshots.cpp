// rendo-selection-screenshots: opens the data selection dialog on an installation in stand-alone and in
// client/server mode, as the wizard opens it, and saves pictures of it and of its detail and data
// place windows.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QTableWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/caller_window.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "selection/widgets/data_selection_box.h"
#include "selection/logon.h"
#include "wizard/main_window_logic.h"

namespace {

constexpr const char* kUsage =
    "usage: rendo-selection-screenshots --operator CODE [--out FOLDER] [--server]\n"
    "\n"
    "Logs on to the installation found through CORVIX_ROOT, opens the data selection dialog with the\n"
    "wizard's conditions in stand-alone and in client/server mode and saves PNG pictures of it, of its\n"
    "detail window and of its data place window into FOLDER (default docs/screenshots). The password\n"
    "comes from RENDO_PASSWORD. Without --server the client/server pictures are drawn from the same\n"
    "files through the embedded engine (no server needed); with --server the operator logs on to the\n"
    "server of the installation's SERVER settings for them. Run with QT_QPA_PLATFORM=offscreen.\n";

// Prints the problem, a blank line and the usage to stderr, and returns 2, the status main gives
// back for any argument it cannot use.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "%s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// The window with a title strip above it (an offscreen window has no frame of its own).
bool Save(QWidget& w, const std::string& path) {
  w.show();
  // Several rounds of event processing after show() let queued layout and paint events run before
  // grab(), so the picture is of the laid-out window.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  QPixmap body = w.grab();
  // The picture is the body moved down by the strip: a 400×300 grab gives a 400×330 PNG with the
  // body drawn from y = 30.
  const int strip = 30;
  QPixmap picture(body.width(), body.height() + strip);
  picture.fill(QColor(0x3c, 0x5a, 0x8c));
  QPainter painter(&picture);
  painter.drawPixmap(0, strip, body);
  QFont font = QApplication::font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The title is inset 10 pixels on each side and centred vertically within the strip's height.
  painter.drawText(QRect(10, 0, body.width() - 20, strip), Qt::AlignVCenter | Qt::AlignLeft, w.windowTitle());
  painter.end();
  bool ok = picture.save(QString::fromStdString(path));
  std::printf("%s %s\n", ok ? "saved" : "FAILED", path.c_str());
  return ok;
}

// Logs on in the mode; false after the message.
bool LogOn(rendo::wizard::TForm1Logic& form, int mode, const std::string& code, const std::string& password) {
  // Instead of the dialog, the hook logs on through the model in the given mode and answers 1 when
  // it reports LoggedOn, 2 otherwise; FirstShown's result decides whether the pass goes on.
  form.ShowLogonDialog = [&] {
    rendo::selection::TLogonModel logon;
    logon.SetMode(mode);
    return logon.Ok(code, password) == rendo::selection::TLogonModel::Result::LoggedOn ? 1 : 2;
  };
  return form.FirstShown();
}

bool Pictures(int mode, const std::string& out) {
  using namespace rendo::selection;
  // Mode 0 is stand-alone and any other mode client/server; the name goes into every file name of
  // the pass.
  const char* name = mode ? "client-server" : "stand-alone";
  bool ok = true;
  TDataSentakuBox box;
  // The parameters are key=value strings; these are the wizard's conditions, and the list is sized
  // to its hint's width at a fixed height of 560.
  box.SetParams({"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0", "DataVerMajor=10", "FormStyle=2"});
  box.PrepareList();
  box.resize(box.sizeHint().width(), 560);
  ok &= Save(box, out + "/data-sentaku-" + name + ".png");
  if (mode == 0) {
    // Row 0, column 2 becomes the current cell so that Detail has a row to describe; when Detail
    // returns false no detail picture is made and ok is not changed.
    box.Grid()->setCurrentCell(0, 2);
    TDataDetail detail;
    if (box.Logic().Detail(detail)) {
      TDataDetailWindow window(detail, &box);
      ok &= Save(window, out + "/data-sentaku-detail.png");
    }
    // Without conditions: the free rows, the other data kinds and a shared data set with its child.
    TDataSentakuBox all;
    // With only these two parameters the list is not narrowed by data type or version.
    all.SetParams({"SyoriType=3", "FormStyle=2"});
    all.PrepareList();
    all.resize(all.sizeHint().width(), 560);
    ok &= Save(all, out + "/data-sentaku-all-rows.png");
  } else {
    // The data place window is only pictured in the client/server pass.
    TDataPlaceWindow places(&box);
    ok &= Save(places, out + "/data-place-window.png");
    // The second data place of the server.
    auto* combo = box.findChild<QComboBox*>("cmbDataMan");
    if (combo && combo->count() > 1) {
      combo->setCurrentIndex(1);
      // setCurrentIndex alone does not emit activated, which Qt sends only on user choice, so it
      // is emitted by hand to make the box switch to the second place; with one place or none this
      // picture is skipped.
      emit combo->activated(1);
      ok &= Save(box, out + "/data-sentaku-client-server-place1.png");
    }
  }
  box.hide();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // Set before any widget is made, so every window of both passes uses this font.
  QApplication::setFont(QFont(QStringLiteral("IPAGothic"), 10));
  std::string code, out = "docs/screenshots";
  bool server = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if ((a == "--operator" || a == "--out") && i + 1 < argc) {
      (a == "--operator" ? code : out) = argv[++i];
    } else if (a == "--server") {
      server = true;
    } else {
      return Usage("unknown argument: " + a);
    }
  }
  const char* password = std::getenv("RENDO_PASSWORD");
  // An empty operator code or an unset RENDO_PASSWORD stops before any folder is made.
  if (code.empty() || !password) return Usage("--operator and RENDO_PASSWORD are needed");
  std::filesystem::create_directories(out);
  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());

  bool ok = true;
  // Pass 0 is stand-alone and pass 1 client/server; each builds its own form and frees it at the
  // end, so the second pass starts fresh.
  for (int mode : {0, 1}) {
    rendo::SocketCallerWindow caller;
    rendo::wizard::TForm1Logic form(rendo::ExecutablePath(), caller);
    if (!form.FormCreate({}) || !form.InitApplication()) return 1;
    // The logon mode is client/server only in pass 1 with --server; without it both passes log on
    // stand-alone.
    if (!LogOn(form, mode == 1 && server ? 1 : 0, code, password)) return 1;
    // The same files seen as a client of the server: no host, so the embedded engine serves them.
    if (mode == 1 && !server) rendo::app::App().ServerMode = 1;
    QApplication::setApplicationDisplayName(QString::fromStdString(form.Caption));
    ok &= Pictures(mode, out);
    // Leaves ServerMode as the logon set it, undoing the value set by hand for the embedded-engine
    // case.
    rendo::app::App().ServerMode = mode == 1 && server ? 1 : 0;
    form.CloseConnections();
    form.FormDestroy();
    // Connections are closed and the form destroyed before the data module is freed, and all three
    // happen before the next pass creates its form.
    rendo::db::FreeDM();
  }
  return ok ? 0 : 1;
}
