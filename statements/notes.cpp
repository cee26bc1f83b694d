#include "statements/notes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <variant>

#include "db/data_module.h"
#include "db/registers.h"
#include "platform/amount.h"
#include "platform/dates.h"
#include "platform/text.h"

namespace rendo {

namespace {

// Firebird's "Table unknown": a data set of a version without the notes table.
constexpr int64_t kTableUnknown = 335544580;

// A decimal number as the design's float conversion reads it: optional sign, digits with an optional
// point, an optional exponent; blanks around it. nullopt for anything else (also "inf", "nan", hex).
std::optional<double> ParseFloat(std::string_view text) {
  std::string t = Trim(text);
  std::string_view v = t;
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  size_t i = 0, digits = 0;
  while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
  if (i < v.size() && v[i] == '.') {
    ++i;
    while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
    size_t j = i + 1;
    if (j < v.size() && (v[j] == '+' || v[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < v.size() && std::isdigit(static_cast<unsigned char>(v[j]))) ++j, ++expDigits;
    if (expDigits == 0) return std::nullopt;
    i = j;
  }
  if (i != v.size()) return std::nullopt;
  std::string plain(v);
  if (!plain.empty() && plain[0] == '.') plain.insert(0, "0");  // from_chars wants a digit first
  double value = 0;
  auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

// The general number form: at most 15 significant digits, no trailing zeros, the exponent form
// ("1.5E20", "1E-5") only outside 0.0001 to 10^15.
std::string FormatGeneral(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string s(buffer, end);
  if (s == "-0") return "0";
  size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
  bool negativeExponent = exponent[0] == '-';
  size_t first = exponent.find_first_not_of("+-0");
  return mantissa + "E" + (negativeExponent ? "-" : "") + (first == std::string::npos ? "0" : exponent.substr(first));
}

// A day number since 1899-12-30 as a date: the time of day (to the millisecond) dropped towards the
// base date, as the design's date conversion does; outside the years 1 to 9999 it counts as 0.
Date DateFromNumber(double number) {
  constexpr double kMsPerDay = 86400000.0;
  constexpr int64_t kFirst = -693593, kLast = 2958465;  // 0001-01-01 and 9999-12-31
  if (!(number > kFirst - 1 && number < kLast + 1)) return Date();
  int64_t ms = std::llround(number * kMsPerDay);
  int64_t day = ms / static_cast<int64_t>(kMsPerDay);
  if (day < kFirst || day > kLast) return Date();
  return Date().AddDays(static_cast<int>(day));
}

}  // namespace

bool TChukihyoRendoIO::InSet(const TChukihyoRendoRec& entry) const {
  return entry.LinkId == 0 || entry.LinkId == CurrentLinkId;
}

void TChukihyoRendoIO::OpenNotes(uint8_t linkId, uint8_t mode) {
  CurrentLinkId = linkId;
  Mode = mode;
  Count = 0;
  Entries.clear();
  size_t size = 0;
  for (const TChukihyoRendoRec& e : ChukihyoCatalogue())
    if (InSet(e)) ++size;
  Entries.reserve(size);
  try {
    ReadNotes();
  } catch (...) {
    Count = 0;
    Entries.clear();
    throw;
  }
}

void TChukihyoRendoIO::ReadNotes() {
  // The values come with their rows (a blob read costs the server two round trips each); only when
  // one is longer than the row carries are they read as blobs.
  if (!ReadNotesFrom(true)) ReadNotesFrom(false);
}

bool TChukihyoRendoIO::ReadNotesFrom(bool inRows) {
  constexpr int kInRow = 4000;  // bytes
  db::TDM& dm = db::DM();
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  if (inRows) {
    q->SetSQL(
        "SELECT FRENDO_ID,FXBRL_KEY,FROW_NO,FTYPE,\n"
        "CASE WHEN OCTET_LENGTH(FVALUE)<=" + std::to_string(kInRow) + " THEN CAST(FVALUE AS VARCHAR(" +
        std::to_string(kInRow) + ") CHARACTER SET OCTETS) END AS FVALUE,\n"
        "CASE WHEN OCTET_LENGTH(FVALUE)>" + std::to_string(kInRow) + " THEN 1 ELSE 0 END AS FVALUE_LONG\n"
        "FROM KESSAN_CHUKIHYO_RENDO\n"
        "WHERE FRENDO_ID=:FRENDO_ID\n"
        "ORDER BY FROW_NO,FXBRL_KEY");
    q->SetTextSource("FVALUE", "KESSAN_CHUKIHYO_RENDO.FVALUE");
  } else {
    q->SetSQL(
        "SELECT FRENDO_ID,FXBRL_KEY,FROW_NO,FTYPE,FVALUE\n"
        "FROM KESSAN_CHUKIHYO_RENDO\n"
        "WHERE FRENDO_ID=:FRENDO_ID\n"
        "ORDER BY FROW_NO,FXBRL_KEY");
  }
  q->SetParam("FRENDO_ID", int64_t{CurrentLinkId});
  try {
    q->Open();
  } catch (const fb::EFbError& e) {
    if (!e.Has(kTableUnknown)) throw;
    guard.Commit();
    return true;
  }
  const TChukihyoRendoList& catalogue = ChukihyoCatalogue();
  for (; !q->Eof(); q->Next()) {
    if (inRows && q->FieldByName("FVALUE_LONG").AsInteger() != 0) {
      q->Close();
      guard.Commit();
      Count = 0;
      Entries.clear();
      return false;
    }
    std::string key = q->FieldByName("FXBRL_KEY").AsString();
    for (const TChukihyoRendoRec& item : catalogue) {
      if (!InSet(item) || item.XbrlKey != key) continue;
      TChukihyoRendoRec note = item;
      note.Value = q->FieldByName("FVALUE").AsString();
      AddNoteWithGroups(note);
    }
  }
  q->Close();
  guard.Commit();
  return true;
}

void TChukihyoRendoIO::AddNoteWithGroups(const TChukihyoRendoRec& entry) {
  const TChukihyoRendoList& catalogue = ChukihyoCatalogue();
  size_t n = entry.RepeatDepth > 0 ? static_cast<size_t>(entry.RepeatDepth) : 1;
  std::vector<TChukihyoRendoRec> chain(n);
  chain[n - 1] = entry;
  for (size_t i = n - 1; i > 0; --i) {
    for (const TChukihyoRendoRec& item : catalogue) {
      if (InSet(item) && !chain[i].ParentKey.empty() && item.NoteKey == chain[i].ParentKey) {
        chain[i - 1] = item;
        chain[i - 1].Value.clear();
        break;
      }
    }
  }
  for (const TChukihyoRendoRec& element : chain) {
    if (element.XbrlKey.empty()) continue;
    bool present = false;
    for (int32_t k = 0; k < Count && !present; ++k) present = Entries[static_cast<size_t>(k)].XbrlKey == element.XbrlKey;
    if (present) continue;
    Entries.push_back(element);
    ++Count;
  }
}

std::optional<TChukihyoRendoRec> TChukihyoRendoIO::GetNote(int32_t index) const {
  if (index < 0 || index >= Count || static_cast<size_t>(index) >= Entries.size()) return std::nullopt;
  return Entries[static_cast<size_t>(index)];
}

std::string FormatNoteValue(const TChukihyoRendoRec& entry) {
  if (entry.Value.empty()) return {};
  const std::string& type = entry.ValueType;
  if (type == kNoteText) return entry.Value;
  if (type == kNoteAmount || type == kNoteShares) return Amount::Parse(entry.Value).value_or(Amount()).FormatHash0();
  if (type == kNoteDate) return DateFromNumber(ParseFloat(entry.Value).value_or(0)).Format("yyyy-mm-dd");
  if (type == kNoteRatio) return FormatGeneral(ParseFloat(entry.Value).value_or(0));
  return {};
}

bool LoadNotes(std::string& notesTemplate, TChukihyoRendoIO& reader) {
  notesTemplate = std::get<std::string>(db::GetAccReg(kNotesTemplateGroup, kNotesTemplateCode, db::kTypeText, ""));
  if (notesTemplate != kNotesTemplateLinked) return false;
  reader.OpenNotes(kNotesLinkId, kNotesMode);
  return true;
}

XmlNode WriteNotes(TXmlSaveDoc& doc, XmlNode data, const std::string& notesTemplate, const TChukihyoRendoIO& reader,
                   std::vector<std::string>& lineList) {
  if (notesTemplate != kNotesTemplateLinked) return {};
  // slots[d]: the element an entry of repeat depth d goes under: DATA for the root, else the element
  // written last at depth d - 1. The table is the notes' own; a depth not written yet gives way to the
  // nearest shallower one, so that no note lands in another statement's element or outside the notes.
  std::array<XmlNode, 10> slots{};
  slots[0] = data;
  XmlNode list = doc.AddNode(data, "ListNotesNonConsolidated");
  slots[1] = list;
  size_t count = std::min(static_cast<size_t>(std::max(reader.Count, 0)), reader.Entries.size());
  for (size_t i = 0; i < count; ++i) {
    const TChukihyoRendoRec& entry = reader.Entries[i];
    size_t depth = static_cast<size_t>(std::clamp(entry.RepeatDepth, 0, static_cast<int32_t>(slots.size()) - 2));
    size_t at = depth;
    while (at > 1 && !slots[at]) --at;
    XmlNode node = doc.AddNode(slots[at], entry.XbrlKey);
    slots[depth + 1] = node;
    if (entry.Value.empty()) continue;
    lineList = SplitLines(FormatNoteValue(entry));
    if (entry.ValueType == kNoteText) {
      for (const std::string& line : lineList) doc.AddTextNode(node, "Line", "", "", line);
    } else {
      std::string text;
      for (const std::string& line : lineList) text += line + "\r\n";
      doc.AddTextNode(node, "Line", "", "", text);
    }
  }
  return list;
}

}  // namespace rendo
