// The wizard's pages without a display: the road through the pages stand-alone and launched, the page
// checks, the period rule, the data selection loop, the equity page, the summary and the Finish, on
// the demo's data sets.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "app/app_info.h"
#include "app/hooks.h"
#include "app/system_def.h"
#include "db/acc_info.h"
#include "db/firebird/fb.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "linkage/reader.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "selection/data_selection.h"
#include "selection/logon.h"
#include "statements/equity_assignments_file.h"
#include "app/launcher.h"
#include "platform/widgets/qt_cursor.h"
#include "tests/standin_session.h"
#include "tests/test_support.h"
#include "tests/widget_support.h"
#include "standin/installation.h"
#include "wizard/widgets/main_window.h"
#include "pipeline/export_road.h"
#include "wizard/widgets/equity_choice_box.h"
#include "wizard/widgets/period_selector_widget.h"
#include "wizard/preview.h"
#include "wizard/widgets/preview_window.h"
#include "wizard/wizard_logic.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace rendo {
namespace wizard {
// Pages are named as the design names them in the failures' texts.
void PrintTo(WizardPage page, std::ostream* os) { *os << PageName(page); }
}  // namespace wizard
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using wizard::NextOutcome;
using wizard::WizardPage;

class RecordingCaller : public ICallerWindow {
 public:
  void Disable(uint32_t) override {}
  void Enable(uint32_t) override {}
  void BringToForeground(uint32_t) override {}
  void PostMessage(uint32_t window, int32_t message, int32_t wparam, int32_t lparam) override {
    posts.push_back({window, message, wparam, lparam});
  }
  struct Post {
    uint32_t window;
    int32_t message, wparam, lparam;
  };
  std::vector<Post> posts;
};

// The demo's corporation, medical corporation, individual, mid-year start, short year, closing day 20, its data set
// of version 9.5 and the shared data set kept on the share.
class WizardPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<standin::DataListEntry> sets;
    for (auto& e : standin::DemoDataSets())
      if (e.rec == 1 || e.rec == 2 || e.rec == 3 || e.rec == 4 || e.rec == 5 || e.rec == 6 || e.rec == 8 || e.rec == 12)
        sets.push_back(e);
    suite_.Create(standin::DemoOperators(), sets);
  }
  static void TearDownTestSuite() { suite_.Remove(); }

  void SetUp() override {
    layout_ = std::make_unique<standin::Layout>(suite_.Root());
    setenv("CORVIX_ROOT", layout_->root.c_str(), 1);
    SetFolders(DetectFolders(layout_->appDir + "/rendo"));
    SetMessageService(boxes_);
    app::ResetAppValues();
    app::ResetSystemDef();
    app::ProcessHooks() = {};
    db::ResetFatalDbError();
  }
  void TearDown() override {
    End();
    SetMessageService(nullptr);
    unsetenv("CORVIX_ROOT");
  }

  // Start-up and logon as the window runs them, with operator 10.
  void Start(const std::vector<std::string>& args = {}) {
    form_ = std::make_unique<wizard::TForm1Logic>(layout_->appDir + "/rendo", caller_);
    ASSERT_TRUE(form_->FormCreate(args));
    ASSERT_TRUE(form_->InitApplication());
    form_->ShowLogonDialog = LogOn;
    ASSERT_TRUE(form_->FirstShown());
    w_ = std::make_unique<wizard::TWizardLogic>(*form_);
    w_->SetUpPages();
    // The data selection dialog: confirms the folder chosen by the test, or is cancelled.
    app::ProcessHooks().LaunchHook = [this](const std::string& name, int mode, const std::string& params) {
      launches_.push_back(name + "|" + std::to_string(mode) + "|" + params);
      if (choice_.empty()) return 2;
      app::SystemDef().DataPath = choice_;
      if (once_) choice_.clear();
      return 1;
    };
    w_->SetFocus = [this](wizard::FocusTarget) { ++focused_; };
    form_->ShowProgress = [this](const std::string& caption, const std::string& text) {
      progress_.push_back(caption + "|" + text);
      showing_ = true;
    };
    // A box shown while the progress dialog is up would be hidden behind its animation.
    form_->CloseProgress = [this] { showing_ = false; };
    boxes_->BeforeShow = [this] { boxesOverProgress_ += showing_ ? 1 : 0; };
  }
  // The logon dialog's answer: operator 10 logged on stand-alone.
  static int LogOn() { return LogOnAs("10", "admin"); }
  static int LogOnAs(const std::string& code, const std::string& password) {
    selection::TLogonModel logon;
    logon.SetMode(0);
    return logon.Ok(code, password) == selection::TLogonModel::Result::LoggedOn ? 1 : 2;
  }
  // The window shown and logged on; the data selection dialog then confirms the corporation.
  void ShowLoggedOn(wizard::TForm1& window, std::function<int()> logOn = LogOn) {
    auto& logic = window.Logic();
    ASSERT_TRUE(logic.FormCreate({}));
    ASSERT_TRUE(logic.InitApplication());
    logic.ShowLogonDialog = logOn;
    window.ShowWizard();
    QApplication::processEvents();
    ASSERT_TRUE(logic.LoggedOn);
    app::ProcessHooks().LaunchHook = [this](const std::string&, int, const std::string&) {
      app::SystemDef().DataPath = layout_->DataFolder(1);
      return 1;
    };
  }
  void End() {
    if (!form_) return;
    w_.reset();
    form_->CloseConnections();
    form_->FormDestroy();
    form_.reset();
    db::FreeDM();
  }
  void Choose(int rec) {
    choice_ = layout_->DataFolder(rec);
    w_->DataSentakuClick();
  }
  // The dialog confirms the data set once; opened again, it is cancelled.
  void ChooseOnce(int rec) {
    once_ = true;
    Choose(rec);
    once_ = false;
  }
  // Next on each page up to the named one.
  void NextTo(WizardPage page) {
    for (int i = 0; i < 8 && w_->CurrentPage() != page; ++i) ASSERT_EQ(w_->Next(), NextOutcome::Moved) << wizard::PageName(w_->CurrentPage());
    ASSERT_EQ(w_->CurrentPage(), page);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& b : boxes_->Boxes()) t.push_back(b.text);
    return t;
  }
  std::string SharedFolder(int rec) const {
    char name[16];
    std::snprintf(name, sizeof name, "%.4d", rec);
    return JoinPath(layout_->sharedDir, name);
  }
  static std::string KyoyuLock(int rec) {
    fb::TransactionGuard g(db::DM().IBTransactionDEF);
    auto q = db::DM().CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT KYOYULOCK FROM DATALIST WHERE REC=:REC");
    q->SetParam("REC", int64_t{rec});
    q->Open();
    return q->FieldByName("KYOYULOCK").AsString();
  }
  // The one completion message the caller got.
  void ExpectOnePost(uint32_t window, int32_t message, int32_t wparam, int32_t lparam) const {
    ASSERT_EQ(caller_.posts.size(), 1u);
    EXPECT_EQ(caller_.posts[0].window, window);
    EXPECT_EQ(caller_.posts[0].message, message);
    EXPECT_EQ(caller_.posts[0].wparam, wparam);
    EXPECT_EQ(caller_.posts[0].lparam, lparam);
  }
  // The shared data set 12 back to the installation's state: kept on the share, not taken out.
  void ResetSharedDataSet() {
    db::CreateDM();
    ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
    {
      fb::TransactionGuard g(db::DM().IBTransactionDEF);
      auto q = db::DM().CreateAccQuery("ACCDEF", 0);
      q->SetSQL("UPDATE DATALIST SET KYOYULOCK=0, DATA_STATUS=0 WHERE REC=12");
      q->ExecSQL();
      q->SetSQL("UPDATE CHILD_DATALIST SET KYOYULOCK=0, DATA_STATUS=0 WHERE REC=12");
      q->ExecSQL();
      g.Commit();
    }
    db::FreeDM();
    for (const auto& folder : {SharedFolder(12), SharedFolder(12) + "/Sub01"}) {
      IniFile ini(folder + "/ldacc.ini");
      ini.WriteString("DATASTS", "SHARE_STATUS", "1");
      ini.DeleteKey("DATASTS", "SHARE_OPCODE");
    }
    fs::remove_all(layout_->DataFolder(12));
  }
  std::string Status(int rec) const { return IniFile(layout_->DataFolder(rec) + "/ldacc.ini").ReadString("DATASTS", "STATUS"); }
  // Without stored assignments the automatic matching leaves an inconsistent pair on data set 5.
  bool DeleteStoredAssignments(int rec) {
    db::CreateDM();
    app::SystemDef().SysDir = layout_->sysDir;
    if (!db::DM().fnAccDatConnected("", layout_->DataFolder(rec), db::InUse::Leave)) return false;
    fb::TransactionGuard guard(db::DM().IBTransactionDAT);
    fb::Query q(db::DM().IBDatabaseDAT, db::DM().IBTransactionDAT);
    q.SetSQL("DELETE FROM ACCREG_BLOB_BINARY WHERE FGROUP=:G");
    q.SetParam("G", std::string("カルデン連動"));
    q.ExecSQL();
    guard.Commit();
    db::DM().AccDatDisConnect("", db::OnClose::Close);
    db::FreeDM();
    return true;
  }

  static test::SuiteInstallation suite_;
  std::unique_ptr<standin::Layout> layout_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
  RecordingCaller caller_;
  std::unique_ptr<wizard::TForm1Logic> form_;
  std::unique_ptr<wizard::TWizardLogic> w_;
  std::string choice_;
  bool once_ = false;
  std::vector<std::string> launches_;
  std::vector<std::string> progress_;
  bool showing_ = false;
  int boxesOverProgress_ = 0;
  int focused_ = 0;
};
test::SuiteInstallation WizardPages::suite_;

