/*
 * Holds the export wizard's state and rules apart from its widgets. This covers the page list, the
 * current index, the texts and check states the window shows, and the check each page runs when
 * Next is pressed. SetUpPages must run first: it picks the pages and texts from the frame's Kind
 * and from whether the wizard was launched. Next runs the current page's check and then either
 * moves forward or, on the last page, calls Finish. The data page connects and validates an
 * accounting data set, and later pages adjust periods and assignments. BuildSummary copies the
 * choices into the frame that FinishExport writes out.
 */
#include "wizard/wizard_logic.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unistd.h>

#include "app/hooks.h"
#include "app/system_def.h"
#include "app/version.h"
#include "balance/japanese_calendar.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "linkage/reader.h"
#include "platform/error_text.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "selection/data_list.h"
#include "statements/equity_assignments_file.h"
#include "pipeline/export_road.h"

namespace rendo::wizard {

namespace {

namespace fs = std::filesystem;

// The Next button shows this caption on every page except the last, which shows kFinishText.
constexpr const char* kNextText = "次へ(&N) >";
constexpr const char* kFinishText = "完了(&F)";

// Formats into a 256-byte buffer; snprintf cuts longer results, so the string returned is at most
// 255 bytes.
template <typename... Args>
std::string Printf(const char* pattern, Args... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, pattern, args...);
  return buffer;
}

// HJ and RC are the kinds that get the equity page, the corporate period rule and the corporate
// restriction notes.
bool Corporate(const std::string& kind) { return kind == "HJ" || kind == "RC"; }
// The _G kinds cover the whole year: they have no conditions page, and the summary takes StartSlot
// and LastSlot as the period.
bool WholeYearKind(const std::string& kind) { return kind == "HJ_G" || kind == "ST_G" || kind == "RC_G"; }

bool Wareki() { return db::SysDef().WarekiDates(); }

// The Western form pads month and day to width 2 with spaces, e.g. 1 April 2024 gives "2024年 4月
// 1日".
std::string LongDate(const Date& d) {
  if (!Wareki()) return Printf("%4d年%2d月%2d日", d.Year(), d.Month(), d.Day());
  balance::TWarekiRec w = balance::DateToWareki(d);
  return Printf("%s %2d年%2d月%2d日", w.name.c_str(), w.year, w.month, w.day);
}

std::string MonthForm(const Date& d, bool shortForm) {
  if (Wareki()) {
    balance::TWarekiRec w = balance::DateToWareki(d);
    return Printf("%s %2d年%2d月", w.name.c_str(), w.year, w.month);
  }
  // %.2d on Year() % 100 keeps a leading zero, e.g. 2005 gives "05年". The short form applies only
  // to Western dates.
  if (shortForm) return Printf("%.2d年%2d月", d.Year() % 100, d.Month());
  return Printf("%4d年%2d月", d.Year(), d.Month());
}

std::string SlashDate(const Date& d) {
  if (!Wareki()) return d.Format("yyyy/mm/dd");
  balance::TWarekiRec w = balance::DateToWareki(d);
  return Printf("%s %.2d/%.2d/%.2d", w.name.c_str(), w.year, w.month, w.day);
}

// The folder part of a path with its trailing separator ("/" for "/a.xml", "" for "a.xml").
std::string FolderWithSeparator(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Casts to unsigned char first, because std::tolower is undefined for negative values other than
// EOF, and bytes above 0x7F are negative as signed char.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// Lines are separated with \r, as in every message text built in this file.
std::string SystemDriveRefusalText(const std::string& systemDrive) {
  return "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(" + systemDrive + ")直下にﾌｧｲﾙは指定できません。" + "\r" +
         "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。" + "\r";
}

std::string DataVersionRetryText(const std::string& minimumVersion) {
  return std::string("このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:") + minimumVersion +
         "以降のデータを選択して下さい。" + "\r" + "\r" + "データ選択画面を開き、別のデータを選択しますか？" + "\r";
}

// Builds newline-separated key=value lines for the data selection process. Kinds 1 and 2 add
// DataType (-13 for 1, 2 for 2) and CodeType=0. Kind 0 always sends DataVerMajor=10; other kinds
// send the frame's value. E.g. kind 2 with "12" gives SyoriType=3, JyokenSet=1, DataType=2,
// CodeType=0, DataVerMajor=12.
std::string DataSelectionParams(int32_t selectionKind, const std::string& dataVerMajor) {
  std::string lines = Printf("SyoriType=%d", 3) + "\n" + "JyokenSet=1\n";
  if (selectionKind == 1 || selectionKind == 2)
    lines += Printf("DataType=%d", selectionKind == 1 ? -13 : 2) + "\n" + Printf("CodeType=%d", 0) + "\n";
  return lines + "DataVerMajor=" + (selectionKind == 0 ? std::string("10") : dataVerMajor);
}

// Returns empty when the file's folder exists, is a directory and is writable and searchable;
// otherwise it returns a message naming the folder and the error. The trailing separator is
// dropped except at the root: "/a/b.xml" checks "/a", "/b.xml" checks "/", and a bare name checks
// ".".
std::string OutputFolderRefusal(const std::string& file) {
  std::string folder = FolderWithSeparator(file);
  if (folder.size() > 1) folder.pop_back();
  if (folder.empty()) folder = ".";
  std::error_code code;
  fs::file_status status = fs::status(folder, code);
  if (!code && !fs::is_directory(status)) code = std::make_error_code(std::errc::not_a_directory);
  // access() sets errno on failure, and that value becomes the reported code.
  if (!code && ::access(folder.c_str(), W_OK | X_OK) != 0) code = std::error_code(errno, std::generic_category());
  if (!code) return "";
  return "中間ﾌｧｲﾙを保存するﾌｫﾙﾀﾞに書き込めません。\r" + folder + "\r" + FileErrorText(code) + "\r" +
         "別のﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
}

// Returns empty when nothing is at path, when path is a directory, or when it is a linkage file of
// the same company. Otherwise it returns the overwrite question, naming the other company when the
// file carries one.
std::string ReplacementQuestion(const std::string& path, const std::string& companyName) {
  std::error_code ec;
  if (!fs::exists(path, ec) || fs::is_directory(path, ec)) return "";
  std::string company;
  bool linkage = false;
  // A linkage file is small; anything much larger is not one and is not read.
  auto size = fs::file_size(path, ec);
  // A failed size lookup also skips reading, so such a file counts as not a linkage file.
  if (!ec && size <= kLargestLinkageFile) {
    try {
      LinkageElement root = ReadLinkageFile(path);
      const LinkageElement* basic = root.Child("BASIC");
      const LinkageElement* name = basic ? basic->Child("KOMONSAKINAME") : nullptr;
      // A file counts as a linkage file only with a REPORT root that holds SYSTEM and
      // BASIC/KOMONSAKINAME.
      if (root.Name == "REPORT" && root.Child("SYSTEM") && name) {
        linkage = true;
        company = name->Text;
      }
    } catch (const std::exception&) {
      // Not readable as a linkage file.
    }
  }
  // A linkage file with an empty company name counts as foreign unless companyName is empty too;
  // it then gets the plain "already exists" question.
  if (linkage && company == companyName) return "";
  const std::string ask = "\r上書きしてもよろしいですか？\r";
  if (linkage && !company.empty())
    return "ファイル「" + path + "」には、\r別の会社「" + company + "」の中間ファイルが保存されています。" + ask;
  return "ファイル「" + path + "」は既に存在します。" + ask;
}

TWizardLogic::TWizardLogic(TForm1Logic& form) : form_(form) {}

// Maps each page to its design name; None and any value outside the switch give "".
const char* PageName(WizardPage page) {
  switch (page) {
    case WizardPage::None: return "";
    case WizardPage::Introduction: return "page1";
    case WizardPage::Data: return "page2";
    case WizardPage::Conditions: return "page3";
    case WizardPage::OverviewForm: return "page10";
    case WizardPage::Equity: return "page9";
    case WizardPage::File: return "page4";
    case WizardPage::Confirmation: return "page5";
  }
  return "";
}

// ---- Page set and navigation ----------------------------------------------------------------------

void TWizardLogic::SetUpPages() {
  // The design's page6, page7 and page8 are removed in every configuration: they are not made.
  pages_ = {WizardPage::Introduction, WizardPage::Data,  WizardPage::Conditions,  WizardPage::OverviewForm,
            WizardPage::Equity,       WizardPage::File, WizardPage::Confirmation};
  // Set up again from the first page, so calling this resets navigation.
  current_ = 0;
  nextCaption_ = kNextText;
  THojinZeiDataExport& frame = *form_.Frame;
  const std::string& kind = frame.Kind;
  // Equity stays only for corporate kinds, Conditions goes for whole-year kinds, OverviewForm
  // stays only for UG_G, and File goes when launched.
  if (!Corporate(kind)) RemovePage(WizardPage::Equity);
  if (WholeYearKind(kind)) RemovePage(WizardPage::Conditions);
  if (kind != "UG_G") RemovePage(WizardPage::OverviewForm);
  if (form_.Launched()) RemovePage(WizardPage::File);

  if (!form_.Launched()) {
    // The inner FormatS fills the program name, and the outer one fills the target name into the
    // second %s.
    Memo1a = FormatS(FormatS("『%s』から『%s』へデータを連動させるための", frame.ProgramName), frame.TargetName) +
             "\n中間ファイルを作成します。";
    Label4a = FormatS("連動先となる『%s』で使用する中間ファイルを指定します。", frame.TargetName);
  } else {
    Memo1a = FormatS(FormatS("『%s』から『%s』へデータの連動をおこないます。", frame.ProgramName), frame.TargetName);
  }
  Memo1b = FormatS("『%s』が起動している場合は終了してください。", frame.ProgramName) + "\n\n\n\n\n\n" +
           "作成を始めるには[次へ]をクリックしてください。";
  Label2a = "連動元となる対象データを「データ選択を開く」ボタンを押して指定します。";
  OutputEdit = frame.OutputPath;

  // Corporate kinds fix the period start and begin with the equity statement checked. SY lets the
  // start move and shows only the period group. ST shows three groups with the breakdown
  // unchecked.
  if (Corporate(kind)) {
    Kikan.SetKikanMove(false);
    SakuseiChecked = true;
  } else if (kind == "SY") {
    Kikan.SetKikanMove(true);
    Page3Groups = {kPeriodGroup};
  } else if (kind == "ST") {
    Page3Groups = {kPeriodGroup, kTaxGroup, kTargetGroup};
    UtiwakeChecked = false;
  }
  // The frame keeps a pointer to this object's Calculator, not a copy, so edits on the equity page
  // reach the export.
  frame.Calculator = &Calculator;
}

void TWizardLogic::RemovePage(WizardPage page) {
  // Erase-remove drops every occurrence of the page; removing a page not in the list changes
  // nothing.
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
}

bool TWizardLogic::HasPage(WizardPage page) const {
  return std::find(pages_.begin(), pages_.end(), page) != pages_.end();
}

// Returns Refused and keeps the index when the page check fails. On the last page it finishes
// instead of moving.
NextOutcome TWizardLogic::Next() {
  if (!NextClicking()) return NextOutcome::Refused;
  if (OnLastPage()) return Finish();
  ++current_;
  // After a forward move the caption reads Finish exactly when the new page is the last one.
  nextCaption_ = OnLastPage() ? kFinishText : kNextText;
  // Arriving at the data page with nothing chosen moves focus to the data button, but only if the
  // window set the SetFocus callback.
  if (CurrentPage() == WizardPage::Data && DataInfo.empty() && SetFocus) SetFocus(FocusTarget::DataButton);
  return NextOutcome::Moved;
}

void TWizardLogic::Back() {
  // On the first page Back does nothing.
  if (current_ == 0) return;
  --current_;
  // After a step back the page cannot be the last one, so the caption is always Next.
  nextCaption_ = kNextText;
  if (CurrentPage() == WizardPage::Data && DataInfo.empty() && SetFocus) SetFocus(FocusTarget::DataButton);
}

// Pages with no check (introduction, overview form, confirmation) always let Next through.
bool TWizardLogic::NextClicking() {
  switch (CurrentPage()) {
    case WizardPage::Data: return CheckDataPage();
    case WizardPage::Conditions: return CheckPeriodPage();
    case WizardPage::File: return CheckFilePage();
    case WizardPage::Equity: return CheckEquityPage();
    default: break;
  }
  return true;
}

// ---- page2: data selection -------------------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> TWizardLogic::DataInfoRows() {
  const db::TAccInfoRec& a = db::AccInfo();
  std::vector<std::pair<std::string, std::string>> rows;
  // The code name is appended after a slash only when it is not empty.
  rows.emplace_back("データ区分", a.CodeName.empty() ? a.DataKindName : a.DataKindName + "／" + a.CodeName);
  // DataType 1 adds a company row and 2 a data-name row, both from Shougou; other types add
  // neither.
  if (a.DataType == 1) rows.emplace_back("会社名", a.Shougou);
  if (a.DataType == 2) rows.emplace_back("データ名", a.Shougou);
  rows.emplace_back("会計年度", Printf("%d期", a.Nendo));
  rows.emplace_back("会計期間", SlashDate(a.Kishu) + " ～ " + SlashDate(a.Kimatu));
  return rows;
}

void TWizardLogic::DataSentakuClick() {
  auto& def = app::SystemDef();
  // Any data set already connected is disconnected and handed back to the share before the
  // selection process runs.
  if (form_.DataConnected) {
    db::DM().AccDatDisConnect(def.DataPath, db::OnClose::WriteInfo);
    form_.DataConnected = false;
    form_.StoreSharedData();
  }
  if (SelectAndConnectData() == 1) {
    DataInfo = DataInfoRows();
    if (Corporate(form_.Frame->Kind)) {
      try {
        // A failure to restore the assignment file is shown, but the new selection stays in place.
        RestoreAssignmentFile(AssignmentFilePath());
      } catch (const std::exception& e) {
        ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
      }
    }
  }
  // An empty path after selection clears the rows, so CheckDataPage refuses to move on.
  if (def.DataPath.empty()) DataInfo.clear();
}

// Loops until a data set is connected and validated, or until the user gives up. Each pass
// launches the selection process, maps the local path to its share, receives the shared copy, then
// connects and checks the info, the authority and the version. Returns the last launch's result
// when a data set passes. It returns 0 with an empty DataPath when the user cancels a retry.
int TWizardLogic::SelectAndConnectData() {
  auto& def = app::SystemDef();
  db::TDM& dm = db::DM();
  THojinZeiDataExport& frame = *form_.Frame;
  int result = 0;
  def.DataVersion.clear();
  // The path in effect before the dialog; passes that fail fall back to it.
  remembered_ = def.DataPath;
  bool firstPass = true;
  // The folder whose shared copy could not be received: a cancelled dialog does not try it again.
  std::string notReceived;
  const std::string params = DataSelectionParams(frame.SelectionKind, frame.DataVerMajor);
  for (;;) {
    const auto& launch = app::ProcessHooks().LaunchHook;
    // A missing hook counts as a failed launch (-1).
    int launched = launch ? launch(kDataSelectionProcess, 1, params) : -1;
    if (launched == 1) {
      result = 1;
    } else {
      result = 0;
      // Only later passes put the earlier path back; on the first pass DataPath stays as the
      // launch left it.
      if (!firstPass) def.DataPath = remembered_;
      // If the fallback path is the folder whose shared copy failed, the loop stops with no data
      // instead of trying it again.
      if (!notReceived.empty() && selection::SamePath(def.DataPath, notReceived)) {
        def.DataPath.clear();
        return 0;
      }
    }
    // A blank path ends the loop with the launch result and nothing connected.
    if (Trim(def.DataPath).empty()) return result;

    std::string sharePath;
    int32_t kyoyuLock = 0, netDrive = 0;
    // If the path cannot be mapped, the user is asked; OK retries from the earlier path, and
    // Cancel clears the path and returns 0.
    if (!form_.DataList().ConvLocalPathToSharePath(def.DataPath, sharePath, kyoyuLock, netDrive)) {
      if (ShowMessageBox(MsgType::Confirmation, MsgButtons::OkCancel, kSharePathRetryText) != MsgResult::Ok) {
        def.DataPath.clear();
        return 0;
      }
      def.DataPath = remembered_;
      continue;
    }
    const std::string chosen = def.DataPath;
    // A failed receive remembers the chosen folder and reopens the selection with the earlier
    // path.
    if (form_.ReceiveSharedData(remembered_) != selection::ShareResult::Done) {
      notReceived = chosen;
      def.DataPath = remembered_;
      continue;
    }

    // Closed on every way out of the attempt; a store-back opens its own progress inside it.
    ProgressScope progress(form_, "接続中", "会計データに接続中です…");
    MsgResult answer = MsgResult::Ok;
    bool failed = true;
    // Connecting marks the data set in use (InUse::Mark), so each failure branch below that had
    // connected disconnects again.
    form_.DataConnected = dm.fnAccDatConnected(def.HostName, def.DataPath, db::InUse::Mark);
    if (!form_.DataConnected) {
      answer = ShowMessageBox(MsgType::Confirmation, MsgButtons::OkCancel, kConnectRetryText);
    } else if (!db::fnGetAccInfo()) {
      answer = ShowMessageBox(MsgType::Confirmation, MsgButtons::OkCancel, kConnectRetryText);
      // Not left open and marked in use behind the user's back.
      dm.AccDatDisConnect(def.DataPath, db::OnClose::WriteInfo);
      form_.DataConnected = false;
    } else if (db::TAuthority authority = dm.CheckDataAuthority(); authority != db::TAuthority::Granted) {
      // A check that failed was reported as the database error it is, not as a refusal.
      answer = ShowMessageBox(MsgType::Confirmation, MsgButtons::OkCancel,
                              authority == db::TAuthority::Failed ? kConnectRetryText : kAuthorityRetryText);
      dm.AccDatDisConnect(def.DataPath, db::OnClose::WriteInfo);
      form_.DataConnected = false;
    } else {
      def.DataVersion = dm.fnGetDataBaseVer();
      // The data set must reach the frame's minimum version; an older one is refused with the
      // version named.
      if (!app::CheckVersion(def.DataVersion, frame.MinimumVersion)) {
        answer = ShowMessageBox(MsgType::Confirmation, MsgButtons::OkCancel, DataVersionRetryText(frame.MinimumVersion));
        dm.AccDatDisConnect(def.DataPath, db::OnClose::WriteInfo);
        form_.DataConnected = false;
      } else {
        failed = false;
      }
    }
    // On success the connection stays open, and the progress closes when the scope ends.
    if (!failed) return result;
    // The data set this attempt could not use goes back to the share (when it was received), whether
    // the user tries another one or gives up.
    form_.StoreSharedData();
    // Ended before the user's answer decides between returning and launching the selection again.
    progress.End();
    if (answer != MsgResult::Ok) {
      def.DataPath.clear();
      return 0;
    }
    // From now on a cancelled launch falls back to remembered_.
    firstPass = false;
  }
}

// Refuses when no data set is selected. Otherwise it takes the start and last slots from the
// accounting info, seeds the period control when the conditions page exists, and copies the data
// set to the frame. It then sets up the state the later pages need for the kind.
bool TWizardLogic::CheckDataPage() {
  auto& def = app::SystemDef();
  if (def.DataPath.empty() || DataInfo.empty()) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kNoDataSelectedText);
    if (SetFocus) SetFocus(FocusTarget::DataButton);
    return false;
  }
  const db::TAccInfoRec& a = db::AccInfo();
  THojinZeiDataExport& frame = *form_.Frame;
  const std::string& kind = frame.Kind;
  StartSlot = balance::MonthToSlot(a.KaisiNo);
  LastSlot = balance::ClosingSlotAfter(a.Sime, a.Kimatu, a.Kishu);
  kaisiNo_ = a.KaisiNo;
  if (HasPage(WizardPage::Conditions)) {
    Kikan.SetKikanDates(a.Sime, a.Kishu, a.Kimatu, a.Kaisi);
    Kikan.SetStno(StartSlot);
    Kikan.SetEdno(LastSlot);
    // TaxDefuh 0 or 1 sets the tax-excluded box; any other value leaves the box as it was.
    if (a.TaxDefuh == 0) TaxExcludedChecked = false;
    if (a.TaxDefuh == 1) TaxExcludedChecked = true;
  }
  CopyDataSetToFrame(frame, def.DataPath);
  // ST kinds need DataType 2. The refusal comes after the frame has already been given the data
  // set.
  if ((kind == "ST" || kind == "ST_G") && a.DataType != 2) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kNotIndividualText);
    return false;
  }
  if (kind == "ST_G") frame.Rounding = a.SdaiHasuu1;
  if (kind == "ST") {
    Label3a = "連動情報を指定してください。";
    TaxGroupEnabled = false;
    OperatingIncomeChecked = true;
    // IncomeKind 1 or 2 shows the income group. 3 or 4 hides it: 4 takes the income-detail caption
    // and 3 the wage-detail one. Other values keep the groups set in SetUpPages.
    if (frame.IncomeKind == 1 || frame.IncomeKind == 2) {
      Page3Groups = {kIncomeGroup, kTaxGroup, kTargetGroup};
      UtiwakeCaption = kWageDetailCaption;
    } else if (frame.IncomeKind == 3 || frame.IncomeKind == 4) {
      Page3Groups = {kTaxGroup, kTargetGroup};
      UtiwakeCaption = frame.IncomeKind == 4 ? kIncomeDetailCaption : kWageDetailCaption;
    }
    Label3b = "正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。";
  }
  if (Corporate(kind)) {
    KikanCommentVisible = true;
    // For corporate kinds, a failure to load the equity data blocks Next.
    if (!PrepareEquityPage()) return false;
  }
  // A launched whole-year wizard has neither a conditions page nor a file page, so its summary is
  // built here.
  if (form_.Launched() && WholeYearKind(kind)) BuildSummary();
  return true;
}

