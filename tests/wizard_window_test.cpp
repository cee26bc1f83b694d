// The wizard's windows offscreen, and the real program started and stopped as a caller would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListView>
#include <QListWidget>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTimer>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "platform/widgets/qt_cursor.h"
#include "platform/widgets/qt_message_service.h"
#include "platform/widgets/qt_translations.h"
#include "selection/data_selection.h"
#include "selection/widgets/data_selection_box.h"
#include "selection/widgets/logon_box.h"
#include "tests/test_support.h"
#include "tests/widget_support.h"
#include "wizard/widgets/server_settings_box.h"
#include "wizard/widgets/main_window.h"
#include "wizard/widgets/equity_choice_box.h"
#include "wizard/widgets/progress_box.h"

namespace rendo {
namespace {


class NoCaller : public ICallerWindow {
 public:
  void Disable(uint32_t) override {}
  void Enable(uint32_t) override {}
  void BringToForeground(uint32_t) override {}
  void PostMessage(uint32_t, int32_t, int32_t, int32_t) override {}
};

using test::WhenModal;

class WizardWindow : public test::Installation {
 protected:
  void SetUp() override { Installation::SetUp(); }
  void TearDown() override {
    db::FreeDM();
    // A wizard that ended outside a running loop left the application's quit flag set, which would end
    // the next dialog at once; an exec clears it.
    QTimer::singleShot(0, [] { QApplication::exit(0); });
    QApplication::exec();
    Installation::TearDown();
  }
  NoCaller caller_;
};

TEST_F(WizardWindow, CancelAsksAndClosesOnlyOnYes) {
  wizard::TForm1 window(ExePath(), caller_);
  ASSERT_TRUE(window.Logic().FormCreate({}));
  ASSERT_TRUE(window.Logic().InitApplication());
  int logons = 0;
  // The logon itself is tested on its own; here it is refused, which the window shows by ending.
  window.Logic().ShowLogonDialog = [&] { return ++logons, 2; };
  window.ShowWizard();
  QCoreApplication::processEvents();
  EXPECT_EQ(logons, 1);
  EXPECT_FALSE(window.Logic().LoggedOn);
  EXPECT_EQ(window.windowTitle().toStdString(), "連結納税のカルデン（平成25年度版 以降） from Corvix財務 10");
  EXPECT_EQ(app::App().AppDisplayName, "カルデン連動コンポーネント");
  auto* cancel = window.findChild<QPushButton*>("cancel");
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text().toStdString(), "ｷｬﾝｾﾙ");

  boxes_->Answer(MsgResult::No);
  cancel->click();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.Logic().WizardResult, 2);
  boxes_->Answer(MsgResult::Yes);
  cancel->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Logic().WizardResult, 1);
  EXPECT_EQ(boxes_->Boxes().size(), 2u);
}

