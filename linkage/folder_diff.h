// Two folders of a batch's linkage files compared client by client (rendo-inspect --diff OLD_DIR
// NEW_DIR): the newest file of each data code in each folder, matched by the code, compared by the
// file comparison, with the key figures' differences.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "linkage/diff.h"
#include "linkage/statement_figures.h"

namespace rendo {

// The data code a batch's file name carries: "<code>_<company>_<year>期.xml" (or "-2.xml" …) gives
// <code>, the text before the first "_"; a name without "_" gives its stem without the "-N".
std::string BatchFileDataCode(const std::string& fileName);

enum class ClientStatus { Equal, Changed, OnlyOld, OnlyNew, Unreadable };

struct ClientComparison {
  std::string DataCode, Company;  // the company of the new file, else of the old one
  ClientStatus Status = ClientStatus::Equal;
  std::string OldFile, NewFile;   // the file names in their folders; empty on the side that has none
  std::string Error;              // why a file could not be read (Unreadable)
  std::optional<LinkageDiff> Diff;  // when both files were read
  LinkageKeyFigures OldFigures, NewFigures;
};

struct FolderComparison {
  std::vector<ClientComparison> Clients;  // by data code
  bool Equal() const;
  bool Readable() const;
};

// Raises std::runtime_error when a folder cannot be listed.
FolderComparison CompareLinkageFolders(const std::string& oldDir, const std::string& newDir);

// 一致, 変更あり, 前回のみ, 今回のみ, 読めません
std::string ClientStatusText(ClientStatus status);
// What changed for a changed client: the key figures' differences ("売上高 +120,000、純資産合計
// -5,000"), else the statements that differ with their verdicts; for a one-sided client its file.
std::string ClientDetails(const ClientComparison& client);

std::string FolderDiffTables(const FolderComparison& c, const std::string& oldDir, const std::string& newDir);
std::string FolderDiffHtml(const FolderComparison& c, const std::string& oldDir, const std::string& newDir);
std::string FolderDiffJson(const FolderComparison& c, const std::string& oldDir, const std::string& newDir);

// The folder form of rendo-inspect --diff: 0 every client equal, 1 a client changed or on one side
// only, 2 a folder or a file that cannot be read.
int RunFolderDiff(const std::string& oldDir, const std::string& newDir, bool html, bool json, std::ostream& out,
                  std::ostream& err);

}  // namespace rendo