TEST_F(WizardPages, StandAloneRoadOfTheConsolidatedKindWritesTheFile) {
  Start();
  EXPECT_EQ(w_->Pages(), (std::vector<WizardPage>{WizardPage::Introduction, WizardPage::Data, WizardPage::Conditions, WizardPage::Equity, WizardPage::File, WizardPage::Confirmation}));
  EXPECT_EQ(w_->CurrentPage(), WizardPage::Introduction);
  EXPECT_FALSE(w_->BackVisible());
  EXPECT_EQ(w_->Memo1a, "『Corvix財務 10』から『連結納税のカルデン』へデータを連動させるための\n中間ファイルを作成します。");
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_TRUE(w_->BackVisible());
  EXPECT_EQ(focused_, 1) << "page2 without data focuses the selection button";

  Choose(1);
  ASSERT_EQ(launches_.size(), 1u);
  EXPECT_EQ(launches_[0], "QxDataSenkaku|1|SyoriType=3\nJyokenSet=1\nDataType=-13\nCodeType=0\nDataVerMajor=10");
  EXPECT_TRUE(form_->DataConnected);
  EXPECT_EQ(Status(1), "2") << "marked in use while the wizard holds it";
  ASSERT_EQ(w_->DataInfo.size(), 4u);
  EXPECT_EQ(w_->DataInfo[0], (std::pair<std::string, std::string>{"データ区分", "法人"}));
  EXPECT_EQ(w_->DataInfo[1], (std::pair<std::string, std::string>{"会社名", "株式会社コルヴィクス商事"}));
  EXPECT_EQ(w_->DataInfo[3].second, "2024/04/01 ～ 2025/03/31");

  NextTo(WizardPage::Conditions);
  EXPECT_TRUE(w_->KikanCommentVisible);
  EXPECT_EQ(w_->Kikan.Stno(), 0);
  EXPECT_EQ(w_->Kikan.Edno(), 15);
  EXPECT_EQ(w_->Kikan.CellLabel(0), "4");
  w_->Kikan.SetEdno(5);
  w_->TaxExcludedChecked = true;
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_EQ(w_->Kikan.Edno(), 7) << "an end in the first half becomes the interim closing";
  EXPECT_EQ(w_->CurrentPage(), WizardPage::Equity);
  EXPECT_TRUE(w_->SakuseiChecked);
  EXPECT_FALSE(w_->Calculator.AccountItems.empty());
  NextTo(WizardPage::File);
  EXPECT_EQ(w_->Label4a, "連動先となる『連結納税のカルデン』で使用する中間ファイルを指定します。");
  TempDir out;
  w_->OutputEdit = out / "rc.xml";
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_EQ(w_->CurrentPage(), WizardPage::Confirmation);
  EXPECT_EQ(w_->NextCaption(), "完了(&F)");
  EXPECT_EQ(w_->Summary, (std::vector<std::string>{
                             "【連動元情報】", " 会社名        : 株式会社コルヴィクス商事", " 会計年度      : 21 期",
                             " 会計期間      : 2024年 4月 1日 ～ 2025年 3月31日", "", "【計算条件】",
                             " 計算対象期間  : 2024年 4月 ～ 24年 9月", " 消費税計算区分: 税抜き", "", "【中間ﾌｧｲﾙ】",
                             " " + (out / "rc.xml"), "", "【制限事項】",
                             " １）法人決算書＞個別注記表タブ＞テンプレートで「カルデン連動」選択時に限り、",
                             " 　　個別注記表の連動をおこないます。"}));
  boxes_->Clear();
  EXPECT_EQ(w_->Next(), NextOutcome::Close);
  EXPECT_EQ(form_->WizardResult, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"中間ファイルが作成されました。\r"});
  LinkageElement file = ReadLinkageFile(out / "rc.xml");
  EXPECT_EQ(file.Child("BASIC")->Child("KOMONSAKINAME")->Text, "株式会社コルヴィクス商事");
  End();
  EXPECT_EQ(Status(1), "1") << "free again once the window has closed";
}

TEST_F(WizardPages, LaunchedRoadHasNoFilePageAndPostsSuccessWithoutAMessage) {
  TempDir out;
  Start({"77,1100,9," + (out / "launched.xml")});
  EXPECT_EQ(w_->Pages(), (std::vector<WizardPage>{WizardPage::Introduction, WizardPage::Data, WizardPage::Conditions, WizardPage::Equity, WizardPage::Confirmation}));
  EXPECT_EQ(w_->Memo1a, "『Corvix財務 10』から『連結納税のカルデン』へデータの連動をおこないます。");
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::Conditions);
  EXPECT_TRUE(w_->Summary.empty());
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_FALSE(w_->Summary.empty()) << "built when leaving page3";
  EXPECT_EQ(std::count(w_->Summary.begin(), w_->Summary.end(), "【中間ﾌｧｲﾙ】"), 0);
  NextTo(WizardPage::Confirmation);
  boxes_->Clear();
  EXPECT_EQ(w_->Next(), NextOutcome::Close);
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_TRUE(fs::exists(out / "launched.xml"));
  End();
  ExpectOnePost(77u, 1100, 9, 0);
}

TEST_F(WizardPages, PageChecksRefuseWithTheirMessages) {
  Start();
  NextTo(WizardPage::Data);
  focused_ = 0;
  EXPECT_EQ(w_->Next(), NextOutcome::Refused);
  EXPECT_EQ(Texts(), std::vector<std::string>{wizard::kNoDataSelectedText});
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Warning);
  EXPECT_EQ(focused_, 1);
  Choose(1);
  NextTo(WizardPage::File);
  struct Case {
    std::string path, message;
  } cases[] = {
      {"", wizard::kNoOutputFileText},
      {"/tmp/", wizard::kNoOutputFileText},
      {"/a.xml", "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    boxes_->Clear();
    w_->OutputEdit = c.path;
    EXPECT_EQ(w_->Next(), NextOutcome::Refused);
    EXPECT_EQ(w_->CurrentPage(), WizardPage::File);
    EXPECT_EQ(w_->NextCaption(), "次へ(&N) >");
    EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
  }
  // A name without a folder is written to the Documents folder, as the summary says.
  w_->OutputEdit = "a.xml";
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_EQ(w_->Summary[10], " " + layout_->documents + "/a.xml");
  EXPECT_EQ(form_->Frame->OutputPath, layout_->documents + "/a.xml");
  // A data set without a fiscal-year number.
  form_->Frame->FiscalYear = 0;
  w_->BuildSummary();
  EXPECT_EQ(w_->Summary[2], " 会計年度      : - 期");
  // Start and end on the same cell: one month.
  w_->Kikan.SetEdno(0);
  w_->BuildSummary();
  EXPECT_EQ(w_->Summary[6], " 計算対象期間  : 2024年 4月");
  // Back checks nothing and leads to page9.
  boxes_->Clear();
  w_->Back();
  w_->Back();
  EXPECT_EQ(w_->CurrentPage(), WizardPage::Equity);
  EXPECT_TRUE(boxes_->Boxes().empty());
}

TEST_F(WizardPages, MidYearStartIsAlwaysTheFullYearAndTellsItOnce) {
  Start();
  NextTo(WizardPage::Data);
  Choose(4);
  NextTo(WizardPage::Conditions);
  EXPECT_EQ(db::AccInfo().KaisiNo, 4);
  EXPECT_EQ(w_->Kikan.Stno(), 4);
  w_->Kikan.SetStno(6);
  w_->Kikan.SetEdno(6);
  boxes_->Clear();
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_EQ(w_->Kikan.Stno(), 4);
  EXPECT_EQ(w_->Kikan.Edno(), 15);
  ASSERT_EQ(Texts(), std::vector<std::string>{"期中開始のため、計算対象期間は通期に設定します。\r"});
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Information);
  w_->Back();
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_EQ(boxes_->Boxes().size(), 1u) << "nothing to tell the second time";
  // A click on the selector tells it in its own words.
  w_->Back();
  w_->Kikan.MouseDown(9);
  w_->Kikan.MouseUp();
  w_->KikanMouseUp();
  EXPECT_EQ(w_->Kikan.Edno(), 15);
  EXPECT_EQ(Texts().back(), "期中開始のため、計算対象期間は「通期」を設定します。\r");
}

