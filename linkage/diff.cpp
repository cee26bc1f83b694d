/*
 * Compares two linkage files as trees. Collect flattens each statement under DATA, and the SYSTEM
 * and BASIC blocks together as a file-information section, into entries keyed by the labels that
 * lead to each value. Changes aligns old and new entries by that key into changed, added and
 * removed items, with a yen difference when the amounts are whole numbers. CompareLinkage orders
 * the statements and gives each a status. The result is shown as text tables, HTML or JSON, and
 * RunDiff parses the command, passes two folders to RunFolderDiff and turns the outcome into the
 * exit status.
 */
#include "linkage/diff.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

#include "linkage/folder_diff.h"
#include "linkage/inspect_command.h"
#include "linkage/inspect_render.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/translation.h"

namespace rendo {

namespace {

// Used for display only; matching goes through Key, so a label that contains this text cannot
// confuse it.
constexpr const char* kPathSeparator = " > ";
// A text wider than this is cut in the table and told whole below it.
constexpr size_t kValueColumns = 40;

// One comparable value of a file: its place (the labels down to it) and the value.
struct Entry {
  std::vector<std::string> path;
  std::string value;
  // Set when the element's value kind is not plain text, so the value is compared and shown as
  // yen.
  bool amount = false;
};

// An absent child reads as empty, which MatchLabel treats as having no label.
std::string ChildText(const LinkageElement& e, const char* name) {
  const LinkageElement* c = e.Child(name);
  return c ? c->Text : "";
}

// A note's lines, each without its closing line break, joined by "\n".
std::string JoinedLines(const LinkageElement& note) {
  // Lines "a\r\n" and "b" give "a\nb"; only one closing break per line is dropped.
  std::string out;
  for (size_t i = 0; i < note.Children.size(); ++i) {
    std::string line = ReplaceAll(note.Children[i].Text, "\r\n", "\n");
    if (!line.empty() && line.back() == '\n') line.pop_back();
    out += (i ? "\n" : "") + line;
  }
  return out;
}

// An element with no children is not a note, even though all_of holds for an empty range.
bool IsNoteWithLines(const LinkageElement& e) {
  return !e.Children.empty() &&
         std::all_of(e.Children.begin(), e.Children.end(), [](const LinkageElement& c) { return c.Name == "Line"; });
}

// What an element is matched by among its siblings: an equity item by its account, a change by its
// reason, an officer by the name, anything else by its label (the Label attribute or the caption).
std::string MatchLabel(const LinkageElement& e) {
  std::string label;
  if (e.Name == "ChangesNetAssetsItem") label = ChildText(e, "AccountList");
  else if (e.Name == "ChangesItem") label = ChildText(e, "Reason");
  else if (e.Name == "Directors") label = ChildText(e, "DirectorName");
  else if (e.Name == "Auditors") label = ChildText(e, "AuditorName");
  return label.empty() ? LinkageLabel(e) : label;
}

// Walks depth first, pushing each child's label onto path and popping it after, so path always
// names the current element. Repeated labels among siblings are numbered from the second: two "X"
// children become "X" and "X（2）". Repeats are therefore matched by their position among equal
// labels.
void Collect(const LinkageElement& parent, std::vector<std::string>& path, std::vector<Entry>& out) {
  std::map<std::string, int> seen;
  for (const auto& c : parent.Children) {
    // The account of an equity item is what the item is matched by, not a value of it.
    if (parent.Name == "ChangesNetAssetsItem" && c.Name == "AccountList") continue;
    std::string label = MatchLabel(c);
    int n = ++seen[label];
    path.push_back(n == 1 ? label : label + "（" + std::to_string(n) + "）");
    bool amount = LinkageValueKind(c) != LinkageValue::Text;
    if (c.Name == "ChangesItem") {
      out.push_back({path, ChildText(c, "Amount"), true});
    } else if (c.Name == "Directors" || c.Name == "Auditors") {
      out.push_back({path, ChildText(c, c.Name == "Directors" ? "DirectorTitle" : "AuditorTitle"), false});
    } else if (IsNoteWithLines(c)) {
      out.push_back({path, JoinedLines(c), amount});
    } else if (c.Name != "Item" && c.Attribute("Label")) {
      // A group of an account statement: its total (none written when it is zero), then its rows.
      const std::string* total = c.Attribute("Amount");
      // A group without an Amount attribute gets an empty value, which compares as 0. A total that
      // appears or vanishes is therefore measured against zero.
      out.push_back({path, total ? *total : "", true});
      Collect(c, path, out);
    } else if (c.Children.empty()) {
      out.push_back({path, c.Text, amount});
    } else {
      Collect(c, path, out);
    }
    path.pop_back();
  }
}

// Every label ends with the unit separator: ["a","b"] gives "a\x1fb\x1f". Splitting the same
// characters into other labels gives a different key.
std::string Key(const std::vector<std::string>& path) {
  std::string key;
  for (const auto& p : path) key += p + '\x1f';
  return key;
}

// Whole yen of an amount text ("" is 0); none when the text is not a whole number.
std::optional<__int128> Yen(const std::string& text) {
  // Only the exact decimal form counts: "1500" and "-3" do, while "007" or "+3" do not match their
  // own to_string and give none. __int128 keeps the difference of two int64 values from
  // overflowing.
  if (text.empty()) return 0;
  auto v = ParseInt64(text);
  if (!v || std::to_string(*v) != text) return std::nullopt;
  return *v;
}

// The missing side of an added or removed entry counts as 0, so adding "1500" gives a difference
// of 1500 and removing it gives -1500. A change is an amount only when every present side is one.
// No difference is set when either text is not a whole number.
LinkageChange Change(LinkageChangeKind kind, const Entry* before, const Entry* after) {
  LinkageChange c;
  c.Kind = kind;
  c.Path = (after ? after : before)->path;
  c.Old = before ? before->value : "";
  c.New = after ? after->value : "";
  c.Amount = (!before || before->amount) && (!after || after->amount);
  if (c.Amount) {
    auto o = before ? Yen(c.Old) : std::optional<__int128>(0), n = after ? Yen(c.New) : std::optional<__int128>(0);
    if (o && n) c.Difference = YenText(*n - *o);
  }
  return c;
}

// Amounts compare by number, so "" and "0" are equal. Everything else, including amounts that do
// not parse, compares as text.
bool SameValue(const Entry& a, const Entry& b) {
  if (a.amount && b.amount) {
    auto x = Yen(a.value), y = Yen(b.value);
    if (x && y) return *x == *y;
  }
  return a.value == b.value;
}

// The changes in the order of the new file, each removed entry where it stood in the old one.
std::vector<LinkageChange> Changes(const std::vector<Entry>& before, const std::vector<Entry>& after) {
  // Trace: old A,B,C and new A,D,C. A matches at index 0. D is new, so old entries from next on
  // that the new file lacks go first: B is reported removed, then D added. C matches at index 2.
  // next only moves forward, so a match out of order does not report earlier entries again.
  std::map<std::string, size_t> oldAt;
  for (size_t i = 0; i < before.size(); ++i) oldAt.emplace(Key(before[i].path), i);
  std::set<std::string> newKeys;
  for (const auto& e : after) newKeys.insert(Key(e.path));
  std::vector<LinkageChange> out;
  size_t next = 0;  // the old entries before it are told
  auto removedUpTo = [&](size_t end) {
    for (; next < end; ++next)
      if (!newKeys.count(Key(before[next].path))) out.push_back(Change(LinkageChangeKind::Removed, &before[next], nullptr));
  };
  for (const auto& e : after) {
    auto found = oldAt.find(Key(e.path));
    if (found == oldAt.end()) {
      // What the old file held at this place goes first (a renamed account: removed, then added).
      while (next < before.size() && !newKeys.count(Key(before[next].path)))
        out.push_back(Change(LinkageChangeKind::Removed, &before[next++], nullptr));
      out.push_back(Change(LinkageChangeKind::Added, nullptr, &e));
      continue;
    }
    removedUpTo(std::max(next, found->second + 1));
    const Entry& old = before[found->second];
    if (!SameValue(old, e)) out.push_back(Change(LinkageChangeKind::Changed, &old, &e));
  }
  removedUpTo(before.size());
  return out;
}

// SYSTEM and BASIC are copied under a nameless parent, so their entries are labelled from the
// block down. A missing block is skipped.
std::vector<Entry> EnvelopeEntries(const LinkageElement& root) {
  LinkageElement envelope;
  for (const char* block : {"SYSTEM", "BASIC"})
    if (const LinkageElement* b = root.Child(block)) envelope.Children.push_back(*b);
  std::vector<std::string> path;
  std::vector<Entry> out;
  Collect(envelope, path, out);
  return out;
}

std::vector<Entry> StatementEntries(const LinkageElement& statement) {
  std::vector<std::string> path;
  std::vector<Entry> out;
  Collect(statement, path, out);
  return out;
}

// The statements of DATA by name, a repeated name numbered from its second occurrence.
std::vector<std::pair<std::string, const LinkageElement*>> Statements(const LinkageElement& root) {
  // Two statements named X become "X" and "X#2", so each file's second X is compared with the
  // other's second X.
  std::vector<std::pair<std::string, const LinkageElement*>> out;
  const LinkageElement* data = root.Child("DATA");
  if (!data) return out;
  std::map<std::string, int> seen;
  for (const auto& s : data->Children) {
    int n = ++seen[s.Name];
    out.emplace_back(n == 1 ? s.Name : s.Name + "#" + std::to_string(n), &s);
  }
  return out;
}

// Of each kind of change, in the order of the enumeration: the tables' word and the JSON's.
constexpr const char* kKindNames[][2] = {{"変更", "changed"}, {"追加", "added"}, {"削除", "removed"}};
// The enumerator's value indexes the table, so the enumerators must stay Changed, Added, Removed
// in that order. Verdict's counts array relies on the same three.
const char* KindName(LinkageChangeKind kind) { return kKindNames[static_cast<int>(kind)][0]; }
const char* KindKey(LinkageChangeKind kind) { return kKindNames[static_cast<int>(kind)][1]; }

const char* StatusKey(LinkageStatementStatus status) {
  switch (status) {
    case LinkageStatementStatus::Equal: return "equal";
    case LinkageStatementStatus::Different: return "different";
    case LinkageStatementStatus::Added: return "added";
    case LinkageStatementStatus::Removed: return "removed";
  }
  return "";
}

std::string PathText(const std::vector<std::string>& path) {
  std::string out;
  for (const auto& p : path) out += (out.empty() ? "" : kPathSeparator) + p;
  return out;
}

// A value as shown: an amount with separators, a text on one line with its line breaks as " / ".
std::string Shown(const std::string& value, bool amount, bool present, bool oneLine = true) {
  // The absent side shows as empty; an empty amount shows as a grouped 0; oneLine false keeps the
  // line breaks.
  if (!present) return "";
  if (amount) return GroupedAmount(value.empty() ? "0" : value);
  return oneLine ? ReplaceAll(value, "\n", " / ") : value;
}

std::string SignedDifference(const LinkageChange& c) {
  // A positive difference gets a leading "+", zero stays "0", a negative keeps its own sign and
  // none leaves the cell empty.
  if (!c.Difference) return "";
  std::string g = GroupedAmount(*c.Difference);
  return (*c.Difference != "0" && g[0] != '-') ? "+" + g : g;
}


std::string Heading(const LinkageStatementDiff& s) {
  // The element name is added in parentheses only when it differs from the title and the section
  // is not the file information.
  return s.Title + (s.Element == "REPORT" || s.Title == s.Element ? "" : " (" + s.Element + ")") + ": " + s.Verdict();
}


std::string Result(const LinkageDiff& diff) {
  return diff.Equal() ? "結果: 差異はありません。" : "結果: 差異があります。";
}

// The length is passed explicitly, so the whole UTF-8 text is converted.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const char* kUsage = RENDO_TR_NOOP(
    "rendo-inspect",
    "usage: rendo-inspect --diff [--html | --json] OLD NEW\n"
    "       rendo-inspect --diff [--html | --json] OLD_DIR NEW_DIR\n"
    "Compares two linkage files statement by statement and item by item: the envelope fields that\n"
    "differ, every amount changed (old, new, difference), the items added and removed, and a verdict per\n"
    "statement. Given two folders (two batches' output), it takes in each the newest *.xml file of each\n"
    "data code (the part of the name before the first \"_\") and prints one line per client: 一致,\n"
    "変更あり with the key figures' differences (else the statements that differ), 前回のみ or 今回のみ.\n"
    "  --html   print one HTML page instead of text tables\n"
    "  --json   print one JSON object, for scripts\n"
    "Exit status: 0 equal, 1 different (or a client on one side only), 2 wrong usage or a file or\n"
    "folder that cannot be read.\n");

}  // namespace

