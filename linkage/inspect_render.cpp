/*
 * Turns a parsed linkage tree into display rows and prints them as aligned text tables or as one
 * HTML page. Captions come from a fixed map of envelope and statement element names merged with
 * the notes catalogue. LinkageEnvelopeRows walks the SYSTEM and BASIC blocks, and
 * LinkageStatementRows recurses through one child of DATA. Table and HtmlTable then lay those rows
 * out. Each row holds a pointer to the element it shows, so the tree must outlive the rows built
 * from it.
 */
#include "linkage/inspect_render.h"

#include <algorithm>
#include <functional>
#include <map>
#include <regex>

#include "linkage/inspect_checks.h"
#include "linkage/notes_catalogue.h"
#include "linkage/statement_figures.h"
#include "platform/text.h"

namespace rendo {
namespace {

// Built once on first use and shared by every later LinkageLabel call.
const std::map<std::string, std::string>& Labels() {
  static const std::map<std::string, std::string> labels = [] {
    std::map<std::string, std::string> m = {
        {"SYSTEM", "システム情報"},
        {"GYOUMUPREFIX", "業務プレフィックス"},
        {"VERSION", "形式バージョン"},
        {"FUNCTIONID", "機能ID"},
        {"CONNECTEDPROGRAMVER", "連動先プログラムバージョン"},
        {"PROGRAMNAME", "プログラム名"},
        {"PROGRAMVER", "プログラムバージョン"},
        {"BASIC", "基本情報"},
        {"KOMONSAKINAME", "顧問先名"},
        {"JIGYOUNENDOFROM", "事業年度開始日"},
        {"JIGYOUNENDOTO", "事業年度終了日"},
        {"PATTERN", "表示パターン"},
        {"BS", "貸借対照表"},
        {"CA", "流動資産"},
        {"PPE", "有形固定資産"},
        {"IOA", "投資その他の資産"},
        {"Doubtful", "貸倒引当金"},
        {"DepImp", "減価償却累計額"},
        {"PL", "損益計算書"},
        {"Sales", "売上高"},
        {"Cos", "売上原価"},
        {"Sga", "販売費及び一般管理費"},
        {"HOUJINKOJINKUBUN", "法人個人区分"},
        {"KAZEIKUBUN", "課税区分"},
        {"KEIKASHOCHIKAZEISHISAN", "経過措置課税資産"},
        {"URIAGEZEIGAKUKEISAN", "売上税額計算"},
        {"SHIIREZEIGAKUKEISAN", "仕入税額計算"},
        {"AOSIROKUBUN", "青色白色区分"},
        {"SYOTOKUSYURUI", "所得の種類"},
        {"HASUU_SYOUKYAKU", "端数処理"},
        {kBalanceSheet, "貸借対照表"},
        {kIncomeStatement, "損益計算書"},
        {kCostStatement, "製造原価報告書"},
        {kEquity, "株主資本等変動計算書"},
        {kNotes, "個別注記表"},
        {kAppropriation, "利益処分計算書"},
        {"Select", "選択"},
        {"ChangesNetAssetsItem", "項目"},
        {"AccountList", "科目"},
        {"BalanceEndPreviousPeriod", "前期末残高"},
        {"ChangesItemsDuringPeriod", "当期変動額"},
        {"TotalChangesItemsDuringPeriod", "当期変動額合計"},
        {"ChangesItem", "変動事由"},
        {"Reason", "事由"},
        {"Amount", "金額"},
        {"BalanceEndCurrentPeriod", "当期末残高"},
        {"StatementTitle", "表題"},
        {"StatementAppropriationRetainedEarningsAGMApprovalDate", "承認日"},
        {"AppropriationUnappropriatedRetainedEarningsEndYearAbstract", "未処分利益の処分"},
        {"StatementAppropriationRetainedEarningsNotesAbstract", "役員"},
        {"DirectorsReportAbstract", "理事"},
        {"DirectorsReportingDate", "理事の報告日"},
        {"Directors", "理事"},
        {"DirectorTitle", "役職"},
        {"DirectorName", "氏名"},
        {"AuditorsReportAbstract", "監事"},
        {"AuditorsReportingDate", "監事の報告日"},
        {"Auditors", "監事"},
        {"AuditorTitle", "役職"},
        {"AuditorName", "氏名"},
        {"Line", "行"},
    };
    // emplace never replaces a key that is already present, so the fixed captions above win over a
    // catalogue caption for the same element name. Among catalogue rows that share an element
    // name, the first one keeps its caption.
    for (const auto& r : ChukihyoCatalogue()) m.emplace(r.XbrlKey, r.Caption);
    return m;
  }();
  return labels;
}

}  // namespace

// A Label attribute wins even over a name that Labels() knows. An element that is in neither place
// shows its raw name.
std::string LinkageLabel(const LinkageElement& e) {
  if (const std::string* label = e.Attribute("Label")) return *label;
  auto it = Labels().find(e.Name);
  return it != Labels().end() ? it->second : e.Name;
}

// Order matters: an Amount attribute, an "Item" element or a name accepted by IsEquityAmount makes
// the value an amount before the notes catalogue is consulted. An element that is absent from the
// catalogue is Text.
LinkageValue LinkageValueKind(const LinkageElement& e) {
  if (e.Attribute("Amount") || e.Name == "Item" || IsEquityAmount(e.Name)) return LinkageValue::Amount;
  // Maps each note element to its catalogue value type. Built once, on the first call that gets
  // past the amount test above.
  static const std::map<std::string, std::string> types = [] {
    std::map<std::string, std::string> m;
    for (const auto& r : ChukihyoCatalogue()) m.emplace(r.XbrlKey, r.ValueType);
    return m;
  }();
  auto type = types.find(e.Name);
  if (type == types.end()) return LinkageValue::Text;
  // Only the two catalogue types kNoteAmount and kNoteShares become numeric kinds. Every other
  // catalogue type is shown as text.
  return type->second == kNoteAmount ? LinkageValue::Amount
         : type->second == kNoteShares ? LinkageValue::Shares
                                       : LinkageValue::Text;
}

namespace {

// Value precedence: an Amount attribute comes first. An element with children is treated as a
// container and shows nothing. Otherwise the text is flattened to one line.
std::string ValueOf(const LinkageElement& e) {
  if (const std::string* amount = e.Attribute("Amount")) return *amount;
  if (!e.Children.empty()) return "";
  std::string v = e.Text;
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // A CR directly before an LF is skipped, so CRLF counts as one break, the same as a lone CR or
    // a lone LF.
    if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') continue;
    // A break becomes " / " unless it is the last character, so a trailing newline adds nothing.
    // For example, "a\r\nb\n" gives "a / b", and "a\n\nb" gives "a /  / b".
    if (v[i] == '\r' || v[i] == '\n') out += i + 1 < v.size() ? " / " : "";
    else out += v[i];
  }
  return out;
}

// The label, element name, kind and node come from e, but the value comes from valueFrom. This
// lets a note's caption row show the text of its first Line.
LinkageRow RowOf(const LinkageElement& e, int depth, const std::string& label, const LinkageElement& valueFrom) {
  return {depth, label, ValueOf(valueFrom), e.Name, LinkageValueKind(e), &e};
}

}  // namespace