TEST_F(WizardPages, DataVersionRefusalAndCancelClearTheSelection) {
  Start();
  NextTo(WizardPage::Data);
  boxes_->Answer(MsgResult::Cancel);
  Choose(8);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0],
            "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:10.0.0以降のデータを選択して下さい。"
            "\r\rデータ選択画面を開き、別のデータを選択しますか？\r");
  EXPECT_EQ(boxes_->Boxes()[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(app::SystemDef().DataPath, "");
  EXPECT_TRUE(w_->DataInfo.empty());
  EXPECT_FALSE(form_->DataConnected);
  EXPECT_EQ(Status(8), "1");

  // OK opens the dialog again; there the user picks another data set.
  boxes_->Clear();
  boxes_->Answer(MsgResult::Ok);
  int calls = 0;
  app::ProcessHooks().LaunchHook = [&](const std::string&, int, const std::string&) {
    app::SystemDef().DataPath = layout_->DataFolder(++calls == 1 ? 8 : 1);
    return 1;
  };
  w_->DataSentakuClick();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(boxes_->Boxes().size(), 1u);
  EXPECT_TRUE(form_->DataConnected);
  EXPECT_EQ(w_->DataInfo[1].second, "株式会社コルヴィクス商事");
  EXPECT_EQ(Status(8), "1");

  // A cancelled dialog in the first pass keeps the selected data set.
  app::ProcessHooks().LaunchHook = [](const std::string&, int, const std::string&) { return 2; };
  w_->DataSentakuClick();
  EXPECT_TRUE(form_->DataConnected);
  EXPECT_EQ(app::SystemDef().DataPath, layout_->DataFolder(1));
  EXPECT_EQ(w_->DataInfo.size(), 4u);
}

// The shared data set 12 is kept on the share: without the automatic setting the dialog opens again;
// with it the copy is received before the connection and stored back when the data set is let go of,
// on the next selection or when the window closes.
TEST_F(WizardPages, SharedDataIsReceivedBeforeTheConnectionAndStoredBackAfterIt) {
  Start();
  NextTo(WizardPage::Data);
  const std::string local = layout_->DataFolder(12);
  db::SysDef().Reserve4 &= ~1;
  ChooseOnce(12);
  EXPECT_EQ(Texts(), std::vector<std::string>{wizard::kNotTakenOutText});
  EXPECT_EQ(launches_.size(), 2u) << "the dialog opened again, and was cancelled";
  EXPECT_FALSE(form_->DataConnected);
  EXPECT_TRUE(w_->DataInfo.empty());
  EXPECT_FALSE(fs::exists(local + "/ldacc.fdb"));

  db::SysDef().Reserve4 |= 1;
  boxes_->Clear();
  progress_.clear();
  Choose(12);
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(progress_, (std::vector<std::string>{"共有データ受信中|共有データから受信中…", "接続中|会計データに接続中です…"}));
  ASSERT_TRUE(form_->DataConnected);
  EXPECT_EQ(app::SystemDef().DataPath, local);
  EXPECT_EQ(w_->DataInfo[1].second, "株式会社共有本社");
  EXPECT_TRUE(fs::exists(local + "/Sub01/ldacc.fdb"));
  EXPECT_EQ(KyoyuLock(12), "1");

  // Another data set is chosen: 12 is closed and stored back.
  progress_.clear();
  test::WriteBytes(local + "/work.txt", "done here");
  Choose(1);
  EXPECT_EQ(progress_, (std::vector<std::string>{"共有データ送信中|共有データへ送信中…", "接続中|会計データに接続中です…"}));
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_EQ(KyoyuLock(12), "0");
  EXPECT_EQ(test::ReadBytes(SharedFolder(12) + "/work.txt"), "done here");
  EXPECT_EQ(IniFile(SharedFolder(12) + "/ldacc.ini").ReadString("DATASTS", "SHARE_STATUS"), "1");

  // Taken out again and the window closed: stored back on the way out.
  Choose(12);
  ASSERT_EQ(KyoyuLock(12), "1");
  test::WriteBytes(local + "/work.txt", "closing");
  End();
  db::CreateDM();
  ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  EXPECT_EQ(KyoyuLock(12), "0");
  EXPECT_EQ(test::ReadBytes(SharedFolder(12) + "/work.txt"), "closing");
  EXPECT_EQ(IniFile(SharedFolder(12) + "/ldacc.ini").ReadString("DATASTS", "STATUS"), "1");
  db::FreeDM();
  fs::remove(SharedFolder(12) + "/work.txt");
  fs::remove_all(local);
}

// The share cannot be reached: the user is told where it was looked for, the dialog opens again and
// a cancel there ends the selection instead of trying the same data set once more. A damaged child
// keeps a received data set from going back to the share.
TEST_F(WizardPages, UnreachableShareAndDamagedChildrenAreNotRetriedOrStored) {
  Start();
  NextTo(WizardPage::Data);
  db::SysDef().Reserve4 |= 1;
  const std::string local = layout_->DataFolder(12);
  fs::rename(SharedFolder(12), SharedFolder(12) + ".away");
  ChooseOnce(12);
  fs::rename(SharedFolder(12) + ".away", SharedFolder(12));
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string(selection::kShareUnreachable) + "\r" +
                                              selection::kSharePathLabel + SharedFolder(12)});
  EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Information);
  EXPECT_EQ(boxes_->Boxes()[0].title, "情報");
  EXPECT_EQ(launches_.size(), 2u);
  EXPECT_EQ(app::SystemDef().DataPath, "");
  EXPECT_FALSE(form_->DataConnected);
  EXPECT_EQ(KyoyuLock(12), "0");

  boxes_->Clear();
  Choose(12);
  ASSERT_TRUE(form_->DataConnected);
  app::SystemDef().DataCheckEnabled = 1;
  db::DM().AccDatDisConnect(local, db::OnClose::WriteInfo);
  form_->DataConnected = false;
  test::WriteBytes(local + "/Sub01/ldacc.fdb", std::string(65536, 'G'));
  progress_.clear();
  EXPECT_EQ(form_->StoreSharedData(), selection::ShareResult::Failed);
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string(wizard::kDamagedStoreText) + "\r" + wizard::kDamagedStoreAdvice});
  EXPECT_EQ(boxes_->Boxes()[0].title, "情報");
  EXPECT_EQ(progress_, std::vector<std::string>{"共有データ送信中|共有データへ送信中…"});
  EXPECT_EQ(KyoyuLock(12), "1");
  EXPECT_TRUE(fs::exists(SharedFolder(12) + "/Sub01/ldacc.fdb"));
  // Once damage was found in this run nothing is stored at all.
  boxes_->Clear();
  progress_.clear();
  EXPECT_EQ(form_->StoreSharedData(), selection::ShareResult::Failed);
  EXPECT_TRUE(boxes_->Boxes().empty());
  EXPECT_TRUE(progress_.empty());

  // In client/server mode neither step is attempted.
  db::DM().ResetDamageFound();
  app::App().ServerMode = 1;
  std::string remembered = "unchanged";
  EXPECT_EQ(form_->ReceiveSharedData(remembered), selection::ShareResult::Done);
  EXPECT_EQ(form_->StoreSharedData(), selection::ShareResult::Done);
  EXPECT_EQ(remembered, "unchanged");
  EXPECT_EQ(KyoyuLock(12), "1");
  app::App().ServerMode = 0;

  End();
  ResetSharedDataSet();
}

// The wizard of another linkage kind on the same pages: the individuals' kind arranges the conditions
// page by the data set's income kind; the general-form kind has the form page and its own end rule.
TEST_F(WizardPages, OtherKindsArrangeTheirPages) {
  Start();
  auto kind = [this](const std::string& k) {
    form_->Frame->Kind = k;
    w_ = std::make_unique<wizard::TWizardLogic>(*form_);
    w_->SetUpPages();
  };
  kind("UG_G");
  EXPECT_EQ(w_->Pages(), (std::vector<WizardPage>{WizardPage::Introduction, WizardPage::Data, WizardPage::Conditions, WizardPage::OverviewForm, WizardPage::File, WizardPage::Confirmation}));
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::Conditions);
  const int last = w_->Kikan.LastNo();
  struct Case {
    int end, expected;
  };
  for (Case c : {Case{6, 7}, Case{7, 7}, Case{2, 3}, Case{last - 1, 15}}) {
    SCOPED_TRACE(c.end);
    w_->Kikan.SetEdno(c.end);
    w_->KikanMouseUp();
    EXPECT_EQ(w_->Kikan.Edno(), c.expected);
  }

  kind("ST");
  EXPECT_EQ(w_->Pages(), (std::vector<WizardPage>{WizardPage::Introduction, WizardPage::Data, WizardPage::Conditions, WizardPage::File, WizardPage::Confirmation}));
  EXPECT_EQ(w_->Page3Groups, (std::vector<std::string>{"計算対象期間", "消費税計算区分", "連動対象項目"}));
  EXPECT_FALSE(w_->UtiwakeChecked);
  NextTo(WizardPage::Data);
  Choose(1);
  boxes_->Clear();
  EXPECT_EQ(w_->Next(), NextOutcome::Refused) << "a corporation is not an individual's data";
  EXPECT_EQ(Texts(), std::vector<std::string>{wizard::kNotIndividualText});
  Choose(3);
  ASSERT_EQ(w_->DataInfo[1], (std::pair<std::string, std::string>{"データ名", "山田 太郎"}));
  struct Income {
    int codeType;
    std::vector<std::string> groups;
    const char* caption;
  };
  for (const Income& c : {Income{0, {"所得種類（一般）", "消費税計算区分", "連動対象項目"}, wizard::kWageDetailCaption},
                          Income{2, {"消費税計算区分", "連動対象項目"}, wizard::kWageDetailCaption},
                          Income{4, {"消費税計算区分", "連動対象項目"}, wizard::kIncomeDetailCaption}}) {
    SCOPED_TRACE(c.codeType);
    db::AccInfo().CodeType = c.codeType;
    ASSERT_EQ(w_->Next(), NextOutcome::Moved);
    EXPECT_EQ(w_->CurrentPage(), WizardPage::Conditions);
    EXPECT_EQ(w_->Label3a, "連動情報を指定してください。");
    EXPECT_EQ(w_->Label3b, "正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。");
    EXPECT_EQ(w_->Page3Groups, c.groups);
    EXPECT_FALSE(w_->TaxGroupEnabled);
    EXPECT_TRUE(w_->OperatingIncomeChecked);
    EXPECT_EQ(w_->UtiwakeCaption, c.caption);
    w_->Back();
  }
  // The summary takes the page's choices into the frame.
  db::AccInfo().CodeType = 0;
  NextTo(WizardPage::Conditions);
  w_->OperatingIncomeChecked = false;
  w_->UtiwakeChecked = true;
  TempDir out;
  NextTo(WizardPage::File);
  w_->OutputEdit = out / "st.xml";
  NextTo(WizardPage::Confirmation);
  EXPECT_EQ(form_->Frame->IncomeKind, 2);
  EXPECT_TRUE(form_->Frame->IncludeBreakdown);
  EXPECT_NE(std::find(w_->Summary.begin(), w_->Summary.end(), " 所得種類      : その他所得用"), w_->Summary.end());
}

