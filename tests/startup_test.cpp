/*
 * Tests the wizard's start-up up to the data module: version numbering and comparison,
 * command-line parsing, FormCreate and InitApplication run against an installation fixture, the
 * notifications a launched wizard sends its caller, the server-settings model, and the named
 * mutexes that limit the wizard to one running copy. A failing start is judged by the single
 * message box the scripted service records, including its type, buttons and full text.
 * Launched-wizard tests bind a listener at a handle derived from the process id and read back, in
 * order, the messages the caller window sends to it. Mutex tests hold names in child processes, so
 * the calls under test see another process as the owner.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_info.h"
#include "app/command_line.h"
#include "app/environment.h"
#include "app/hooks.h"
#include "app/process_start.h"
#include "app/server_settings.h"
#include "app/system_def.h"
#include "app/version.h"
#include "platform/ini_file.h"
#include "tests/test_support.h"
#include "wizard/main_window_logic.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;
using test::WriteBytes;
using test::WriteCp932;
using Box = ScriptedMessageService::Box;

// ---- Version and command line --------------------------------------------------------------------------

TEST(CheckVersion, ComparesDottedVersionsAsTwoDigitGroups) {
  // version is parsed to number; passes says whether it reaches the minimum.
  struct Case {
    const char* version;
    const char* minimum;
    int number;
    bool passes;
  } cases[] = {
      {"9.9.9", "10.0.0", 90909, false}, {"10.0", "10.0.0", 100000, true}, {"10.0.0", "10.0.0", 100000, true},
      {"", "10.0.0", 0, false},          {"10.2.1", "10.0.0", 100201, true}, {"10", "10.0.0", 100000, true},
      {"10.0.0.1", "10.0.0", 0, false},  {"x.y", "10.0.0", 0, false},      {"11.a.0", "10.0.0", 110000, true},
      {"100.0.0", "10.0.0", 1000000, true}, {"\"10\".0", "10.0.0", 100000, true}, {"\"10.0\".0", "10.0.0", 0, false},
  };
  // Each dotted group counts as two decimal digits: "10.2.1" gives 10·10000 + 2·100 + 1 = 100201,
  // and "9.9.9" gives 90909. Missing groups count as zero, so "10" gives 100000. Four groups, or
  // no number at all, give 0. A version passes when its number reaches the minimum's 100000, so 0
  // never passes.
  for (const auto& c : cases) {
    EXPECT_EQ(app::VersionNumber(c.version), c.number) << c.version;
    EXPECT_EQ(app::CheckVersion(c.version, c.minimum), c.passes) << c.version;
  }
}

TEST(CommandLine, OneArgumentOfFourItemsOrNone) {
  app::LaunchContext ctx;
  // With no argument the wizard runs on its own and has no caller window, so the handle stays 0.
  EXPECT_EQ(app::ParseCommandLine({}, ctx), app::CommandLineKind::StandAlone);
  EXPECT_EQ(ctx.CallerWindow, 0u);

  // The items are caller window, message, parameter and output text. Text after a fifth comma is
  // dropped.
  ASSERT_EQ(app::ParseCommandLine({"1234,1025,7,/work/a,b.xml"}, ctx), app::CommandLineKind::Launched);
  EXPECT_EQ(ctx.CallerWindow, 1234u);
  EXPECT_EQ(ctx.CallerMessage, 1025);
  EXPECT_EQ(ctx.CallerParam, 7);
  EXPECT_EQ(ctx.CallerText, "/work/a");  // a path with a comma is cut there

  // The largest unsigned 32-bit handle is accepted, and with three items the text is empty.
  ASSERT_EQ(app::ParseCommandLine({"4294967295,1,0"}, ctx), app::CommandLineKind::Launched);
  EXPECT_EQ(ctx.CallerWindow, 4294967295u);
  EXPECT_EQ(ctx.CallerText, "");

  // Rejected: two arguments, a non-numeric window, message or parameter, an empty argument, a
  // parameter too large for the message field, and a window one past the 32-bit range.
  for (std::vector<std::string> bad : std::vector<std::vector<std::string>>{
           {"1,2,3,a", "second"}, {"x,2,3,a"}, {"1,y,3,a"}, {"1,2,z,a"}, {""}, {"1,2,99999999999,a"}, {"4294967296,1,1,a"}}) {
    EXPECT_EQ(app::ParseCommandLine(bad, ctx), app::CommandLineKind::Invalid) << bad[0];
  }
}

// ---- Installation fixture -------------------------------------------------------------------------------

using test::CallerListener;

class Startup : public test::Installation {
 protected:
  // Runs FormCreate and InitApplication as the program does; false when the process would end.
  bool Start(const std::vector<std::string>& args = {}) {
    // Each call builds a new form, so one test can start several times.
    form_ = std::make_unique<wizard::TForm1Logic>(ExePath(), caller_);
    // InitApplication runs only when FormCreate succeeded.
    return form_->FormCreate(args) && form_->InitApplication();
  }
  std::vector<Box> Boxes() const { return boxes_->Boxes(); }
  // Gives a per-process handle between 900000 and 999999, for example pid 123456 gives 923456, so
  // concurrent test processes bind different listeners.
  static uint32_t Handle() { return 900000 + static_cast<uint32_t>(getpid() % 100000); }

  // Sends the caller notifications to the listener bound at the handle named on the command line.
  SocketCallerWindow caller_;
  std::unique_ptr<wizard::TForm1Logic> form_;
};

TEST_F(Startup, AStandAloneStartFillsTheSystemDefinition) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Boxes().empty());
  const auto& def = app::SystemDef();
  EXPECT_EQ(def.AppDir, root_ / "app");
  EXPECT_EQ(def.AppParentDir, root_.Path());
  EXPECT_EQ(def.SqlDir, root_ / "sql");
  EXPECT_EQ(def.AppDataDir, AppDataDir());
  EXPECT_EQ(def.IniDir, AppDataDir() + "/ini");
  EXPECT_EQ(def.LogDir, AppDataDir() + "/log");
  EXPECT_EQ(def.TempDir, AppDataDir() + "/temp");
  EXPECT_EQ(def.UserDocDir, root_ / "Documents/CorvixZaimu");
  EXPECT_EQ(def.WinTempDir, root_ / "tmp");
  EXPECT_EQ(def.ZIziruTempDir, root_ / "tmp/ZIziru");
  EXPECT_EQ(def.WinSystemDir, "/usr");
  EXPECT_EQ(def.LocalIniPath, LocalIniPath());
  EXPECT_EQ(def.SysDir, "/srv/corvix/data");
  EXPECT_EQ(def.DbUser, "LEDRA");      // upper case
  EXPECT_EQ(def.DbPassword, "tarnel");  // lower case
  EXPECT_EQ(def.HostName, "");          // stand-alone until the logon
  EXPECT_EQ(def.GroupId, 10000);
  // An empty computer name falls back to "PCNAME-ERROR".
  EXPECT_EQ(def.PcName, ComputerName().empty() ? "PCNAME-ERROR" : ComputerName());
  EXPECT_EQ(def.WinUserName, LogonUserName());
  // Start-up creates these folders when they are missing.
  for (const auto& dir : {def.IniDir, def.LogDir, def.TempDir, def.UserDocDir}) EXPECT_TRUE(fs::is_directory(dir)) << dir;

  EXPECT_EQ(form_->Caption, "連結納税のカルデン（平成25年度版 以降） from Corvix財務 10");
  EXPECT_EQ(form_->InitialFileDir, root_ / "Documents");
  // The result starts at 2, the value posted to the caller by a wizard that ends unfinished, as
  // the failed-start test below shows.
  EXPECT_EQ(form_->WizardResult, 2);
  EXPECT_EQ(app::App().AppInfo.Zaimu.DataListCnt, 80);
  ASSERT_TRUE(app::ProcessHooks().OpenProcessCountHook);
  // Start-up installs the process-count hook and FormDestroy removes it again.
  EXPECT_EQ(app::ProcessHooks().OpenProcessCountHook(), 0);
  form_->FormDestroy();
  EXPECT_FALSE(app::ProcessHooks().OpenProcessCountHook);
}

TEST_F(Startup, AppInfoFailuresEndTheStartWithTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    const char* text;
  } cases[] = {
      {"missing", [](const std::string& p) { fs::remove(p); },
       "アプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\rアプリケーションを強制終了します。"},
      {"empty", [](const std::string& p) { WriteBytes(p, ""); },
       "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。"},
      {"truncated before OEM", [](const std::string& p) { WriteBytes(p, "[Applica"); },
       "アプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\rアプリケーションを強制終了します。"},
      {"not text", [](const std::string& p) { WriteBytes(p, "[Application]\r\nOEM=\xFF\xFE\x00\x01\r\n"); },
       "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。"},
      {"a folder", [](const std::string& p) { fs::remove(p); fs::create_directories(p); },
       "アプリケーションの設定ファイル(AppInfo.ini)を参照できませんでした。\rアプリケーションを強制終了します。"},
  };
  // Each case restores the default file before damaging it. remove_all is needed because the
  // folder case leaves a directory at the path.
  for (const auto& c : cases) {
    boxes_->Clear();
    fs::remove_all(AppInfoPath());
    WriteCp932(AppInfoPath(), DefaultAppInfo());
    c.damage(AppInfoPath());
    // A missing file, a file without readable values, and a file that cannot be read as text or is
    // not a file each produce their own text.
    EXPECT_FALSE(Start()) << c.name;
    ASSERT_EQ(Boxes().size(), 1u) << c.name;
    EXPECT_EQ(Boxes()[0].type, MsgType::Error);
    EXPECT_EQ(Boxes()[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(Boxes()[0].text, c.text) << c.name;
  }
}

// Bytes that are no settings at all.
constexpr char kGarbage[] = "\x89PNG\r\n\x1a\n\x00\xff\xfe garbage [ = ]\n";

// Version 9.9.9 gives 90909, below the 100000 required by the minimum 10.0.0.
TEST_F(Startup, AnOldAccountingProgramStopsTheStart) {
  WriteCp932(RegistryPath(), "[SOFTWARE\\Corvix\\CorvixZaimu10]\r\nProduct=Corvix財務\r\nVersion=9.9.9\r\n");
  EXPECT_FALSE(Start());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "このアプリケーションはインストールされている「Corvix財務」のバージョンに対応していません。\r"
            "バージョン:10.0.0以降をインストールしてください。\r\rアプリケーションを強制終了します。");

  boxes_->Clear();
  fs::remove(RegistryPath());  // no registry key: no version
  EXPECT_FALSE(Start());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("バージョンに対応していません"), std::string::npos);
}

// A registry file that cannot be parsed is reported with its path and cause, not as a version
// mismatch. The BOM case prefixes an otherwise passing file.
TEST_F(Startup, ARegistryFileThatCannotBeReadIsToldAsSuchNotAsAnOldVersion) {
  const std::string good = "[SOFTWARE\\Corvix\\CorvixZaimu10]\r\nProduct=Corvix財務\r\nVersion=10.2.1\r\n";
  // The garbage bytes are built with an explicit length so that the embedded NUL is kept and only
  // the terminating one is dropped.
  struct Case {
    const char* what;
    std::string bytes, problem;
  } cases[] = {
      {"a byte-order mark", "\xEF\xBB\xBF" + good, "先頭にバイト順マーク(BOM)があります"},
      {"garbage", std::string(kGarbage, sizeof kGarbage - 1), "キーがひとつもありません"},
      {"empty", "", "キーがひとつもありません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes_->Clear();
    WriteBytes(RegistryPath(), c.bytes);
    EXPECT_FALSE(Start());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].type, MsgType::Error);
    EXPECT_EQ(Boxes()[0].text, "登録情報のファイル " + RegistryPath() +
                                   " を読み取れないため、インストールされている「Corvix財務」のバージョンを確認できません(" +
                                   c.problem + ")。\r\rアプリケーションを強制終了します。");
  }
}

// Both a second argument and a non-numeric window end the start with the same message.
TEST_F(Startup, BadCommandLinesEndTheStart) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{{"1,2,3,a", "b"}, {"abc,1,2,x"}}) {
    boxes_->Clear();
    EXPECT_FALSE(Start(args));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].type, MsgType::Error);
    EXPECT_EQ(Boxes()[0].text, "不正な引数が渡されました。\r\rアプリケーションを強制終了します。");
  }
}

TEST_F(Startup, ALaunchedWizardTellsItsCallerHowItEnded) {
  CallerListener listener(Handle());
  ASSERT_TRUE(listener.Bound());
  // Message 1025 and parameter 42 go back to the caller, and the text becomes the frame's output
  // path.
  std::string arg = std::to_string(Handle()) + ",1025,42,/out/file.xml";
  ASSERT_TRUE(Start({arg}));
  EXPECT_TRUE(form_->Launched());
  EXPECT_EQ(form_->Frame->OutputPath, "/out/file.xml");
  EXPECT_EQ(form_->Frame->FunctionId, 42);
  // The caller is disabled as soon as the launched wizard starts.
  EXPECT_EQ(listener.Received(), std::vector<std::string>{"DISABLE"});

  // The cancel question answered No keeps the wizard; Yes ends it as cancelled.
  boxes_->Answer(MsgResult::No);
  EXPECT_FALSE(form_->CancelClicked());
  boxes_->Answer(MsgResult::Yes);
  EXPECT_TRUE(form_->CancelClicked());
  // Both questions are recorded, and they are identical, so only the first is checked.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[0].type, MsgType::Information);
  EXPECT_EQ(Boxes()[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(Boxes()[0].text, "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r");

  form_.reset();  // destruction
  // The destructor brings the caller to the front, enables it, and posts the message with the
  // parameter and result 1 for a cancelled wizard.
  EXPECT_EQ(listener.Received(), (std::vector<std::string>{"FOREGROUND", "ENABLE", "POST 1025 42 1"}));
}

TEST_F(Startup, AStartThatFailsStillReleasesTheCaller) {
  CallerListener listener(Handle());
  fs::remove(AppInfoPath());
  // Without AppInfo.ini the start fails after the caller has already been disabled.
  EXPECT_FALSE(Start({std::to_string(Handle()) + ",77,3,/x.xml"}));
  form_.reset();
  // The caller is still released, and the result posted is 2, not the cancel value 1.
  EXPECT_EQ(listener.Received(), (std::vector<std::string>{"DISABLE", "FOREGROUND", "ENABLE", "POST 77 3 2"}));
}

TEST_F(Startup, TheTitleBarCloseCountsAsCancel) {
  CallerListener listener(Handle());
  ASSERT_TRUE(Start({std::to_string(Handle()) + ",5,0,/x.xml"}));
  // Closing from the title bar posts result 1, the same as a confirmed cancel.
  form_->CloseRequested();
  form_.reset();
  auto got = listener.Received();
  ASSERT_FALSE(got.empty());
  // Only the final message matters here: the posted result.
  EXPECT_EQ(got.back(), "POST 5 0 1");
}

TEST_F(Startup, AMissingLocalSettingsFileOpensTheServerSettings) {
  fs::remove(LocalIniPath());
  int shown = 0;
  // The settings dialog is replaced: it loads the model for mode 0, checks the proposed values,
  // stores a new SysDir, and reports whether saving succeeded.
  app::SetShowServerSettings([&] {
    ++shown;
    app::ServerSettingsModel model(app::SystemDef().LocalIniPath, 0);
    app::ServerSettings s = model.Load();
    EXPECT_EQ(s.User, "LEDRA");  // proposed from the configured values
    EXPECT_EQ(s.Password, "tarnel");
    s.SysDir = "/srv/data";
    return model.Save(s);
  });
  ASSERT_TRUE(Start());
  EXPECT_EQ(shown, 1);
  // Start-up reads the local settings again after the dialog, so the saved SysDir takes effect.
  EXPECT_EQ(app::SystemDef().SysDir, "/srv/data");
  EXPECT_EQ(app::SystemDef().DbUser, "LEDRA");
  EXPECT_EQ(app::SystemDef().DbPassword, "tarnel");
}

TEST_F(Startup, ABlankLocalSectionOpensTheServerSettingsAndRefusingThemEndsTheStart) {
  // A blank section, an empty file, bytes that are no settings at all: the refusal names the program.
  for (std::string bytes : {std::string("[APPLICATION]\r\nCONNECT=0\r\n[LOCAL]\r\n   \r\n\r\n[SERVER]\r\nHOSTNAME=srv\r\n"),
                            std::string(), std::string(kGarbage, sizeof kGarbage - 1)}) {
    SCOPED_TRACE(bytes);
    boxes_->Clear();
    WriteBytes(LocalIniPath(), bytes);
    int shown = 0;
    // Refusing the dialog ends the start, which is then told with a Yes-button error.
    app::SetShowServerSettings([&] {
      ++shown;
      return false;
    });
    EXPECT_FALSE(Start());
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].type, MsgType::Error);
    EXPECT_EQ(Boxes()[0].buttons, MsgButtons::Yes);
    EXPECT_EQ(Boxes()[0].text, "アプリケーションの初期設定がおこなわれていないため\rカルデン連動コンポーネントを終了します。");
  }
}

// The failure names the program, the file and the cause.
TEST_F(Startup, AnUnreadableLocalSettingsFileShowsThePreparedFailureText) {
  fs::remove(LocalIniPath());
  // A directory in place of the settings file gives the preparation failure text, with the path
  // and the cause appended.
  fs::create_directories(LocalIniPath());  // a folder where the file should be
  EXPECT_FALSE(Start());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].type, MsgType::Error);
  EXPECT_EQ(Boxes()[0].buttons, MsgButtons::Yes);
  EXPECT_EQ(Boxes()[0].text, "アプリケーションの初期化に失敗しました。\rカルデン連動コンポーネントを終了します。\r" +
                                 LocalIniPath() + " はファイルではありません。");
}

TEST_F(Startup, NoDatabasePasswordIsBuiltIn) {
  // Only the OEM, registry and accounting entries, plus a local file whose sole value is an empty
  // host name, leave the database user and password empty.
  WriteCp932(AppInfoPath(), "[Application]\r\nOEM=Corvix\r\nRegKey=SOFTWARE\\Corvix\r\n[Zaimu]\r\nAppName=CorvixZaimu\r\n"
                            "RegKey=CorvixZaimu\r\nHomeDir=CorvixZaimu\r\n");
  WriteCp932(LocalIniPath(), "[LOCAL]\r\nHOSTNAME=\r\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(app::SystemDef().DbPassword, "");
  EXPECT_EQ(app::SystemDef().DbUser, "");
  // The model proposes no password either.
  EXPECT_EQ(app::ServerSettingsModel(LocalIniPath(), 0).Load().Password, "");
}

TEST_F(Startup, TheVestraEditionChangesTheListColours) {
  std::string info = DefaultAppInfo();
  // 10 is the length of "OEM=Corvix", so only the value after "OEM=" changes.
  info.replace(info.find("OEM=Corvix"), 10, "OEM=VestraData");
  WriteCp932(AppInfoPath(), info);
  ASSERT_TRUE(Start());
  EXPECT_TRUE(app::App().VestraEdition);
  EXPECT_EQ(app::App().ListColour1, (app::Rgb{238, 255, 242}));
  EXPECT_EQ(app::App().ListColour3, (app::Rgb{0, 128, 0}));

  // 14 is the length of the replaced text. The edition is recognised only by an exact match, so
  // the lower-case value selects the normal colours.
  info.replace(info.find("OEM=VestraData"), 14, "OEM=vestradata");  // exact comparison
  WriteCp932(AppInfoPath(), info);
  // The second start reads AppInfo.ini again and resets the edition flag and colours.
  ASSERT_TRUE(Start());
  EXPECT_FALSE(app::App().VestraEdition);
  EXPECT_EQ(app::App().ListColour1, (app::Rgb{255, 240, 225}));
}

// ---- Server settings ---------------------------------------------------------------------------------------

TEST_F(Startup, ServerSettingsRefuseMissingValuesAndWriteTheModesSection) {
  // ServerSettings holds host name, system folder, user, password, then the GOGLOBAL and GROUP
  // switches. Mode 0 writes the LOCAL section and mode 1 the SERVER section.
  struct Case {
    int mode;
    app::ServerSettings s;
    const char* refusal;
  } cases[] = {
      {0, {"", "/d", "", "pw", false, false}, "データベースのユーザーが指定されていません。\r入力してください。"},
      {0, {"", "/d", "u", "", false, false}, "データベースのパスワードが指定されていません。\r入力してください。"},
      {1, {" ", "/d", "u", "pw", false, false}, "コンピュータ名が指定されていません。\r入力してください。"},
      {0, {"", "/d", "u", "pw", false, false}, nullptr},  // no computer name needed stand-alone
  };
  for (const auto& c : cases) {
    boxes_->Clear();
    // A missing user or password is refused in either mode, and a blank host name only in mode 1.
    // A refusal shows one error box and saves nothing.
    bool saved = app::ServerSettingsModel(LocalIniPath(), c.mode).Save(c.s);
    EXPECT_EQ(saved, c.refusal == nullptr);
    if (c.refusal) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(Boxes()[0].type, MsgType::Error);
      EXPECT_EQ(Boxes()[0].text, c.refusal);
    }
  }
  // Saving normalises values: the host name and password become lower case, the user upper case,
  // and the switches YES or NO, while the folder keeps its case.
  ASSERT_TRUE(app::ServerSettingsModel(LocalIniPath(), 1).Save({"DbServer", "/srv/Data", "ledra", "TarNel", true, false}));
  IniFile ini(LocalIniPath());
  EXPECT_EQ(ini.ReadString("SERVER", "HOSTNAME"), "dbserver");
  EXPECT_EQ(ini.ReadString("SERVER", "SYSDIR"), "/srv/Data");
  EXPECT_EQ(ini.ReadString("SERVER", "USER"), "LEDRA");
  EXPECT_EQ(ini.ReadString("SERVER", "PASSWORD"), "tarnel");
  EXPECT_EQ(ini.ReadString("SERVER", "GOGLOBAL"), "YES");
  EXPECT_EQ(ini.ReadString("SERVER", "GROUP"), "NO");
  EXPECT_EQ(ini.ReadString("LOCAL", "SYSDIR"), "/d");  // the other mode's section is kept
}

// ---- Mutexes ------------------------------------------------------------------------------------------

class SecondProcess : public test::Installation {
 protected:
  // A separate process holds the named mutex until the test ends.
  void Hold(const char* name) {
    // The child keeps the mutex until TearDown kills it.
    pid_t child = test::HoldMutexInChild(name);
    ASSERT_GT(child, 0) << name;
    children_.push_back(child);
  }
  void TearDown() override {
    // Children are killed before the installation is torn down, so no mutex outlives the test.
    for (pid_t c : children_) test::KillChild(c);
    Installation::TearDown();
  }
  std::vector<pid_t> children_;
};

TEST_F(SecondProcess, ASecondWizardIsRefusedAndTheFirstKeepsItsMutex) {
  Hold(app::kWizardMutex);
  // A null result means the start must end; the earlier owner's mutex still exists.
  EXPECT_EQ(app::AcquireWizardMutex(), nullptr);
  ASSERT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Information);
  EXPECT_EQ(boxes_->Boxes()[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(boxes_->Boxes()[0].text, "アプリケーションは既に起動しています。");
  EXPECT_TRUE(NamedMutex::CanOpen(app::kWizardMutex));
}

TEST_F(SecondProcess, TheAccountingProgramsAreNamedFirst) {
  // With the wizard and tools mutexes held, the refusal names the tools program. Once the main
  // program's mutex is held too, it names the main program, so that one is checked first.
  Hold(app::kWizardMutex);
  Hold(app::kToolsMutex);
  EXPECT_EQ(app::AcquireWizardMutex(), nullptr);
  Hold(app::kMainProgramMutex);
  EXPECT_EQ(app::AcquireWizardMutex(), nullptr);
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_EQ(boxes_->Boxes()[0].text, "Corvix財務ツールが起動しています。同時に起動することは出来ません。");
  EXPECT_EQ(boxes_->Boxes()[1].text, "Corvix財務が起動しています。同時に起動することは出来ません。");
}

TEST_F(SecondProcess, TheFirstWizardHoldsTheMutexUntilItEnds) {
  // This process owns the wizard mutex; a forked child checks that another process can see it.
  auto held = app::AcquireWizardMutex();
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(boxes_->Boxes().empty());
  pid_t child = fork();
  // The child exits 0 when it can open the mutex.
  if (child == 0) _exit(NamedMutex::CanOpen(app::kWizardMutex) ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another process sees the wizard running";
  held.reset();
  // Releasing the handle removes the mutex, so it can no longer be opened.
  EXPECT_FALSE(NamedMutex::CanOpen(app::kWizardMutex));
}

}  // namespace
}  // namespace rendo
