// Offscreen pictures of the wizard on an installation: every page with its first corporation's data
// set, the logon dialog, the assignment dialogs, the save dialog of 参照 (Qt's Japanese translations
// loaded as the program loads them), the question before another company's file is replaced, the
// state window of a data set in use, and the statement preview of the corporation and of the medical
// corporation (each tab), with one of a broken file whose faults are marked and one of the comparison
// with an earlier file at the output path.
//   QT_QPA_PLATFORM=offscreen CORVIX_ROOT=$PWD/demo build/programs/rendo-screenshots docs/screenshots
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QHeaderView>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <regex>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/caller_window.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/widgets/qt_message_service.h"
#include "platform/widgets/qt_translations.h"
#include "selection/data_selection.h"
#include "selection/widgets/data_selection_box.h"
#include "selection/logon.h"
#include "selection/widgets/logon_box.h"
#include "statements/equity_assignments.h"
#include "standin/installation.h"
#include "wizard/widgets/main_window.h"
#include "pipeline/export_road.h"
#include "wizard/widgets/equity_choice_box.h"
#include "wizard/widgets/preview_window.h"

namespace {

bool Save(QWidget& w, const std::string& folder, const std::string& name) {
  QApplication::processEvents();
  std::string path = folder + "/" + name + ".png";
  bool ok = w.grab().save(QString::fromStdString(path));
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.c_str());
  return ok;
}

// Every tab of a preview window, as <name>-<element>.png; the comparison's tab as <name>-previous.png.
bool SaveTabs(rendo::wizard::TPreviewWindow& preview, const std::string& folder, const std::string& name) {
  bool ok = true;
  const auto& tables = preview.Model().Tables;
  for (int i = 0; i < preview.Tabs()->count(); ++i) {
    preview.Tabs()->setCurrentIndex(i);
    size_t t = static_cast<size_t>(i);
    ok &= Save(preview, folder, name + "-" + (t < tables.size() ? tables[t].Element : std::string("previous")));
  }
  return ok;
}

// The file as an earlier export of the same books would have written it: the cash and the current
// assets lower, the accounts receivable not yet there.
std::string EarlierFile(const std::string& bytes) {
  std::string text = rendo::FromCp932(bytes);
  std::smatch m;
  auto lower = [&](const std::regex& at, long long by) {
    if (!std::regex_search(text, m, at)) return;
    text.replace(static_cast<size_t>(m.position(1)), static_cast<size_t>(m.length(1)), std::to_string(std::stoll(m[1]) - by));
  };
  std::regex receivable("<Item Label=\"売掛金\">([0-9]+)</Item>");
  long long owed = std::regex_search(text, m, receivable) ? std::stoll(m[1]) : 0;
  text = std::regex_replace(text, receivable, "", std::regex_constants::format_first_only);
  lower(std::regex("<Item Label=\"現金\">([0-9]+)</Item>"), 120000);
  lower(std::regex("<CurrentAssets Label=\"流動資産\" Amount=\"([0-9]+)\""), 120000 + owed);
  return rendo::ToCp932(text);
}

// Saves the next modal window of type T as <name>.png once it is up, then closes it with `close`.
template <class T>
void SaveWhenModal(const std::string& folder, const std::string& name, bool& ok, std::function<void(T*)> close) {
  auto* timer = new QTimer();
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [=, &ok] {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!w && ++*tries < 400) return;
    timer->stop();
    timer->deleteLater();
    if (!w) {
      ok = false;
      return;
    }
    ok = Save(*w, folder, name);
    close(w);
  });
  timer->start(5);
}

}  // namespace

