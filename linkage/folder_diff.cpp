/*
 * Compares two folders of linkage files client by client. Each folder's visible *.xml files are
 * grouped by the data code taken from the file name, and the newest file of each code is kept.
 * Codes from both folders are merged, each side's file is read and compared with CompareLinkage,
 * and every client gets a status, the key figures of each side and, when both files read, the full
 * diff. The result is rendered as aligned text, an HTML page or JSON, and RunFolderDiff chooses
 * the format and turns the outcome into an exit code.
 */
#include "linkage/folder_diff.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <stdexcept>

#include "platform/ini_file.h"
#include "platform/text.h"
#include "platform/translation.h"

namespace rendo {
namespace fs = std::filesystem;
namespace {

// The file of one data code in one folder that the comparison takes.
struct Candidate {
  std::string name, path;
  fs::file_time_type written;
  long number = 1;  // the "-N" a batch gives a name already taken; 1 without one
};

// Orders candidates so the choice does not depend on directory order: the later write time wins,
// then the larger "-N" number, then the greater name. For example, a.xml and a-2.xml written at
// the same time give a-2.xml, since 2 > 1.
bool Newer(const Candidate& a, const Candidate& b) {
  if (a.written != b.written) return a.written > b.written;
  if (a.number != b.number) return a.number > b.number;
  return a.name > b.name;
}

// Only a trailing ".xml" in any letter case is removed (FOO.XML gives FOO); any other name stays
// whole.
std::string Stem(const std::string& name) {
  return AsciiLower(name).ends_with(".xml") ? name.substr(0, name.size() - 4) : name;
}

// The whole stem must match, so only digits after the last hyphen and running to the end count.
// "0123-12" gives 12; "x-1234567" has seven digits, does not match and gives 1. The six-digit
// limit keeps stol within long.
long Numbered(const std::string& stem) {
  static const std::regex numbered(".*-([0-9]{1,6})");
  std::smatch m;
  return std::regex_match(stem, m, numbered) ? std::stol(m[1].str()) : 1;
}

// The newest linkage file of each data code: the folder's own *.xml files, hidden ones (a batch's
// files under way) left out.
std::map<std::string, Candidate> NewestByCode(const std::string& dir) {
  std::map<std::string, Candidate> newest;
  std::error_code ec;
  fs::directory_iterator it(fs::path(dir), ec);
  // Failures to open or step through the folder are thrown; CompareLinkageFolders adds the
  // folder's path to the message.
  if (ec) throw std::runtime_error(ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) throw std::runtime_error(ec.message());
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !AsciiLower(name).ends_with(".xml")) continue;
    std::error_code fileError;
    // An entry whose type cannot be read is skipped rather than failing the whole folder.
    if (!it->is_regular_file(fileError)) continue;
    // When the write time cannot be read, last_write_time returns file_time_type::min(), so such a
    // file loses to any file with a known time.
    Candidate c{name, it->path().string(), it->last_write_time(fileError), Numbered(Stem(name))};
    std::string code = BatchFileDataCode(name);
    auto found = newest.find(code);
    // The first file of a code is stored; a later one replaces it only when Newer says so.
    if (found == newest.end()) newest.emplace(code, c);
    else if (Newer(c, found->second)) found->second = c;
  }
  return newest;
}

std::optional<LinkageElement> ReadClientFile(const std::string& path, std::string& error) {
  try {
    // At most one byte past the limit is read, which is enough to tell an oversize file without
    // reading all of it.
    std::string bytes = ReadFileUpTo(path, kLargestLinkageFile + 1);
    if (bytes.size() > kLargestLinkageFile)
      throw std::runtime_error("larger than " + std::to_string(kLargestLinkageFile / (1024 * 1024)) + " MB");
    return ReadLinkageForComparison(bytes);
  } catch (const std::exception& e) {
    // Any std::exception from reading, the size check or parsing becomes the error text, and the
    // client is reported as unreadable instead of stopping the comparison.
    error = e.what();
    return std::nullopt;
  }
}

std::string CompanyOf(const LinkageElement& root) {
  const LinkageElement* basic = root.Child("BASIC");
  const LinkageElement* name = basic ? basic->Child("KOMONSAKINAME") : nullptr;
  // Empty when BASIC or KOMONSAKINAME is missing.
  return name ? name->Text : "";
}

// A plus sign is added only for positive values; zero and negative values appear as GroupedYen
// writes them.
std::string Signed(Yen v) { return (v > 0 ? "+" : "") + GroupedYen(v); }

