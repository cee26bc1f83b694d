// The statement tables of a linkage file: the file checked by the inspector and laid out as tables (the
// envelope, then each statement of DATA) with the faults placed on the rows they concern. The wizard's
// preview shows them, the printed pages and rendo-inspect --pdf put them on paper.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "linkage/diff.h"
#include "linkage/inspect_checks.h"
#include "linkage/inspect_render.h"

namespace rendo::wizard {

struct PreviewRow {
  int Depth = 0;
  std::string Label;
  std::string Value;      // amounts and share counts with thousands separators
  bool Number = false;    // an amount or a count: right-aligned
  bool Heading = false;   // a group with rows below it
  std::string Element;    // the element's name
  std::string FaultText;  // the faults marked on this row, one a line; empty when none
  bool operator==(const PreviewRow&) const = default;
};

struct PreviewTable {
  std::string Title;    // 貸借対照表
  std::string Element;  // BalanceSheet; REPORT for the envelope
  std::vector<PreviewRow> Rows;
  bool Fault = false;  // a fault lies in this table
  bool operator==(const PreviewTable&) const = default;
};

struct PreviewFault {
  std::string Text;  // the inspector's words
  int Table = -1;    // where it is marked; -1 when it concerns no row
  int Row = -1;
  bool operator==(const PreviewFault&) const = default;
};

struct PreviewModel {
  std::string Company, Period;       // from BASIC
  std::vector<PreviewTable> Tables;  // the envelope first, then the statements in DATA's order
  std::vector<PreviewFault> Faults;
  // The comparison with the file already at the output path, when there is one.
  std::optional<PreviousFileComparison> Previous;
  const PreviewTable* Table(const std::string& element) const;
  bool operator==(const PreviewModel&) const = default;
};

// "-1234567" → "-1,234,567"; the empty text of a zero amount → "0"; any other text as it stands.
std::string WithThousands(const std::string& amount);

// The model of an inspected document.
PreviewModel MakePreview(const LinkageInspection& inspection);
// The model of a linkage file's bytes, checked by the inspector.
PreviewModel MakePreview(const std::string& bytes);

}  // namespace rendo::wizard
