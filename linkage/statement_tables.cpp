/*
 * Builds the preview model for a linkage file from an inspection. There is one table for the
 * envelope rows and one for each statement under DATA, filled from the inspector's rows, with
 * officers folded onto one line and the equity statement laid out by account. Each Draft keeps,
 * beside every row, the element that row shows, so Place can map a fault's location (a path of
 * child indexes from the root) to a table and row. Headings are set from row depths, and the
 * tables are then moved into the model in draft order, envelope first.
 */
#include "linkage/statement_tables.h"

#include <map>
#include <regex>

#include "platform/text.h"

namespace rendo::wizard {

namespace {

constexpr const char* kEquity = "StatementChangesNetAssets";

// The rows of one table with the elements they show, while the model is made.
struct Draft {
  // table.Rows and nodes grow together, nodes[r] being the element shown by Rows[r]; Place relies
  // on this pairing.
  PreviewTable table;
  // Stays null for the envelope, which can therefore take a fault only through its rows.
  const LinkageElement* statement = nullptr;
  std::vector<const LinkageElement*> nodes;

  void Add(const LinkageElement& node, int depth, const std::string& label, const std::string& value, bool number) {
    // Numeric values go through WithThousands, so an empty amount shows as "0".
    table.Rows.push_back({depth, label, number ? WithThousands(value) : value, number, false, node.Name, ""});
    nodes.push_back(&node);
  }
  void Add(const LinkageRow& r) { Add(*r.Node, r.Depth, r.Label, r.Value, r.Kind != LinkageValue::Text); }
  // An element with its own label and text.
  void Add(const LinkageElement& e, int depth) {
    Add(e, depth, LinkageLabel(e), e.Text, LinkageValueKind(e) != LinkageValue::Text);
  }
};

std::string TextOf(const LinkageElement& parent, const char* child) {
  const LinkageElement* c = parent.Child(child);
  return c ? c->Text : "";
}

// The inspector's rows, an officer (title and name below it) on one line.
void AddRows(Draft& d, const std::vector<LinkageRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const LinkageRow& r = rows[i];
    bool director = r.Element == "Directors", auditor = r.Element == "Auditors";
    if (!director && !auditor) {
      d.Add(r);
      continue;
    }
    // The title replaces the label when present, and the name becomes the value.
    std::string title = TextOf(*r.Node, director ? "DirectorTitle" : "AuditorTitle");
    d.Add(*r.Node, r.Depth, title.empty() ? r.Label : title, TextOf(*r.Node, director ? "DirectorName" : "AuditorName"),
          false);
    while (i + 1 < rows.size() && rows[i + 1].Depth > r.Depth) ++i;
  }
}

// The equity statement in its vertical form: each account with its balance at the start, the changes
// by reason with their total, and the balance at the end. The fixed flag Select is not a figure.
void AddEquityRows(Draft& d, const LinkageElement& s) {
  for (const auto& item : s.Children) {
    if (item.Name == "Select") continue;
    if (item.Name != "ChangesNetAssetsItem") {
      d.Add(item, 0);
      continue;
    }
    // The account's row shows the AccountList text as its label and no value.
    d.Add(item, 0, TextOf(item, "AccountList"), "", false);
    for (const auto& part : item.Children) {
      if (part.Name == "AccountList") continue;
      if (part.Name != "ChangesItemsDuringPeriod") {
        d.Add(part, 1);
        continue;
      }
      d.Add(part, 1, LinkageLabel(part), "", false);
      const LinkageElement* total = nullptr;
      for (const auto& change : part.Children) {
        if (change.Name == "TotalChangesItemsDuringPeriod") total = &change;
        else if (change.Name == "ChangesItem") d.Add(change, 2, TextOf(change, "Reason"), TextOf(change, "Amount"), true);
        else d.Add(change, 2);
      }
      // Added after the loop, so the total follows all changes wherever it stands in the file.
      if (total) d.Add(*total, 2);
    }
  }
}

std::string SlashDate(const std::string& ymd) {
  // Anything but eight digits is shown unchanged; "12345678" becomes "1234/56/78".
  if (!std::regex_match(ymd, std::regex("[0-9]{8}"))) return ymd;
  return ymd.substr(0, 4) + "/" + ymd.substr(4, 2) + "/" + ymd.substr(6, 2);
}

// Marks a fault on the row showing the deepest element on the way from the root to the element at
// fault; a fault under a statement without such a row marks the statement's table alone.
void Place(std::vector<Draft>& drafts, const LinkageElement& root, const LinkageLocation& at, PreviewFault& fault) {
  // chain maps each element on the fault's path to its depth, the root at 0; the walk stops at the
  // first index out of range, so an overlong path ends at its last existing element.
  std::map<const LinkageElement*, size_t> chain;
  const LinkageElement* e = &root;
  chain[e] = 0;
  for (size_t i = 0; i < at.size() && at[i] < e->Children.size(); ++i) chain[e = &e->Children[at[i]]] = i + 1;
  // best starts at 0, so the root never wins. A row or statement wins only when deeper than every
  // earlier match, and ties keep the first found.
  size_t best = 0;
  for (size_t t = 0; t < drafts.size(); ++t) {
    auto statement = chain.find(drafts[t].statement);
    if (statement != chain.end() && statement->second > best) {
      best = statement->second;
      fault.Table = static_cast<int>(t);
    }
    for (size_t r = 0; r < drafts[t].nodes.size(); ++r) {
      auto found = chain.find(drafts[t].nodes[r]);
      if (found == chain.end() || found->second <= best) continue;
      best = found->second;
      fault.Table = static_cast<int>(t);
      fault.Row = static_cast<int>(r);
    }
  }
  if (fault.Table < 0) return;
  PreviewTable& table = drafts[static_cast<size_t>(fault.Table)].table;
  table.Fault = true;
  if (fault.Row < 0) return;
  std::string& text = table.Rows[static_cast<size_t>(fault.Row)].FaultText;
  // Several faults on one row are joined by newlines.
  text += (text.empty() ? "" : "\n") + fault.Text;
}

}  // namespace