// ---- page3: calculation conditions -----------------------------------------------------------------

void TWizardLogic::ApplyPeriodRule(const char* midYearText) {
  // The notice is shown only when ApplyCorporatePeriodRule returns true.
  if (balance::ApplyCorporatePeriodRule(Kikan, StartSlot, kaisiNo_))
    ShowMessageBox(MsgType::Information, MsgButtons::Ok, midYearText);
}

bool TWizardLogic::CheckPeriodPage() {
  const std::string& kind = form_.Frame->Kind;
  if (Corporate(kind)) ApplyPeriodRule(kMidYearFullYearNotice);
  // For SY a start on a closing slot moves back one slot.
  if (kind == "SY" && balance::IsClosingSlot(Kikan.Stno())) Kikan.SetStno(Kikan.Stno() - 1);
  // A launched wizard has no file page, so the summary is built here instead.
  if (form_.Launched()) BuildSummary();
  return true;
}

void TWizardLogic::KikanMouseUp() {
  const std::string& kind = form_.Frame->Kind;
  // When the start may not move, a click snaps it back to StartSlot.
  if (!Kikan.KikanMove()) Kikan.SetStno(StartSlot);
  if (Corporate(kind)) ApplyPeriodRule(kMidYearOnClickText);
  if (kind == "SY" && balance::IsClosingSlot(Kikan.Stno())) Kikan.SetStno(Kikan.Stno() - 1);
  // For UG_G an end at LastNo()-1 jumps to slot 15. An end of 14 or less moves forward when the
  // next slot is a closing slot, e.g. 5 becomes 6 when 6 is one.
  if (kind == "UG_G") {
    if (Kikan.Edno() == Kikan.LastNo() - 1)
      Kikan.SetEdno(15);
    else if (Kikan.Edno() <= 14 && balance::IsClosingSlot(Kikan.Edno() + 1))
      Kikan.SetEdno(Kikan.Edno() + 1);
  }
}