// The progress dialog plays the animation file when the toolkit can, else shows a busy bar, and keeps
// its owner disabled while it is shown.
TEST_F(WizardWindow, ProgressDialogPlaysItsAnimationOrABusyBar) {
  // Two frames of one pixel each, black and white, looping.
  const std::string gif = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff", 19) +
                          std::string("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19) +
                          std::string("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8) +
                          std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00", 15) +
                          std::string("\x21\xf9\x04\x00\x0a\x00\x00\x00", 8) +
                          std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00", 15) + ";";
  test::TempDir dir;
  test::WriteBytes(dir / "progress.avi", gif);
  test::WriteBytes(dir / "broken.avi", "RIFF....AVI LIST");
  struct Case {
    std::string file;
    bool animated;
  };
  for (const Case& c : {Case{dir / "progress.avi", true}, Case{dir / "broken.avi", false}, Case{dir / "missing.avi", false}}) {
    SCOPED_TRACE(c.file);
    QWidget owner;
    owner.show();
    wizard::TProgressBox box(&owner, QString::fromStdString(c.file));
    EXPECT_EQ(box.Animated(), c.animated);
    box.Start("接続中", "会計データに接続中です…");
    EXPECT_TRUE(box.isVisible());
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_EQ(box.windowTitle().toStdString(), "接続中");
    if (c.animated) {
      auto* picture = box.findChild<QLabel*>("animation");
      ASSERT_NE(picture, nullptr);
      ASSERT_NE(picture->movie(), nullptr);
      EXPECT_EQ(picture->movie()->state(), QMovie::Running);
    } else {
      EXPECT_NE(box.findChild<QProgressBar*>("animation"), nullptr);
    }
    box.Stop();
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(owner.isEnabled());
  }
}

// The progress dialog nests on the application's real cursor stack: a start inside another (the
// store-back of a shared data set while the connection's progress is up) leaves the outer one shown
// and the hourglass up; the last stop leaves the cursor and the window as they were, and a stop too
// many takes down nothing that is not its own.
TEST_F(WizardWindow, NestedProgressKeepsTheCursorStackBalanced) {
  SetScreenCursor(std::make_shared<QtScreenCursor>());
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QWidget owner;
  owner.show();
  {
    wizard::TProgressBox box(&owner, "");
    box.Start("接続中", "会計データに接続中です…");
    box.Start("共有データ送信中", "共有データへ送信中…");
    EXPECT_EQ(box.windowTitle().toStdString(), "共有データ送信中");
    EXPECT_TRUE(ScreenCursor().IsBusy());
    box.Stop();
    EXPECT_TRUE(box.isVisible()) << "the outer progress is still under way";
    EXPECT_EQ(box.windowTitle().toStdString(), "接続中");
    EXPECT_EQ(box.Text().toStdString(), "会計データに接続中です…");
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(ScreenCursor().IsBusy());
    box.Stop();
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(ScreenCursor().IsBusy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "every hourglass taken down";

    // Another operation's cursor under a progress stays where it is.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    box.Start("接続中", "会計データに接続中です…");
    box.Stop();
    box.Stop();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();

    // Left open: the dialog's end takes its hourglass down.
    box.Start("接続中", "会計データに接続中です…");
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  SetScreenCursor(nullptr);
}

// A box shown during a long operation has the pointer over it, and the hourglass comes back after it.
TEST_F(WizardWindow, ABoxOverAnHourglassShowsThePointer) {
  SetScreenCursor(std::make_shared<QtScreenCursor>());
  SetMessageService(std::make_shared<QtMessageService>());
  Qt::CursorShape during = Qt::BlankCursor;
  std::string chosen = "(no default button)";  // the box is gone once it is answered
  WhenModal<QMessageBox>([&](QMessageBox* box) {
    if (QGuiApplication::overrideCursor()) during = QGuiApplication::overrideCursor()->shape();
    if (QPushButton* button = box->defaultButton()) chosen = button->text().toStdString();
    box->button(QMessageBox::Yes)->click();
  });
  ScreenCursor().SetBusy();
  EXPECT_EQ(ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNoDefaultNo, "よろしいですか？"), MsgResult::Yes);
  EXPECT_EQ(during, Qt::ArrowCursor);
  EXPECT_EQ(chosen, "いいえ(&N)") << "No is the default answer";
  EXPECT_TRUE(ScreenCursor().IsBusy());
  ScreenCursor().Restore();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  SetMessageService(boxes_);
  SetScreenCursor(nullptr);
}

// Every line of the state window and of the assignment dialog stands whole on one line, measured with
// the font it is drawn in: a wrapped Japanese text breaks in the middle of a word (「下さ / い。」).
TEST_F(WizardWindow, DialogTextsFitTheirWidthsWithoutBreakingWords) {
  auto fits = [](QLabel* label) {
    label->ensurePolished();
    QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split('\n'))
      if (metrics.horizontalAdvance(line) > label->contentsRect().width()) return testing::AssertionFailure() << line.toStdString();
    return testing::AssertionSuccess();
  };
  selection::TStateNotice notice;
  notice.Lines = {"【データフォルダ】", "　/home/経理/Corvix/data/0012", "", "【オペレータ】", "　11", "", "【オペレータ名】", "　經理 髙橋 ①"};
  notice.Message = std::string("このデータは使用中のため処理が行えません。\r") + selection::kAbnormalEndHint;
  selection::TStateWindow state(notice, nullptr);
  state.show();
  QApplication::processEvents();
  auto* message = state.findChild<QLabel*>("message");
  ASSERT_NE(message, nullptr);
  EXPECT_TRUE(fits(message));
  EXPECT_TRUE(fits(state.findChild<QLabel*>("lines")));

  struct Case {
    const char* word;
    std::string row;
  };
  // Measured with the font of the desktop, here a large one.
  const QFont desktop = QApplication::font();
  QFont large = desktop;
  large.setPointSize(18);
  QApplication::setFont(large);
  for (const Case& c : {Case{"Jiyuu", "株主資本以外の項目の当期変動額(純額)"}, Case{"Jiyuu", "配当"},
                        Case{"Kamoku", "その他有価証券評価差額金㈱"}}) {
    SCOPED_TRACE(c.row);
    wizard::TJiyuuSentakuDialog dialog(nullptr, c.row, c.word);
    dialog.show();
    QApplication::processEvents();
    auto* label = dialog.findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(fits(label));
    QListWidget* list = dialog.List();
    int widest = 0;
    for (int i = 0; i < list->count(); ++i) widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    EXPECT_LE(widest, list->viewport()->width()) << "the longest name is shown whole";
  }
  QApplication::setFont(desktop);
}

// The logon dialog opens centred over the wizard, also when a window manager places the wizard only
// after the dialog opened; its password is masked with "*".
TEST_F(WizardWindow, LogonOpensCentredOverTheWizardWithAMaskedPassword) {
  wizard::TForm1 window(ExePath(), caller_);
  ASSERT_TRUE(window.Logic().FormCreate({}));
  ASSERT_TRUE(window.Logic().InitApplication());
  QRect logon, wizard;
  QString mask;
  WhenModal<selection::TLogonBox>([&](selection::TLogonBox* box) {
    window.move(window.pos() + QPoint(37, 23));  // where the window manager put it
    QApplication::processEvents();
    logon = box->frameGeometry();
    wizard = window.frameGeometry();
    auto* password = box->findChild<QLineEdit*>("txtPassword");
    password->setText("admin");
    mask = password->displayText();
    box->findChild<QPushButton*>("CancelBtn")->click();
  });
  window.ShowWizard();
  for (int i = 0; i < 200 && logon.isNull(); ++i) {
    QApplication::processEvents();
    usleep(5000);
  }
  ASSERT_FALSE(logon.isNull()) << "the logon dialog was shown";
  EXPECT_LE((logon.center() - wizard.center()).manhattanLength(), 2)
      << "logon " << logon.x() << "," << logon.y() << " wizard " << wizard.x() << "," << wizard.y();
  EXPECT_EQ(mask.toStdString(), "*****");
}

// 参照 opens Qt's own save dialog in Japanese (the toolkit's translations loaded as the program loads
// them), its filter 「中間ﾌｧｲﾙ (*.xml)」 listing .xml files of either letter case.
TEST_F(WizardWindow, TheSaveDialogSpeaksJapaneseAndFindsXmlFilesOfEitherCase) {
  ASSERT_TRUE(InstallJapaneseQtTranslations()) << "qt6-translations-l10n";
  wizard::TForm1 window(ExePath(), caller_);
  ASSERT_TRUE(window.Logic().FormCreate({}));
  test::TempDir folder;
  for (const char* name : {"決算①.xml", "UPPER.XML", "other.txt"}) test::WriteBytes(folder / name, "x");
  window.Logic().InitialFileDir = folder.Path();
  QStringList filters, shown, texts, types, dates;
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
      if (auto* l = dialog->findChild<QLabel*>(name)) texts << l->text();
    for (auto* b : dialog->findChild<QDialogButtonBox*>("buttonBox")->buttons()) texts << b->text();
    auto* view = dialog->findChild<QListView*>("listView");
    // The folder is listed by a thread of the file system model: wait for it, up to five seconds.
    for (int i = 0; i < 500; ++i) {
      QApplication::processEvents();
      usleep(10000);
      QAbstractItemModel* model = view->model();
      QModelIndex root = view->rootIndex();
      if (model->rowCount(root) < 2) continue;
      shown.clear();
      for (int r = 0; r < model->rowCount(root); ++r) {
        shown << model->index(r, 0, root).data().toString();
        types << model->index(r, 2, root).data().toString();
        dates << model->index(r, 3, root).data().toString();
      }
      break;
    }
    dialog->reject();
  });
  window.findChild<QPushButton*>("BitBtn4a")->click();
  EXPECT_EQ(filters.join('|').toStdString(), "中間ﾌｧｲﾙ (*.xml)|すべてのﾌｧｲﾙ(*.*) (*)");
  shown.sort();
  EXPECT_EQ(shown.join('|').toStdString(), "UPPER.XML|決算①.xml");
  // The list's type and date in Japanese, whatever the system's language.
  EXPECT_EQ(types.join('|').toStdString(), "XML ファイル|XML ファイル");
  for (const QString& date : dates)
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}$")).match(date).hasMatch()) << date.toStdString();
  ASSERT_EQ(texts.size(), 5) << texts.join('|').toStdString();
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    EXPECT_FALSE(ascii) << "an English text in the dialog";
  }
}

