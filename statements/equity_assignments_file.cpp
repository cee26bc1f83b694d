/*
 * Keeps the assignments' working file and its stored copy in the data set in step.
 * RestoreAssignmentFile first moves any assignments text still kept in the blank facility's
 * SISETUMST.XSTR7 into the ACCREG_BLOB_BINARY row, then writes that row's text out to the file.
 * SaveAssignmentFile reads the file back, rejoins its lines with CR LF and stores the result. The
 * select, update and insert all address the one row through SetStoreKey's fixed group and key.
 */
#include "statements/equity_assignments_file.h"

#include "app/system_def.h"
#include "db/data_module.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "statements/data_access.h"
#include "statements/equity_assignments.h"

namespace rendo {

namespace {

void SetStoreKey(fb::Query& q) {
  q.SetParam("FGROUP", std::string(kStoreGroup));
  q.SetParam("FKEY", std::string(kStoreKey));
}

// A select on the stored form's row, opened.
std::unique_ptr<fb::Query> OpenStoreRow(const std::string& sql) {
  auto q = DataQuery(sql);
  SetStoreKey(*q);
  q->Open();
  return q;
}

// The text the blank facility still keeps in XSTR7 (the last row's); empty when none.
std::string OldPlaceText() {
  std::string text;
  InDataTransaction([&text] {
    auto q = DataQuery(
        "SELECT XSTR7 FROM SISETUMST\n"
        "WHERE SCODE=' '");
    for (q->Open(); !q->Eof(); q->Next()) text = q->FieldByName("XSTR7").AsString();
    q->Close();
  });
  return text;
}

}  // namespace

std::string AssignmentFilePath() {
  std::string folder = app::SystemDef().WinTempDir;
  if (folder.empty()) {
    folder = Folders().tempDir;
    EnsurePrivateFolder(folder);
  }
  return JoinPath(folder, kAssignmentFileName);
}

std::optional<std::string> ReadStoredAssignments() {
  db::TDM& dm = db::DM();
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  auto q = OpenStoreRow(
      "SELECT FGROUP,FKEY,FTYPE,FVALUE FROM ACCREG_BLOB_BINARY\n"
      "WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
  std::optional<std::string> text;
  // An empty result or a row of another type leaves text unset, so RestoreAssignmentFile then
  // writes an empty file.
  if (!q->Eof() && q->FieldByName("FTYPE").AsString() == kStoreType) text = q->FieldByName("FVALUE").AsString();
  q->Close();
  guard.Commit();
  return text;
}

void StoreAssignments(const std::string& cp932Text) {
  db::TDM& dm = db::DM();
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  auto q = OpenStoreRow(
      "SELECT COUNT(FGROUP) AS RECCNT FROM ACCREG_BLOB_BINARY\n"
      "WHERE (FGROUP=:FGROUP) AND (FKEY=:FKEY)");
  // A COUNT without GROUP BY yields exactly one row, so the field is read without an Eof check.
  bool exists = q->FieldByName("RECCNT").AsInt64() > 0;
  q->Close();
  q->SetSQL(exists ? "UPDATE ACCREG_BLOB_BINARY SET FTYPE=:FTYPE,FVALUE=:FVALUE\n"
                     "WHERE FGROUP=:FGROUP AND FKEY=:FKEY"
                   : "INSERT INTO ACCREG_BLOB_BINARY(FGROUP,FKEY,FTYPE,FVALUE)\n"
                     "VALUES(:FGROUP,:FKEY,:FTYPE,:FVALUE)");
  // The key is bound again for the new statement text on the reused query.
  SetStoreKey(*q);
  q->SetParam("FTYPE", std::string(kStoreType));
  q->SetParam("FVALUE", fb::Bytes{cp932Text});
  q->ExecSQL();
  guard.Commit();
}

void RestoreAssignmentFile(const std::string& iniPath) {
  std::string old = OldPlaceText();
  // Only a text holding the assignments' section is moved, so a blank or unrelated XSTR7 is left
  // as it is.
  if (Contains(old, kAssignmentSection)) {
    // The move is one transaction: the text is never in both places, nor in neither.
    db::TDM& dm = db::DM();
    fb::TransactionGuard guard(dm.IBTransactionDAT);
    // StoreAssignments finds this transaction already active, so its own guard does not commit;
    // the commit below covers both the store and the emptying.
    StoreAssignments(ToCp932(old));
    auto q = DataQuery(
        "UPDATE SISETUMST SET XSTR7=''\n"
        "WHERE SCODE=' '");
    q->ExecSQL();
    guard.Commit();
  }
  // Runs whether or not a move took place, so the file always reflects the stored row.
  WriteFileAtomically(iniPath, ReadStoredAssignments().value_or(""));
}

std::string AssignmentFileText(const std::string& iniPath) {
  std::string text;
  // A file with the lines A and B becomes "A\r\nB\r\n", the final line also getting its CR LF.
  for (const auto& line : SplitLines(ReadWholeFile(iniPath))) text += line + "\r\n";
  return text;
}

// Unlike the XSTR7 move, there is no ToCp932 here: the file's bytes are stored exactly as read.
void SaveAssignmentFile(const std::string& iniPath) { StoreAssignments(AssignmentFileText(iniPath)); }

}  // namespace rendo
