// A linkage file shown to a reader: rows with Japanese labels, as text tables or one HTML page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "linkage/reader.h"

namespace rendo {

enum class LinkageValue { Text, Amount, Shares };

// One line of a printed table: the label indented by depth, the value as the file holds it.
struct LinkageRow {
  int Depth = 0;
  std::string Label, Value, Element;
  LinkageValue Kind = LinkageValue::Text;
  const LinkageElement* Node = nullptr;  // the element shown, inside the tree the rows were made from
};

// The Japanese label of an element (its Label attribute, else the known caption, else its name).
std::string LinkageLabel(const LinkageElement& e);
// What an element's value is: an amount of the statements or notes, a number of shares, or text.
LinkageValue LinkageValueKind(const LinkageElement& e);
// The rows of SYSTEM and BASIC, and of one statement in DATA (a note's lines below its caption).
std::vector<LinkageRow> LinkageEnvelopeRows(const LinkageElement& root);
std::vector<LinkageRow> LinkageStatementRows(const LinkageElement& statement);

// The envelope and each statement as aligned tables with Japanese labels, amounts with thousands
// separators.
std::string LinkageTables(const LinkageElement& root);
// "検査の結果: 問題はありません。" or "検査の結果: 問題が 3 件あります。"
std::string InspectionVerdict(size_t faults);
// The same as one HTML page (UTF-8) titled with the company and the file's name, the verdict and the
// faults first.
std::string LinkageHtml(const LinkageElement& root, const std::vector<std::string>& faults, const std::string& fileName);

}  // namespace rendo
