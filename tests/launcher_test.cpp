// The process launcher: registration, the parameter lines a process receives, refusals, the busy
// cursor, and the hook the main window installs.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/hooks.h"
#include "app/launcher.h"
#include "db/data_module.h"
#include "platform/cursor.h"
#include "tests/test_support.h"
#include "wizard/main_window_logic.h"

namespace rendo::app {
namespace {

// What the registered test windows saw.
struct Seen {
  // Counters shared by every Recorder and Plain made in a test. SetUp resets them with Log() = {},
  // so each test starts from zero.
  int created = 0, destroyed = 0, runs = 0;
  bool modal = false;
  // The lines the last successful SetParams stored, replaced whole on each call. After a loop of
  // launches only the last one's lines are visible.
  std::vector<std::string> lines;
  // The screen cursor's busy state, sampled inside RunForm, showing whether the launcher set the
  // hourglass before running the form.
  bool busyWhileRunning = false;
};
// One record reached from the windows' constructors, destructors and methods, which hold no
// pointer to the fixture.
Seen& Log() {
  static Seen seen;
  return seen;
}
// Windows that ran end their own life: the test keeps them until it ends.
std::vector<std::unique_ptr<TProcessWindow>>& Finished() {
  static std::vector<std::unique_ptr<TProcessWindow>> windows;
  return windows;
}

// Implements the process interface ISyoriForm as well as the window base, so the launcher accepts
// it; Plain below lacks the interface and is refused.
class Recorder : public TProcessWindow, public ISyoriForm {
 public:
  Recorder() { ++Log().created; }
  ~Recorder() override { ++Log().destroyed; }
  // Throws on "SyoriType=9" before storing anything, so a refused launch leaves Log().lines as the
  // previous launch left them. The exception text is what the launcher is expected to show in a
  // box.
  void SetParams(const std::vector<std::string>& lines) override {
    for (const auto& line : lines)
      if (line == "SyoriType=9") throw std::out_of_range("処理タイプに範囲外の値が設定されました。");
    Log().lines = lines;
  }
  // Returns 1 when modal and 7 when modeless, so the launcher's return value alone tells which way
  // the form ran.
  int RunForm(bool modal) override {
    ++Log().runs;
    Log().modal = modal;
    Log().busyWhileRunning = ScreenCursor().IsBusy();
    // Ownership of this object, created by the factory lambda, passes to Finished() here.
    Finished().emplace_back(this);
    return modal ? 1 : 7;
  }
};

// A window class without the process interface.
class Plain : public TProcessWindow {
 public:
  Plain() { ++Log().created; }
  ~Plain() override { ++Log().destroyed; }
};

class Launcher : public ::testing::Test {
 protected:
  // Clears registrations and records left by earlier tests, routes message boxes into the scripted
  // service, and resets the cursor with nullptr, as TearDown does too.
  void SetUp() override {
    ClearProcessRegistry();
    Log() = {};
    SetMessageService(boxes_);
    SetScreenCursor(nullptr);
  }
  // Destroys the windows that ran, then undoes every global setting SetUp made.
  void TearDown() override {
    Finished().clear();
    ClearProcessRegistry();
    SetMessageService(nullptr);
    SetScreenCursor(nullptr);
  }
  // Pairs the class name "Recorder" with a creator, so each launch makes a fresh Recorder through
  // the base pointer.
  static TProcessClass RecorderClass() {
    return {"Recorder", [] { return static_cast<TProcessWindow*>(new Recorder()); }};
  }
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};

TEST_F(Launcher, TheProcessGetsTheCallersLinesAndOneFormStyleLine) {
  RegisterProcess(RecorderClass(), "QxDataSenkaku");
  // Five lines separated by bare LF. The process must receive them in order, with a FormStyle line
  // appended.
  const std::string params = "SyoriType=3\nJyokenSet=1\nDataType=-13\nCodeType=0\nDataVerMajor=10";
  struct Case {
    int mode;
    const char* formStyle;
    bool modal;
    int result;
  } cases[] = {{1, "FormStyle=2", true, 1}, {0, "FormStyle=0", false, 7}, {2, "FormStyle=0", false, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(LaunchProcess("QxDataSenkaku", c.mode, params), c.result);
    std::vector<std::string> expected = {"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0", "DataVerMajor=10",
                                         c.formStyle};
    EXPECT_EQ(Log().lines, expected);
    EXPECT_EQ(Log().modal, c.modal);
    // The cursor is busy during RunForm and idle once LaunchProcess returns, in each mode.
    EXPECT_TRUE(Log().busyWhileRunning);
    EXPECT_FALSE(ScreenCursor().IsBusy()) << "the cursor is the default again";
  }
  // Three runs without a destruction: Finished() owns the windows that ran.
  EXPECT_EQ(Log().destroyed, 0) << "the launcher does not free a window that ran";
  EXPECT_TRUE(boxes_->Boxes().empty());
  // Lines ended with CR LF, and no lines at all.
  LaunchProcess("QxDataSenkaku", 1, "SyoriType=3\r\nJyokenSet=1\r\n");
  EXPECT_EQ(Log().lines, (std::vector<std::string>{"SyoriType=3", "JyokenSet=1", "FormStyle=2"}));
  LaunchProcess("QxDataSenkaku", 1, "");
  EXPECT_EQ(Log().lines, std::vector<std::string>{"FormStyle=2"});
  // The caller's "FormStyle=3" is dropped and the launcher's own FormStyle line is appended at the
  // end.
  LaunchProcess("QxDataSenkaku", 1, "FormStyle=3\nSyoriType=3");
  EXPECT_EQ(Log().lines, (std::vector<std::string>{"SyoriType=3", "FormStyle=2"})) << "the key occurs once";
}

TEST_F(Launcher, UnknownNamesAndClassesWithoutTheInterfaceAreRefused) {
  RegisterProcess({"Plain", [] { return static_cast<TProcessWindow*>(new Plain()); }}, "WebMenuL");
  // An unknown name, a name differing only in case, and a registered class without ISyoriForm each
  // return -1 with the same error box.
  EXPECT_EQ(LaunchProcess("QxDataTusin", 1, "SyoriType=3"), -1);
  EXPECT_EQ(LaunchProcess("qxdatasenkaku", 1, ""), -1) << "names match exactly";
  EXPECT_EQ(LaunchProcess("WebMenuL", 1, ""), -1);
  ASSERT_EQ(boxes_->Boxes().size(), 3u);
  for (const auto& box : boxes_->Boxes()) {
    EXPECT_EQ(box.type, MsgType::Error);
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
    EXPECT_EQ(box.text, kNoInterfaceText);
  }
  // Only the Plain behind WebMenuL was created; the two unknown names created nothing.
  EXPECT_EQ(Log().created, 1);
  EXPECT_EQ(Log().destroyed, 1) << "the instance without the interface is freed";
  EXPECT_FALSE(ScreenCursor().IsBusy());
  boxes_->Clear();
  // An empty name returns -1 without any box, unlike the unknown names above.
  EXPECT_EQ(LaunchProcess("", 1, ""), -1);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(Launcher, AClassRegisteredTwiceKeepsItsFirstName) {
  RegisterProcess(RecorderClass(), "QxDataSenkaku");
  RegisterProcess(RecorderClass(), "QxOther");
  RegisterProcess({"Plain", [] { return static_cast<TProcessWindow*>(new Plain()); }}, "WebMenuL");
  // The second registration of the class "Recorder" is ignored. The list keeps registration order,
  // and QxOther stays unknown.
  EXPECT_EQ(RegisteredProcessNames(), (std::vector<std::string>{"QxDataSenkaku", "WebMenuL"}));
  EXPECT_EQ(LaunchProcess("QxOther", 1, ""), -1);
  EXPECT_EQ(LaunchProcess("QxDataSenkaku", 1, ""), 1);
  EXPECT_EQ(Log().runs, 1);
}

TEST_F(Launcher, ABusyCursorOrRefusedParametersStartNothing) {
  RegisterProcess(RecorderClass(), "QxDataSenkaku");
  // Another operation holding the hourglass makes the launcher refuse before any window is
  // created.
  ScreenCursor().SetBusy();
  EXPECT_EQ(LaunchProcess("QxDataSenkaku", 1, "SyoriType=3"), -1);
  EXPECT_EQ(Log().created, 0);
  ASSERT_EQ(boxes_->Boxes().size(), 1u) << "a refusal is never silent";
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Information);
  EXPECT_EQ(boxes_->Boxes()[0].text, kLaunchBusyText);
  // The refusal leaves the busy state as it found it.
  EXPECT_TRUE(ScreenCursor().IsBusy()) << "another operation's hourglass is left alone";
  ScreenCursor().Restore();
  EXPECT_FALSE(ScreenCursor().IsBusy());
  EXPECT_EQ(LaunchProcess("QxDataSenkaku", 1, "SyoriType=3"), 1) << "started once the operation is over";
  EXPECT_FALSE(ScreenCursor().IsBusy());
  boxes_->Clear();
  // Clears the counters, so the checks below count only the refused launch.
  Log() = {};

  // The process refuses its parameters: its text is shown, it never runs and it is freed.
  EXPECT_EQ(LaunchProcess("QxDataSenkaku", 1, "SyoriType=9"), -1);
  // The text of the SetParams exception becomes the box text. The window never reaches RunForm, so
  // the launcher destroys it.
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "処理タイプに範囲外の値が設定されました。");
  EXPECT_EQ(Log().runs, 0);
  EXPECT_EQ(Log().destroyed, 1);
  EXPECT_FALSE(ScreenCursor().IsBusy());
}

// The main window's creation installs the launcher behind the hook and the data list refresh.
class LaunchHook : public test::Installation {};

TEST_F(LaunchHook, FormCreateInstallsTheLauncherAndDestructionClearsIt) {
  ClearProcessRegistry();
  SocketCallerWindow caller;
  wizard::TForm1Logic form(ExePath(), caller);
  ASSERT_TRUE(form.FormCreate({}));
  ASSERT_TRUE(ProcessHooks().LaunchHook);
  EXPECT_TRUE(db::HasDataListRefresh());
  // "QxKihonWiz" is not a process of this program.
  EXPECT_EQ(ProcessHooks().LaunchHook("QxKihonWiz", 1, "DataPath=/x\nDataListRec=10\nPHandle=0"), -1);
  // The hook forwards to the launcher, so an unregistered name gets -1 and the same refusal text.
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].text, kNoInterfaceText);

  // Registering after FormCreate still works, because the name is looked up when the hook is
  // called.
  RegisterProcess({"Recorder", [] { return static_cast<TProcessWindow*>(new Recorder()); }}, "QxDataSenkaku");
  EXPECT_EQ(ProcessHooks().LaunchHook("QxDataSenkaku", 1, "SyoriType=3"), 1);
  // FormDestroy empties both the hook and the data list refresh.
  form.FormDestroy();
  EXPECT_FALSE(ProcessHooks().LaunchHook);
  EXPECT_FALSE(db::HasDataListRefresh());
  // This fixture has no Launcher TearDown, so the test frees the window that ran and clears the
  // registry itself.
  Finished().clear();
  ClearProcessRegistry();
}

}  // namespace
}  // namespace rendo::app
