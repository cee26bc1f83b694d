// The wizard's pages without their widgets: the page set, Next and Back with the page checks, the
// period rule, the data selection loop, the equity assignment page, the summary and the Finish. The
// window shows this state and forwards the user's actions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "balance/period_selector.h"
#include "statements/equity_assignments.h"
#include "wizard/main_window_logic.h"

namespace rendo::wizard {

inline constexpr const char* kNoDataSelectedText =
    "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。";
inline constexpr const char* kNotIndividualText =
    "指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r";
inline constexpr const char* kNoOutputFileText = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
inline constexpr const char* kMidYearOnClickText = "期中開始のため、計算対象期間は「通期」を設定します。\r";
inline constexpr const char* kBlankSourceNameQuestion = "決算書の印刷名称は空白ですが使用できる勘定科目を設定しますか？";
inline constexpr const char* kConnectRetryText =
    "データの接続に失敗しました。\rデータ選択画面を開き、別のデータを選択しますか？\r";
inline constexpr const char* kAuthorityRetryText =
    "このデータを扱う権限がありません。\rデータ選択画面を開き、別のデータを選択しますか？\r";
inline constexpr const char* kDataSelectionProcess = "QxDataSenkaku";

// page3's groups.
inline constexpr const char* kPeriodGroup = "計算対象期間";
inline constexpr const char* kTaxGroup = "消費税計算区分";
inline constexpr const char* kIncomeGroup = "所得種類（一般）";
inline constexpr const char* kTargetGroup = "連動対象項目";
inline constexpr const char* kWageDetailCaption = "「給料賃金の内訳」を始めとした情報を含める";
inline constexpr const char* kIncomeDetailCaption = "「収入金額の内訳」を始めとした情報を含める";

// "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(<drive>)直下にﾌｧｲﾙは指定できません。..."
std::string SystemDriveRefusalText(const std::string& systemDrive);
// The data version confirmation with the minimum version.
std::string DataVersionRetryText(const std::string& minimumVersion);
// The data selection dialog's parameter lines for the frame's selection kind.
std::string DataSelectionParams(int32_t selectionKind, const std::string& dataVerMajor);
// The refusal of the file page when the file's folder does not exist, is not a folder or cannot be
// written: "中間ﾌｧｲﾙを保存するﾌｫﾙﾀﾞに書き込めません。\r<folder>\r<reason>\r..."; empty when it can.
std::string OutputFolderRefusal(const std::string& file);
// The question asked (Yes and No, No the default) before the file at path is replaced by a linkage file
// of the company: none (empty) when there is no file or it is a linkage file of the same company (its
// KOMONSAKINAME); else "ファイル「<path>」には、\r別の会社「<name>」の中間ファイルが保存されています。…" for
// another company's linkage file, "ファイル「<path>」は既に存在します。…" for any other file.
std::string ReplacementQuestion(const std::string& path, const std::string& companyName);

enum class FocusTarget { DataButton };

// What a press of Next led to.
enum class NextOutcome { Refused, Moved, Close, Stay };

// The wizard's pages (in the design: page1, page2, page3, page10, page9, page4, page5, in this order).
// None: before the pages are set up.
enum class WizardPage { None, Introduction, Data, Conditions, OverviewForm, Equity, File, Confirmation };
// The page's name in the design ("page1" …), also its widget's object name.
const char* PageName(WizardPage page);

class TWizardLogic {
 public:
  explicit TWizardLogic(TForm1Logic& form);
  TWizardLogic(const TWizardLogic&) = delete;
  TWizardLogic& operator=(const TWizardLogic&) = delete;

  // After FormCreate: the pages the linkage kind and the launch use, their texts and set-up.
  void SetUpPages();