std::string LinkageStatementDiff::Verdict() const {
  switch (Status) {
    case LinkageStatementStatus::Equal: return "一致";
    case LinkageStatementStatus::Added: return "前回のファイルにはありません";
    case LinkageStatementStatus::Removed: return "今回のファイルにはありません";
    case LinkageStatementStatus::Different: break;
  }
  // Counts the changes per kind and lists only the non-zero kinds. Two changed and one removed
  // give "差異あり（変更 2 件、削除 1 件）".
  size_t counts[3] = {0, 0, 0};
  for (const auto& c : Changes) ++counts[static_cast<int>(c.Kind)];
  std::string parts;
  for (LinkageChangeKind k : {LinkageChangeKind::Changed, LinkageChangeKind::Added, LinkageChangeKind::Removed}) {
    size_t n = counts[static_cast<int>(k)];
    if (n) parts += (parts.empty() ? "" : "、") + std::string(KindName(k)) + " " + std::to_string(n) + " 件";
  }
  return "差異あり（" + parts + "）";
}

bool LinkageDiff::Equal() const {
  // The file-information section is the first statement, so envelope differences alone make the
  // files unequal.
  return std::all_of(Statements.begin(), Statements.end(),
                     [](const LinkageStatementDiff& s) { return s.Status == LinkageStatementStatus::Equal; });
}