TEST_F(WizardPages, EquityPageDeleteRefusesAndAnUncheckedBoxSavesZero) {
  Start();
  NextTo(WizardPage::Data);
  Choose(6);
  NextTo(WizardPage::Equity);
  auto& accounts = w_->Calculator.AccountItems;
  ASSERT_FALSE(accounts.empty());
  EXPECT_EQ(w_->GridHeader(true).first, "Corvix財務 10　印刷名称");
  w_->Unassign(true, 0);
  boxes_->Clear();
  EXPECT_EQ(w_->Next(), NextOutcome::Refused);
  EXPECT_EQ(Texts(), std::vector<std::string>{"[勘定科目]リストで\"" + WithoutSpaces(accounts[0].SourceName) +
                                              "\"の割り当てが行われていません。\r\r全ての項目を割り当ててから[次へ]をｸﾘｯｸしてください。\r"});
  w_->Assign(true, 0, 0);
  EXPECT_EQ(accounts[0].AssignedName, "資本金");

  w_->SakuseiChecked = false;
  w_->Unassign(true, 0);
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  TempDir out;
  w_->OutputEdit = out / "no-equity.xml";
  NextTo(WizardPage::Confirmation);
  boxes_->Clear();
  EXPECT_EQ(w_->Next(), NextOutcome::Close);
  EXPECT_EQ(form_->WizardResult, 0) << ::testing::PrintToString(Texts());
  EXPECT_EQ(ReadLinkageFile(out / "no-equity.xml").Child("DATA")->Child("StatementChangesNetAssets"), nullptr);
  std::string stored = FromCp932(ReadStoredAssignments().value());
  EXPECT_NE(stored.find("SakuseiKubun=0\r\n"), std::string::npos) << stored;
}

TEST_F(WizardPages, MedicalCorporationShowsTheNoticeAndBuildsNoEquityStatement) {
  Start();
  NextTo(WizardPage::Data);
  Choose(2);
  NextTo(WizardPage::Equity);
  EXPECT_TRUE(w_->NoticeVisible);
  EXPECT_FALSE(w_->SakuseiChecked);
  EXPECT_FALSE(w_->SakuseiEnabled);
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  EXPECT_EQ(w_->Calculator.SakuseiKubun, 0);
}

TEST_F(WizardPages, EquityInconsistencyKeepsTheWizardOpenOnTheLastPage) {
  ASSERT_TRUE(DeleteStoredAssignments(5));
  TempDir out;
  Start({"0,1100,9," + (out / "x.xml")});
  NextTo(WizardPage::Data);
  Choose(5);
  NextTo(WizardPage::Confirmation);
  boxes_->Clear();
  progress_.clear();
  EXPECT_EQ(w_->Next(), NextOutcome::Stay);
  EXPECT_EQ(form_->WizardResult, 1);
  EXPECT_EQ(w_->CurrentPage(), WizardPage::Confirmation);
  EXPECT_EQ(progress_, std::vector<std::string>{"連動データの作成中|連動データの作成中です…"});
  EXPECT_EQ(boxesOverProgress_, 0);
  EXPECT_FALSE(showing_);
  // The pair at fault, then the stop as an information; no failure message.
  ASSERT_EQ(boxes_->Boxes().size(), 2u);
  EXPECT_NE(Texts()[0].find("変動事由: 株主資本以外の項目の当期変動額（純額） → ※※　割り当てしない　※※"), std::string::npos);
  EXPECT_EQ(boxes_->Boxes()[1].type, MsgType::Information);
  EXPECT_EQ(Texts()[1].find("株主資本等変動計算書に項目の不整合がありました。"), 0u);
  EXPECT_FALSE(fs::exists(out / "x.xml"));
  w_->Back();
  EXPECT_EQ(w_->CurrentPage(), WizardPage::Equity);
}

TEST_F(WizardPages, FinishWritesTheSameBytesAsTheHeadlessCommand) {
  TempDir out;
  Start();
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::Conditions);
  w_->Kikan.SetEdno(3);
  w_->TaxExcludedChecked = true;
  NextTo(WizardPage::File);
  w_->OutputEdit = out / "wizard.xml";
  NextTo(WizardPage::Confirmation);
  ASSERT_EQ(w_->Next(), NextOutcome::Close);
  End();

  std::string cmd = "CORVIX_ROOT='" + layout_->root + "' RENDO_PASSWORD=admin " + RENDO_EXPORT_BINARY +
                    " --operator 10 --data '" + layout_->DataFolder(1) + "' --period half --tax exclusive --output '" +
                    (out / "headless.xml") + "' >/dev/null 2>'" + (out / "err") + "'";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadBytes(out / "err");
  std::string wizardBytes = test::ReadBytes(out / "wizard.xml");
  EXPECT_FALSE(wizardBytes.empty());
  EXPECT_EQ(wizardBytes, test::ReadBytes(out / "headless.xml"));
}

// ---- Launched with function number 0, and a file that is not the company's --------------------------

// The caller names the file also with function number 0: it is written there (even over another
// company's file, without a question), created is posted, and the remembered stand-alone path is
// neither read, replaced nor changed.
TEST_F(WizardPages, ALaunchedWizardWritesToItsCallersPathWhateverItsFunctionNumber) {
  TempDir out;
  const std::string karuden = layout_->appDataDir + "/ini/Karuden.ini";
  IniFile(karuden).WriteString("RENKETUNOUZEI", "EXPORTFILE", out / "remembered.xml");
  test::WriteBytes(out / "remembered.xml", "the stand-alone file");
  test::WriteCp932(out / "呼出元①.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<REPORT><SYSTEM/><BASIC>"
                                        "<KOMONSAKINAME>株式会社別会社</KOMONSAKINAME></BASIC></REPORT>");
  Start({"4242,1025,0," + (out / "呼出元①.xml")});
  EXPECT_EQ(form_->Frame->OutputPath, out / "呼出元①.xml");
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::Confirmation);
  boxes_->Clear();
  ASSERT_EQ(w_->Next(), NextOutcome::Close) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(boxes_->Boxes().empty()) << ::testing::PrintToString(Texts());
  EXPECT_EQ(ReadLinkageFile(out / "呼出元①.xml").Child("BASIC")->Child("KOMONSAKINAME")->Text, "株式会社コルヴィクス商事");
  EXPECT_EQ(test::ReadBytes(out / "remembered.xml"), "the stand-alone file");
  End();
  ExpectOnePost(4242u, 1025, 0, 0);
  EXPECT_EQ(IniFile(karuden).ReadString("RENKETUNOUZEI", "EXPORTFILE"), out / "remembered.xml");
  IniFile(karuden).DeleteKey("RENKETUNOUZEI", "EXPORTFILE");
}

// Leaving the file page over an existing file that is not a linkage file of the same company asks,
// No being the default; declined, the user stays on the page and the file is left as it was.
TEST_F(WizardPages, AnotherCompanysFileIsReplacedOnlyWhenTheUserSaysSo) {
  TempDir out;
  auto linkage = [&](const std::string& name, const std::string& company) {
    test::WriteCp932(out / name, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<REPORT><SYSTEM><GYOUMUPREFIX>RC25"
                                 "</GYOUMUPREFIX></SYSTEM><BASIC><KOMONSAKINAME>" + company +
                                 "</KOMONSAKINAME></BASIC></REPORT>");
    return out / name;
  };
  const std::string other = linkage("corp-0001.xml", "株式会社髙山商事");
  const std::string same = linkage("same.xml", "株式会社コルヴィクス商事");
  test::WriteBytes(out / "notes.xml", "not a linkage file");
  const std::string otherQuestion = "ファイル「" + other + "」には、\r別の会社「株式会社髙山商事」の中間ファイルが保存されています。"
                                    "\r上書きしてもよろしいですか？\r";
  const std::string fileQuestion = "ファイル「" + (out / "notes.xml") + "」は既に存在します。\r上書きしてもよろしいですか？\r";
  Start();
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::File);
  struct Case {
    std::string path;
    std::vector<MsgResult> answers;  // none: the default answer
    std::string question;            // empty: none asked
    bool moves;
  };
  const std::vector<Case> cases = {
      {other, {}, otherQuestion, false},
      {other, {MsgResult::No}, otherQuestion, false},
      {out / "notes.xml", {}, fileQuestion, false},
      {same, {}, "", true},
      {out / "new.xml", {}, "", true},
      {other, {MsgResult::Yes}, otherQuestion, true},
      {other, {}, "", true},  // allowed once for this file and company: not asked again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes_->Clear();
    for (MsgResult a : c.answers) boxes_->Answer(a);
    w_->OutputEdit = c.path;
    EXPECT_EQ(w_->Next(), c.moves ? NextOutcome::Moved : NextOutcome::Refused);
    EXPECT_EQ(w_->CurrentPage(), c.moves ? WizardPage::Confirmation : WizardPage::File);
    if (c.question.empty()) {
      EXPECT_TRUE(boxes_->Boxes().empty()) << ::testing::PrintToString(Texts());
    } else {
      ASSERT_EQ(boxes_->Boxes().size(), 1u);
      EXPECT_EQ(Texts()[0], c.question);
      EXPECT_EQ(boxes_->Boxes()[0].type, MsgType::Confirmation);
      EXPECT_EQ(boxes_->Boxes()[0].buttons, MsgButtons::YesNoDefaultNo);
    }
    if (c.moves) w_->Back();
  }
  EXPECT_EQ(FromCp932(test::ReadBytes(other)).find("株式会社髙山商事") != std::string::npos, true) << "not replaced yet";
  w_->OutputEdit = other;
  NextTo(WizardPage::Confirmation);
  boxes_->Clear();
  ASSERT_EQ(w_->Next(), NextOutcome::Close);
  EXPECT_EQ(ReadLinkageFile(other).Child("BASIC")->Child("KOMONSAKINAME")->Text, "株式会社コルヴィクス商事");
}