// ---- page9: equity statement assignments -----------------------------------------------------------

bool TWizardLogic::PrepareEquityPage() {
  // DataType 3 turns the equity statement off, disables its box and clears both lists; the page
  // then passes without loading anything.
  if (db::AccInfo().DataType == 3) {
    SakuseiChecked = false;
    SakuseiEnabled = false;
    NoticeVisible = true;
    Calculator.AccountItems.clear();
    Calculator.ChangeReasons.clear();
    return true;
  }
  SakuseiEnabled = true;
  NoticeVisible = false;
  auto& def = app::SystemDef();
  // Loading the lists needs a connection, so one is made if none is open.
  if (!form_.DataConnected) form_.DataConnected = db::DM().fnAccDatConnected(def.HostName, def.DataPath, db::InUse::Mark);
  if (!Calculator.LoadAccountItems() || !Calculator.LoadChangeReasons()) return false;
  try {
    Calculator.LoadAssignments(AssignmentFilePath());
  } catch (const std::exception& e) {
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, e.what());
    return false;
  }
  // The box follows the saved SakuseiKubun: only 1 checks it.
  SakuseiChecked = Calculator.SakuseiKubun == 1;
  Calculator.ApplyAutomaticMatching();
  return true;
}

std::pair<std::string, std::string> TWizardLogic::GridHeader(bool accounts) const {
  const std::string& program = form_.Frame->ProgramName;
  if (accounts) return {program + "　印刷名称", "法人税のカルデン　使用できる勘定科目"};
  return {program + "　変動事由", "法人税のカルデン　使用できる変動事由"};
}