// Fixed keys for the JSON "status" field, independent of the displayed Japanese texts.
const char* StatusKey(ClientStatus s) {
  switch (s) {
    case ClientStatus::Equal: return "equal";
    case ClientStatus::Changed: return "changed";
    case ClientStatus::OnlyOld: return "only_old";
    case ClientStatus::OnlyNew: return "only_new";
    case ClientStatus::Unreadable: return "unreadable";
  }
  return "";
}

// The counts of the outcomes that are not 一致, for the result line.
std::string Result(const FolderComparison& c) {
  if (c.Equal()) return "結果: 差異はありません。";
  std::string parts;
  // Counts are listed in this fixed order and zero counts are left out; two changed clients and
  // one new one give "変更あり 2 件、今回のみ 1 件".
  for (ClientStatus s : {ClientStatus::Changed, ClientStatus::OnlyOld, ClientStatus::OnlyNew, ClientStatus::Unreadable}) {
    auto n = std::count_if(c.Clients.begin(), c.Clients.end(), [&](const ClientComparison& x) { return x.Status == s; });
    if (n) parts += (parts.empty() ? "" : "、") + ClientStatusText(s) + " " + std::to_string(n) + " 件";
  }
  return "結果: 差異があります（" + parts + "）。";
}

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// A missing figure becomes JSON null, a present one the YenText string.
QJsonValue QYen(const std::optional<Yen>& v) { return v ? QJsonValue(Q(YenText(*v))) : QJsonValue(); }

}  // namespace

// The code is the stem up to the first underscore, unless the underscore is the first character.
// Otherwise a trailing "-N" is dropped, and otherwise the whole stem is used: "0123_name.xml" and
// "0123-2.xml" both give "0123", while "_x.xml" gives "_x".
std::string BatchFileDataCode(const std::string& fileName) {
  std::string stem = Stem(fileName);
  size_t underscore = stem.find('_');
  if (underscore != std::string::npos && underscore > 0) return stem.substr(0, underscore);
  static const std::regex numbered("(.+)-[0-9]{1,6}");
  std::smatch m;
  return std::regex_match(stem, m, numbered) ? m[1].str() : stem;
}

bool FolderComparison::Equal() const {
  // True for an empty list, so two folders without linkage files count as equal.
  return std::all_of(Clients.begin(), Clients.end(), [](const ClientComparison& c) { return c.Status == ClientStatus::Equal; });
}

bool FolderComparison::Readable() const {
  return std::none_of(Clients.begin(), Clients.end(),
                      [](const ClientComparison& c) { return c.Status == ClientStatus::Unreadable; });
}

FolderComparison CompareLinkageFolders(const std::string& oldDir, const std::string& newDir) {
  std::map<std::string, Candidate> before, after;
  try {
    before = NewestByCode(oldDir);
  } catch (const std::exception& e) {
    throw std::runtime_error(oldDir + ": " + e.what());
  }
  try {
    after = NewestByCode(newDir);
  } catch (const std::exception& e) {
    throw std::runtime_error(newDir + ": " + e.what());
  }
  // The union of codes from both folders, sorted by the map; OldFile or NewFile stays empty on a
  // side that lacks the code.
  std::map<std::string, ClientComparison> clients;
  for (auto* side : {&before, &after}) {
    for (const auto& [code, file] : *side) {
      ClientComparison& c = clients[code];
      c.DataCode = code;
      (side == &before ? c.OldFile : c.NewFile) = file.name;
    }
  }
  FolderComparison out;
  for (auto& [code, c] : clients) {
    // Index 0 holds the old side and index 1 the new side; a side without the code stays empty.
    std::optional<LinkageElement> roots[2];
    for (int i = 0; i < 2; ++i) {
      const auto& side = i == 0 ? before : after;
      auto found = side.find(code);
      if (found == side.end()) continue;
      std::string error;
      roots[i] = ReadClientFile(found->second.path, error);
      // Only the first failure is kept (old side before new), prefixed with the file's path.
      if (!roots[i] && c.Error.empty()) c.Error = found->second.path + ": " + error;
    }
    // The new file's company name is preferred; the old file's is used when the new one is
    // missing, unreadable or has no name.
    for (int i : {1, 0})
      if (roots[i] && c.Company.empty()) c.Company = CompanyOf(*roots[i]);
    // Figures come from whichever side was read, even when the client ends up unreadable because
    // of the other side.
    if (roots[0]) c.OldFigures = KeyFiguresOf(*roots[0]);
    if (roots[1]) c.NewFigures = KeyFiguresOf(*roots[1]);
    // A read error on either side outweighs the rest; a Diff is computed only when both files were
    // read, and the status depends on it.
    if (!c.Error.empty()) {
      c.Status = ClientStatus::Unreadable;
    } else if (!roots[1]) {
      c.Status = ClientStatus::OnlyOld;
    } else if (!roots[0]) {
      c.Status = ClientStatus::OnlyNew;
    } else {
      c.Diff = CompareLinkage(*roots[0], *roots[1]);
      c.Status = c.Diff->Equal() ? ClientStatus::Equal : ClientStatus::Changed;
    }
    out.Clients.push_back(std::move(c));
  }
  return out;
}