// ---- The statement preview of the confirmation page ---------------------------------------------------

const wizard::PreviewRow* FindRow(const wizard::PreviewModel& model, const std::string& element, const std::string& label) {
  const wizard::PreviewTable* table = model.Table(element);
  if (!table) return nullptr;
  for (const auto& r : table->Rows)
    if (r.Label == label) return &r;
  return nullptr;
}

// The preview builds in memory what the Finish then writes: no file, nothing stored into the data set,
// the working file holding the page's assignments.
TEST_F(WizardPages, PreviewShowsTheStatementsTheFinishThenWrites) {
  using Figure = std::tuple<std::string, std::string, std::string>;  // table, row label, value
  struct Case {
    int rec;
    std::vector<std::string> tables;
    std::vector<Figure> figures;
  };
  const std::vector<Case> cases = {
      {1,
       {"REPORT", "BalanceSheet", "IncomeStatement", "ScheduleCostGoodsManufactured", "StatementChangesNetAssets",
        "ListNotesNonConsolidated"},
       {{"REPORT", "顧問先名", "株式会社コルヴィクス商事"},
        {"BalanceSheet", "流動資産", "79,626,532"},
        {"BalanceSheet", "貸倒引当金", "-282,000"},
        {"StatementChangesNetAssets", "新株の発行", "5,000,000"},
        {"StatementChangesNetAssets", "前期末残高", "9,100,000"},
        {"ListNotesNonConsolidated", "当期末株式数（発行済普通株式）", "2,200"}}},
      {2,
       {"REPORT", "BalanceSheet", "IncomeStatement", "ScheduleCostGoodsManufactured", "StatementAppropriationRetainedEarnings"},
       {{"REPORT", "顧問先名", "医療法人社団 緑風会"},
        {"StatementAppropriationRetainedEarnings", "当期未処分利益", "123,997,893"},
        {"StatementAppropriationRetainedEarnings", "理事長", "緑川 正一"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rec);
    if (&c != &cases.front()) {
      End();
      SetUp();
    }
    TempDir out;
    Start();
    NextTo(WizardPage::Data);
    Choose(c.rec);
    NextTo(WizardPage::File);
    w_->OutputEdit = out / "f.xml";
    NextTo(WizardPage::Confirmation);
    std::optional<std::string> stored = ReadStoredAssignments();
    const std::string working = test::ReadBytes(AssignmentFilePath());
    const auto folderBefore = std::distance(fs::directory_iterator(ExtractFileDir(AssignmentFilePath())), {});
    boxes_->Clear();

    std::optional<wizard::PreviewModel> preview = wizard::BuildPreview(*form_->Frame);
    ASSERT_TRUE(preview.has_value()) << ::testing::PrintToString(Texts());
    EXPECT_TRUE(boxes_->Boxes().empty()) << ::testing::PrintToString(Texts());
    EXPECT_EQ(w_->CurrentPage(), WizardPage::Confirmation);
    EXPECT_FALSE(fs::exists(out / "f.xml"));
    EXPECT_EQ(ReadStoredAssignments(), stored);
    EXPECT_EQ(test::ReadBytes(AssignmentFilePath()), working) << "the working file is the Finish's";
    EXPECT_EQ(std::distance(fs::directory_iterator(ExtractFileDir(AssignmentFilePath())), {}), folderBefore)
        << "no copy left behind";

    std::vector<std::string> tables;
    for (const auto& t : preview->Tables) tables.push_back(t.Element);
    EXPECT_EQ(tables, c.tables);
    EXPECT_TRUE(preview->Faults.empty()) << preview->Faults.front().Text;
    for (const auto& [table, label, value] : c.figures) {
      const wizard::PreviewRow* row = FindRow(*preview, table, label);
      ASSERT_NE(row, nullptr) << table << " " << label;
      EXPECT_EQ(row->Value, value) << label;
    }

    ASSERT_EQ(w_->Next(), NextOutcome::Close);
    EXPECT_EQ(wizard::MakePreview(test::ReadBytes(out / "f.xml")), *preview);
  }
}

// The preview builds from the page as it stands, but what Back and Next restore does not change: a
// return through page2 brings back the stored assignments, not the ones the preview was built with.
TEST_F(WizardPages, PreviewBuildsThePagesStateAndLeavesWhatBackRestores) {
  TempDir out;
  Start();
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::Equity);
  w_->SakuseiChecked = false;
  ASSERT_EQ(w_->Next(), NextOutcome::Moved);
  w_->OutputEdit = out / "f.xml";
  NextTo(WizardPage::Confirmation);
  std::string stored = ReadStoredAssignments().value();
  ASSERT_NE(stored.find("SakuseiKubun=1\r\n"), std::string::npos) << stored;
  const std::string working = test::ReadBytes(AssignmentFilePath());

  std::optional<wizard::PreviewModel> preview = wizard::BuildPreview(*form_->Frame);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->Table("StatementChangesNetAssets"), nullptr) << "the box is unchecked on the page";
  EXPECT_EQ(test::ReadBytes(AssignmentFilePath()), working);
  EXPECT_EQ(ReadStoredAssignments().value(), stored);
  EXPECT_FALSE(fs::exists(out / "f.xml"));

  while (w_->CurrentPage() != WizardPage::Data) w_->Back();
  NextTo(WizardPage::Equity);
  EXPECT_TRUE(w_->SakuseiChecked) << "the stored content again, as without the preview";
}

// With a file already at the output path (the last export) the preview compares the new build with it,
// item by item; the file stays as it was.
TEST_F(WizardPages, PreviewComparesTheBuildWithTheFileAtTheOutputPath) {
  TempDir out;
  Start();
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::File);
  w_->OutputEdit = out / "f.xml";
  NextTo(WizardPage::Confirmation);
  std::optional<wizard::PreviewModel> preview = wizard::BuildPreview(*form_->Frame);
  ASSERT_TRUE(preview.has_value());
  EXPECT_FALSE(preview->Previous.has_value()) << "no file yet";

  // Built as the Finish builds it: the page's assignments saved first, as the preview takes them.
  std::string built;
  ASSERT_TRUE(
      wizard::SaveAssignmentsAndBuild(*form_->Frame, [&] { return wizard::BuildLinkageBytes(*form_->Frame, built); })
          .Written());
  // The last file had another figure for the cash, as before a correction of the books.
  std::string text = FromCp932(built);
  size_t at = text.find(">", text.find("<Item Label=\"現金\">")) + 1;
  std::string cash = text.substr(at, text.find('<', at) - at);
  text.replace(at, cash.size(), "900000");
  test::WriteBytes(out / "f.xml", ToCp932(text));

  preview = wizard::BuildPreview(*form_->Frame);
  ASSERT_TRUE(preview.has_value());
  ASSERT_TRUE(preview->Previous.has_value());
  EXPECT_EQ(preview->Previous->Path, out / "f.xml");
  EXPECT_EQ(preview->Previous->Error, "");
  std::vector<std::string> changed;
  for (const auto& s : preview->Previous->Diff.Statements)
    if (s.Status != LinkageStatementStatus::Equal) changed.push_back(s.Element);
  EXPECT_EQ(changed, std::vector<std::string>{"BalanceSheet"});
  const auto& changes = preview->Previous->Diff.Statements.at(1).Changes;
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].Path, (std::vector<std::string>{"資産の部", "流動資産", "現金"}));
  EXPECT_EQ(changes[0].Old, "900000");
  EXPECT_EQ(changes[0].New, cash);
  EXPECT_EQ(test::ReadBytes(out / "f.xml"), ToCp932(text));
}