// The rows of a CSV file (RFC 4180: quoted fields may hold commas, quotes doubled, line breaks).
std::vector<std::vector<QString>> CsvRows(const std::string& bytes) {
  std::vector<std::vector<QString>> rows(1);
  std::string field;
  bool quoted = false;
  size_t i = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (quoted) {
      if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(QString::fromStdString(field)), field.clear();
    } else if (c == '\n') {
      rows.back().push_back(QString::fromStdString(field)), field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// A batch's overview as a spreadsheet shows it: the header row and a row per data set.
int OverviewPicture(const std::string& csv, const std::string& folder) {
  std::ifstream in(csv, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  auto rows = CsvRows(bytes.str());
  if (rows.empty()) return 1;
  QTableWidget table(static_cast<int>(rows.size() - 1), static_cast<int>(rows[0].size()));
  QStringList header;
  for (const auto& h : rows[0]) header << h;
  table.setHorizontalHeaderLabels(header);
  for (size_t r = 1; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size() && c < rows[0].size(); ++c) {
      auto* item = new QTableWidgetItem(rows[r][c]);
      bool number = c >= 10 && !rows[r][c].isEmpty();
      if (number) item->setText(QLocale(QLocale::Japanese).toString(rows[r][c].toLongLong()));
      item->setTextAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
      table.setItem(static_cast<int>(r - 1), static_cast<int>(c), item);
    }
  table.setColumnHidden(9, true);  // the file's full path: too wide for a picture
  table.resizeColumnsToContents();
  int width = table.verticalHeader()->width() + 4, height = table.horizontalHeader()->height() + 4;
  for (int c = 0; c < table.columnCount(); ++c) width += table.isColumnHidden(c) ? 0 : table.columnWidth(c);
  for (int r = 0; r < table.rowCount(); ++r) height += table.rowHeight(r);
  table.resize(width, height);
  table.show();
  return Save(table, folder, "overview") ? 0 : 1;
}

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  rendo::InstallJapaneseQtTranslations();
  if (argc == 4 && std::string(argv[1]) == "--overview") return OverviewPicture(argv[2], argv[3]);
  const char* root = std::getenv("CORVIX_ROOT");
  if (argc != 2 || !root) {
    std::fprintf(stderr, "usage: CORVIX_ROOT=<installation> rendo-screenshots <folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  rendo::SetMessageService(std::make_shared<rendo::ConsoleMessageService>());
  rendo::standin::Layout layout(root);
  int status = 0;
  {
    rendo::SocketCallerWindow caller;
    rendo::wizard::TForm1 window(layout.appDir + "/rendo", caller);
    auto& logic = window.Logic();
    if (!logic.FormCreate({}) || !logic.InitApplication()) return 1;
    {
      // As the first show sets it before the logon.
      rendo::app::App().AppDisplayName = rendo::app::kAppDisplayName;
      rendo::selection::TLogonBox logon(&window);
      logon.adjustSize();
      status |= !Save(logon, folder, "logon");
    }
    logic.ShowLogonDialog = [] {
      rendo::selection::TLogonModel model;
      model.SetMode(0);
      return model.Ok("10", "admin") == rendo::selection::TLogonModel::Result::LoggedOn ? 1 : 2;
    };
    if (!logic.FirstShown()) return 1;
    window.SetUpPages();
    // The data selection dialog confirms the demo's corporation, later its medical corporation.
    int chosen = 1;
    rendo::app::ProcessHooks().LaunchHook = [&](const std::string&, int, const std::string&) {
      rendo::app::SystemDef().DataPath = layout.DataFolder(chosen);
      return 1;
    };
    window.setWindowTitle(QString::fromStdString(logic.Caption));
    window.resize(1000, 600);
    auto& w = window.Wizard();
    auto next = [&] {
      w.Next();
      window.Refresh();
    };
    status |= !Save(window, folder, "page1");
    next();
    status |= !Save(window, folder, "page2-empty");
    w.DataSentakuClick();
    window.Refresh();
    status |= !Save(window, folder, "page2");
    next();
    status |= !Save(window, folder, "page3");
    next();
    status |= !Save(window, folder, "page9");
    w.SakuseiChecked = false;
    window.Refresh();
    status |= !Save(window, folder, "page9-unchecked");
    w.SakuseiChecked = true;
    window.Refresh();
    if (!w.Calculator.AccountItems.empty()) {
      const auto& item = w.Calculator.AccountItems.front();
      rendo::wizard::TJiyuuSentakuDialog dialog(&window, item.SourceName, "Kamoku");
      dialog.Preselect(item.AssignedName);
      dialog.adjustSize();
      status |= !Save(dialog, folder, "jiyuu-dialog");
    }
    for (const auto& reason : w.Calculator.ChangeReasons) {
      if (reason.SourceName.find("株主資本以外") == std::string::npos) continue;
      rendo::wizard::TJiyuuSentakuDialog dialog(&window, reason.SourceName, "Jiyuu");
      dialog.Preselect(reason.AssignedName);
      dialog.adjustSize();
      status |= !Save(dialog, folder, "jiyuu-dialog-reasons");
      break;
    }
    next();
    w.OutputEdit = layout.documents + "/rendo-demo.xml";
    window.Refresh();
    status |= !Save(window, folder, "page4");
    {
      // 参照: Qt's own dialog in Japanese.
      bool ok = true;
      SaveWhenModal<QFileDialog>(folder, "save-dialog", ok, [](QFileDialog* d) { d->reject(); });
      window.findChild<QPushButton*>("BitBtn4a")->click();
      status |= !ok;
    }
    {
      // Another company's file under the proposed name: the question, declined.
      const std::string other = layout.documents + "/corp-0001.xml";
      bool existed = std::filesystem::exists(other);
      if (!existed) {
        rendo::WriteFileAtomically(other, rendo::ToCp932("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<REPORT><SYSTEM>"
                                                          "<GYOUMUPREFIX>RC25</GYOUMUPREFIX></SYSTEM><BASIC><KOMONSAKINAME>"
                                                          "株式会社髙山商事</KOMONSAKINAME></BASIC></REPORT>\r\n"));
      }
      auto console = rendo::MessageService();
      rendo::SetMessageService(std::make_shared<rendo::QtMessageService>());
      bool ok = true;
      SaveWhenModal<QMessageBox>(folder, "replace-question", ok, [](QMessageBox* b) { b->button(QMessageBox::No)->click(); });
      w.OutputEdit = other;
      w.Next();
      rendo::SetMessageService(console);
      status |= !ok;
      if (!existed) std::filesystem::remove(other);
      w.OutputEdit = layout.documents + "/rendo-demo.xml";
      window.Refresh();
    }
    next();
    status |= !Save(window, folder, "page5");
    {
      // The data set the wizard holds, as the data selection dialog's check of its state finds it.
      rendo::selection::TDataSentakuLogic selection(0);
      bool shown = false;
      selection.ShowState = [&](const rendo::selection::TStateNotice& notice) {
        rendo::selection::TStateWindow state(notice, &window);
        state.show();
        shown = Save(state, folder, "state-window");
      };
      selection.CheckFolderState(layout.DataFolder(chosen), true);
      status |= !shown;
    }

    auto& frame = *logic.Frame;
    auto preview = [&](const std::string& name) {
      rendo::wizard::TPreviewWindow* p = rendo::wizard::OpenPreview(&window, frame, {});
      if (!p) return false;
      bool ok = SaveTabs(*p, folder, name);
      p->close();
      return ok;
    };
    status |= !preview("preview-corporation");
    // A file whose first balance sheet group no longer adds up.
    std::string bytes;
    if (rendo::wizard::BuildLinkageBytes(frame, bytes).Written()) {
      std::smatch amount;
      size_t sheet = bytes.find("<BalanceSheet");
      std::string tail = bytes.substr(sheet);
      if (std::regex_search(tail, amount, std::regex("Amount=\"([0-9]+)\"")))
        bytes.replace(sheet + amount.position(1), amount.length(1), std::to_string(std::stoll(amount[1]) + 1000));
      rendo::wizard::TPreviewWindow broken(rendo::wizard::MakePreview(bytes), &window);
      broken.show();
      broken.Tabs()->setCurrentIndex(1);
      status |= !Save(broken, folder, "preview-fault");
      // An earlier file at the output path: the comparison's tab. A file already there is left alone.
      bool made = !std::filesystem::exists(frame.OutputPath);
      if (made) rendo::WriteFileAtomically(frame.OutputPath, EarlierFile(bytes));
      if (rendo::wizard::TPreviewWindow* p = rendo::wizard::OpenPreview(&window, frame, {})) {
        p->Tabs()->setCurrentIndex(p->Tabs()->count() - 1);
        status |= !Save(*p, folder, "preview-corporation-previous");
        p->close();
      } else {
        status = 1;
      }
      if (made) std::filesystem::remove(frame.OutputPath);
    } else {
      status = 1;
    }

    // The medical corporation's assignment page: the notice instead of the grids; then its preview.
    while (w.CurrentPage() != rendo::wizard::WizardPage::Data) w.Back();
    chosen = 2;
    w.DataSentakuClick();
    next();
    next();
    status |= !Save(window, folder, "page9-medical");
    for (int i = 0; i < 8 && w.CurrentPage() != rendo::wizard::WizardPage::Confirmation; ++i) next();
    status |= !preview("preview-medical");
  }
  rendo::db::FreeDM();
  return status;
}