LinkageDiff CompareLinkage(const LinkageElement& oldRoot, const LinkageElement& newRoot) {
  LinkageDiff diff;
  // Company names come from BASIC's KOMONSAKINAME and are empty when it is absent.
  for (auto [root, company] : {std::pair{&oldRoot, &diff.OldCompany}, std::pair{&newRoot, &diff.NewCompany}})
    if (const LinkageElement* basic = root->Child("BASIC")) *company = ChildText(*basic, "KOMONSAKINAME");

  LinkageStatementDiff& envelope = diff.Statements.emplace_back();
  envelope.Element = "REPORT";
  envelope.Title = "ファイル情報";
  envelope.Changes = Changes(EnvelopeEntries(oldRoot), EnvelopeEntries(newRoot));

  // The new file's statements in its order, one only in the old file after the one it followed there.
  auto before = Statements(oldRoot), after = Statements(newRoot);
  std::vector<std::string> order;
  for (const auto& [name, s] : after) order.push_back(name);
  std::string previous;
  // Old A,B,C against new A,C places B after A, giving A,B,C; an old-only first statement goes to
  // the front. previous always names a statement already in order, so the find succeeds.
  for (const auto& [name, s] : before) {
    if (std::find(order.begin(), order.end(), name) == order.end()) {
      auto at = previous.empty() ? order.begin() : std::find(order.begin(), order.end(), previous) + 1;
      order.insert(at, name);
    }
    previous = name;
  }
  auto find = [](const auto& list, const std::string& name) -> const LinkageElement* {
    for (const auto& [n, s] : list)
      if (n == name) return s;
    return nullptr;
  };
  for (const auto& name : order) {
    const LinkageElement *o = find(before, name), *n = find(after, name);
    LinkageStatementDiff& s = diff.Statements.emplace_back();
    s.Element = (n ? n : o)->Name;
    s.Title = LinkageLabel(*(n ? n : o));
    if (!o) s.Status = LinkageStatementStatus::Added;
    else if (!n) s.Status = LinkageStatementStatus::Removed;
    else s.Changes = Changes(StatementEntries(*o), StatementEntries(*n));
  }
  // A statement in both files with at least one change becomes Different here, and the envelope
  // passes through this too. Added and removed statements already have their status.
  for (auto& s : diff.Statements)
    if (s.Status == LinkageStatementStatus::Equal && !s.Changes.empty()) s.Status = LinkageStatementStatus::Different;
  return diff;
}