TEST_F(WizardPages, PreviewTellsBuildErrorsAsTheFinishDoesAndStaysOnTheLastPage) {
  ASSERT_TRUE(DeleteStoredAssignments(5));
  TempDir out;
  Start();
  NextTo(WizardPage::Data);
  Choose(5);
  NextTo(WizardPage::File);
  w_->OutputEdit = out / "x.xml";
  NextTo(WizardPage::Confirmation);
  boxes_->Clear();
  EXPECT_FALSE(wizard::BuildPreview(*form_->Frame).has_value());
  EXPECT_EQ(w_->CurrentPage(), WizardPage::Confirmation);
  ASSERT_EQ(boxes_->Boxes().size(), 2u) << ::testing::PrintToString(Texts());
  EXPECT_EQ(boxes_->Boxes()[1].type, MsgType::Information);
  EXPECT_EQ(Texts()[1].find("株主資本等変動計算書に項目の不整合がありました。"), 0u);
  EXPECT_FALSE(fs::exists(out / "x.xml"));
  std::vector<std::string> told = Texts();
  boxes_->Clear();
  EXPECT_EQ(w_->Next(), NextOutcome::Stay);
  EXPECT_EQ(Texts(), told) << "the Finish tells the same";
}

// The inspector's faults on a broken document are placed on the rows showing the elements at fault.
TEST_F(WizardPages, PreviewMarksEachFaultOnItsRow) {
  TempDir out;
  Start();
  NextTo(WizardPage::Data);
  Choose(1);
  NextTo(WizardPage::File);
  w_->OutputEdit = out / "f.xml";
  NextTo(WizardPage::Confirmation);
  std::string bytes;
  // The working file first, as the preview and the Finish do: the build reads the assignments there.
  ASSERT_TRUE(
      wizard::SaveAssignmentsAndBuild(*form_->Frame, [&] { return wizard::BuildLinkageBytes(*form_->Frame, bytes); })
          .Written());
  EXPECT_FALSE(fs::exists(out / "f.xml"));
  const std::string text = FromCp932(bytes);

  using Edit = std::function<std::string(std::string)>;  // the decoded text to the document's bytes
  // The n-th element of that name replaced.
  auto replace = [](const std::string& name, int n, const std::string& by) -> Edit {
    return [=](std::string t) {
      size_t begin = 0;
      for (int k = 0; k < n; ++k) begin = t.find("<" + name + ">", begin + 1);
      size_t end = t.find("</" + name + ">", begin) + name.size() + 3;
      t.replace(begin, end - begin, by);
      return ToCp932(t);
    };
  };
  struct Case {
    const char* what;
    Edit edit;
    std::string table, label, under, fault;  // the marked row, its topmost row above; empty: none
    size_t tables = 6;
  };
  const std::vector<Case> cases = {
      {"clean", [](std::string t) { return ToCp932(t); }, "", "", "", ""},
      {"group that does not add up",
       [](std::string t) {
         size_t at = t.find("Amount=\"", t.find("<BalanceSheet")) + 8;
         size_t end = t.find('"', at);
         t.replace(at, end - at, std::to_string(std::stoll(t.substr(at, end - at)) + 1000));
         return ToCp932(t);
       },
       "BalanceSheet", "流動資産", "資産の部", "貸借対照表: 「流動資産」の金額 "},
      {"assets that liabilities and net assets do not balance",
       [](std::string t) {
         for (const char* at : {"Amount=\"", "<Item Label=\"現金\">"}) {
           size_t begin = t.find(at, t.find("<BalanceSheet")) + std::string(at).size();
           size_t end = t.find_first_of("\"<", begin);
           t.replace(begin, end - begin, std::to_string(std::stoll(t.substr(begin, end - begin)) + 10000));
         }
         return ToCp932(t);
       },
       "BalanceSheet", "資産の部", "資産の部", "貸借対照表: 資産合計 "},
      {"equity year-end not opening + changes",
       replace("BalanceEndCurrentPeriod", 4, "<BalanceEndCurrentPeriod>1251000</BalanceEndCurrentPeriod>"),
       "StatementChangesNetAssets", "当期末残高", "利益準備金",
       "株主資本等変動計算書: 「利益準備金」の当期末残高 1,251,000 と 前期末残高 + 当期変動額合計 1,250,000"},
      {"equity amount with separators in the second account",
       replace("BalanceEndCurrentPeriod", 2, "<BalanceEndCurrentPeriod>1,000</BalanceEndCurrentPeriod>"),
       "StatementChangesNetAssets", "当期末残高", "資本準備金", "金額が「#」の形ではありません: \"1,000\""},
      {"notes amount ending in LF alone",
       [](std::string t) {
         t.erase(t.find("\r\n", t.find("<TransactionAmount>")), 1);
         return ToCp932(t);
       },
       "ListNotesNonConsolidated", "取引金額", "関連当事者との取引の内訳", "改行が CR LF ではありません"},
      {"missing SYSTEM element", replace("PROGRAMVER", 1, ""), "REPORT", "システム情報", "システム情報",
       "REPORT/SYSTEM/PROGRAMVER: 要素がありません"},
      {"encoding declared otherwise",
       [](std::string t) { return ToCp932(ReplaceAll(t, "encoding=\"Shift_JIS\"", "encoding=\"CP932\"")); }, "", "", "",
       "XML 宣言: エンコーディングが \"CP932\" です（\"Shift_JIS\" のはずです）"},
      {"not well-formed", replace("DATA", 1, "<DATA>"), "", "", "", "well-formed:", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wizard::PreviewModel model = wizard::MakePreview(c.edit(text));
    ASSERT_EQ(model.Tables.size(), c.tables);
    std::vector<std::pair<size_t, size_t>> marked;
    for (size_t t = 0; t < model.Tables.size(); ++t) {
      EXPECT_EQ(model.Tables[t].Fault, model.Tables[t].Element == c.table) << model.Tables[t].Element;
      for (size_t r = 0; r < model.Tables[t].Rows.size(); ++r)
        if (!model.Tables[t].Rows[r].FaultText.empty()) marked.emplace_back(t, r);
    }
    if (c.fault.empty()) {
      EXPECT_TRUE(model.Faults.empty()) << model.Faults.front().Text;
      EXPECT_TRUE(marked.empty());
      continue;
    }
    // Every fault (a broken line can break two checks) is listed and marked on the one row.
    ASSERT_FALSE(model.Faults.empty());
    EXPECT_NE(model.Faults[0].Text.find(c.fault), std::string::npos) << model.Faults[0].Text;
    if (c.table.empty()) {
      EXPECT_EQ(model.Faults[0].Table, -1);
      EXPECT_TRUE(marked.empty());
      continue;
    }
    ASSERT_EQ(marked.size(), 1u);
    auto [t, r] = marked[0];
    std::string texts;
    for (const auto& fault : model.Faults) {
      EXPECT_EQ(fault.Table, static_cast<int>(t));
      EXPECT_EQ(fault.Row, static_cast<int>(r));
      texts += (texts.empty() ? "" : "\n") + fault.Text;
    }
    const auto& rows = model.Tables[t].Rows;
    EXPECT_EQ(rows[r].Label, c.label);
    EXPECT_EQ(rows[r].FaultText, texts);
    size_t top = r;
    while (top > 0 && rows[top].Depth > 0) --top;
    EXPECT_EQ(rows[top].Label, c.under);
  }
}

// The button opens the tables over the wizard; a broken document's window lists its fault and
// highlights the row.
TEST_F(WizardPages, PreviewButtonOpensTheTablesAndTheWindowShowsFaults) {
  test::Application();
  TempDir out;
  wizard::TForm1 window(layout_->appDir + "/rendo", caller_);
  auto& logic = window.Logic();
  ASSERT_NO_FATAL_FAILURE(ShowLoggedOn(window));
  auto& w = window.Wizard();
  ASSERT_EQ(w.Next(), NextOutcome::Moved);
  w.DataSentakuClick();
  w.OutputEdit = out / "window.xml";
  for (int i = 0; i < 6 && w.CurrentPage() != WizardPage::Confirmation; ++i) ASSERT_EQ(w.Next(), NextOutcome::Moved);
  window.Refresh();
  auto* button = window.findChild<QPushButton*>("btnPreview");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  boxes_->Clear();
  button->click();
  auto* preview = window.findChild<wizard::TPreviewWindow*>();
  ASSERT_NE(preview, nullptr) << ::testing::PrintToString(Texts());
  EXPECT_TRUE(preview->isVisible());
  EXPECT_TRUE(window.Page(WizardPage::Confirmation)->isVisible());
  EXPECT_FALSE(fs::exists(out / "window.xml"));
  QStringList tabs;
  for (int i = 0; i < preview->Tabs()->count(); ++i) tabs << preview->Tabs()->tabText(i);
  EXPECT_EQ(tabs.join('|').toStdString(), "ファイル情報|貸借対照表|損益計算書|製造原価報告書|株主資本等変動計算書|個別注記表");
  EXPECT_EQ(preview->findChild<QLabel*>("checkResult")->text().toStdString(), "検査の結果: 問題はありません。");
  EXPECT_EQ(preview->findChild<QListWidget*>("faultList"), nullptr);
  QTableWidget* sheet = preview->TableOf(1);
  ASSERT_EQ(sheet->columnCount(), 2);
  EXPECT_EQ(sheet->horizontalHeaderItem(1)->text().toStdString(), "金額");
  auto found = sheet->findItems(QStringLiteral("流動資産"), Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  QTableWidgetItem* amount = sheet->item(found[0]->row(), 1);
  EXPECT_EQ(amount->text().toStdString(), FindRow(preview->Model(), "BalanceSheet", "流動資産")->Value);
  EXPECT_NE(amount->text().indexOf(','), -1);
  EXPECT_TRUE(amount->textAlignment() & Qt::AlignRight);
  preview->close();

  std::string bytes;
  ASSERT_TRUE(wizard::BuildLinkageBytes(*logic.Frame, bytes).Written());
  size_t at = bytes.find("Amount=\"", bytes.find("<BalanceSheet")) + 8;
  bytes.insert(at, "1");
  wizard::TPreviewWindow broken(wizard::MakePreview(bytes), &window);
  broken.show();
  auto* list = broken.findChild<QListWidget*>("faultList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 1);
  EXPECT_NE(list->item(0)->text().indexOf(QStringLiteral("と その科目の合計")), -1);
  EXPECT_EQ(broken.Tabs()->tabText(1).toStdString(), "※貸借対照表");
  broken.GoToFault(0);
  EXPECT_EQ(broken.Tabs()->currentIndex(), 1);
  QTableWidget* marked = broken.TableOf(1);
  int row = marked->currentRow();
  EXPECT_EQ(marked->item(row, 0)->text().toStdString(), "流動資産");
  EXPECT_EQ(marked->item(row, 1)->background().style(), Qt::SolidPattern);
  EXPECT_EQ(marked->item(row + 1, 1)->background().style(), Qt::NoBrush);
  EXPECT_EQ(marked->item(row, 1)->toolTip(), list->item(0)->text());
}

// A stand-in for the data selection dialog behind the real launcher: each run takes the next folder of
// its list (confirmed) or, when the list is used up, is cancelled.
struct SelectionScript {
  std::vector<std::string> folders;
  int runs = 0;
  bool busyOnOpening = false;
};
SelectionScript& Script() {
  static SelectionScript script;
  return script;
}
class ScriptedSelection : public app::TProcessWindow, public app::ISyoriForm {
 public:
  void SetParams(const std::vector<std::string>&) override {}
  int RunForm(bool) override {
    SelectionScript& s = Script();
    // The real dialog takes the launcher's hourglass down while it is open; anything else still up
    // belongs to someone who forgot it.
    ScreenCursor().Restore();
    s.busyOnOpening = s.busyOnOpening || QGuiApplication::overrideCursor() != nullptr;
    ScreenCursor().SetBusy();
    int run = s.runs++;
    delete this;
    if (run >= static_cast<int>(s.folders.size())) return 2;
    app::SystemDef().DataPath = s.folders[static_cast<size_t>(run)];
    return 1;
  }
};

// An operator without authority chooses the shared data set with the automatic setting: it is received,
// refused, stored back, and the selection opens again, on the real launcher, progress dialog and cursor
// stack; pressed again, the button opens it again. Cancelled at the same question, the data set is
// stored back as well instead of staying taken out in the operator's name.
TEST_F(WizardPages, ARefusedSharedDataSetIsStoredBackAndTheSelectionOpensAgain) {
  test::Application();
  SetScreenCursor(std::make_shared<QtScreenCursor>());
  app::ClearProcessRegistry();
  app::RegisterProcess({"ScriptedSelection", [] { return static_cast<app::TProcessWindow*>(new ScriptedSelection()); }},
                       wizard::kDataSelectionProcess);
  for (MsgResult answer : {MsgResult::Ok, MsgResult::Cancel}) {
    SCOPED_TRACE(answer == MsgResult::Ok ? "OK" : "Cancel");
    Script() = {{layout_->DataFolder(12)}};
    {
      wizard::TForm1 window(layout_->appDir + "/rendo", caller_);
      ASSERT_NO_FATAL_FAILURE(ShowLoggedOn(window, [] { return LogOnAs("12", "jiro"); }));
      app::ProcessHooks().LaunchHook = app::LaunchProcess;
      db::SysDef().Reserve4 |= 1;
      window.findChild<QPushButton*>("next")->click();
      boxes_->Clear();
      boxes_->Answer(answer);
      window.findChild<QPushButton*>("btnDataSentaku")->click();
      ASSERT_EQ(Texts(), std::vector<std::string>{wizard::kAuthorityRetryText});
      EXPECT_EQ(KyoyuLock(12), "0") << "stored back";
      EXPECT_EQ(IniFile(SharedFolder(12) + "/ldacc.ini").ReadString("DATASTS", "SHARE_STATUS"), "1");
      EXPECT_EQ(Script().runs, answer == MsgResult::Ok ? 2 : 1) << "OK opens the selection again";
      EXPECT_FALSE(Script().busyOnOpening);
      EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "no hourglass left behind";
      EXPECT_TRUE(window.isEnabled());
      EXPECT_EQ(app::SystemDef().DataPath, "");
      EXPECT_FALSE(window.Logic().DataConnected);

      const int runs = Script().runs;
      boxes_->Clear();
      window.findChild<QPushButton*>("btnDataSentaku")->click();
      EXPECT_EQ(Script().runs, runs + 1) << "the button opens the selection again";
      EXPECT_TRUE(boxes_->Boxes().empty()) << ::testing::PrintToString(Texts());
    }
    End();
    db::FreeDM();
    ResetSharedDataSet();
  }
  app::ClearProcessRegistry();
  SetScreenCursor(nullptr);
}

// Users work from the keyboard as in a native wizard: Enter presses the focused button or else Next
// (完了 on the last page), Escape asks the cancel question, Enter and F2 on an assignment grid open
// the assignment dialog for the current row.
TEST_F(WizardPages, TheWindowAnswersTheKeyboardAsADialogDoes) {
  test::Application();
  TempDir out;
  wizard::TForm1 window(layout_->appDir + "/rendo", caller_);
  auto& w = window.Wizard();
  ASSERT_NO_FATAL_FAILURE(ShowLoggedOn(window));
  int selections = 0;
  app::ProcessHooks().LaunchHook = [&](const std::string&, int, const std::string&) {
    ++selections;
    app::SystemDef().DataPath = layout_->DataFolder(1);
    return 1;
  };
  using test::PressKey;
  boxes_->Clear();
  boxes_->Answer(MsgResult::No);
  PressKey(window.Page(WizardPage::Introduction), Qt::Key_Escape);
  EXPECT_EQ(Texts(), std::vector<std::string>{wizard::kCancelQuestionText});
  EXPECT_TRUE(window.isVisible());
  PressKey(window.Page(WizardPage::Introduction), Qt::Key_Return);
  ASSERT_EQ(w.CurrentPage(), WizardPage::Data);

  PressKey(window.findChild<QPushButton*>("btnDataSentaku"), Qt::Key_Return);
  EXPECT_EQ(selections, 1) << "Enter presses the focused button";
  EXPECT_EQ(w.CurrentPage(), WizardPage::Data);
  ASSERT_EQ(w.DataInfo.size(), 4u);
  PressKey(window.findChild<QTableWidget*>("listDataInfo"), Qt::Key_Enter);
  ASSERT_EQ(w.CurrentPage(), WizardPage::Conditions);
  PressKey(window.Page(WizardPage::Conditions)->findChildren<QRadioButton*>().first(), Qt::Key_Return);
  ASSERT_EQ(w.CurrentPage(), WizardPage::Equity);

  auto* grid = window.findChild<QTableWidget*>("KamokuList9a");
  grid->setCurrentCell(0, 1);
  w.Unassign(true, 0);
  std::vector<std::string> opened;
  for (int key : {Qt::Key_Return, Qt::Key_F2}) {
    SCOPED_TRACE(key);
    test::WhenModal<wizard::TJiyuuSentakuDialog>([&](wizard::TJiyuuSentakuDialog* dialog) {
      opened.push_back(dialog->windowTitle().toStdString());
      dialog->List()->setCurrentRow(0);
      PressKey(dialog->List(), Qt::Key_Return);  // the dialog's own Enter: 確定
    });
    PressKey(grid, key);
    EXPECT_EQ(w.CurrentPage(), WizardPage::Equity) << "the grid took the key";
    EXPECT_EQ(w.Items(true)[0].AssignedName, "資本金");
    EXPECT_EQ(grid->item(0, 1)->text().toStdString(), "資本金");
    w.Unassign(true, 0);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"使用できる勘定科目", "使用できる勘定科目"}));
  w.Assign(true, 0, 0);
  PressKey(window.findChild<QCheckBox*>("SakuseiCheck9"), Qt::Key_Return);
  ASSERT_EQ(w.CurrentPage(), WizardPage::File);

  auto* edit = window.findChild<QLineEdit*>("Edit4a");
  edit->setText(QString::fromStdString(out / "keys.xml"));
  Q_EMIT edit->textEdited(edit->text());
  PressKey(edit, Qt::Key_Return);
  ASSERT_EQ(w.CurrentPage(), WizardPage::Confirmation);
  boxes_->Clear();
  PressKey(window.findChild<QPlainTextEdit*>("Memo5b"), Qt::Key_Return);
  EXPECT_FALSE(window.isVisible()) << ::testing::PrintToString(Texts());
  EXPECT_EQ(Texts(), std::vector<std::string>{"中間ファイルが作成されました。\r"});
  EXPECT_TRUE(fs::exists(out / "keys.xml"));
}

// The window shows the pages and forwards the buttons and the selector's keys to the same logic.
TEST_F(WizardPages, TheWindowWalksThePagesWithItsButtons) {
  test::Application();
  TempDir out;
  wizard::TForm1 window(layout_->appDir + "/rendo", caller_);
  auto& logic = window.Logic();
  ASSERT_NO_FATAL_FAILURE(ShowLoggedOn(window));
  auto* next = window.findChild<QPushButton*>("next");
  auto* back = window.findChild<QPushButton*>("back");
  ASSERT_TRUE(next && back);
  EXPECT_FALSE(back->isVisible());
  next->click();
  EXPECT_TRUE(window.Page(WizardPage::Data)->isVisible());
  window.findChild<QPushButton*>("btnDataSentaku")->click();
  next->click();
  ASSERT_TRUE(window.Page(WizardPage::Conditions)->isVisible());
  auto* kikan = window.findChild<wizard::TxKikanPanelWidget*>("xKikanPanel3a");
  ASSERT_NE(kikan, nullptr);
  kikan->setFocus();
  auto press = [&](int key, int times) {
    for (int i = 0; i < times; ++i) test::PressKey(kikan, key);
  };
  // The arrows move the end cell from where it is (the year end): eight to the left is the interim
  // closing, the first half; from there one to the right is a cell of the second half, the full year.
  press(Qt::Key_Left, 8);
  press(Qt::Key_Return, 1);
  EXPECT_EQ(window.Wizard().Kikan.Stno(), 0);
  EXPECT_EQ(window.Wizard().Kikan.Edno(), 7) << "a cell of the first half is the first half";
  kikan->setFocus();
  press(Qt::Key_Right, 1);
  press(Qt::Key_Return, 1);
  EXPECT_EQ(window.Wizard().Kikan.Stno(), 0);
  EXPECT_EQ(window.Wizard().Kikan.Edno(), 15) << "a cell of the second half is the full year";
  next->click();
  ASSERT_TRUE(window.Page(WizardPage::Equity)->isVisible());
  next->click();
  ASSERT_TRUE(window.Page(WizardPage::File)->isVisible());
  window.Wizard().OutputEdit = out / "window.xml";
  window.Refresh();
  next->click();
  ASSERT_TRUE(window.Page(WizardPage::Confirmation)->isVisible());
  EXPECT_EQ(next->text().toStdString(), "完了(&F)");
  boxes_->Clear();
  next->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(logic.WizardResult, 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"中間ファイルが作成されました。\r"});
  EXPECT_TRUE(fs::exists(out / "window.xml"));
  EXPECT_EQ(Status(1), "1") << "closing the window let go of the data set";
}

