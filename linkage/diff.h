// Compares two linkage files statement by statement and item by item (rendo-inspect --diff, and the
// preview's comparison with the file at the output path). Items are matched by statement, group path
// and label, so a renamed or new account shows as removed and added, not as a shifted list.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "linkage/reader.h"
#include "linkage/statement_figures.h"

namespace rendo {

enum class LinkageChangeKind { Changed, Added, Removed };

struct LinkageChange {
  LinkageChangeKind Kind = LinkageChangeKind::Changed;
  std::vector<std::string> Path;  // labels from the statement down to the item (資産の部, 流動資産, 現金)
  std::string Old, New;           // the values as the files hold them (a note's lines joined by "\n")
  bool Amount = false;            // an amount or a count of shares
  // New − old in whole yen, an absent side counting as 0; none for texts and unreadable numbers.
  std::optional<std::string> Difference;
  bool operator==(const LinkageChange&) const = default;
};

enum class LinkageStatementStatus { Equal, Different, Added, Removed };

struct LinkageStatementDiff {
  std::string Element;  // BalanceSheet; REPORT for the envelope (SYSTEM and BASIC)
  std::string Title;    // 貸借対照表; ファイル情報 for the envelope
  LinkageStatementStatus Status = LinkageStatementStatus::Equal;
  std::vector<LinkageChange> Changes;
  // 一致, 差異あり（変更 2 件、追加 1 件）, 前回のファイルにはありません, 今回のファイルにはありません
  std::string Verdict() const;
  bool operator==(const LinkageStatementDiff&) const = default;
};

struct LinkageDiff {
  std::string OldCompany, NewCompany;        // KOMONSAKINAME
  std::vector<LinkageStatementDiff> Statements;  // the envelope first, then the statements of DATA
  bool Equal() const;
  bool SameCompany() const { return OldCompany == NewCompany; }
  bool operator==(const LinkageDiff&) const = default;
};

// Old is the earlier file (前回), new the later one (今回).
LinkageDiff CompareLinkage(const LinkageElement& oldRoot, const LinkageElement& newRoot);

// A linkage file's bytes read for a comparison; raises ELinkageRead when they are not well-formed XML
// or not a linkage file (root REPORT).
LinkageElement ReadLinkageForComparison(const std::string& bytes);

// The comparison of a file already written (at the output path) with the bytes about to replace it.
struct PreviousFileComparison {
  std::string Path;
  std::string Error;  // why the file could not be compared; empty when Diff holds the comparison
  LinkageDiff Diff;
  bool operator==(const PreviousFileComparison&) const = default;
};
// Nothing when no file is at the path (or the path is empty).
std::optional<PreviousFileComparison> CompareWithPreviousFile(const std::string& path, const std::string& newBytes);

// A change as the tables show it: 変更, 追加 or 削除; the path joined by " > "; the old and new values
// (amounts with separators, an absent side empty, a text's line breaks kept or, on one line, " / ");
// the difference with its sign (+200,000).
struct LinkageChangeCells {
  std::string Kind, Item, Old, New, Difference;
  bool Number = false;
};
LinkageChangeCells ChangeCells(const LinkageChange& change, bool oneLine);
// "注意: 顧問先名が異なります（前回: … / 今回: …）。"
std::string CompanyCaution(const LinkageDiff& diff);

// The differences as aligned tables (display width), one section a statement with its verdict.
std::string LinkageDiffTables(const LinkageDiff& diff, const std::string& oldName, const std::string& newName);
// The same as one HTML page (UTF-8).
std::string LinkageDiffHtml(const LinkageDiff& diff, const std::string& oldName, const std::string& newName);
// The page's style, and its sections (the caution, each statement's heading of that level with its
// table) for a page that shows several comparisons.
std::string LinkageDiffHtmlStyle();
std::string LinkageDiffHtmlSections(const LinkageDiff& diff, const std::string& heading);
// The same as one JSON object for scripts.
std::string LinkageDiffJson(const LinkageDiff& diff, const std::string& oldName, const std::string& newName);

// The help of rendo-inspect --diff, in the user's language.
std::string DiffUsage();
// rendo-inspect --diff [--html|--json] OLD NEW: 0 equal, 1 different, 2 wrong usage or a file that
// cannot be read as a linkage file. Two folders are compared client by client (linkage/folder_diff.h).
int RunDiff(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace rendo