// Each block that exists gets a header row at depth 0 with an empty value, followed by one row per
// element that WalkLinkage visits. A missing block is skipped without a row.
std::vector<LinkageRow> LinkageEnvelopeRows(const LinkageElement& root) {
  std::vector<LinkageRow> rows;
  for (const char* block : {"SYSTEM", "BASIC"}) {
    const LinkageElement* b = root.Child(block);
    if (!b) continue;
    rows.push_back({0, LinkageLabel(*b), "", block, LinkageValue::Text, b});
    WalkLinkage(*b, block, [&](const LinkageElement& e, const std::string& path) {
      // Depth is the number of '/' in the path that WalkLinkage passes in, and that path starts
      // from the block name.
      int depth = static_cast<int>(std::count(path.begin(), path.end(), '/'));
      rows.push_back(RowOf(e, depth, LinkageLabel(e), e));
      // Container rows are blanked even when the element carries an Amount attribute, which
      // ValueOf would otherwise show.
      if (!e.Children.empty()) rows.back().Value.clear();
    });
  }
  return rows;
}

// The statement element itself gets no row (its title heads the table). Its direct children are at
// depth 0, and each level of nesting adds 1.
std::vector<LinkageRow> LinkageStatementRows(const LinkageElement& s) {
  std::vector<LinkageRow> rows;
  std::function<void(const LinkageElement&, int)> add = [&](const LinkageElement& e, int depth) {
    for (const auto& c : e.Children) {
      // A child counts as a note with lines only if it has children and every one of them is named
      // "Line". A single child with any other name makes it an ordinary group.
      bool lines = !c.Children.empty() && std::all_of(c.Children.begin(), c.Children.end(),
                                                      [](const LinkageElement& l) { return l.Name == "Line"; });
      // Ordinary children get their own row and are then recursed into, one level deeper.
      if (!lines) {
        rows.push_back(RowOf(c, depth, LinkageLabel(c), c));
        add(c, depth + 1);
        continue;
      }
      // A note's lines: the first beside its caption, the others below.
      rows.push_back(RowOf(c, depth, LinkageLabel(c), c.Children[0]));
      for (size_t k = 1; k < c.Children.size(); ++k) rows.push_back(RowOf(c.Children[k], depth, "", c.Children[k]));
    }
  };
  add(s, 0);
  return rows;
}

