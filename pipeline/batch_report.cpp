#include "pipeline/batch_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>

#include "platform/folders.h"
#include "platform/text.h"
#include "platform/translation.h"

namespace rendo::wizard {

namespace {

QString Q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

constexpr size_t kCompanyColumns = 40;

std::string Fitted(const std::string& text, size_t columns) {
  if (DisplayWidth(text) <= columns) return text;
  return TruncateToWidth(text, columns - 1) + "…";
}

// The status words as the summary shows them in the user's language; the report keeps them as they are.
[[maybe_unused]] constexpr const char* kStatusWords[] = {
    RENDO_TR_NOOP("rendo-export", "pending"), RENDO_TR_NOOP("rendo-export", "ok"),
    RENDO_TR_NOOP("rendo-export", "warning"), RENDO_TR_NOOP("rendo-export", "failed"),
    RENDO_TR_NOOP("rendo-export", "skipped"), RENDO_TR_NOOP("rendo-export", "stopped")};

}  // namespace

std::string BatchReportLine(const BatchItem& item) {
  QJsonObject o;
  o["number"] = item.number;
  o["folder"] = Q(item.folder);
  o["data_code"] = Q(item.dataCode);
  o["company"] = Q(item.company);
  o["fiscal_year"] = item.fiscalYear;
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
  return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

std::string WithoutControlCharacters(const std::string& text) {
  std::u32string out;
  for (char32_t c : DecodeUtf8(text)) {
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
    std::string last = i.Written() ? ExtractFileName(i.file) : i.reason;
    rows.push_back({std::to_string(i.number), Fitted(shown(i.company), kCompanyColumns),
                    Tr("rendo-export", BatchStatusName(i.status)), shown(last)});
  }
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

std::string BatchProgressLine(size_t done, size_t total, const std::string& company, int columns) {
  constexpr size_t kBar = 20;
  size_t filled = total == 0 ? kBar : std::min(kBar, done * kBar / total);
  std::string line = "[" + std::string(filled, '#') + std::string(kBar - filled, '.') + "] " + std::to_string(done) +
                     "/" + std::to_string(total) + "  ";
  // The last column is left free, so that the terminal does not wrap.
  size_t room = static_cast<size_t>(std::max(columns - 1, 0));
  if (room > DisplayWidth(line)) line += TruncateToWidth(WithoutControlCharacters(company), room - DisplayWidth(line));
  return TruncateToWidth(line, room);
}

}  // namespace rendo::wizard