LinkageElement ReadLinkageForComparison(const std::string& bytes) {
  LinkageElement root = ReadLinkage(bytes);
  // A root other than REPORT throws ELinkageRead. RunDiff reports it as an unreadable file with
  // exit 2, and CompareWithPreviousFile stores it in Error.
  if (root.Name != "REPORT") throw ELinkageRead("not a linkage file: the root element is " + root.Name + ", not REPORT");
  return root;
}

std::optional<PreviousFileComparison> CompareWithPreviousFile(const std::string& path, const std::string& newBytes) {
  std::error_code ec;
  // No result when there is no path or nothing exists there; a failed existence check also counts
  // as nothing, because the error_code overload returns false. Any later problem is returned in
  // Error with Path set, and Diff is set only on success.
  if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
  PreviousFileComparison r;
  r.Path = path;
  // A folder, a device or a pipe is no earlier file; reading one could block.
  if (!std::filesystem::is_regular_file(path, ec)) {
    r.Error = "not a file";
    return r;
  }
  try {
    // Reading one byte past the limit detects an oversize file without reading it whole. The
    // message rounds the limit down to whole megabytes.
    std::string earlier = ReadFileUpTo(path, kLargestLinkageFile + 1);
    if (earlier.size() > kLargestLinkageFile)
      throw std::runtime_error("larger than " + std::to_string(kLargestLinkageFile / (1024 * 1024)) + " MB");
    LinkageElement before = ReadLinkageForComparison(earlier);
    r.Diff = CompareLinkage(before, ReadLinkageForComparison(newBytes));
  } catch (const std::exception& e) {
    r.Error = e.what();
  }
  return r;
}