namespace {

// The value as a table shows it: an amount or a count of shares with thousands separators.
std::string Shown(const LinkageRow& r) { return r.Kind == LinkageValue::Text ? r.Value : GroupedAmount(r.Value); }
// Decides right-alignment. It matches an optional minus sign, a leading digit, then digits and
// commas, so a text value such as "123" is aligned as a number too. The regex is compiled on every
// call.
bool IsShownNumber(const std::string& t) { return !t.empty() && std::regex_match(t, std::regex("-?[0-9][0-9,]*")); }

// Two passes: the first computes each column's display width, starting from the width of its
// header and growing to fit every row's label, shown value and element name. The second pads to
// those widths, so columns with wide Japanese characters stay aligned.
void Table(std::string& out, const std::string& title, const std::vector<LinkageRow>& rows, const char* valueHead) {
  std::vector<std::string> labels;
  size_t lw = DisplayWidth("項目"), vw = DisplayWidth(valueHead), ew = DisplayWidth("要素");
  std::vector<std::string> values;
  for (const auto& r : rows) {
    // Each level of depth indents the label by two spaces.
    labels.push_back(std::string(2 * r.Depth, ' ') + r.Label);
    values.push_back(Shown(r));
    lw = std::max(lw, DisplayWidth(labels.back()));
    vw = std::max(vw, DisplayWidth(values.back()));
    ew = std::max(ew, DisplayWidth(r.Element));
  }
  out += title + "\n";
  out += PadToWidth("項目", lw, false) + " | " + PadToWidth(valueHead, vw, false) + " | 要素\n";
  // The rule line uses "-+-" at the column boundaries, matching the " | " separators in the header
  // and rows.
  out += std::string(lw, '-') + "-+-" + std::string(vw, '-') + "-+-" + std::string(ew, '-') + "\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    // Numbers are padded on the left (right-aligned), everything else on the right. The last
    // column is not padded.
    out += PadToWidth(labels[i], lw, false) + " | " + PadToWidth(values[i], vw, IsShownNumber(values[i])) + " | " +
           rows[i].Element + "\n";
  }
  out += "\n";
}

