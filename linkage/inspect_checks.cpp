/*
 * Finds the faults of a linkage file in three stages. CheckEncoding looks at the raw bytes. The
 * bytes are then parsed with their carriage returns kept. A Checker then runs Markup, Envelope and
 * Data over the tree. Each fault is appended to the inspection's Faults and, in the same call, its
 * element pointer to the Checker's parallel list. InspectLinkage then turns those pointers into
 * child-index locations, and every fault found before the tree existed gets the empty location,
 * which stands for the root.
 */
#include "linkage/inspect_checks.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>

#include "platform/amount.h"
#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "linkage/inspect_identities.h"
#include "linkage/notes_catalogue.h"
#include "linkage/statement_figures.h"

namespace rendo {
namespace {

// The amounts of the equity statement.
const std::set<std::string> kEquityAmounts = {"BalanceEndPreviousPeriod", "TotalChangesItemsDuringPeriod", "Amount",
                                              "BalanceEndCurrentPeriod"};

// The text of a fault for an absent element; such a fault is placed at the parent, since the
// element itself has no place in the tree.
constexpr const char* kMissing = "要素がありません";

// The order of this list matters: Sequence faults a child that stands before one listed earlier.
const std::vector<std::string> kSystemElements = {"GYOUMUPREFIX",        "VERSION",     "FUNCTIONID",
                                                  "CONNECTEDPROGRAMVER", "PROGRAMNAME", "PROGRAMVER"};

// PATTERN of HJ21 and RC25: path under PATTERN and its fixed text.
const std::vector<std::pair<std::vector<std::string>, std::string>> kPattern = {{{"BS", "CA", "Doubtful"}, "A2"},
                                                                                {{"BS", "PPE", "DepImp"}, "B6"},
                                                                                {{"BS", "IOA", "Doubtful"}, "C2"},
                                                                                {{"BS", "IOA", "DepImp"}, "D6"},
                                                                                {{"PL", "Sales"}, "E3"},
                                                                                {{"PL", "Cos"}, "F1"},
                                                                                {{"PL", "Sga"}, "G1"}};

// Elements of BASIC after KOMONSAKINAME; nullopt for a prefix without a BASIC layout.
std::optional<std::vector<std::string>> BasicElements(const std::string& prefix, const std::string& functionId) {
  // These prefixes share the year-range layout. For example, HJ21 gives KOMONSAKINAME,
  // JIGYOUNENDOFROM, JIGYOUNENDOTO, PATTERN once Envelope prepends KOMONSAKINAME.
  static const std::set<std::string> years = {"HJ13", "HJ16", "HJ18", "HJ19", "HJ21", "RC25", "UG13", "UG16"};
  if (years.count(prefix)) {
    std::vector<std::string> e = {"JIGYOUNENDOFROM", "JIGYOUNENDOTO"};
    if (prefix == "HJ21" || prefix == "RC25") e.push_back("PATTERN");
    return e;
  }
  if (prefix == "SY13" || prefix == "SY26")
    return std::vector<std::string>{"JIGYOUNENDOFROM",        "JIGYOUNENDOTO",       "HOUJINKOJINKUBUN",   "KAZEIKUBUN",
                                    "KEIKASHOCHIKAZEISHISAN", "URIAGEZEIGAKUKEISAN", "SHIIREZEIGAKUKEISAN"};
  // ST14's layout depends on FUNCTIONID; any other FUNCTIONID gives nullopt, which Envelope
  // reports because ST14 is a known prefix.
  if (prefix == "ST14" && (functionId == "1" || functionId == "3"))
    return std::vector<std::string>{"AOSIROKUBUN", "JIGYOUNENDOFROM", "JIGYOUNENDOTO", "SYOTOKUSYURUI"};
  if (prefix == "ST14" && (functionId == "2" || functionId == "4"))
    return std::vector<std::string>{"JIGYOUNENDOFROM", "JIGYOUNENDOTO", "HASUU_SYOUKYAKU"};
  return std::nullopt;
}

// The same prefixes that BasicElements knows, so an unknown prefix gets only its own fault and
// never a missing-layout fault as well.
bool IsKnownPrefix(const std::string& prefix) {
  static const std::set<std::string> known = {"HJ13", "HJ16", "HJ18", "HJ19", "HJ21", "RC25",
                                              "UG13", "UG16", "SY13", "SY26", "ST14"};
  return known.count(prefix) > 0;
}

// Zero is written as empty, never "0": "120" and "-5" pass, while "0", "0120" and "+5" fail.
bool IsHashAmount(const std::string& t) {
  static const std::regex form("-?[1-9][0-9]*");
  return t.empty() || std::regex_match(t, form);
}

// A note's number line: "0" is allowed here, and exactly one trailing CR LF is required, so
// "1500\r\n" passes and "1500" or "1500\r\n\r\n" fail.
bool IsHash0Line(const std::string& t) {
  static const std::regex form("(0|-?[1-9][0-9]*)\r\n");
  return std::regex_match(t, form);
}

// Makes CR and LF visible in a fault's text, so "12\r\n" prints as "12\r\n" with backslashes
// instead of breaking the fault line.
std::string Quoted(const std::string& t) {
  std::string out = "\"";
  for (char c : t) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

// A path segment such as Item[現金], so that sibling Items are told apart in fault paths.
std::string Segment(const LinkageElement& e) {
  const std::string* label = e.Attribute("Label");
  return label ? e.Name + "[" + *label + "]" : e.Name;
}

void Walk(const LinkageElement& e, const std::string& path,
          const std::function<void(const LinkageElement&, const std::string&)>& visit) {
  WalkLinkage(e, path, visit);
}

// Every fault goes through Said, which pushes the text and the element together. As a result,
// At()[i] belongs to the i-th fault this Checker added, even though faults_ may already hold
// earlier faults.
class Checker {
 public:
  explicit Checker(std::vector<std::string>& faults) : faults_(faults) {}

  // The element at fault for each fault added, in order.
  const std::vector<const LinkageElement*>& At() const { return at_; }

  void Envelope(const LinkageElement& root) {
    // A wrongly named root is reported, but the checks still look for SYSTEM, BASIC and DATA below
    // it.
    if (root.Name != "REPORT") Fault(&root, root.Name, "ルート要素が " + Quoted(root.Name) + " です（REPORT のはずです）");
    const LinkageElement* system = Required(root, "REPORT", "SYSTEM");
    std::string prefix, functionId;
    if (system) {
      Sequence(*system, "REPORT/SYSTEM", kSystemElements);
      if (const auto* p = system->Child("GYOUMUPREFIX")) {
        prefix = p->Text;
        // An unknown prefix is still kept, so BasicElements returns nullopt and BASIC is checked
        // for KOMONSAKINAME only.
        if (!IsKnownPrefix(prefix)) Fault(p, "REPORT/SYSTEM/GYOUMUPREFIX", "未知の業務プレフィックス " + Quoted(prefix));
      }
      for (const char* name : {"VERSION", "FUNCTIONID"}) {
        const auto* c = system->Child(name);
        // The regex allows "0" but no leading zeros: "3" passes, "03" fails.
        if (c && !std::regex_match(c->Text, std::regex("0|[1-9][0-9]*")))
          Fault(c, std::string("REPORT/SYSTEM/") + name, "10進数ではありません: " + Quoted(c->Text));
      }
      if (const auto* f = system->Child("FUNCTIONID")) functionId = f->Text;
    }
    const LinkageElement* basic = Required(root, "REPORT", "BASIC");
    if (basic) {
      std::vector<std::string> names = {"KOMONSAKINAME"};
      // With SYSTEM or GYOUMUPREFIX absent, the prefix stays empty, so no layout is found and no
      // layout fault is added.
      auto layout = BasicElements(prefix, functionId);
      if (layout) names.insert(names.end(), layout->begin(), layout->end());
      else if (IsKnownPrefix(prefix))
        Fault(basic, "REPORT/BASIC",
              "業務プレフィックス " + Quoted(prefix) + " には FUNCTIONID " + Quoted(functionId) + " の BASIC の形がありません");
      Sequence(*basic, "REPORT/BASIC", names);
      for (const char* name : {"JIGYOUNENDOFROM", "JIGYOUNENDOTO"}) {
        const auto* c = basic->Child(name);
        // Only the digits' ranges are checked: 20240415 passes, while 20241301 fails on the month.
        if (c && !std::regex_match(c->Text, std::regex("[0-9]{4}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])")))
          Fault(c, std::string("REPORT/BASIC/") + name, "日付（yyyymmdd）ではありません: " + Quoted(c->Text));
      }
      // PATTERN is checked only when present; its absence under HJ21 or RC25 is already faulted by
      // Sequence.
      if (const auto* pattern = basic->Child("PATTERN")) {
        for (const auto& [steps, text] : kPattern) {
          // last follows the deepest step found, so a missing step is faulted at its nearest
          // existing ancestor; for BS/CA/Doubtful with CA absent, that is BS.
          const LinkageElement *e = pattern, *last = pattern;
          std::string path = "REPORT/BASIC/PATTERN";
          for (const auto& s : steps) {
            path += "/" + s;
            e = e ? e->Child(s) : nullptr;
            if (e) last = e;
          }
          if (!e) Fault(last, path, kMissing);
          else if (e->Text != text) Fault(e, path, Quoted(e->Text) + " です（" + Quoted(text) + " のはずです）");
        }
      }
    }
  }

  // Order runs once for the whole DATA element; then each statement gets its amount-form checks,
  // and the identity checks run last.
  void Data(const LinkageElement& root) {
    const LinkageElement* data = Required(root, "REPORT", "DATA");
    if (!data) return;
    Order(*data);
    for (const auto& s : data->Children) {
      std::string path = "REPORT/DATA/" + s.Name;
      if (s.Name == kBalanceSheet || s.Name == kIncomeStatement || s.Name == kCostStatement) {
        AccountAmounts(s, path);
        // Only the balance sheet's headings are compared with the sum of their items.
        if (s.Name == kBalanceSheet) GroupsAddUp(s, path);
      } else if (s.Name == kAppropriation) {
        // Of the appropriation statement, only this subtree is checked for amount forms.
        if (const auto* a = s.Child("AppropriationUnappropriatedRetainedEarningsEndYearAbstract"))
          AccountAmounts(*a, path + "/" + a->Name);
      } else if (s.Name == kEquity) {
        Walk(s, path, [&](const LinkageElement& e, const std::string& p) {
          if (IsEquityAmount(e.Name)) HashAmount(e, p, "金額", e.Text);
        });
      } else if (s.Name == kNotes) {
        Notes(s, path);
      }
    }
    // The identity faults carry their own statement prefix and element, so they are added whole,
    // without a path.
    for (auto& f : CheckStatementIdentities(*data)) Said(f.At, std::move(f.Text));
  }

  // What the format does not have: a document type declaration (with its entities), entity
  // references, attributes other than Label and Amount on the statements' elements (the envelope has
  // none).
  void Markup(const LinkageElement& root, const LinkageProlog& prolog) {
    if (prolog.Doctype) {
      std::string entities;
      for (const auto& name : prolog.Entities) entities += (entities.empty() ? "" : ", ") + Quoted(name);
      Fault(&root, "DOCTYPE", "形式にない文書型宣言（" + Quoted(prolog.DoctypeName) + "）があります" +
                                  (entities.empty() ? "" : "。実体 " + entities + " を宣言しています"));
    }
    // The flag turns true for DATA directly under the root and stays true below it. Label and
    // Amount are therefore allowed only in the statements, and any attribute in the envelope is a
    // fault.
    std::function<void(const LinkageElement&, const std::string&, bool)> check = [&](const LinkageElement& e,
                                                                                    const std::string& p, bool data) {
      for (const auto& name : e.EntityReferences)
        Fault(&e, p, "形式にない実体参照 " + Quoted("&" + name + ";") + " があります（展開していません）");
      for (const auto& [name, value] : e.Attributes)
        if (!data || (name != "Label" && name != "Amount"))
          Fault(&e, p, "形式にない属性 " + Quoted(name) + " があります");
      for (const auto& c : e.Children) check(c, p + "/" + Segment(c), data || (&e == &root && c.Name == "DATA"));
    };
    check(root, root.Name, false);
  }

 private:
  void Fault(const LinkageElement* at, const std::string& path, const std::string& what) { Said(at, path + ": " + what); }
  // A fault that names its statement itself.
  void Said(const LinkageElement* at, std::string text) {
    faults_.push_back(std::move(text));
    at_.push_back(at);
  }

  // Returns nullptr after the fault, so callers skip the checks that need the element.
  const LinkageElement* Required(const LinkageElement& parent, const std::string& path, const std::string& name) {
    const LinkageElement* c = parent.Child(name);
    if (!c) Fault(&parent, path + "/" + name, kMissing);
    return c;
  }

  // The named children must be there, in this order.
  void Sequence(const LinkageElement& parent, const std::string& path, const std::vector<std::string>& names) {
    // last holds the largest index found so far. Each name is found by its first match, and a name
    // found before last is out of order. For children [B, A] and names [A, B], A is at 1, and then
    // B at 0 is faulted. Missing names leave last unchanged, and unlisted children are ignored.
    size_t last = 0;
    for (const auto& name : names) {
      auto it = std::find_if(parent.Children.begin(), parent.Children.end(),
                             [&](const LinkageElement& c) { return c.Name == name; });
      if (it == parent.Children.end()) {
        Fault(&parent, path + "/" + name, kMissing);
        continue;
      }
      size_t at = static_cast<size_t>(it - parent.Children.begin());
      if (at < last) Fault(&*it, path + "/" + name, "順序が違います");
      last = std::max(last, at);
    }
  }

  // The accepted orders are: the three head statements first, then either the appropriation
  // statement alone, or an optional equity statement followed by any number of notes (none
  // included). [BS, PL, Cost, Equity, Notes, Notes] passes; [BS, PL, Cost, Notes, Equity] fails.
  void Order(const LinkageElement& data) {
    std::vector<std::string> names;
    for (const auto& c : data.Children) names.push_back(c.Name);
    std::vector<std::string> head = {kBalanceSheet, kIncomeStatement, kCostStatement};
    bool ok = names.size() >= 3 && std::equal(head.begin(), head.end(), names.begin());
    if (ok) {
      std::vector<std::string> tail(names.begin() + 3, names.end());
      // The appropriation statement alone is accepted as it is.
      if (tail == std::vector<std::string>{kAppropriation}) {
      } else {
        size_t k = 0;
        if (k < tail.size() && tail[k] == kEquity) ++k;
        while (k < tail.size() && tail[k] == kNotes) ++k;
        ok = k == tail.size();
      }
    }
    if (ok) return;
    std::string found;
    for (const auto& n : names) found += (found.empty() ? "" : ", ") + n;
    Fault(&data, "REPORT/DATA", "帳表の順序が違うか、未知の帳表があります: " + found +
                             "（BalanceSheet, IncomeStatement, ScheduleCostGoodsManufactured の後に "
                             "StatementChangesNetAssets と ListNotesNonConsolidated、または "
                             "StatementAppropriationRetainedEarnings のはずです）");
  }

  // An amount in the "#" form that a yen amount can hold; else a fault at its path.
  void HashAmount(const LinkageElement& e, const std::string& p, const std::string& what, const std::string& t) {
    // The form is tested first, so Yen only ever sees text in the "#" form or empty text.
    if (!IsHashAmount(t)) Fault(&e, p, what + "が「#」の形ではありません: " + Quoted(t));
    else if (!Yen(t)) Fault(&e, p, what + "が範囲を超えています: " + Quoted(t) + "（最大 " + std::to_string(kLargestYen) + "）");
  }

  // An Item's text and any element's Amount attribute, such as a heading's total, are each
  // checked.
  void AccountAmounts(const LinkageElement& s, const std::string& path) {
    Walk(s, path, [&](const LinkageElement& e, const std::string& p) {
      if (e.Name == "Item") HashAmount(e, p, "金額", e.Text);
      if (const std::string* a = e.Attribute("Amount")) HashAmount(e, p, "Amount 属性の金額", *a);
    });
  }

  // Whole yen that an amount can hold (its ten-thousandths in 64 bits): empty stands for zero.
  static constexpr int64_t kLargestYen = 922337203685477;
  // Empty returns a default Amount. Text that Parse rejects, or whose rounded yen lies outside
  // ±kLargestYen, gives nullopt.
  static std::optional<Amount> Yen(const std::string& t) {
    if (t.empty()) return Amount();
    auto a = Amount::Parse(t);
    if (!a) return std::nullopt;
    int64_t yen = a->RoundedYen();
    if (yen > kLargestYen || yen < -kLargestYen) return std::nullopt;
    return a;
  }

  // Sum of the Item descendants; none when an item or the sum is out of range. A heading without
  // Amount (the sections) is not a sum.
  static std::optional<Amount> Items(const LinkageElement& e) {
    Amount sum;
    for (const auto& c : e.Children) {
      std::optional<Amount> part = c.Name == "Item" ? Yen(c.Text) : Items(c);
      if (!part) return std::nullopt;
      // An overflow while adding gives nullopt, so GroupsAddUp reports the heading as uncheckable
      // instead of comparing.
      try {
        sum += *part;
      } catch (const EAmountOverflow&) {
        return std::nullopt;
      }
    }
    return sum;
  }

  // Only headings with children and a readable Amount are compared; a malformed Amount was already
  // faulted by AccountAmounts. For Amount "1000" with items 600 and 300, the fault shows the
  // difference 100.
  void GroupsAddUp(const LinkageElement& s, const std::string& path) {
    Walk(s, path, [&](const LinkageElement& e, const std::string& p) {
      if (e.Name == "Item" || e.Children.empty()) return;
      const std::string* a = e.Attribute("Amount");
      if (!a || !IsHashAmount(*a) || !Yen(*a)) return;
      std::optional<Amount> sum = Items(e);
      if (!sum) Fault(&e, p, "金額 " + Quoted(*a) + " を検査できません: 科目の金額かその合計が範囲を超えています");
      else if (*Yen(*a) != *sum) {
        int64_t amount = Yen(*a)->RoundedYen(), items = sum->RoundedYen();
        const std::string* label = e.Attribute("Label");
        Said(&e, "貸借対照表: 「" + (label ? *label : e.Name) + "」の金額 " + GroupedYen(amount) + " と その科目の合計 " +
                     GroupedYen(items) + " が一致しません（差額 " + GroupedYen(amount > items ? amount - items : items - amount) +
                     "）。");
      }
    });
  }

  void Notes(const LinkageElement& s, const std::string& path) {
    std::map<std::string, std::string> types;
    // The value type comes from the catalogue by element name. It decides for each Line below that
    // element whether its text must be a number.
    for (const auto& r : ChukihyoCatalogue()) types.emplace(r.XbrlKey, r.ValueType);
    std::function<void(const LinkageElement&, const std::string&)> check = [&](const LinkageElement& e,
                                                                               const std::string& p) {
      auto type = types.find(e.Name);
      bool number = type != types.end() && (type->second == kNoteAmount || type->second == kNoteShares);
      for (const auto& c : e.Children) {
        std::string cp = p + "/" + c.Name;
        if (c.Name == "Line") {
          for (size_t i = 0; i < c.Text.size(); ++i) {
            // Every CR must be followed by LF and every LF preceded by CR; for "a\nb", the LF at
            // index 1 follows 'a' and is faulted. The scan stops at the first fault, so each Line
            // gets at most one such fault.
            bool crlf = c.Text[i] == '\r' ? i + 1 < c.Text.size() && c.Text[i + 1] == '\n'
                                          : c.Text[i] != '\n' || (i > 0 && c.Text[i - 1] == '\r');
            if (!crlf) {
              Fault(&c, cp, "改行が CR LF ではありません: " + Quoted(c.Text));
              break;
            }
          }
          // This check is independent of the one above, so a number line such as "12\n" gets both
          // faults.
          if (number && !IsHash0Line(c.Text))
            Fault(&c, cp, "金額が「###0」と CR LF の形ではありません: " + Quoted(c.Text));
          else if (number && !Yen(c.Text.substr(0, c.Text.size() - 2)))
            Fault(&c, cp, "金額が範囲を超えています: " + Quoted(c.Text) + "（最大 " + std::to_string(kLargestYen) + "）");
        } else {
          check(c, cp);
        }
      }
    };
    check(s, path);
  }

  std::vector<std::string>& faults_;
  std::vector<const LinkageElement*> at_;
};

// The encoding declared in the XML declaration, or empty.
std::string DeclaredEncoding(const std::string& bytes) {
  std::smatch m;
  // Only the first 200 bytes are searched, which is enough for a declaration at the start of the
  // file.
  std::string head = bytes.substr(0, std::min<size_t>(bytes.size(), 200));
  // The encoding name is captured as written; CheckEncoding compares it without regard to case.
  static const std::regex decl(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']*)["'])");
  return std::regex_search(head, m, decl) ? m[1].str() : "";
}

// A parser turns CR LF into LF; carriage returns in the root's content become references so that the
// texts keep them. CP932 trail bytes never equal '<', '>' or CR.
std::string KeepCarriageReturns(const std::string& bytes) {
  // Bytes before the first "<REPORT" (the declaration and any DOCTYPE) are copied unchanged. A
  // file without "<REPORT" is passed on as it is, and the parser or the checks report it.
  size_t root = bytes.find("<REPORT");
  if (root == std::string::npos) return bytes;
  std::string out = bytes.substr(0, root);
  bool inTag = false;
  for (size_t i = root; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    // Only carriage returns in content are replaced; those inside tags are left to the parser.
    if (c == '\r' && !inTag) out += "&#13;";
    else out += c;
  }
  return out;
}

bool HasHighBytes(const std::string& b) {
  return std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A structural check only: each lead byte announces 0 to 3 continuation bytes, and 9 marks an
// impossible lead byte. A sequence cut off by the end of the data fails.
bool IsUtf8(const std::string& b) {
  for (size_t i = 0; i < b.size();) {
    unsigned char c = b[i];
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    if (n == 9 || i + n >= b.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(b[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// The accepted byte structure is: ASCII, 0x8E plus one high byte, 0x8F plus two, or two high
// bytes.
bool IsEucJp(const std::string& b) {
  auto high = [&](size_t i) {
    return i < b.size() && static_cast<unsigned char>(b[i]) >= 0xA1 && static_cast<unsigned char>(b[i]) <= 0xFE;
  };
  for (size_t i = 0; i < b.size();) {
    unsigned char c = b[i];
    if (c < 0x80) ++i;
    else if (c == 0x8E && high(i + 1)) i += 2;
    else if (c == 0x8F && high(i + 1) && high(i + 2)) i += 3;
    else if (high(i) && high(i + 1)) i += 2;
    else return false;
  }
  return true;
}

// A missing declaration gives an empty name, and the fault quotes it as "".
void CheckEncoding(const std::string& bytes, std::vector<std::string>& faults) {
  std::string declared = DeclaredEncoding(bytes);
  std::string lower = declared;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower != "shift_jis")
    faults.push_back("XML 宣言: エンコーディングが " + Quoted(declared) + " です（\"Shift_JIS\" のはずです）");
  try {
    FromCp932(bytes);
  } catch (const ECodecError& e) {
    faults.push_back(std::string("エンコーディング: Shift_JIS として読めません: ") + e.what());
  }
  // Pure ASCII would pass both structure tests, so they run only when high bytes exist. UTF-8 is
  // tested first, so bytes that fit both are reported as UTF-8 alone.
  if (HasHighBytes(bytes) && IsUtf8(bytes)) faults.push_back("エンコーディング: Shift_JIS ではなく UTF-8 です");
  else if (HasHighBytes(bytes) && IsEucJp(bytes)) faults.push_back("エンコーディング: Shift_JIS ではなく EUC-JP です");
}

// Has the signature of a libxml2 generic error handler and discards every message.
void Silent(void*, const char*, ...) {}

}  // namespace

bool IsEquityAmount(const std::string& name) { return kEquityAmounts.count(name) > 0; }

// Pre-order: each child is visited before its own children. The element passed in is never visited
// itself.
void WalkLinkage(const LinkageElement& e, const std::string& path,
                 const std::function<void(const LinkageElement&, const std::string&)>& visit) {
  for (const auto& c : e.Children) {
    std::string p = path + "/" + Segment(c);
    visit(c, p);
    WalkLinkage(c, p, visit);
  }
}

LinkageInspection InspectLinkage(const std::string& bytes) {
  LinkageInspection r;
  CheckEncoding(bytes, r.Faults);
  // The parser's own messages would only repeat the faults.
  xmlSetGenericErrorFunc(nullptr, Silent);
  LinkageProlog prolog;
  try {
    // Carriage returns are first turned into references so that CR LF survives parsing, which the
    // Notes check depends on.
    r.Root = ReadLinkage(KeepCarriageReturns(bytes), &prolog);
    r.WellFormed = true;
  } catch (const ELinkageLimit& e) {
    r.Faults.push_back(std::string("limit: ") + e.what());
    // When parsing fails, no checks run, and each fault gets the empty location, which is the
    // root.
    r.FaultAt.resize(r.Faults.size());
    return r;
  } catch (const ELinkageRead& e) {
    r.Faults.push_back(std::string("well-formed: ") + e.what());
    r.FaultAt.resize(r.Faults.size());
    return r;
  }
  // The Checker appends to r.Faults after the encoding faults. The order of the calls below is the
  // order of their faults.
  Checker check(r.Faults);
  check.Markup(r.Root, prolog);
  check.Envelope(r.Root);
  check.Data(r.Root);
  // Built after the checks from the same r.Root, which is not changed in between, so every pointer
  // the Checker recorded is a key here.
  std::map<const LinkageElement*, LinkageLocation> places;
  std::function<void(const LinkageElement&, LinkageLocation&)> place = [&](const LinkageElement& e, LinkageLocation& at) {
    places.emplace(&e, at);
    for (size_t i = 0; i < e.Children.size(); ++i) {
      at.push_back(i);
      place(e.Children[i], at);
      at.pop_back();
    }
  };
  LinkageLocation top;
  place(r.Root, top);
  r.FaultAt.resize(r.Faults.size());  // the faults before the checks concern the whole file
  // The Checker's faults are the last At().size() entries. With 2 encoding faults and 3 checker
  // faults, entries 2 to 4 get locations, and entries 0 and 1 stay empty.
  for (size_t i = 0; i < check.At().size(); ++i) r.FaultAt[r.Faults.size() - check.At().size() + i] = places.at(check.At()[i]);
  return r;
}

// An empty location returns the root itself; any index past a node's children gives nullptr.
const LinkageElement* LinkageAt(const LinkageElement& root, const LinkageLocation& at) {
  const LinkageElement* e = &root;
  for (size_t i : at) {
    if (i >= e->Children.size()) return nullptr;
    e = &e->Children[i];
  }
  return e;
}


}  // namespace rendo
