// The wizard's windows offscreen, and the real program started and stopped as a caller would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "tests/test_support.h"
#include "wizard/app_ini_create_box.h"
#include "wizard/form1.h"
#include "wizard/progress_box.h"

namespace rendo {
namespace {


class NoCaller : public ICallerWindow {
 public:
  void Disable(uint32_t) override {}
  void Enable(uint32_t) override {}
  void BringToForeground(uint32_t) override {}
  void PostMessage(uint32_t, int32_t, int32_t, int32_t) override {}
};

class WizardWindow : public test::Installation {
 protected:
  void SetUp() override { Installation::SetUp(); }
  void TearDown() override {
    db::FreeDM();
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