LinkageChangeCells ChangeCells(const LinkageChange& c, bool oneLine) {
  // The old cell is empty for an addition and the new cell for a removal.
  return {KindName(c.Kind),
          PathText(c.Path),
          Shown(c.Old, c.Amount, c.Kind != LinkageChangeKind::Added, oneLine),
          Shown(c.New, c.Amount, c.Kind != LinkageChangeKind::Removed, oneLine),
          SignedDifference(c),
          c.Amount};
}

std::string CompanyCaution(const LinkageDiff& diff) {
  return "注意: 顧問先名が異なります（前回: " + diff.OldCompany + " / 今回: " + diff.NewCompany + "）。";
}

std::string LinkageDiffTables(const LinkageDiff& diff, const std::string& oldName, const std::string& newName) {
  std::string out = "前回: " + oldName + "\n今回: " + newName + "\n";
  if (!diff.SameCompany()) out += CompanyCaution(diff) + "\n";
  for (const auto& s : diff.Statements) {
    out += "\n" + Heading(s) + "\n";
    if (s.Changes.empty()) continue;
    const char* heads[] = {"区分", "項目", "前回", "今回", "差額"};
    std::vector<LinkageChangeCells> rows;
    for (const auto& c : s.Changes) {
      rows.push_back(ChangeCells(c, true));
      // Non-amount texts wider than kValueColumns are cut to one column less plus an ellipsis;
      // amounts are never cut.
      if (!c.Amount)
        for (std::string* v : {&rows.back().Old, &rows.back().New})
          if (DisplayWidth(*v) > kValueColumns) *v = TruncateToWidth(*v, kValueColumns - 1) + "…";
    }
    size_t w[5];
    // Widths start from the headings and grow to the widest cell, measured in display width, not
    // bytes.
    for (int i = 0; i < 5; ++i) w[i] = DisplayWidth(heads[i]);
    for (const auto& r : rows) {
      w[0] = std::max(w[0], DisplayWidth(r.Kind));
      w[1] = std::max(w[1], DisplayWidth(r.Item));
      w[2] = std::max(w[2], DisplayWidth(r.Old));
      w[3] = std::max(w[3], DisplayWidth(r.New));
      w[4] = std::max(w[4], DisplayWidth(r.Difference));
    }
    auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                    const std::string& e, bool number) {
      // The value columns pass the row's Number flag to PadToWidth, and the difference column
      // always passes true. Trailing blanks are then stripped, so an empty last cell leaves no
      // padding.
      std::string l = PadToWidth(a, w[0], false) + " | " + PadToWidth(b, w[1], false) + " | " + PadToWidth(c, w[2], number) + " | " +
                      PadToWidth(d, w[3], number) + " | " + PadToWidth(e, w[4], true);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      return l + "\n";
    };
    out += line(heads[0], heads[1], heads[2], heads[3], heads[4], false);
    // The rule uses "-+-" so that it lines up with the " | " separators of the rows.
    for (int i = 0; i < 5; ++i) out += std::string(w[i], '-') + (i < 4 ? "-+-" : "\n");
    for (const auto& r : rows) out += line(r.Kind, r.Item, r.Old, r.New, r.Difference, r.Number);
    // Texts of several lines or cut in the table, whole and line by line.
    for (const auto& c : s.Changes) {
      if (c.Amount) continue;
      // A text that fits and has one line was already shown whole. Others are printed after the
      // table, the first line after "  前回: " or "  今回: " and later lines indented by eight blanks.
      // Empty lines stay empty.
      bool whole = DisplayWidth(Shown(c.Old, false, true)) <= kValueColumns &&
                   DisplayWidth(Shown(c.New, false, true)) <= kValueColumns && !Contains(c.Old + c.New, "\n");
      if (whole) continue;
      out += "\n" + PathText(c.Path) + "\n";
      for (auto [head, text, present] : {std::tuple{"  前回: ", &c.Old, c.Kind != LinkageChangeKind::Added},
                                         std::tuple{"  今回: ", &c.New, c.Kind != LinkageChangeKind::Removed}}) {
        if (!present) continue;
        std::vector<std::string> lines = SplitLines(*text);
        if (lines.empty()) lines.push_back("");
        for (size_t i = 0; i < lines.size(); ++i)
          out += (lines[i].empty() ? "" : (i ? std::string(8, ' ') : std::string(head)) + lines[i]) + "\n";
      }
    }
  }
  return out + "\n" + Result(diff) + "\n";
}