bool TWizardLogic::ConfirmAssign(bool accounts, size_t item) {
  const auto& items = Items(accounts);
  // An index outside the list is refused without a box.
  if (item >= items.size()) return false;
  // A blank source name, judged after TrimWide, needs a Yes before it may be assigned.
  if (!TrimWide(items[item].SourceName).empty()) return true;
  return ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNo, kBlankSourceNameQuestion) == MsgResult::Yes;
}

void TWizardLogic::Assign(bool accounts, size_t item, int32_t index) {
  auto& items = Items(accounts);
  if (item >= items.size()) return;
  items[item].AssignedIndex = index;
  // at() throws std::out_of_range for an index past the name list, after AssignedIndex has already
  // been set.
  items[item].AssignedName = accounts ? ItemNames.at(index) : ReasonNames.at(index);
}

void TWizardLogic::Unassign(bool accounts, size_t item) {
  auto& items = Items(accounts);
  if (item >= items.size()) return;
  items[item].AssignedName.clear();
  // An AssignedIndex of -1 marks the item as unassigned.
  items[item].AssignedIndex = -1;
}

bool TWizardLogic::CheckEquityPage() {
  // SakuseiKubun follows the box before any check; an unchecked box always passes.
  Calculator.SakuseiKubun = 0;
  if (!SakuseiChecked) return true;
  Calculator.SakuseiKubun = 1;
  std::string refusal = Calculator.AssignmentRefusal();
  if (refusal.empty()) return true;
  ShowMessageBox(MsgType::Warning, MsgButtons::Ok, refusal);
  return false;
}