// A Finish that fails keeps the work: a folder that is missing is told when leaving the file page; a
// file that still cannot be written brings the user back to the file page with the logon, the data set
// and the choices kept. Only a path that was written is remembered for the next run.
TEST_F(WizardPages, AFailedFinishKeepsTheWorkAndOnlyAWrittenPathIsRemembered) {
  test::Application();
  TempDir out;
  const std::string karuden = layout_->appDataDir + "/ini/Karuden.ini";
  IniFile(karuden).WriteString("RENKETUNOUZEI", "EXPORTFILE", out / "remembered.xml");
  auto remembered = [&] { return IniFile(karuden).ReadString("RENKETUNOUZEI", "EXPORTFILE"); };
  auto walkToFilePage = [&](wizard::TForm1& window) {
    ASSERT_NO_FATAL_FAILURE(ShowLoggedOn(window));
    auto* next = window.findChild<QPushButton*>("next");
    next->click();
    window.findChild<QPushButton*>("btnDataSentaku")->click();
    for (int i = 0; i < 4 && !window.Page(WizardPage::File)->isVisible(); ++i) next->click();
    ASSERT_TRUE(window.Page(WizardPage::File)->isVisible());
  };
  auto type = [](wizard::TForm1& window, const std::string& path) {
    auto* edit = window.findChild<QLineEdit*>("Edit4a");
    edit->setText(QString::fromStdString(path));
    Q_EMIT edit->textEdited(edit->text());
  };
  {
    wizard::TForm1 window(layout_->appDir + "/rendo", caller_);
    ASSERT_NO_FATAL_FAILURE(walkToFilePage(window));
    EXPECT_EQ(window.findChild<QLineEdit*>("Edit4a")->text().toStdString(), out / "remembered.xml");
    auto* next = window.findChild<QPushButton*>("next");
    boxes_->Clear();
    type(window, out / "無い/連動.xml");
    next->click();
    EXPECT_TRUE(window.Page(WizardPage::File)->isVisible()) << "a missing folder is told on the file page";
    EXPECT_EQ(Texts(), std::vector<std::string>{"中間ﾌｧｲﾙを保存するﾌｫﾙﾀﾞに書き込めません。\r" + out / "無い" +
                                                "\r指定されたフォルダまたはファイルが見つかりません。\r"
                                                "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r"});

    fs::create_directory(out / "経理");
    type(window, out / "経理/連動.xml");
    next->click();
    ASSERT_TRUE(window.Page(WizardPage::Confirmation)->isVisible());
    fs::remove_all(out / "経理");  // gone by the time of the Finish
    boxes_->Clear();
    next->click();
    ASSERT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Texts()[1], wizard::kFileFailedText);
    EXPECT_TRUE(window.isVisible()) << "the wizard stays open";
    EXPECT_TRUE(window.Page(WizardPage::File)->isVisible()) << "back on the file page";
    EXPECT_EQ(next->text().toStdString(), "次へ(&N) >");
    EXPECT_EQ(window.focusWidget(), window.findChild<QLineEdit*>("Edit4a"));
    EXPECT_EQ(window.findChild<QLineEdit*>("Edit4a")->text().toStdString(), out / "経理/連動.xml");
    EXPECT_TRUE(window.Logic().DataConnected);
    EXPECT_EQ(Status(1), "2") << "the data set is still held";
    EXPECT_EQ(window.Logic().WizardResult, 2);

    // Cancelled after the failure: the path that failed is not remembered.
    boxes_->Answer(MsgResult::Yes);
    window.findChild<QPushButton*>("cancel")->click();
    EXPECT_FALSE(window.isVisible());
  }
  EXPECT_EQ(remembered(), out / "remembered.xml");
  {
    wizard::TForm1 window(layout_->appDir + "/rendo", caller_);
    ASSERT_NO_FATAL_FAILURE(walkToFilePage(window));
    type(window, out / "written.xml");
    auto* next = window.findChild<QPushButton*>("next");
    next->click();
    next->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Logic().WizardResult, 0);
  }
  EXPECT_EQ(remembered(), out / "written.xml") << "the file written is remembered";
}