std::string LinkageDiffHtmlStyle() {
  return "<style>body{font-family:sans-serif}table{border-collapse:collapse;margin-bottom:1em}"
         "td,th{border:1px solid #bbb;padding:2px 8px}td.n{text-align:right}"
         "tr.changed{background:#fff6d5}tr.added{background:#e3f6e3}tr.removed{background:#fbe3e3}"
         ".caution{color:#b00;font-weight:bold}.equal{color:#060}</style>\n";
}

std::string LinkageDiffHtmlSections(const LinkageDiff& diff, const std::string& heading) {
  std::string out;
  if (!diff.SameCompany()) out += "<p class=\"caution\">" + HtmlEscaped(CompanyCaution(diff)) + "</p>\n";
  for (const auto& s : diff.Statements) {
    // The caller chooses the heading tag. A statement without changes gets the equal class and no
    // table.
    out += "<" + heading + (s.Changes.empty() ? " class=\"equal\"" : "") + ">" + HtmlEscaped(Heading(s)) + "</" + heading + ">\n";
    if (s.Changes.empty()) continue;
    out += "<table>\n<tr><th>区分</th><th>項目</th><th>前回</th><th>今回</th><th>差額</th></tr>\n";
    for (const auto& c : s.Changes) {
      LinkageChangeCells r = ChangeCells(c, true);
      std::string n = r.Number ? " class=\"n\"" : "";
      // The row's class is the JSON kind key, which the style sheet colours as changed, added or
      // removed.
      out += std::string("<tr class=\"") + KindKey(c.Kind) + "\"><td>" + HtmlEscaped(r.Kind) + "</td><td>" + HtmlEscaped(r.Item) +
             "</td><td" + n + ">" + HtmlEscaped(r.Old) + "</td><td" + n + ">" + HtmlEscaped(r.New) + "</td><td class=\"n\">" +
             HtmlEscaped(r.Difference) + "</td></tr>\n";
    }
    out += "</table>\n";
  }
  return out;
}