// ---- page4: the file ------------------------------------------------------------------------------

bool TWizardLogic::CheckFilePage() {
  // A path with no file name part, e.g. one ending in a separator, counts as empty.
  if (OutputEdit.empty() || ExtractFileName(OutputEdit).empty()) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, kNoOutputFileText);
    nextCaption_ = kNextText;
    return false;
  }
  // The system drive gets a trailing slash so it compares with the folder part, ignoring ASCII
  // case. E.g. drive "/" and output "/x.xml" both give "/", and the output is refused.
  std::string drive = form_.SystemDrive;
  if (drive.empty() || drive.back() != '/') drive += '/';
  if (Lower(FolderWithSeparator(OutputEdit)) == Lower(drive)) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, SystemDriveRefusalText(form_.SystemDrive));
    nextCaption_ = kNextText;
    return false;
  }
  // A folder that does not exist or cannot be written is told here, not by a failed Finish.
  const std::string file = OutputFile();
  if (std::string refusal = OutputFolderRefusal(file); !refusal.empty()) {
    ShowMessageBox(MsgType::Warning, MsgButtons::Ok, refusal);
    nextCaption_ = kNextText;
    return false;
  }
  // Another company's file, or a file that is not a linkage file, is replaced only when the user says so
  // (asked once for the file and the company).
  const std::string allowed = file + '\n' + form_.Frame->CompanyName;
  if (allowed != replaceAllowed_) {
    std::string question = ReplacementQuestion(file, form_.Frame->CompanyName);
    if (!question.empty()) {
      if (ShowMessageBox(MsgType::Confirmation, MsgButtons::YesNoDefaultNo, question) != MsgResult::Yes) {
        nextCaption_ = kNextText;
        return false;
      }
      replaceAllowed_ = allowed;
    }
  }
  // The summary is built only after every check has passed.
  BuildSummary();
  return true;
}