std::string ClientStatusText(ClientStatus status) {
  switch (status) {
    case ClientStatus::Equal: return "一致";
    case ClientStatus::Changed: return "変更あり";
    case ClientStatus::OnlyOld: return "前回のみ";
    case ClientStatus::OnlyNew: return "今回のみ";
    case ClientStatus::Unreadable: return "読めません";
  }
  return "";
}

// For an unchanged client this is empty; for a missing or unreadable one it is the file name or
// the error. For a changed client each differing key figure is listed, with a signed difference
// when both sides have it (old 1,000,000 and new 1,200,000 give "+200,000"), or as "old → new"
// with なし for a missing side. The statements' verdicts are used only when no key figure differs.
std::string ClientDetails(const ClientComparison& c) {
  switch (c.Status) {
    case ClientStatus::Equal: return "";
    case ClientStatus::OnlyOld: return c.OldFile;
    case ClientStatus::OnlyNew: return c.NewFile;
    case ClientStatus::Unreadable: return c.Error;
    case ClientStatus::Changed: break;
  }
  std::string out;
  for (size_t i = 0; i < kKeyFigureNames.size(); ++i) {
    const auto &o = c.OldFigures[i], &n = c.NewFigures[i];
    if (o == n) continue;
    std::string part = kKeyFigureNames[i];
    if (o && n) part += " " + Signed(*n - *o);
    else part += " " + (o ? GroupedYen(*o) : std::string("なし")) + " → " + (n ? GroupedYen(*n) : std::string("なし"));
    out += (out.empty() ? "" : "、") + part;
  }
  if (!out.empty() || !c.Diff) return out;
  for (const auto& s : c.Diff->Statements)
    if (s.Status != LinkageStatementStatus::Equal) out += (out.empty() ? "" : "、") + s.Title + ": " + s.Verdict();
  return out;
}

std::string FolderDiffTables(const FolderComparison& c, const std::string& oldDir, const std::string& newDir) {
  std::string out = "前回: " + oldDir + "\n今回: " + newDir + "\n\n";
  const char* heads[] = {"コード", "顧問先名", "結果", "内容"};
  std::vector<std::array<std::string, 4>> rows;
  for (const auto& client : c.Clients)
    rows.push_back({client.DataCode, client.Company, ClientStatusText(client.Status), ClientDetails(client)});
  size_t w[4];
  // Widths are display widths over the headings and every cell, so wide characters line up.
  for (int i = 0; i < 4; ++i) w[i] = DisplayWidth(heads[i]);
  for (const auto& r : rows)
    for (int i = 0; i < 4; ++i) w[i] = std::max(w[i], DisplayWidth(r[static_cast<size_t>(i)]));
  auto line = [&](const std::string& a, const std::string& b, const std::string& s, const std::string& d) {
    // The last column is not padded, and trailing spaces are trimmed, so a row with no details
    // ends after its status.
    std::string l = PadToWidth(a, w[0]) + " | " + PadToWidth(b, w[1]) + " | " + PadToWidth(s, w[2]) + (d.empty() ? "" : " | " + d);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    return l + "\n";
  };
  out += line(heads[0], heads[1], heads[2], heads[3]);
  // The separator puts "-+-" where the rows have " | ", keeping the column borders aligned.
  for (int i = 0; i < 4; ++i) out += std::string(w[i], '-') + (i < 3 ? "-+-" : "\n");
  for (const auto& r : rows) out += line(r[0], r[1], r[2], r[3]);
  return out + "\n" + Result(c) + "\n";
}