// Entering a page with Alt+N or Alt+B puts the keyboard on its first field; Tab into a group of radio
// buttons lands on the checked one; Tab leaves the assignment grids (the arrows move within them).
TEST_F(WizardPages, PagesTakeTheKeyboardOnTheirFirstFieldAndTabGoesOnFromGrids) {
  test::Application();
  wizard::TForm1 window(layout_->appDir + "/rendo", caller_);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedOn(window));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto alt = [&](Qt::Key key) {
    QTest::keyClick(&window, key, Qt::AltModifier);
    QTest::qWait(250);  // the button's click follows its shortcut after a moment
  };
  auto focused = [&] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : ""; };
  alt(Qt::Key_N);
  ASSERT_TRUE(window.Page(WizardPage::Data)->isVisible());
  window.findChild<QPushButton*>("btnDataSentaku")->click();
  QTest::qWait(50);  // the window active again after the connection's progress dialog
  alt(Qt::Key_N);
  ASSERT_TRUE(window.Page(WizardPage::Conditions)->isVisible());
  EXPECT_EQ(focused(), "xKikanPanel3a");
  alt(Qt::Key_B);
  ASSERT_TRUE(window.Page(WizardPage::Data)->isVisible());
  EXPECT_EQ(focused(), "btnDataSentaku");
  alt(Qt::Key_N);
  ASSERT_TRUE(window.Page(WizardPage::Conditions)->isVisible());

  // Tab from the period selector into the tax group lands on the checked button, also after the program
  // checked the other one.
  auto tab = [&](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), modifiers ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
    QTest::qWait(20);
    auto* radio = qobject_cast<QRadioButton*>(QApplication::focusWidget());
    return radio ? radio->text().toStdString() : focused();
  };
  ASSERT_TRUE(window.Wizard().TaxExcludedChecked) << "the data set's own choice";
  EXPECT_EQ(tab(), "税抜き");
  window.Wizard().TaxExcludedChecked = false;
  window.Refresh();
  EXPECT_NE(qobject_cast<QRadioButton*>(QApplication::focusWidget()), nullptr) << "the keyboard stays in the group";
  EXPECT_EQ(tab(Qt::ShiftModifier), "xKikanPanel3a");
  EXPECT_EQ(tab(), "税込み");

  alt(Qt::Key_N);
  ASSERT_TRUE(window.Page(WizardPage::Equity)->isVisible());
  EXPECT_EQ(focused(), "SakuseiCheck9");
  auto* accounts = window.findChild<QTableWidget*>("KamokuList9a");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), accounts);
  accounts->setCurrentCell(0, 0);
  QTest::keyClick(accounts, Qt::Key_Down);
  EXPECT_EQ(accounts->currentRow(), 1) << "the arrows move within the grid";
  QTest::keyClick(accounts, Qt::Key_Tab);
  EXPECT_EQ(focused(), "KamokuList9b") << "Tab goes from the accounts to the reasons";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), "KamokuList9a");
  EXPECT_EQ(accounts->currentRow(), 1);

  alt(Qt::Key_N);
  ASSERT_TRUE(window.Page(WizardPage::File)->isVisible());
  EXPECT_EQ(focused(), "Edit4a");
  auto* edit = window.findChild<QLineEdit*>("Edit4a");
  edit->clear();
  QTest::keyClicks(QApplication::focusWidget(), "out.xml");
  EXPECT_EQ(edit->text().toStdString(), "out.xml") << "typing goes to the field";
}

}  // namespace
}  // namespace rendo