std::string TWizardLogic::OutputFile() const {
  // A bare name is joined to InitialFileDir; any path holding a '/' is used as typed.
  return FolderWithSeparator(OutputEdit).empty() ? JoinPath(form_.InitialFileDir, OutputEdit) : OutputEdit;
}

// ---- page5: summary and Finish ---------------------------------------------------------------------

std::string TWizardLogic::MonthText(int cell, bool endOfRange) const {
  const THojinZeiDataExport& frame = *form_.Frame;
  // When LastNo is not 15, an end cell equal to LastNo steps back one cell before its month is
  // looked up.
  if (endOfRange && Kikan.LastNo() != 15 && cell == Kikan.LastNo()) --cell;
  // The cell is clamped to 0 through 15 before indexing kMonthOfSlot; that ordinal minus one
  // selects the month closing date.
  int ordinal = balance::kMonthOfSlot[std::clamp(cell, 0, 15)];
  return MonthForm(balance::MonthClosingDate(ordinal - 1, frame.ClosingDay, frame.StartDate), endOfRange);
}

void TWizardLogic::BuildSummary() {
  THojinZeiDataExport& frame = *form_.Frame;
  const std::string& kind = frame.Kind;
  std::vector<std::string>& s = Summary;
  s.clear();
  s.push_back("【連動元情報】");
  s.push_back(" 会社名        : " + frame.CompanyName);
  // A fiscal year of 0 or less is shown as "-".
  s.push_back(frame.FiscalYear > 0 ? Printf(" 会計年度      : %d 期", frame.FiscalYear) : " 会計年度      : - 期");
  s.push_back(" 会計期間      : " + LongDate(frame.StartDate) + " ～ " + LongDate(frame.EndDate));

  if (kind == "SY") {
    const char* method = frame.StackMethod ? "積上方式" : "原則方式";
    s.insert(s.end(), {"", "【ﾃﾞｰﾀ区分】", std::string(" 法人個人区分  : ") + (frame.DataType == 2 ? "個人" : "法人"),
                       std::string(" 課税区分      : ") + (frame.SimplifiedTax ? "簡易" : "原則"),
                       std::string(" 売上税額計算  : ") + method});
    if (!frame.SimplifiedTax) s.push_back(std::string(" 仕入税額計算  : ") + method);
  } else if (kind == "ST") {
    static const char* const kIncome[] = {"営業所得用", "その他所得用", "不動産所得用", "農業所得用"};
    const bool incomeShown = std::find(Page3Groups.begin(), Page3Groups.end(), kIncomeGroup) != Page3Groups.end();
    // This writes back to the frame: kinds 1 and 2 become 1 or 2 from the operating-income box,
    // but only when the income group is shown.
    if ((frame.IncomeKind == 1 || frame.IncomeKind == 2) && incomeShown) frame.IncomeKind = OperatingIncomeChecked ? 1 : 2;
    frame.IncludeBreakdown = UtiwakeChecked;
    s.insert(s.end(), {"", "【ﾃﾞｰﾀ区分】"});
    // IncomeKind indexes kIncome minus one; values outside 1 to 4 add no row.
    if (frame.IncomeKind >= 1 && frame.IncomeKind <= 4) s.push_back(std::string(" 所得種類      : ") + kIncome[frame.IncomeKind - 1]);
  }

  // Whole-year kinds take StartSlot to LastSlot, with the last period equal to the end. Other
  // kinds take the control's slots and the tax choice.
  if (WholeYearKind(kind)) {
    frame.StartPeriod = StartSlot;
    frame.EndPeriod = frame.LastPeriod = LastSlot;
  } else {
    frame.StartPeriod = Kikan.Stno();
    frame.EndPeriod = Kikan.Edno();
    frame.LastPeriod = Kikan.LastNo();
    frame.TaxExcluded = TaxExcludedChecked ? 1 : 0;
    s.insert(s.end(), {"", "【計算条件】"});
    // When start and end are the same slot, only one month is shown.
    if (Kikan.Stno() == Kikan.Edno())
      s.push_back(" 計算対象期間  : " + MonthText(Kikan.Stno(), false));
    else
      s.push_back(" 計算対象期間  : " + MonthText(Kikan.Stno(), false) + " ～ " + MonthText(Kikan.Edno(), true));
    // SY lists no tax-inclusion line.
    if (kind != "SY") s.push_back(frame.TaxExcluded == 1 ? " 消費税計算区分: 税抜き" : " 消費税計算区分: 税込み");
  }

  // Only a wizard that was not launched sets the output path and lists it.
  if (!form_.Launched()) {
    // A name without a folder is the file of that name in the Documents folder, where it is written.
    frame.OutputPath = OutputFile();
    s.insert(s.end(), {"", "【中間ﾌｧｲﾙ】", " " + frame.OutputPath});
  }

  if (Corporate(kind)) {
    s.insert(s.end(), {"", "【制限事項】", " １）法人決算書＞個別注記表タブ＞テンプレートで「カルデン連動」選択時に限り、",
                       " 　　個別注記表の連動をおこないます。"});
  } else if (kind == "SY") {
    s.insert(s.end(), {"", "【制限事項】", " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。"});
    if (!frame.SimplifiedTax) {
      // The prefix SY13 gets a shorter restriction list than the other SY prefixes.
      if (frame.Prefix != "SY13")
        s.insert(s.end(), {" ２）以下の輸入消費税区分は連動をおこないません。", "       521～523　課税輸入",
                           "       571～573　課税輸入返還", "       721～723　課税輸入", "       771～773　課税輸入返還",
                           " ３）付表２の項目⑬の金額については連動をおこないません。"});
      else
        s.push_back(" ２）付表２の項目⑩、⑪の金額については連動をおこないません。");
    }
  }
}