TEST_F(WizardWindow, ServerSettingsDialogRefusesAnEmptyUserAndSavesTheSection) {
  wizard::TAppIniCreateBox box(LocalIniPath(), 0);
  EXPECT_EQ(box.windowTitle().toStdString(), "データサーバーの設定");
  auto* user = box.findChild<QLineEdit*>("user");
  auto* password = box.findChild<QLineEdit*>("password");
  ASSERT_TRUE(user && password);
  EXPECT_EQ(user->text().toStdString(), "ledra");  // the file's value as it stands
  user->clear();
  box.accept();
  EXPECT_EQ(box.result(), QDialog::Rejected);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "データベースのユーザーが指定されていません。\r入力してください。");

  user->setText("operator");
  password->setText("Secret");
  box.accept();
  EXPECT_EQ(box.result(), QDialog::Accepted);
  IniFile ini(LocalIniPath());
  EXPECT_EQ(ini.ReadString("LOCAL", "USER"), "OPERATOR");
  EXPECT_EQ(ini.ReadString("LOCAL", "PASSWORD"), "secret");
}

// On a desktop (a real X server with a window manager; run by DesktopDialogs below): after each dialog
// over the wizard closes, the wizard is the active window again and has the keyboard.
TEST_F(WizardWindow, DISABLED_OnADesktopTheWizardGetsTheFocusBackAfterEachDialog) {
  ASSERT_TRUE(InstallJapaneseQtTranslations());
  SetMessageService(std::make_shared<QtMessageService>());
  wizard::TForm1 window(ExePath(), caller_);
  ASSERT_TRUE(window.Logic().FormCreate({}));
  ASSERT_TRUE(window.Logic().InitApplication());
  auto activeAgain = [&] {
    for (int i = 0; i < 300; ++i) {
      QApplication::processEvents();
      if (QApplication::activeWindow() == &window && QApplication::focusWidget() &&
          window.isAncestorOf(QApplication::focusWidget()))
        return true;
      usleep(10000);
    }
    return false;
  };
  auto report = [] {
    QWidget* active = QApplication::activeWindow();
    return "active: " + (active ? active->metaObject()->className() + std::string(" ") + active->windowTitle().toStdString()
                                : std::string("none"));
  };
  // The logon, cancelled: the refusal ends the loop the program would run, which is cleared here.
  window.Logic().ShowLogonDialog = [&] {
    WhenModal<selection::TLogonBox>([](selection::TLogonBox* box) { box->findChild<QPushButton*>("CancelBtn")->click(); });
    return selection::ShowLogon(&window);
  };
  window.ShowWizard();
  for (int i = 0; i < 50; ++i) QApplication::processEvents();
  QTimer::singleShot(0, [] { QApplication::exit(0); });
  QApplication::exec();
  EXPECT_TRUE(activeAgain()) << "after the logon; " << report();

  struct Case {
    const char* dialog;
    std::function<void()> open;
  } cases[] = {
      {"the cancel question",
       [&] {
         WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
         window.findChild<QPushButton*>("cancel")->click();
       }},
      {"the save dialog",
       [&] {
         WhenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
         window.findChild<QPushButton*>("BitBtn4a")->click();
       }},
      {"the assignment dialog",
       [&] {
         wizard::TJiyuuSentakuDialog dialog(&window, "資本金", "Kamoku");
         WhenModal<wizard::TJiyuuSentakuDialog>([](wizard::TJiyuuSentakuDialog* d) { d->reject(); });
         dialog.exec();
       }},
      {"a message", [] {
         WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
         ShowMessageBox(MsgType::Information, MsgButtons::Ok, "中間ファイルが作成されました。\r");
       }},
      {"the progress dialog",
       [&] {
         window.Logic().ShowProgress("接続中", "会計データに接続中です…");
         for (int i = 0; i < 50; ++i) {
           QApplication::processEvents();
           usleep(5000);
         }
         window.Logic().CloseProgress();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog);
    window.activateWindow();
    ASSERT_TRUE(activeAgain()) << "before; " << report();
    c.open();
    EXPECT_TRUE(activeAgain()) << report();
  }
  SetMessageService(boxes_);
}

// ---- On a desktop ------------------------------------------------------------------------------------------

class OnADesktop : public test::Installation {
 protected:
  static void SetUpTestSuite() { desktop_ = new test::DesktopDisplay(); }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  std::vector<std::pair<std::string, std::string>> Env() const {
    return {{"DISPLAY", desktop_->Name()}, {"QT_QPA_PLATFORM", "xcb"}, {"CORVIX_ROOT", root_.Path()}};
  }
  static test::DesktopDisplay* desktop_;
};
test::DesktopDisplay* OnADesktop::desktop_ = nullptr;

TEST_F(OnADesktop, EveryDialogGivesTheFocusBackToTheWizard) {
  ASSERT_TRUE(desktop_->Ready()) << "Xvfb, openbox and wmctrl";
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  test::ChildRun run = test::RunChild(
      {self, "--gtest_also_run_disabled_tests", "--gtest_filter=WizardWindow.DISABLED_OnADesktopTheWizardGetsTheFocusBackAfterEachDialog"},
      Env(), 120);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

// A second wizard is refused in a box titled with the program's title, not its file's name.
TEST_F(OnADesktop, ASecondWizardIsRefusedInABoxWithTheProgramsTitle) {
  ASSERT_TRUE(desktop_->Ready()) << "Xvfb, openbox and wmctrl";
  pid_t holder = test::HoldMutexInChild("KARUDEN_RENDO");
  ASSERT_GT(holder, 0);
  std::vector<std::string> titles;
  test::RunChild({RENDO_BINARY}, Env(), 60, [&](pid_t child, const std::string&) {
    for (int i = 0; i < 150 && titles.empty(); ++i) {
      titles = desktop_->WindowTitles();
      usleep(100000);
    }
    kill(child, SIGKILL);
  });
  test::KillChild(holder);
  EXPECT_EQ(titles, std::vector<std::string>{"連動ﾃﾞｰﾀの作成"});
}

// ---- The program itself ----------------------------------------------------------------------------------

class Program : public test::Installation {};

TEST_F(Program, ALaunchedWizardEndedBySigtermPostsCancelToItsCaller) {
  uint32_t handle = 800000 + static_cast<uint32_t>(getpid() % 100000);
  test::CallerListener listener(handle);
  ASSERT_TRUE(listener.Bound());
  auto receive = [&](int timeoutMs) { return listener.Receive(timeoutMs); };

  std::string arg = std::to_string(handle) + ",1100,9,/tmp/out.xml";
  pid_t child = fork();
  if (child == 0) {
    setenv("CORVIX_ROOT", root_.Path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(RENDO_BINARY, RENDO_BINARY, arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  EXPECT_EQ(receive(10000), "DISABLE");
  // Running: it holds the wizard's mutex where a second wizard looks for it.
  bool held = false;
  for (int i = 0; i < 100 && !(held = NamedMutex::CanOpen("KARUDEN_RENDO")); ++i) usleep(50000);
  EXPECT_TRUE(held);
  kill(child, SIGTERM);  // at whatever step of its start it is
  EXPECT_EQ(receive(10000), "FOREGROUND");
  EXPECT_FALSE(NamedMutex::CanOpen("KARUDEN_RENDO")) << "released before the caller is told";
  EXPECT_EQ(receive(1000), "ENABLE");
  EXPECT_EQ(receive(1000), "POST 1100 9 1");
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace rendo

// The application object lives on main's stack, so that it goes before the toolkit's own statics.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");  // also when listing
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
