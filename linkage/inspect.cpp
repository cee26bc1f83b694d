/*
 * Checks a linkage file, which is Shift_JIS XML with a REPORT root, and prints it as text tables
 * or one HTML page. InspectLinkage first checks the raw bytes' encoding, then parses them after
 * KeepCarriageReturns. A Checker runs Envelope and then Data over the tree, adding each fault
 * together with the element it concerns. Those elements are then turned into child-index
 * locations. LinkageTables and LinkageHtml build one table for the envelope and one for each
 * statement under DATA, with captions from Labels and the notes catalogue. RunInspect reads one
 * file within a size limit, prints the tables or page to out and the faults to err, and exits with
 * 0, 1 or 2.
 */
#include "linkage/inspect.h"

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
#include "linkage/notes_catalogue.h"

namespace rendo {
namespace {

// Names of the statements under REPORT/DATA. Order accepts the first three in this order, followed
// by either the appropriation statement alone or an optional equity statement and then any number
// of notes.
const char* const kBalanceSheet = "BalanceSheet";
const char* const kIncomeStatement = "IncomeStatement";
const char* const kCostStatement = "ScheduleCostGoodsManufactured";
const char* const kEquity = "StatementChangesNetAssets";
const char* const kNotes = "ListNotesNonConsolidated";
const char* const kAppropriation = "StatementAppropriationRetainedEarnings";

// The amounts of the equity statement.
const std::set<std::string> kEquityAmounts = {"BalanceEndPreviousPeriod", "TotalChangesItemsDuringPeriod", "Amount",
                                              "BalanceEndCurrentPeriod"};

// Children that SYSTEM must hold. Sequence reports each one that is missing, and each one found
// before a name listed earlier.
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
  // These prefixes carry only the fiscal-year dates after KOMONSAKINAME. HJ21 and RC25 also carry
  // PATTERN, whose contents Envelope checks against kPattern.
  static const std::set<std::string> years = {"HJ13", "HJ16", "HJ18", "HJ19", "HJ21", "RC25", "UG13", "UG16"};
  if (years.count(prefix)) {
    std::vector<std::string> e = {"JIGYOUNENDOFROM", "JIGYOUNENDOTO"};
    if (prefix == "HJ21" || prefix == "RC25") e.push_back("PATTERN");
    return e;
  }
  if (prefix == "SY13" || prefix == "SY26")
    return std::vector<std::string>{"JIGYOUNENDOFROM",        "JIGYOUNENDOTO",       "HOUJINKOJINKUBUN",   "KAZEIKUBUN",
                                    "KEIKASHOCHIKAZEISHISAN", "URIAGEZEIGAKUKEISAN", "SHIIREZEIGAKUKEISAN"};
  // For ST14 the layout depends on FUNCTIONID: "1" and "3" give the first list and "2" and "4" the
  // second. Any other id gives nullopt, which Envelope reports as a fault because ST14 is a known
  // prefix.
  if (prefix == "ST14" && (functionId == "1" || functionId == "3"))
    return std::vector<std::string>{"AOSIROKUBUN", "JIGYOUNENDOFROM", "JIGYOUNENDOTO", "SYOTOKUSYURUI"};
  if (prefix == "ST14" && (functionId == "2" || functionId == "4"))
    return std::vector<std::string>{"JIGYOUNENDOFROM", "JIGYOUNENDOTO", "HASUU_SYOUKYAKU"};
  // An unknown or empty prefix also lands here. Envelope then requires only KOMONSAKINAME and adds
  // no layout fault of its own.
  return std::nullopt;
}

bool IsKnownPrefix(const std::string& prefix) {
  static const std::set<std::string> known = {"HJ13", "HJ16", "HJ18", "HJ19", "HJ21", "RC25",
                                              "UG13", "UG16", "SY13", "SY26", "ST14"};
  return known.count(prefix) > 0;
}

// The "#" form is an optional minus and no leading zero, so "120000" and "-5" pass while "0",
// "007", "+3" and "1,000" fail. Empty passes, and Yen reads it as zero.
bool IsHashAmount(const std::string& t) {
  static const std::regex form("-?[1-9][0-9]*");
  return t.empty() || std::regex_match(t, form);
}

// Unlike the "#" form, "0" is allowed here, but "-0" is not, and exactly one CR LF must follow.
// For example "0\r\n" passes while "12" and "12\n" fail.
bool IsHash0Line(const std::string& t) {
  static const std::regex form("(0|-?[1-9][0-9]*)\r\n");
  return std::regex_match(t, form);
}

// Shows CR and LF as \r and \n so that line-break faults can be read in a message. No other
// character is escaped.
std::string Quoted(const std::string& t) {
  std::string out = "\"";
  for (char c : t) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

// The Label attribute tells apart siblings of the same name in paths, for example Item[現金] beside
// another Item.
std::string Segment(const LinkageElement& e) {
  const std::string* label = e.Attribute("Label");
  return label ? e.Name + "[" + *label + "]" : e.Name;
}

// Every element below, depth first, with its path.
void Walk(const LinkageElement& e, const std::string& path,
          const std::function<void(const LinkageElement&, const std::string&)>& visit) {
  // The visitor sees a parent before its children. The starting element itself is never visited.
  for (const auto& c : e.Children) {
    std::string p = path + "/" + Segment(c);
    visit(c, p);
    Walk(c, p, visit);
  }
}

// Collects faults into the caller's vector and records the element of each fault in at_. Fault
// appends to both, so At()[i] belongs to the i-th fault this checker added, not to faults that
// were already in the vector.
class Checker {
 public:
  explicit Checker(std::vector<std::string>& faults) : faults_(faults) {}

  // The element at fault for each fault added, in order.
  const std::vector<const LinkageElement*>& At() const { return at_; }

  void Envelope(const LinkageElement& root) {
    // A wrong root name is reported, but the checks below still run on it.
    if (root.Name != "REPORT") Fault(&root, root.Name, "the root element is " + Quoted(root.Name) + ", not REPORT");
    const LinkageElement* system = Required(root, "REPORT", "SYSTEM");
    std::string prefix, functionId;
    if (system) {
      Sequence(*system, "REPORT/SYSTEM", kSystemElements);
      // The prefix stays empty when GYOUMUPREFIX is missing. In that case BasicElements gives
      // nullopt and only KOMONSAKINAME is required in BASIC.
      if (const auto* p = system->Child("GYOUMUPREFIX")) {
        prefix = p->Text;
        if (!IsKnownPrefix(prefix)) Fault(p, "REPORT/SYSTEM/GYOUMUPREFIX", "unknown prefix " + Quoted(prefix));
      }
      for (const char* name : {"VERSION", "FUNCTIONID"}) {
        const auto* c = system->Child(name);
        // Decimal means no leading zero: "0" and "12" pass, "01" fails.
        if (c && !std::regex_match(c->Text, std::regex("0|[1-9][0-9]*")))
          Fault(c, std::string("REPORT/SYSTEM/") + name, "not a decimal number: " + Quoted(c->Text));
      }
      // FUNCTIONID is used for the layout even when it failed the decimal check above.
      if (const auto* f = system->Child("FUNCTIONID")) functionId = f->Text;
    }
    const LinkageElement* basic = Required(root, "REPORT", "BASIC");
    if (basic) {
      std::vector<std::string> names = {"KOMONSAKINAME"};
      auto layout = BasicElements(prefix, functionId);
      if (layout) names.insert(names.end(), layout->begin(), layout->end());
      else if (IsKnownPrefix(prefix))
        Fault(basic, "REPORT/BASIC",
              "prefix " + Quoted(prefix) + " has no BASIC layout with FUNCTIONID " + Quoted(functionId));
      // Children of BASIC that are not in names are neither reported nor checked.
      Sequence(*basic, "REPORT/BASIC", names);
      for (const char* name : {"JIGYOUNENDOFROM", "JIGYOUNENDOTO"}) {
        const auto* c = basic->Child(name);
        // Eight digits with month 01–12 and day 01–31, for example 20240401.
        if (c && !std::regex_match(c->Text, std::regex("[0-9]{4}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])")))
          Fault(c, std::string("REPORT/BASIC/") + name, "not a date yyyymmdd: " + Quoted(c->Text));
      }
      // PATTERN is checked whenever it is present, whatever the prefix's layout.
      if (const auto* pattern = basic->Child("PATTERN")) {
        for (const auto& [steps, text] : kPattern) {
          // last keeps the deepest element found on the way. If BS/CA exists without Doubtful, the
          // fault is attached to CA and the path reads REPORT/BASIC/PATTERN/BS/CA/Doubtful.
          const LinkageElement *e = pattern, *last = pattern;
          std::string path = "REPORT/BASIC/PATTERN";
          for (const auto& s : steps) {
            path += "/" + s;
            e = e ? e->Child(s) : nullptr;
            if (e) last = e;
          }
          if (!e) Fault(last, path, "missing element");
          else if (e->Text != text) Fault(e, path, "is " + Quoted(e->Text) + ", expected " + Quoted(text));
        }
      }
    }
  }

  void Data(const LinkageElement& root) {
    const LinkageElement* data = Required(root, "REPORT", "DATA");
    if (!data) return;
    // An order fault does not stop the checks of each statement below. Children with unknown names
    // are checked by nothing but Order.
    Order(*data);
    for (const auto& s : data->Children) {
      std::string path = "REPORT/DATA/" + s.Name;
      if (s.Name == kBalanceSheet || s.Name == kIncomeStatement || s.Name == kCostStatement) {
        AccountAmounts(s, path);
        // Only the balance sheet's group amounts are checked against the sums of their items.
        if (s.Name == kBalanceSheet) GroupsAddUp(s, path);
      } else if (s.Name == kAppropriation) {
        if (const auto* a = s.Child("AppropriationUnappropriatedRetainedEarningsEndYearAbstract"))
          AccountAmounts(*a, path + "/" + a->Name);
      } else if (s.Name == kEquity) {
        // In the equity statement, amounts are recognised by element name at any depth.
        Walk(s, path, [&](const LinkageElement& e, const std::string& p) {
          if (kEquityAmounts.count(e.Name)) HashAmount(e, p, "amount", e.Text);
        });
      } else if (s.Name == kNotes) {
        Notes(s, path);
      }
    }
  }

 private:
  void Fault(const LinkageElement* at, const std::string& path, const std::string& what) {
    faults_.push_back(path + ": " + what);
    at_.push_back(at);
  }

  // The fault is attached to the parent, since the missing child has no element.
  const LinkageElement* Required(const LinkageElement& parent, const std::string& path, const std::string& name) {
    const LinkageElement* c = parent.Child(name);
    if (!c) Fault(&parent, path + "/" + name, "missing element");
    return c;
  }

  // The named children must be there, in this order.
  void Sequence(const LinkageElement& parent, const std::string& path, const std::vector<std::string>& names) {
    // last holds the highest child index seen so far, and only the first child with each name is
    // considered. For children [B, A] and names [A, B], A is found at index 1 and last becomes 1;
    // B is then found at 0, which is below 1, so B is out of order.
    size_t last = 0;
    for (const auto& name : names) {
      auto it = std::find_if(parent.Children.begin(), parent.Children.end(),
                             [&](const LinkageElement& c) { return c.Name == name; });
      if (it == parent.Children.end()) {
        Fault(&parent, path + "/" + name, "missing element");
        continue;
      }
      size_t at = static_cast<size_t>(it - parent.Children.begin());
      if (at < last) Fault(&*it, path + "/" + name, "out of order");
      last = std::max(last, at);
    }
  }

  void Order(const LinkageElement& data) {
    std::vector<std::string> names;
    for (const auto& c : data.Children) names.push_back(c.Name);
    std::vector<std::string> head = {kBalanceSheet, kIncomeStatement, kCostStatement};
    bool ok = names.size() >= 3 && std::equal(head.begin(), head.end(), names.begin());
    if (ok) {
      std::vector<std::string> tail(names.begin() + 3, names.end());
      // The appropriation statement alone after the first three is an accepted shape.
      if (tail == std::vector<std::string>{kAppropriation}) {
      } else {
        size_t k = 0;
        // The tail may be empty. [Equity, Notes, Notes] passes, while [Notes, Equity] stops at k =
        // 1 and fails.
        if (k < tail.size() && tail[k] == kEquity) ++k;
        while (k < tail.size() && tail[k] == kNotes) ++k;
        ok = k == tail.size();
      }
    }
    if (ok) return;
    std::string found;
    for (const auto& n : names) found += (found.empty() ? "" : ", ") + n;
    Fault(&data, "REPORT/DATA", "statements out of order or unknown: " + found +
                             " (expected BalanceSheet, IncomeStatement, ScheduleCostGoodsManufactured, then "
                             "StatementChangesNetAssets and ListNotesNonConsolidated, or "
                             "StatementAppropriationRetainedEarnings)");
  }

  // An amount in the "#" form that a yen amount can hold; else a fault at its path.
  void HashAmount(const LinkageElement& e, const std::string& p, const std::string& what, const std::string& t) {
    // The range is checked only for a value in the right form, so each value gets at most one
    // fault.
    if (!IsHashAmount(t)) Fault(&e, p, what + " not in the \"#\" form: " + Quoted(t));
    else if (!Yen(t)) Fault(&e, p, what + " out of range: " + Quoted(t) + " (at most " + std::to_string(kLargestYen) + ")");
  }

  void AccountAmounts(const LinkageElement& s, const std::string& path) {
    Walk(s, path, [&](const LinkageElement& e, const std::string& p) {
      // An Item's text and any element's Amount attribute are both checked, so one element can
      // receive two faults.
      if (e.Name == "Item") HashAmount(e, p, "amount", e.Text);
      if (const std::string* a = e.Attribute("Amount")) HashAmount(e, p, "Amount", *a);
    });
  }

  // Whole yen that an amount can hold (its ten-thousandths in 64 bits): empty stands for zero.
  static constexpr int64_t kLargestYen = 922337203685477;
  static std::optional<Amount> Yen(const std::string& t) {
    if (t.empty()) return Amount();
    auto a = Amount::Parse(t);
    if (!a) return std::nullopt;
    int64_t yen = a->RoundedYen();
    // The bound is symmetric, so the lowest accepted value is -kLargestYen and not one below it.
    if (yen > kLargestYen || yen < -kLargestYen) return std::nullopt;
    return a;
  }

  // Sum of the Item descendants; none when an item or the sum is out of range. A heading without
  // Amount (the sections) is not a sum.
  static std::optional<Amount> Items(const LinkageElement& e) {
    Amount sum;
    for (const auto& c : e.Children) {
      // A heading's own Amount is ignored: its items are summed instead. A childless element that
      // is not an Item adds zero.
      std::optional<Amount> part = c.Name == "Item" ? Yen(c.Text) : Items(c);
      if (!part) return std::nullopt;
      try {
        sum += *part;
      } catch (const EAmountOverflow&) {
        return std::nullopt;
      }
    }
    return sum;
  }

  void GroupsAddUp(const LinkageElement& s, const std::string& path) {
    Walk(s, path, [&](const LinkageElement& e, const std::string& p) {
      // Only groups are compared, meaning elements with children that are not Items.
      if (e.Name == "Item" || e.Children.empty()) return;
      const std::string* a = e.Attribute("Amount");
      // A missing or faulty Amount is skipped here. AccountAmounts has already reported the faulty
      // ones for this statement.
      if (!a || !IsHashAmount(*a) || !Yen(*a)) return;
      std::optional<Amount> sum = Items(e);
      if (!sum) Fault(&e, p, "Amount " + Quoted(*a) + " cannot be checked: an item or the sum of the items is out of range");
      else if (*Yen(*a) != *sum)
        Fault(&e, p, "Amount " + Quoted(*a) + " is not the sum of its items " + Quoted(sum->FormatHash()));
    });
  }

  void Notes(const LinkageElement& s, const std::string& path) {
    std::map<std::string, std::string> types;
    for (const auto& r : ChukihyoCatalogue()) types.emplace(r.XbrlKey, r.ValueType);
    std::function<void(const LinkageElement&, const std::string&)> check = [&](const LinkageElement& e,
                                                                               const std::string& p) {
      auto type = types.find(e.Name);
      // Whether Lines are numbers is decided by the type of their parent element in the catalogue.
      bool number = type != types.end() && (type->second == kNoteAmount || type->second == kNoteShares);
      for (const auto& c : e.Children) {
        std::string cp = p + "/" + c.Name;
        if (c.Name == "Line") {
          for (size_t i = 0; i < c.Text.size(); ++i) {
            // Each CR must be followed by LF, and each LF must be preceded by CR. For "1\n", the
            // LF at index 1 follows "1", so the Line gets one fault and the scan stops.
            bool crlf = c.Text[i] == '\r' ? i + 1 < c.Text.size() && c.Text[i + 1] == '\n'
                                          : c.Text[i] != '\n' || (i > 0 && c.Text[i - 1] == '\r');
            if (!crlf) {
              Fault(&c, cp, "line break not CR LF: " + Quoted(c.Text));
              break;
            }
          }
          if (number && !IsHash0Line(c.Text))
            Fault(&c, cp, "amount not in the \"###0\" form followed by CR LF: " + Quoted(c.Text));
          else if (number && !Yen(c.Text.substr(0, c.Text.size() - 2)))
            Fault(&c, cp, "amount out of range: " + Quoted(c.Text) + " (at most " + std::to_string(kLargestYen) + ")");
        } else {
          // Any child that is not a Line is checked with its own type from the catalogue.
          check(c, cp);
        }
      }
    };
    check(s, path);
  }

  // A reference to the caller's vector, which must outlive the checker.
  std::vector<std::string>& faults_;
  std::vector<const LinkageElement*> at_;
};

// The encoding declared in the XML declaration, or empty.
std::string DeclaredEncoding(const std::string& bytes) {
  std::smatch m;
  // Only the first 200 bytes are searched. Without a declaration the result is empty, and
  // CheckEncoding reports encoding "".
  std::string head = bytes.substr(0, std::min<size_t>(bytes.size(), 200));
  static const std::regex decl(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']*)["'])");
  return std::regex_search(head, m, decl) ? m[1].str() : "";
}

// A parser turns CR LF into LF; carriage returns in the root's content become references so that the
// texts keep them. CP932 trail bytes never equal '<', '>' or CR.
std::string KeepCarriageReturns(const std::string& bytes) {
  // Bytes before the root, such as the declaration, are copied unchanged. If there is no
  // "<REPORT", nothing changes. A CR between '<' and '>' is left as it is.
  size_t root = bytes.find("<REPORT");
  if (root == std::string::npos) return bytes;
  std::string out = bytes.substr(0, root);
  bool inTag = false;
  for (size_t i = root; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    // A character reference is not normalised by the parser. "<Line>1\r\n</Line>" becomes
    // "<Line>1&#13;\n</Line>", whose text is read back as "1\r\n".
    if (c == '\r' && !inTag) out += "&#13;";
    else out += c;
  }
  return out;
}

bool HasHighBytes(const std::string& b) {
  return std::any_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

bool IsUtf8(const std::string& b) {
  for (size_t i = 0; i < b.size();) {
    unsigned char c = b[i];
    // n is the number of continuation bytes that the lead byte announces. 9 marks a continuation
    // byte or 0xF8 and above used as a lead byte.
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
    // A sequence cut off at the end of the bytes also fails.
    if (n == 9 || i + n >= b.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(b[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

bool IsEucJp(const std::string& b) {
  auto high = [&](size_t i) {
    return i < b.size() && static_cast<unsigned char>(b[i]) >= 0xA1 && static_cast<unsigned char>(b[i]) <= 0xFE;
  };
  for (size_t i = 0; i < b.size();) {
    unsigned char c = b[i];
    // 0x8E starts a two-byte half-width kana, 0x8F starts a three-byte character, and any other
    // character is two bytes in A1–FE.
    if (c < 0x80) ++i;
    else if (c == 0x8E && high(i + 1)) i += 2;
    else if (c == 0x8F && high(i + 1) && high(i + 2)) i += 3;
    else if (high(i) && high(i + 1)) i += 2;
    else return false;
  }
  return true;
}

void CheckEncoding(const std::string& bytes, std::vector<std::string>& faults) {
  std::string declared = DeclaredEncoding(bytes);
  std::string lower = declared;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // The comparison ignores case, so "SHIFT_JIS" passes while "CP932" and "Windows-31J" fail.
  if (lower != "shift_jis")
    faults.push_back("XML declaration: encoding " + Quoted(declared) + ", expected \"Shift_JIS\"");
  try {
    // Only the exception matters here. The converted text is not kept.
    FromCp932(bytes);
  } catch (const ECodecError& e) {
    faults.push_back(std::string("encoding: the bytes are not Shift_JIS: ") + e.what());
  }
  // ASCII-only bytes are valid in every one of these encodings, so the tests need high bytes.
  // UTF-8 is tested first, so bytes valid as both are reported once, as UTF-8.
  if (HasHighBytes(bytes) && IsUtf8(bytes)) faults.push_back("encoding: the bytes are UTF-8, not Shift_JIS");
  else if (HasHighBytes(bytes) && IsEucJp(bytes)) faults.push_back("encoding: the bytes are EUC-JP, not Shift_JIS");
}

// ---- Printing -----------------------------------------------------------------------------------------

const std::map<std::string, std::string>& Labels() {
  // The table is built once, on the first call.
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
    // emplace does not overwrite, so a fixed caption above wins over a catalogue caption for the
    // same key.
    for (const auto& r : ChukihyoCatalogue()) m.emplace(r.XbrlKey, r.Caption);
    return m;
  }();
  return labels;
}

}  // namespace

std::string LinkageLabel(const LinkageElement& e) {
  // A Label attribute takes precedence over the table. Names found in neither are shown as they
  // are.
  if (const std::string* label = e.Attribute("Label")) return *label;
  auto it = Labels().find(e.Name);
  return it != Labels().end() ? it->second : e.Name;
}

LinkageValue LinkageValueKind(const LinkageElement& e) {
  // Amounts are elements with an Amount attribute, Items and the equity amounts. Other elements
  // take the amount or shares type of their catalogue entry.
  if (e.Attribute("Amount") || e.Name == "Item" || kEquityAmounts.count(e.Name)) return LinkageValue::Amount;
  static const std::map<std::string, std::string> types = [] {
    std::map<std::string, std::string> m;
    for (const auto& r : ChukihyoCatalogue()) m.emplace(r.XbrlKey, r.ValueType);
    return m;
  }();
  auto type = types.find(e.Name);
  if (type == types.end()) return LinkageValue::Text;
  return type->second == kNoteAmount ? LinkageValue::Amount
         : type->second == kNoteShares ? LinkageValue::Shares
                                       : LinkageValue::Text;
}

namespace {

// The Amount attribute wins, and an element with children has no text value. Line breaks become "
// / ", except one at the very end: "A\r\nB\r\n" gives "A / B".
std::string ValueOf(const LinkageElement& e) {
  if (const std::string* amount = e.Attribute("Amount")) return *amount;
  if (!e.Children.empty()) return "";
  std::string v = e.Text;
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') continue;
    if (v[i] == '\r' || v[i] == '\n') out += i + 1 < v.size() ? " / " : "";
    else out += v[i];
  }
  return out;
}

LinkageRow RowOf(const LinkageElement& e, int depth, const std::string& label, const LinkageElement& valueFrom) {
  // Label and kind come from e and the value from valueFrom, so a note can show its first Line's
  // value beside its own caption.
  return {depth, label, ValueOf(valueFrom), e.Name, LinkageValueKind(e), &e};
}

}  // namespace

std::vector<LinkageRow> LinkageEnvelopeRows(const LinkageElement& root) {
  std::vector<LinkageRow> rows;
  for (const char* block : {"SYSTEM", "BASIC"}) {
    const LinkageElement* b = root.Child(block);
    if (!b) continue;
    // Each block gets a header row at depth 0 with no value.
    rows.push_back({0, LinkageLabel(*b), "", block, LinkageValue::Text, b});
    Walk(*b, block, [&](const LinkageElement& e, const std::string& path) {
      // The depth is the number of '/' in the path, which starts with the block name:
      // SYSTEM/VERSION has depth 1 and BASIC/PATTERN/BS has depth 2.
      int depth = static_cast<int>(std::count(path.begin(), path.end(), '/'));
      rows.push_back(RowOf(e, depth, LinkageLabel(e), e));
      // A group row shows no value, even an Amount attribute that ValueOf would have returned.
      if (!e.Children.empty()) rows.back().Value.clear();
    });
  }
  return rows;
}

std::vector<LinkageRow> LinkageStatementRows(const LinkageElement& s) {
  std::vector<LinkageRow> rows;
  std::function<void(const LinkageElement&, int)> add = [&](const LinkageElement& e, int depth) {
    for (const auto& c : e.Children) {
      // A child whose children are all Lines is treated as a note rather than as a group to
      // descend into.
      bool lines = !c.Children.empty() && std::all_of(c.Children.begin(), c.Children.end(),
                                                      [](const LinkageElement& l) { return l.Name == "Line"; });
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

// Decides which values get the number flag when padded and the class "n" in HTML. "0" and "-5"
// count; "1,000" and empty do not.
bool IsNumber(const std::string& t) { return !t.empty() && std::regex_match(t, std::regex("-?[0-9]+")); }

void Table(std::string& out, const std::string& title, const std::vector<LinkageRow>& rows, const char* valueHead) {
  std::vector<std::string> labels;
  // Each column is at least as wide as its heading.
  size_t lw = DisplayWidth("項目"), vw = DisplayWidth(valueHead), ew = DisplayWidth("要素");
  for (const auto& r : rows) {
    // Labels are indented by two spaces per level.
    labels.push_back(std::string(2 * r.Depth, ' ') + r.Label);
    lw = std::max(lw, DisplayWidth(labels.back()));
    vw = std::max(vw, DisplayWidth(r.Value));
    ew = std::max(ew, DisplayWidth(r.Element));
  }
  out += title + "\n";
  out += PadToWidth("項目", lw, false) + " | " + PadToWidth(valueHead, vw, false) + " | 要素\n";
  out += std::string(lw, '-') + "-+-" + std::string(vw, '-') + "-+-" + std::string(ew, '-') + "\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    out += PadToWidth(labels[i], lw, false) + " | " + PadToWidth(rows[i].Value, vw, IsNumber(rows[i].Value)) + " | " +
           rows[i].Element + "\n";
  }
  out += "\n";
}

void HtmlTable(std::string& out, const std::string& title, const std::vector<LinkageRow>& rows, const char* valueHead) {
  out += "<h2>" + HtmlEscaped(title) + "</h2>\n<table>\n<tr><th>項目</th><th>" + HtmlEscaped(valueHead) + "</th><th>要素</th></tr>\n";
  for (const auto& r : rows)
    out += "<tr><td style=\"padding-left:" + std::to_string(8 + 20 * r.Depth) + "px\">" + HtmlEscaped(r.Label) + "</td><td" +
           (IsNumber(r.Value) ? " class=\"n\"" : "") + ">" + HtmlEscaped(r.Value) + "</td><td class=\"e\">" + HtmlEscaped(r.Element) +
           "</td></tr>\n";
  out += "</table>\n";
}

// For example "貸借対照表 (BalanceSheet)".
std::string StatementTitle(const LinkageElement& s) { return LinkageLabel(s) + " (" + s.Name + ")"; }

// Printed to out on --help, and to err after a usage error.
const char* kUsage =
    "usage: rendo-inspect [--html] FILE\n"
    "       rendo-inspect --diff [--html | --json] OLD NEW\n"
    "       rendo-inspect --pdf OUT.pdf FILE\n"
    "       rendo-inspect --pdf-font\n"
    "Checks a linkage file (Shift_JIS XML) and prints its "
    "envelope and statements.\n"
    "  --html   print one HTML page instead of text tables\n"
    "  --diff   compare two linkage files (see rendo-inspect --diff --help)\n"
    "  --pdf    print the envelope and statements into OUT.pdf (see rendo-inspect --pdf --help)\n"
    "  --pdf-font  print the font family the PDFs are printed in (exit 2 when there is none)\n"
    "  --help   show this help\n"
    "Exit status: 0 every check passed, 1 a check failed "
    "(faults on standard error),\n"
    "2 wrong usage or a file that cannot be read.\n";

// libxml2 error handler that drops every message.
void Silent(void*, const char*, ...) {}

}  // namespace

LinkageInspection InspectLinkage(const std::string& bytes) {
  LinkageInspection r;
  // Encoding faults come first and stay even when parsing fails.
  CheckEncoding(bytes, r.Faults);
  // The parser's own messages would only repeat the faults.
  xmlSetGenericErrorFunc(nullptr, Silent);
  try {
    r.Root = ReadLinkage(KeepCarriageReturns(bytes));
    r.WellFormed = true;
  } catch (const ELinkageRead& e) {
    r.Faults.push_back(std::string("well-formed: ") + e.what());
    // Faults of the whole file get empty locations.
    r.FaultAt.resize(r.Faults.size());
    return r;
  }
  // The checker appends after the encoding faults already in r.Faults.
  Checker check(r.Faults);
  check.Envelope(r.Root);
  check.Data(r.Root);
  std::map<const LinkageElement*, LinkageLocation> places;
  // Records each element's path of child indices, with the root at the empty path. LinkageAt
  // follows such a path back down.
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
  // The checker's faults are the last At().size() entries. With 2 encoding faults and 3 checker
  // faults, checker fault i goes to index 5 - 3 + i. Each element in At() comes from r.Root, so
  // places.at finds it.
  for (size_t i = 0; i < check.At().size(); ++i) r.FaultAt[r.Faults.size() - check.At().size() + i] = places.at(check.At()[i]);
  return r;
}

const LinkageElement* LinkageAt(const LinkageElement& root, const LinkageLocation& at) {
  const LinkageElement* e = &root;
  for (size_t i : at) {
    // An index past the children gives nullptr. The empty path gives the root.
    if (i >= e->Children.size()) return nullptr;
    e = &e->Children[i];
  }
  return e;
}

std::string LinkageTables(const LinkageElement& root) {
  std::string out;
  // The envelope table comes first, then one table for each statement in the order of DATA.
  Table(out, "中間ファイル (" + root.Name + ")", LinkageEnvelopeRows(root), "値");
  if (const LinkageElement* data = root.Child("DATA"))
    for (const auto& s : data->Children) Table(out, StatementTitle(s), LinkageStatementRows(s), "金額・値");
  return out;
}

std::string LinkageHtml(const LinkageElement& root, const std::vector<std::string>& faults) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta "
      "charset=\"UTF-8\">\n<title>中間ファイル</title>\n"
      "<style>body{font-family:sans-serif}table{border-collapse:collapse;"
      "margin-bottom:1em}"
      "td,th{border:1px solid #bbb;padding:2px "
      "8px}td.n{text-align:right}td.e{color:#666}"
      ".faults{color:#b00}</style>\n</head>\n<body>\n<h1>中間ファイル</h1>\n";
  // The faults are listed above the tables.
  if (!faults.empty()) {
    out += "<ul class=\"faults\">\n";
    for (const auto& f : faults) out += "<li>" + HtmlEscaped(f) + "</li>\n";
    out += "</ul>\n";
  }
  HtmlTable(out, "中間ファイル (" + root.Name + ")", LinkageEnvelopeRows(root), "値");
  if (const LinkageElement* data = root.Child("DATA"))
    for (const auto& s : data->Children) HtmlTable(out, StatementTitle(s), LinkageStatementRows(s), "金額・値");
  return out + "</body>\n</html>\n";
}

bool ReadCommandFile(const std::string& path, std::string& bytes, std::ostream& err) {
  try {
    // Reading one byte past the limit is enough to tell a file that is too large without reading
    // all of it.
    bytes = ReadFileUpTo(path, kLargestLinkageFile + 1);
  } catch (const std::exception& e) {
    err << "rendo-inspect: cannot read " << path << ": " << e.what() << "\n";
    return false;
  }
  if (bytes.size() > kLargestLinkageFile) {
    // The limit is shown in whole MB, computed by integer division.
    err << "rendo-inspect: " << path << " is larger than " << kLargestLinkageFile / (1024 * 1024)
        << " MB: not read (a linkage file is far smaller)\n";
    return false;
  }
  return true;
}

int RunInspect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool html = false;
  std::vector<std::string> files;
  for (const auto& a : args) {
    // --help returns at once, but only if no unknown option came before it. A lone "-" counts as a
    // file name.
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return 0;
    }
    if (a == "--html") html = true;
    else if (a.size() > 1 && a[0] == '-') {
      err << "rendo-inspect: unknown option " << a << "\n" << kUsage;
      return 2;
    } else files.push_back(a);
  }
  // Exactly one file is required.
  if (files.size() != 1) {
    err << kUsage;
    return 2;
  }
  std::string bytes;
  if (!ReadCommandFile(files[0], bytes, err)) return 2;
  LinkageInspection r = InspectLinkage(bytes);
  // Tables are printed only for a well-formed file. Any fault, including encoding faults, gives
  // exit status 1.
  if (r.WellFormed) out << (html ? LinkageHtml(r.Root, r.Faults) : LinkageTables(r.Root));
  for (const auto& f : r.Faults) err << f << "\n";
  return r.Faults.empty() ? 0 : 1;
}

}  // namespace rendo