namespace {

// Boxes shown while the progress dialog is up end it first.
class ProgressEndingMessages : public IMessageService {
 public:
  ProgressEndingMessages(std::shared_ptr<IMessageService> inner, std::function<void()> end)
      : inner_(std::move(inner)), end_(std::move(end)) {}
  // Every box first ends the progress, so the box is not hidden behind or blocked by the progress
  // dialog.
  MsgResult Show(MsgType type, MsgButtons buttons, const std::string& text) override {
    end_();
    return inner_->Show(type, buttons, text);
  }
  MsgResult ShowTitled(MsgType type, MsgButtons buttons, const std::string& text, const std::string& title) override {
    end_();
    return inner_->ShowTitled(type, buttons, text, title);
  }

 private:
  std::shared_ptr<IMessageService> inner_;
  std::function<void()> end_;
};

// A message service for a scope; the previous one comes back at its end, also on an exception.
class ScopedMessageService {
 public:
  // previous_ is initialised before this body runs, so it captures the service being replaced.
  explicit ScopedMessageService(std::shared_ptr<IMessageService> service) { SetMessageService(std::move(service)); }
  ~ScopedMessageService() { SetMessageService(previous_); }
  ScopedMessageService(const ScopedMessageService&) = delete;
  ScopedMessageService& operator=(const ScopedMessageService&) = delete;