std::string FolderDiffHtml(const FolderComparison& c, const std::string& oldDir, const std::string& newDir) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<title>中間ファイルの比較（顧問先ごと）</title>\n" +
                    LinkageDiffHtmlStyle() + "</head>\n<body>\n<h1>中間ファイルの比較（顧問先ごと）</h1>\n";
  out += "<p>前回: " + HtmlEscaped(oldDir) + "<br>\n今回: " + HtmlEscaped(newDir) + "</p>\n";
  out += "<table>\n<tr><th>コード</th><th>顧問先名</th><th>結果</th><th>内容</th></tr>\n";
  for (const auto& client : c.Clients) {
    // OnlyOld and Unreadable both get the "removed" row class.
    const char* row = client.Status == ClientStatus::Changed   ? "changed"
                      : client.Status == ClientStatus::OnlyNew ? "added"
                      : client.Status == ClientStatus::Equal   ? "equal"
                                                               : "removed";
    std::string code = HtmlEscaped(client.DataCode);
    // Only changed clients get a link; it points to the "c-" anchor of the section written below,
    // built from the same escaped code.
    if (client.Status == ClientStatus::Changed) code = "<a href=\"#c-" + code + "\">" + code + "</a>";
    out += std::string("<tr class=\"") + row + "\"><td>" + code + "</td><td>" + HtmlEscaped(client.Company) + "</td><td>" +
           HtmlEscaped(ClientStatusText(client.Status)) + "</td><td>" + HtmlEscaped(ClientDetails(client)) + "</td></tr>\n";
  }
  out += "</table>\n<p>" + HtmlEscaped(Result(c)) + "</p>\n";
  for (const auto& client : c.Clients) {
    if (client.Status != ClientStatus::Changed) continue;
    out += "<h2 id=\"c-" + HtmlEscaped(client.DataCode) + "\">" + HtmlEscaped(client.DataCode + " " + client.Company) + "</h2>\n";
    out += "<p>前回: " + HtmlEscaped(client.OldFile) + "<br>\n今回: " + HtmlEscaped(client.NewFile) + "</p>\n";
    // A changed status is only ever set together with a Diff, so dereferencing it is sound here.
    out += LinkageDiffHtmlSections(*client.Diff, "h3");
  }
  return out + "</body>\n</html>\n";
}

std::string FolderDiffJson(const FolderComparison& c, const std::string& oldDir, const std::string& newDir) {
  QJsonObject o;
  o["old"] = Q(oldDir);
  o["new"] = Q(newDir);
  o["equal"] = c.Equal();
  QJsonArray clients;
  for (const auto& client : c.Clients) {
    QJsonObject co;
    co["data_code"] = Q(client.DataCode);
    co["company"] = Q(client.Company);
    co["status"] = StatusKey(client.Status);
    // Empty file names and errors become JSON null rather than empty strings.
    co["old_file"] = client.OldFile.empty() ? QJsonValue() : QJsonValue(Q(client.OldFile));
    co["new_file"] = client.NewFile.empty() ? QJsonValue() : QJsonValue(Q(client.NewFile));
    co["error"] = client.Error.empty() ? QJsonValue() : QJsonValue(Q(client.Error));
    QJsonArray figures;
    for (size_t i = 0; i < kKeyFigureNames.size(); ++i) {
      const auto &before = client.OldFigures[i], &after = client.NewFigures[i];
      QJsonObject f;
      f["name"] = Q(kKeyFigureNames[i]);
      f["old"] = QYen(before);
      f["new"] = QYen(after);
      // A difference is given only when both sides have the figure.
      f["difference"] = before && after ? QJsonValue(Q(YenText(*after - *before))) : QJsonValue();
      figures.append(f);
    }
    co["key_figures"] = figures;
    // The single diff's JSON text is parsed back into an object so that it nests inside this
    // document instead of appearing as a string.
    co["diff"] = client.Diff ? QJsonValue(QJsonDocument::fromJson(Q(LinkageDiffJson(*client.Diff, client.OldFile, client.NewFile)).toUtf8()).object())
                             : QJsonValue();
    clients.append(co);
  }
  o["clients"] = clients;
  return QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
}

int RunFolderDiff(const std::string& oldDir, const std::string& newDir, bool html, bool json, std::ostream& out,
                  std::ostream& err) {
  FolderComparison c;
  try {
    c = CompareLinkageFolders(oldDir, newDir);
  } catch (const std::exception& e) {
    err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot read the folder %1"), {e.what()}) << "\n";
    return 2;
  }
  // When both options are given, --html wins over --json.
  if (html) out << FolderDiffHtml(c, oldDir, newDir);
  else if (json) out << FolderDiffJson(c, oldDir, newDir);
  else out << FolderDiffTables(c, oldDir, newDir);
  // Per-client read failures go to err after the report, so the report on out stays whole.
  for (const auto& client : c.Clients)
    if (client.Status == ClientStatus::Unreadable)
      err << "rendo-inspect: " << Arg(Tr("rendo-inspect", "cannot read %1"), {client.Error}) << "\n";
  // Exit 2 when any client is unreadable (as for an unreadable folder above), otherwise 0 when
  // every client is equal and 1 when any differs.
  return !c.Readable() ? 2 : c.Equal() ? 0 : 1;
}

}  // namespace rendo