const PreviewTable* PreviewModel::Table(const std::string& element) const {
  for (const auto& t : Tables)
    if (t.Element == element) return &t;
  return nullptr;
}

// An empty amount shows as "0"; other text goes to GroupedAmount.
std::string WithThousands(const std::string& amount) { return amount.empty() ? "0" : GroupedAmount(amount); }

PreviewModel MakePreview(const LinkageInspection& inspection) {
  PreviewModel model;
  std::vector<Draft> drafts;
  const LinkageElement& root = inspection.Root;
  // A file that is not well-formed yields no tables; its faults are still listed, unplaced.
  if (inspection.WellFormed) {
    if (const LinkageElement* basic = root.Child("BASIC")) {
      model.Company = TextOf(*basic, "KOMONSAKINAME");
      model.Period = SlashDate(TextOf(*basic, "JIGYOUNENDOFROM")) + " ～ " + SlashDate(TextOf(*basic, "JIGYOUNENDOTO"));
    }
    Draft& envelope = drafts.emplace_back();
    envelope.table = {"ファイル情報", root.Name, {}, false};
    AddRows(envelope, LinkageEnvelopeRows(root));
    if (const LinkageElement* data = root.Child("DATA")) {
      for (const auto& s : data->Children) {
        Draft& d = drafts.emplace_back();
        d.table = {LinkageLabel(s), s.Name, {}, false};
        d.statement = &s;
        if (s.Name == kEquity) AddEquityRows(d, s);
        else AddRows(d, LinkageStatementRows(s));
      }
    }
    for (Draft& d : drafts) {
      auto& rows = d.table.Rows;
      // A row is a heading when the next row is deeper; the last row never is.
      for (size_t i = 0; i + 1 < rows.size(); ++i) rows[i].Heading = rows[i + 1].Depth > rows[i].Depth;
    }
  }
  for (size_t i = 0; i < inspection.Faults.size(); ++i) {
    PreviewFault& fault = model.Faults.emplace_back();
    fault.Text = inspection.Faults[i];
    // FaultAt runs parallel to Faults; a fault without a location stays unplaced.
    if (inspection.WellFormed && i < inspection.FaultAt.size()) Place(drafts, root, inspection.FaultAt[i], fault);
  }
  for (Draft& d : drafts) model.Tables.push_back(std::move(d.table));
  return model;
}

PreviewModel MakePreview(const std::string& bytes) { return MakePreview(InspectLinkage(bytes)); }

}  // namespace rendo::wizard