// Lays out the same columns as Table in HTML. Every piece of text is escaped. Indentation is
// padding-left of 8 + 20 × depth pixels (for example, 48px at depth 2). The classes "n" and "e"
// rely on the stylesheet that LinkageHtml writes.
void HtmlTable(std::string& out, const std::string& title, const std::vector<LinkageRow>& rows, const char* valueHead) {
  out += "<h2>" + HtmlEscaped(title) + "</h2>\n<table>\n<tr><th>項目</th><th>" + HtmlEscaped(valueHead) + "</th><th>要素</th></tr>\n";
  for (const auto& r : rows)
    out += "<tr><td style=\"padding-left:" + std::to_string(8 + 20 * r.Depth) + "px\">" + HtmlEscaped(r.Label) + "</td><td" +
           (IsShownNumber(Shown(r)) ? " class=\"n\"" : "") + ">" + HtmlEscaped(Shown(r)) + "</td><td class=\"e\">" +
           HtmlEscaped(r.Element) + "</td></tr>\n";
  out += "</table>\n";
}

// For example, the label followed by the element name in parentheses.
std::string StatementTitle(const LinkageElement& s) { return LinkageLabel(s) + " (" + s.Name + ")"; }

}  // namespace

// The envelope table comes first, then one table per child of DATA in document order. Without
// DATA, only the envelope is printed.
std::string LinkageTables(const LinkageElement& root) {
  std::string out;
  Table(out, "中間ファイル (" + root.Name + ")", LinkageEnvelopeRows(root), "値");
  if (const LinkageElement* data = root.Child("DATA"))
    for (const auto& s : data->Children) Table(out, StatementTitle(s), LinkageStatementRows(s), "金額・値");
  return out;
}

std::string InspectionVerdict(size_t faults) {
  return faults == 0 ? "検査の結果: 問題はありません。" : "検査の結果: 問題が " + std::to_string(faults) + " 件あります。";
}

std::string LinkageHtml(const LinkageElement& root, const std::vector<std::string>& faults, const std::string& fileName) {
  std::string company;
  if (const LinkageElement* basic = root.Child("BASIC"))
    if (const LinkageElement* name = basic->Child("KOMONSAKINAME")) company = name->Text;
  // When KOMONSAKINAME is missing or empty, the company and its trailing space are left out, so
  // the title reads "中間ファイル: (file name)".
  std::string title = "中間ファイル: " + (company.empty() ? "" : company + " ") + "(" + fileName + ")";
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta "
      "charset=\"UTF-8\">\n<title>" + HtmlEscaped(title) + "</title>\n"
      "<style>body{font-family:sans-serif}table{border-collapse:collapse;"
      "margin-bottom:1em}"
      "td,th{border:1px solid #bbb;padding:2px "
      "8px}td.n{text-align:right}td.e{color:#666}"
      ".faults{color:#b00}.verdict{font-weight:bold}</style>\n</head>\n<body>\n<h1>" + HtmlEscaped(title) + "</h1>\n";
  // The extra "faults" class colours the verdict red only when there are faults.
  out += std::string("<p class=\"verdict") + (faults.empty() ? "" : " faults") + "\">" + HtmlEscaped(InspectionVerdict(faults.size())) +
         "</p>\n";
  if (!faults.empty()) {
    out += "<ul class=\"faults\">\n";
    for (const auto& f : faults) out += "<li>" + HtmlEscaped(f) + "</li>\n";
    out += "</ul>\n";
  }
  // The same envelope and statement tables as LinkageTables, rendered as HTML after the verdict
  // and fault list.
  HtmlTable(out, "中間ファイル (" + root.Name + ")", LinkageEnvelopeRows(root), "値");
  if (const LinkageElement* data = root.Child("DATA"))
    for (const auto& s : data->Children) HtmlTable(out, StatementTitle(s), LinkageStatementRows(s), "金額・値");
  return out + "</body>\n</html>\n";
}


}  // namespace rendo