 private:
  // Restored in the destructor, including when the scope is left by an exception.
  std::shared_ptr<IMessageService> previous_ = MessageService();
};

}  // namespace

// Runs the export with a progress dialog that is made only when FinishExport calls back. Boxes
// before that call find progress empty and end nothing. Records the caller result and decides
// whether the wizard stays, returns to the file page or closes.
NextOutcome TWizardLogic::Finish() {
  // The progress dialog is ended before any box of the build and on every way out.
  std::optional<ProgressScope> progress;
  // Declared after progress, so it is destroyed first, while the lambda's reference to progress is
  // still valid.
  ScopedMessageService messages(std::make_shared<ProgressEndingMessages>(MessageService(), [&] {
    if (progress) progress->End();
  }));
  ExportOutcome outcome = FinishExport(*form_.Frame, form_.Launched(), [&] {
    progress.emplace(form_, "連動データの作成中", "連動データの作成中です…");
  });
  form_.WizardResult = CallerResult(outcome.result);
  // The written path is remembered only when the outcome reports it was written.
  if (outcome.Written()) form_.Frame->RememberedOutput = form_.Frame->OutputPath;
  // Informed keeps the wizard on the last page.
  if (outcome.result == ExportResult::Informed) return NextOutcome::Stay;
  // A failed Finish keeps the work: back to the file page for another path. A launched wizard has no
  // such page and tells its caller.
  if (form_.WizardResult == 2 && HasPage(WizardPage::File)) {
    // HasPage above guarantees find hits, so the index is always within pages_.
    current_ = static_cast<int>(std::find(pages_.begin(), pages_.end(), WizardPage::File) - pages_.begin());
    nextCaption_ = kNextText;
    return NextOutcome::Stay;
  }
  // Every other outcome closes the wizard.
  return NextOutcome::Close;
}

}  // namespace rendo::wizard
