// The equity assignments' working file KrRendo.ini and its stored form in the data set:
// ACCREG_BLOB_BINARY row カルデン連動 / 設定情報 with type メモ, holding the file's text (lines joined by
// CR LF) as CP932 bytes. Older data sets keep the text in SISETUMST.XSTR7 of the blank facility.
//
// Every operation here works on the connected data set in IBTransactionDAT, starting and committing
// the transaction only when it was not active, and passes errors to its caller.
#pragma once

#include <optional>
#include <string>

namespace rendo {

inline constexpr const char* kAssignmentFileName = "KrRendo.ini";
inline constexpr const char* kStoreGroup = "カルデン連動";
inline constexpr const char* kStoreKey = "設定情報";
inline constexpr const char* kStoreType = "メモ";

// KrRendo.ini in the user's TEMP folder (WinTempDir; when that is empty, the private TEMP folder of
// the platform, created when missing).
std::string AssignmentFilePath();

// The stored text as CP932 bytes; none when there is no row or its type is not メモ.
std::optional<std::string> ReadStoredAssignments();
// Stores the text (CP932 bytes), updating the row or inserting it. Rolled back on error.
void StoreAssignments(const std::string& cp932Text);

// After a data set was selected: moves a text still kept in SISETUMST.XSTR7 into the stored form
// (emptying XSTR7), then writes the stored text (or an empty file) to iniPath, replacing it.
void RestoreAssignmentFile(const std::string& iniPath);
// After the Finish: stores the text of iniPath. A missing file raises std::system_error.
void SaveAssignmentFile(const std::string& iniPath);

// The file's text as the stored form holds it: every line followed by CR LF.
std::string AssignmentFileText(const std::string& iniPath);

}  // namespace rendo
