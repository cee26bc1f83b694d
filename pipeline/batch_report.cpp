/*
 * Turns a batch's outcomes into its written forms: one compact JSON line per data set for the
 * report, a CSV overview whose rows add the key figures read back from each written file, a
 * column-aligned summary table, and a one-line progress bar. Texts that come from the books or the
 * system are guarded where they are shown: a leading apostrophe keeps spreadsheet cells from being
 * read as formulas, and control characters are replaced before anything reaches a terminal.
 */
#include "pipeline/batch_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "db/acc_info.h"
#include "linkage/statement_figures.h"
#include "platform/folders.h"
#include "platform/text.h"
#include "platform/translation.h"

namespace rendo::wizard {

namespace {

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

constexpr size_t kCompanyColumns = 40;

// Too wide a text is cut to one column less than allowed and ends with an ellipsis, so a long
// company name does not stretch the summary's columns.
std::string Fitted(const std::string& text, size_t columns) {
  if (DisplayWidth(text) <= columns) return text;
  return TruncateToWidth(text, columns - 1) + "…";
}

// The status words as the summary shows them in the user's language; the report keeps them as they are.
[[maybe_unused]] constexpr const char* kStatusWords[] = {
    RENDO_TR_NOOP("rendo-export", "pending"), RENDO_TR_NOOP("rendo-export", "ok"),
    RENDO_TR_NOOP("rendo-export", "warning"), RENDO_TR_NOOP("rendo-export", "failed"),
    RENDO_TR_NOOP("rendo-export", "skipped"), RENDO_TR_NOOP("rendo-export", "stopped")};

// "2024-04-01"; empty for an unset date.
std::string IsoDate(const Date& date) { return date == Date() ? "" : date.Format("yyyy-mm-dd"); }

// The figures of the written file; none when it cannot be read.
LinkageKeyFigures FiguresOfFile(const std::string& path) {
  // Any failure to read or take figures from the file yields empty figures, so a damaged or
  // missing file leaves blank cells instead of losing the row.
  try {
    return KeyFiguresOf(ReadLinkageFile(path));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string BatchReportLine(const BatchItem& item) {
  QJsonObject o;
  o["number"] = item.number;
  o["folder"] = Q(item.folder);
  o["data_code"] = Q(item.dataCode);
  o["company"] = Q(item.company);
  o["fiscal_year"] = item.fiscalYear;
  o["kind"] = Q(db::DataKindName(item.dataType));
  o["period_start"] = Q(IsoDate(item.periodStart));
  o["period_end"] = Q(IsoDate(item.periodEnd));
  o["status"] = BatchStatusName(item.status);
  o["file"] = Q(item.file);
  o["pdf"] = Q(item.pdf);
  o["reason"] = Q(item.reason);
  QJsonArray messages;
  for (const auto& m : item.messages) messages.append(Q(m));
  o["messages"] = messages;
  QJsonArray warnings;
  for (const auto& w : item.warnings) warnings.append(Q(w));
  o["warnings"] = warnings;
  // Compact output with a newline after it keeps each data set on exactly one line of the report.
  return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::string CsvField(const std::string& text) {
  // Only fields holding a comma, quote, CR or LF are quoted, with inner quotes doubled: a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  return "\"" + ReplaceAll(text, "\"", "\"\"") + "\"";
}

namespace {
std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) row += (i == 0 ? "" : ",") + CsvField(fields[i]);
  // Rows end in CRLF, including the last one.
  return row + "\r\n";
}
}  // namespace

std::string BatchOverviewStart() {
  std::vector<std::string> header = {"番号", "データコード", "会社名", "区分", "期", "期首", "期末", "結果", "理由", "ファイル"};
  for (const char* name : kKeyFigureNames) header.push_back(name);
  // A UTF-8 byte order mark comes first; the header has ten fixed columns followed by one column
  // per key figure name.
  return "\xEF\xBB\xBF" + CsvRow(header);
}

// A text from the books or the system that a spreadsheet would take for a formula (=, +, -, @) is
// kept a text by a leading apostrophe.
std::string AsSpreadsheetText(const std::string& text) {
  // Tab and CR are guarded along with the four formula signs.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) return "'" + text;
  return text;
}

std::string BatchOverviewRow(const BatchItem& item) {
  std::vector<std::string> row = {std::to_string(item.number), AsSpreadsheetText(item.dataCode),
                                  AsSpreadsheetText(item.company), db::DataKindName(item.dataType),
                                  item.fiscalYear > 0 ? std::to_string(item.fiscalYear) : "",
                                  IsoDate(item.periodStart), IsoDate(item.periodEnd), BatchStatusName(item.status),
                                  AsSpreadsheetText(item.reason), AsSpreadsheetText(item.file)};
  LinkageKeyFigures figures;
  // Only a data set with a written file gets figures; the others keep empty figures.
  if (!item.file.empty()) figures = FiguresOfFile(item.file);
  for (const auto& f : figures) row.push_back(f ? YenText(*f) : "");
  return CsvRow(row);
}

std::string WithoutControlCharacters(const std::string& text) {
  std::u32string out;
  for (char32_t c : DecodeUtf8(text)) {
    // C0 controls except newline, DEL and the C1 range become U+FFFD, so names cannot carry
    // terminal escape sequences.
    bool control = (c < 0x20 && c != '\n') || (c >= 0x7F && c < 0xA0);
    out.push_back(control ? U'\uFFFD' : c);
  }
  return EncodeUtf8(out);
}

std::string BatchSummaryTable(const std::vector<BatchItem>& items, bool terminal) {
  auto shown = [&](const std::string& text) { return terminal ? WithoutControlCharacters(text) : text; };
  std::vector<std::vector<std::string>> rows = {{Tr("rendo-export", "No"), Tr("rendo-export", "Company"),
                                                 Tr("rendo-export", "Result"), Tr("rendo-export", "File / message")}};
  for (const auto& i : items) {
    // The last column shows the file's name for a written data set and the reason for any other
    // outcome.
    std::string last = i.Written() ? ExtractFileName(i.file) : i.reason;
    rows.push_back({std::to_string(i.number), Fitted(shown(i.company), kCompanyColumns),
                    Tr("rendo-export", BatchStatusName(i.status)), shown(last)});
  }
  // Only the first three columns are padded; the fourth ends the line, so its width never matters.
  std::vector<size_t> widths(3, 0);
  for (const auto& r : rows)
    for (size_t c = 0; c < widths.size(); ++c) widths[c] = std::max(widths[c], DisplayWidth(r[c]));
  std::string table;
  for (const auto& r : rows) {
    std::string line;
    for (size_t c = 0; c < widths.size(); ++c) line += PadToWidth(r[c], widths[c]) + "  ";
    table += line + r[3] + "\n";
  }
  return table;
}

std::string ClockTime(long seconds) {
  seconds = std::max(seconds, 0L);
  char text[32];
  // 3725 seconds gives 1:02:05, and 125 seconds gives 2:05, since hours appear only when there are
  // some.
  long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
  else std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
  return text;
}

std::string BatchProgressLine(size_t done, size_t total, const std::string& company, int columns, double elapsedSeconds) {
  constexpr size_t kBar = 20;
  // With done 3 of 8 the bar fills 3*20/8 = 7 places; with no total it is shown full.
  size_t filled = total == 0 ? kBar : std::min(kBar, done * kBar / total);
  std::string line = "[" + std::string(filled, '#') + std::string(kBar - filled, '.') + "] " + std::to_string(done) +
                     "/" + std::to_string(total) + "  ";
  if (elapsedSeconds >= 0) {
    line += Arg(Tr("rendo-export", "%1 elapsed"), {ClockTime(static_cast<long>(elapsedSeconds))}) + "  ";
    // At the pace so far.
    if (done > 0 && done <= total)
      line += Arg(Tr("rendo-export", "%1 left"),
                  {ClockTime(static_cast<long>(elapsedSeconds * static_cast<double>(total - done) / static_cast<double>(done) + 0.5))}) +
              "  ";
  }
  // The last column is left free, so that the terminal does not wrap.
  size_t room = static_cast<size_t>(std::max(columns - 1, 0));
  // The company name takes only the room that bar and times leave, and is dropped entirely when
  // none is left.
  if (room > DisplayWidth(line)) line += TruncateToWidth(WithoutControlCharacters(company), room - DisplayWidth(line));
  line = TruncateToWidth(line, room);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace rendo::wizard