  // ---- Navigation ----
  const std::vector<WizardPage>& Pages() const { return pages_; }
  WizardPage CurrentPage() const { return pages_.empty() ? WizardPage::None : pages_[current_]; }
  bool HasPage(WizardPage page) const;
  bool OnLastPage() const { return current_ + 1 == static_cast<int>(pages_.size()); }
  bool BackVisible() const { return current_ > 0; }
  const std::string& NextCaption() const { return nextCaption_; }
  // Next: the check of the page being left, then the move, or the Finish on the last page.
  NextOutcome Next();
  // The check of the current page (Wizard1NextClicking); false keeps the user on the page.
  bool NextClicking();
  void Back();

  // ---- page1, page2 ----
  std::string Memo1a, Memo1b, Label2a, Label4a;
  // listDataInfo's rows (name, value) below its header.
  std::vector<std::pair<std::string, std::string>> DataInfo;
  // The button "データ選択を開く".
  void DataSentakuClick();
  // The loop of the selection dialog and the connection: 1 a data set was chosen and connected.
  int SelectAndConnectData();
  // The four rows of the connected data set.
  static std::vector<std::pair<std::string, std::string>> DataInfoRows();

  // ---- page3 ----
  balance::TxKikanPanel16 Kikan;
  int StartSlot = 0, LastSlot = 15;
  bool KikanCommentVisible = false;
  // The page's groups from the top, the shown ones only.
  std::vector<std::string> Page3Groups = {kPeriodGroup, kTaxGroup};
  bool TaxGroupEnabled = true;
  bool TaxExcludedChecked = false;  // "税抜き", else "税込み"
  bool OperatingIncomeChecked = true;  // "営業所得用", else "その他所得用"
  std::string UtiwakeCaption = kWageDetailCaption;  // checkSinkokuUtiwake
  bool UtiwakeChecked = false;
  std::string Label3a = "計算条件を指定してください。";
  std::string Label3b = "計算条件が正しく指定されているか確認し、[次へ]をクリックしてください。";
  // After every completed selection on the selector.
  void KikanMouseUp();

  // ---- page9 ----
  THojinZeiKabunusiSihonHendouKeisansyo Calculator;
  bool SakuseiChecked = true, SakuseiEnabled = true, NoticeVisible = false;
  bool PrepareEquityPage();
  std::vector<THojinZeiWariateItem>& Items(bool accounts) { return accounts ? Calculator.AccountItems : Calculator.ChangeReasons; }
  // The grid's header texts.
  std::pair<std::string, std::string> GridHeader(bool accounts) const;
  // Double-click on item row `item`: false when the user declined to assign a row without a name.
  bool ConfirmAssign(bool accounts, size_t item);
  void Assign(bool accounts, size_t item, int32_t index);
  // The Delete key on an item row.
  void Unassign(bool accounts, size_t item);

  // ---- page4 ----
  std::string OutputEdit;  // Edit4a
  // The file Edit4a names: a name without a folder is in the Documents folder.
  std::string OutputFile() const;

  // ---- page5 ----
  std::vector<std::string> Summary;  // Memo5b's lines
  void BuildSummary();
  // Finish: the file built and the outcome told; the WizardResult is set. Close, or Stay (on the last
  // page, or back on the file page after a failure).
  NextOutcome Finish();

  // Set by the window (the progress dialog is the main window's, TForm1Logic::ShowProgress).
  std::function<void(FocusTarget)> SetFocus;

 private:
  void RemovePage(WizardPage page);
  bool CheckDataPage();
  bool CheckPeriodPage();
  bool CheckFilePage();
  bool CheckEquityPage();
  void ApplyPeriodRule(const char* midYearText);
  std::string MonthText(int cell, bool shortForm) const;

  TForm1Logic& form_;
  std::vector<WizardPage> pages_;
  int current_ = 0;
  std::string nextCaption_ = "次へ(&N) >";
  int kaisiNo_ = 1;
  std::string remembered_;  // DataPath when the selection loop began
  std::string replaceAllowed_;  // the file and company whose replacement the user allowed
};

}  // namespace rendo::wizard