std::string LinkageDiffHtml(const LinkageDiff& diff, const std::string& oldName, const std::string& newName) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<title>中間ファイルの比較</title>\n" +
                    LinkageDiffHtmlStyle() + "</head>\n<body>\n<h1>中間ファイルの比較</h1>\n";
  out += "<p>前回: " + HtmlEscaped(oldName) + "<br>\n今回: " + HtmlEscaped(newName) + "</p>\n";
  out += LinkageDiffHtmlSections(diff, "h2");
  return out + "<p>" + HtmlEscaped(Result(diff)) + "</p>\n</body>\n</html>\n";
}

std::string LinkageDiffJson(const LinkageDiff& diff, const std::string& oldName, const std::string& newName) {
  QJsonObject o;
  o["old"] = Q(oldName);
  o["new"] = Q(newName);
  o["equal"] = diff.Equal();
  o["old_company"] = Q(diff.OldCompany);
  o["new_company"] = Q(diff.NewCompany);
  o["same_company"] = diff.SameCompany();
  QJsonArray statements;
  for (const auto& s : diff.Statements) {
    QJsonObject so;
    so["element"] = Q(s.Element);
    so["title"] = Q(s.Title);
    so["status"] = StatusKey(s.Status);
    so["verdict"] = Q(s.Verdict());
    QJsonArray changes;
    for (const auto& c : s.Changes) {
      QJsonObject co;
      co["kind"] = KindKey(c.Kind);
      QJsonArray path;
      for (const auto& p : c.Path) path.append(Q(p));
      co["path"] = path;
      co["amount"] = c.Amount;
      // The absent side and a missing difference are null, not empty strings, so scripts can tell
      // an empty text from no value.
      co["old"] = c.Kind == LinkageChangeKind::Added ? QJsonValue() : QJsonValue(Q(c.Old));
      co["new"] = c.Kind == LinkageChangeKind::Removed ? QJsonValue() : QJsonValue(Q(c.New));
      co["difference"] = c.Difference ? QJsonValue(Q(*c.Difference)) : QJsonValue();
      changes.append(co);
    }
    so["changes"] = changes;
    statements.append(so);
  }
  o["statements"] = statements;
  return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

std::string DiffUsage() { return Tr("rendo-inspect", kUsage); }

int RunDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool html = false, json = false;
  std::vector<std::string> files;
  // --help or -h anywhere wins and exits 0. "--diff" is accepted and ignored, and a lone "-"
  // counts as a file name.
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      out << DiffUsage();
      return 0;
    }
    if (a == "--diff") continue;
    if (a == "--html") html = true;
    else if (a == "--json") json = true;
    else if (a.size() > 1 && a[0] == '-') {
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "unknown option %1"), {a}) << "\n" << DiffUsage();
      return 2;
    } else files.push_back(a);
  }
  // Exactly two names are required and --html with --json is refused, both with exit 2.
  if (files.size() != 2 || (html && json)) {
    err << DiffUsage();
    return 2;
  }
  std::error_code ec;
  // is_directory with an error code gives false on failure, so an unreadable path is treated as a
  // file and left to ReadCommandFile.
  bool folders[2] = {std::filesystem::is_directory(files[0], ec), std::filesystem::is_directory(files[1], ec)};
  if (folders[0] && folders[1]) return RunFolderDiff(files[0], files[1], html, json, out, err);
  if (folders[0] || folders[1]) {
    err << "rendo-inspect: "
        << Arg(Tr("rendo-inspect", "%1 is a folder: compare two files or two folders"), {files[folders[0] ? 0 : 1]}) << "\n"
        << DiffUsage();
    return 2;
  }
  LinkageElement roots[2];
  for (int i = 0; i < 2; ++i) {
    std::string bytes;
    if (!ReadCommandFile(files[i], bytes, err)) return 2;
    try {
      roots[i] = ReadLinkageForComparison(bytes);
    } catch (const std::exception& e) {
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot read %1: %2"), {files[i], e.what()}) << "\n";
      return 2;
    }
  }
  LinkageDiff diff = CompareLinkage(roots[0], roots[1]);
  if (html) out << LinkageDiffHtml(diff, files[0], files[1]);
  else if (json) out << LinkageDiffJson(diff, files[0], files[1]);
  else out << LinkageDiffTables(diff, files[0], files[1]);
  // Exit 1 when any statement differs, the file information included.
  return diff.Equal() ? 0 : 1;
}

}  // namespace rendo
