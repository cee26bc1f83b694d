/*
 * TDataInfomation collects a data set's listing information into a TDataInfomationRec and keeps
 * its state in an ini file next to the data file. ReadIniFile picks the source by Mode. With a
 * nonzero Mode it consults the lock list in the definition database; for a folder nobody locked,
 * it connects and reads ACCDEF1, the version and the counts through GetDataInfoRec. With Mode 0 it
 * reads the file's DATASTS and DATAINFO sections, having the data module write the file first when
 * only the database exists. WriteIniFile, SetStatus and SetShareStatus write those sections and do
 * nothing when Mode is nonzero.
 */
#include "db/data_info.h"

#include <cstdio>
#include <filesystem>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "db/registers.h"
#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/text.h"

namespace rendo::db {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSts = "DATASTS";
constexpr const char* kInfo = "DATAINFO";
// The one error status that GetDataInfoRec passes on to its caller instead of reporting.
constexpr int kDynamicSqlError = 335544569;

app::TSystemDef& Def() { return app::SystemDef(); }

// A null date becomes an empty text, so the record and the ini file hold "" rather than a
// formatted zero date.
std::string DayText(const fb::Field& f) { return f.IsNull() ? "" : f.AsDate().Format("yyyy/mm/dd"); }

// A value that is missing, not CP932 or not a number reads as the default.
std::string ReadText(const IniFile& ini, const char* section, const char* key) {
  try {
    return ini.ReadString(section, key, "");
  } catch (const ECodecError&) {
    return "";
  }
}
int32_t ReadInt(const IniFile& ini, const char* section, const char* key, int32_t def) {
  return StrToIntDef(ReadText(ini, section, key), def);
}

void ReadSections(const IniFile& ini, TDataInfomationRec& rec);

// Backslashes become slashes, then each path component is compared with DATA ignoring ASCII case.
// "C:\App\data\Co1" gives true and "C:\App\Co1" gives false; this chooses DATALIST or DATALIST_EX.
bool HasDataComponent(const std::string& folder) {
  for (const auto& part : fs::path(ReplaceAll(folder, "\\", "/")))
    if (SameTextAscii(part.string(), "DATA")) return true;
  return false;
}

// "D:\x\y\" becomes "D:/x/y". A lone "/" is kept, so the root never shrinks to empty.
std::string NormalPath(const std::string& path) {
  std::string p = ReplaceAll(path, "\\", "/");
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

// States 0 to 10 index the table, with 0 and 1 both shown as "－". Any other value gives "状態不明".
std::string DataStateName(int32_t state) {
  static const char* names[] = {"－",       "－",     "使用中",     "データロック中", "保存中", "復元中",
                                "コピー中", "貼り付け中", "削除中", "新規作成中",     "破損"};
  return state >= 0 && state <= 10 ? names[state] : "状態不明";
}

void TDataInfomation::ClearInfo(TDataInfomationRec& rec) { rec = TDataInfomationRec{}; }

// The file is the data file's name with its extension replaced by ".ini", placed in the given
// folder: a data file X.fdb gives folder/X.ini.
std::string TDataInfomation::IniFileName(const std::string& folder) {
  return JoinPath(folder, fs::path(Def().DataFile).stem().string() + ".ini");
}

// The record is cleared first, so a failed connection or a missing ACCDEF1 row leaves default
// values. The connection goes to the host and path of the system definition.
bool TDataInfomation::GetDataInfoRec(TDataInfomationRec& rec) {
  ClearInfo(rec);
  TDM& dm = DM();
  ConnectedHere connection = ConnectedHere::DataSet(dm, Def().HostName, Def().DataPath);
  if (!connection.Ok()) return false;
  try {
    fb::TransactionGuard guard(dm.IBTransactionDAT);
    fb::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
    q.SetSQL("SELECT ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,BUMON,DATALOCK "
             "FROM ACCDEF1 WHERE REC=1");
    q.Open();
    if (!q.Eof()) {
      rec.ListName = q.FieldByName("ENTTEXT").AsString();
      rec.DataKbn = q.FieldByName("DATATYPE").AsInteger();
      rec.CodeKbn = q.FieldByName("CODETYPE").AsInteger();
      rec.Code = q.FieldByName("SCODE1").AsString();
      rec.CompanyKana = q.FieldByName("SKANA").AsString();
      rec.CompanyName = q.FieldByName("SHOUGOU").AsString();
      rec.Tanto = q.FieldByName("TANTOU").AsInteger();
      rec.FiscalYear = q.FieldByName("NENDO").AsInteger();
      rec.PeriodStart = DayText(q.FieldByName("KISHU"));
      rec.PeriodEnd = DayText(q.FieldByName("KIMATU"));
      rec.Siten = q.FieldByName("SITEN").AsInteger();
      rec.Bumon = q.FieldByName("BUMON").AsInteger();
      rec.UpdateLockFlag = q.FieldByName("DATALOCK").AsInteger();
    }
    q.Close();

    q.SetSQL("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION WHERE REC=1 ORDER BY MAJOR,MINOR1,MINOR2");
    q.Open();
    if (!q.Eof()) {
      rec.VerMajor = q.FieldByName("MAJOR").AsInteger();
      rec.VerMinor1 = q.FieldByName("MINOR1").AsInteger();
      rec.VerMinor2 = q.FieldByName("MINOR2").AsInteger();
    }
    q.Close();
    char name[32];
    // Only major and minor1 form the name, e.g. "7.2"; without a version row it is "0.0".
    std::snprintf(name, sizeof name, "%d.%d", rec.VerMajor, rec.VerMinor1);
    rec.VerName = name;

    // Reuses q for each single-value statement and gives 0 when no row comes back.
    auto count = [&](const char* sql, const char* column) {
      q.SetSQL(sql);
      q.Open();
      int32_t n = q.Eof() ? 0 : q.FieldByName(column).AsInteger();
      q.Close();
      return n;
    };
    if (rec.Siten > 0) rec.SitenCount = count("SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST WHERE SCODE <> ''", "RECCNT");
    if (rec.Bumon > 0) rec.BumonCount = count("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST WHERE BCODE <> ''", "RECCNT");
    // TotalSiwake adds the SIWAKE rows with DELFLG 1 or 2 and TAISHAKU 1 to the sum kept in
    // SISETUMST: 100 plus 5 such rows gives 105.
    rec.Siwake = count("SELECT SUM(SIWAKECOUNT) AS SWKCNT FROM SISETUMST", "SWKCNT");
    rec.TotalSiwake =
        rec.Siwake + count("SELECT COUNT(REC) AS SWKCNT FROM SIWAKE WHERE (DELFLG IN (1,2) AND TAISHAKU=1)", "SWKCNT");

    // A data set whose register refuses the combined-data kind reads as not combined.
    try {
      rec.GassanKbn = static_cast<int32_t>(std::get<int64_t>(GetAccReg("基本設定", "合算データ区分", kTypeInteger, "0")));
    } catch (const fb::EFbError&) {
      rec.GassanKbn = 0;
    }
    rec.UseMyNumber = static_cast<int32_t>(std::get<int64_t>(GetAccReg("基本設定", "＃USE", kTypeInteger, "0")));
    // Committed only after every read; an exception leaves the commit to the guard.
    guard.Commit();
    return true;
  } catch (const fb::EFbError& e) {
    // The connection is dropped first, then the dynamic SQL status is raised again for the caller.
    // Every other database error is reported here and answers false.
    connection.Disconnect();
    if (e.Status == kDynamicSqlError) throw;
    dm.ReportIBError(e, "TDataInfomation.GetDataInfoRec", kInfoReadFailed, 0);
    return false;
  } catch (const std::exception& e) {
    ShowErrorDetail(kInfoReadFailed, e.what());
  }
  return false;
}

void TDataInfomation::ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec) {
  // A blank folder leaves rec untouched, not even cleared.
  if (IsBlank(folder)) return;
  if (Mode != 0) ReadFromList(host, folder, rec);
  else ReadFromFile(host, folder, rec);
}

void TDataInfomation::ReadFromList(const std::string& host, const std::string& folder, TDataInfomationRec& rec) {
  ClearInfo(rec);
  TDM& dm = DM();
  std::string table = HasDataComponent(folder) ? "DATALIST" : "DATALIST_EX";
  bool locked = false;
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    fb::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
    // The server cannot fold every CP932 character: the paths are compared here.
    q.SetSQL("SELECT D.DATALOCK,O.OPCODE,O.OPNAME,D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,"
             "D.KISHU,D.KIMATU,D.TANTOU,D.UPDATE_LOCK,D.VER_TEXT,D.PASNAME FROM " + table +
             " D LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE) "
             "WHERE (D.DATALOCK<>0)AND(D.GROUPID=:GROUPID)");
    // The group id is bound as a 64-bit integer.
    q.SetParam("GROUPID", int64_t{Def().GroupId});
    q.Open();
    for (; !q.Eof(); q.Next()) {
      // Folders are compared after NormalPath and ignoring ASCII case, so "d:\x\data\" matches
      // "D:/X/DATA".
      if (!SameTextAscii(NormalPath(q.FieldByName("PASNAME").AsString()), NormalPath(folder))) continue;
      locked = true;
      rec.Status = kStateLocked;
      rec.StatusOpCode = q.FieldByName("OPCODE").AsInteger();
      rec.StatusOperator = q.FieldByName("OPNAME").AsString();
      rec.ListName = q.FieldByName("ENTTEXT").AsString();
      rec.Code = q.FieldByName("DATACODE").AsString();
      rec.DataKbn = q.FieldByName("DATATYPE").AsInteger();
      rec.CodeKbn = q.FieldByName("CODETYPE").AsInteger();
      rec.CompanyName = q.FieldByName("SHOUGOU").AsString();
      rec.FiscalYear = q.FieldByName("NENDO").AsInteger();
      rec.PeriodStart = DayText(q.FieldByName("KISHU"));
      rec.PeriodEnd = DayText(q.FieldByName("KIMATU"));
      rec.Tanto = q.FieldByName("TANTOU").AsInteger();
      rec.UpdateLockFlag = q.FieldByName("UPDATE_LOCK").AsInteger();
      rec.VerName = q.FieldByName("VER_TEXT").AsString();
      // Only the first matching lock row is used.
      break;
    }
    q.Close();
    guard.Commit();
  } catch (const std::exception& e) {
    // On an error the record stays cleared and no connection is tried.
    dm.ReportError(e, "TDataInfomation.ReadIniFile", kLockInfoFailed, 0);
    return;
  }
  // A locked data set is not opened; its state comes from the lock row alone.
  if (locked) return;
  if (!dm.fnAccDatConnected(host, folder, db::InUse::Leave)) {
    rec.Status = kStateNone;
    return;
  }
  try {
    // GetDataInfoRec clears rec again, so it must run before the state is set below. Its answer is
    // ignored, and the status it raises again lands in the catch below.
    GetDataInfoRec(rec);
  } catch (const fb::EFbError&) {
    // a data database without the expected tables: its state still counts
  }
  // The connection just made asks for the others before it is closed.
  rec.Status = dm.AccDatInConnection(1, host, 1, folder, true) ? kStateInUse : kStateNormal;
  // Closed only after AccDatInConnection has been asked, since that question needs this
  // connection.
  dm.AccDatDisConnect(folder, db::OnClose::Close);
}

void TDataInfomation::ReadFromFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec) {
  ClearInfo(rec);
  TDM& dm = DM();
  std::string iniPath = IniFileName(folder);
  // The database is checked through the data module and the ini file directly on disk; only both
  // missing means no data set.
  bool dbExists = dm.DataFileExists(JoinPath(folder, Def().DataFile), 0);
  bool iniExists = fs::exists(iniPath);
  if (!dbExists && !iniExists) {
    rec.Status = kStateNone;
    return;
  }
  if (!iniExists) {
    // The suite writes the file when it opens a data set; one that was never opened gets it now.
    if (!dm.fnAccDatConnected(host, folder, db::InUse::Mark)) {
      rec.Status = kStateNone;
      return;
    }
    // Closing with WriteInfo writes the state file, which the read below then finds.
    dm.AccDatDisConnect(folder, db::OnClose::WriteInfo);
  }
  try {
    ReadSections(IniFile(iniPath), rec);
  } catch (const EIniError&) {
    ClearInfo(rec);
    rec.Status = kStateNone;  // not readable
  }
}

namespace {
// The shared folder's holder as the state section names it.
void ReadShareStatus(const IniFile& ini, TDataInfomationRec& rec) {
  // A missing SHARE_STATUS reads as 1, the value for which WriteIniFile writes no computer or copy
  // keys.
  rec.ShareStatus = ReadInt(ini, kSts, "SHARE_STATUS", 1);
  rec.ShareOpCode = ReadInt(ini, kSts, "SHARE_OPCODE", 0);
  rec.ShareOperator = ReadText(ini, kSts, "SHARE_OPERATOR");
  rec.ShareComputer = ReadText(ini, kSts, "SHARE_COMPUTER");
  rec.ShareCopy = ReadText(ini, kSts, "SHARE_COPY");
}

void ReadSections(const IniFile& ini, TDataInfomationRec& rec) {
  // A file without a STATUS key reads as normal.
  rec.Status = ReadInt(ini, kSts, "STATUS", kStateNormal);
  rec.StatusOpCode = ReadInt(ini, kSts, "OPCODE", 0);
  rec.StatusOperator = ReadText(ini, kSts, "OPERATOR");
  ReadShareStatus(ini, rec);
  rec.UpdateLockFlag = ReadInt(ini, kSts, "UPDATE_LOCK", 0);
  rec.ListName = ReadText(ini, kInfo, "DATALISTNAME");
  rec.Code = ReadText(ini, kInfo, "CODE");
  rec.DataKbn = ReadInt(ini, kInfo, "DATAKBN", 0);
  rec.CodeKbn = ReadInt(ini, kInfo, "CODEKBN", 0);
  rec.CompanyName = ReadText(ini, kInfo, "SHOUGOU");
  rec.CompanyKana = ReadText(ini, kInfo, "KANA");
  rec.FiscalYear = ReadInt(ini, kInfo, "NENDO", 0);
  rec.PeriodStart = ReadText(ini, kInfo, "KISHU");
  rec.PeriodEnd = ReadText(ini, kInfo, "KIMATU");
  rec.Tanto = ReadInt(ini, kInfo, "TANTO", 0);
  rec.Siten = ReadInt(ini, kInfo, "SITEN", 0);
  rec.SitenCount = ReadInt(ini, kInfo, "SITENCNT", 0);
  rec.Bumon = ReadInt(ini, kInfo, "BUMON", 0);
  rec.BumonCount = ReadInt(ini, kInfo, "BUMONCNT", 0);
  rec.Siwake = ReadInt(ini, kInfo, "SIWAKE", 0);
  rec.TotalSiwake = ReadInt(ini, kInfo, "TOTALSIWAKE", 0);
  // VERSION1 holds "major.minor1.minor2"; resize(3) fills missing parts so they read as 0. "7.2"
  // gives 7, 2, 0 and an empty value gives 0, 0, 0.
  auto version = SplitDelimitedText(ReadText(ini, kInfo, "VERSION1"), '.');
  version.resize(3);
  rec.VerMajor = StrToIntDef(version[0], 0);
  rec.VerMinor1 = StrToIntDef(version[1], 0);
  rec.VerMinor2 = StrToIntDef(version[2], 0);
  rec.VerName = ReadText(ini, kInfo, "VERSION2");
  rec.GassanKbn = ReadInt(ini, kInfo, "GASSANKBN", 0);
  rec.UseMyNumber = ReadInt(ini, kInfo, "USEMYNUMBER", 0);
}
}  // namespace

// An empty section writes both sections; a named one rewrites only that section. Each section is
// erased first, so keys that are skipped, such as OPCODE when it is 0, disappear from the file.
void TDataInfomation::WriteIniFile(const std::string& folder, const std::string& section, const TDataInfomationRec& rec) {
  if (Mode != 0) return;
  IniFile ini(IniFileName(folder));
  ini.BeginUpdate();
  if (section.empty() || section == kSts) {
    ini.EraseSection(kSts);
    ini.WriteInteger(kSts, "STATUS", rec.Status);
    if (rec.StatusOpCode != 0) {
      ini.WriteInteger(kSts, "OPCODE", rec.StatusOpCode);
      ini.WriteString(kSts, "OPERATOR", rec.StatusOperator);
    }
    ini.WriteInteger(kSts, "SHARE_STATUS", rec.ShareStatus);
    if (rec.ShareOpCode != 0) {
      ini.WriteInteger(kSts, "SHARE_OPCODE", rec.ShareOpCode);
      ini.WriteString(kSts, "SHARE_OPERATOR", rec.ShareOperator);
    }
    // The sharing computer and copy folder are kept only while the share state is not 1 and a copy
    // folder is known.
    if (rec.ShareStatus != 1 && !rec.ShareCopy.empty()) {
      ini.WriteString(kSts, "SHARE_COMPUTER", rec.ShareComputer);
      ini.WriteString(kSts, "SHARE_COPY", rec.ShareCopy);
    }
    ini.WriteInteger(kSts, "UPDATE_LOCK", rec.UpdateLockFlag);
  }
  if (section.empty() || section == kInfo) {
    char version[48];
    // Written as three parts, which ReadSections splits back into the three numbers.
    std::snprintf(version, sizeof version, "%d.%d.%d", rec.VerMajor, rec.VerMinor1, rec.VerMinor2);
    ini.EraseSection(kInfo);
    ini.WriteString(kInfo, "DATALISTNAME", rec.ListName);
    ini.WriteString(kInfo, "CODE", rec.Code);
    ini.WriteInteger(kInfo, "DATAKBN", rec.DataKbn);
    ini.WriteInteger(kInfo, "CODEKBN", rec.CodeKbn);
    ini.WriteString(kInfo, "SHOUGOU", rec.CompanyName);
    ini.WriteString(kInfo, "KANA", rec.CompanyKana);
    ini.WriteInteger(kInfo, "NENDO", rec.FiscalYear);
    ini.WriteString(kInfo, "KISHU", rec.PeriodStart);
    ini.WriteString(kInfo, "KIMATU", rec.PeriodEnd);
    ini.WriteInteger(kInfo, "TANTO", rec.Tanto);
    ini.WriteInteger(kInfo, "SITEN", rec.Siten);
    ini.WriteInteger(kInfo, "SITENCNT", rec.SitenCount);
    ini.WriteInteger(kInfo, "BUMON", rec.Bumon);
    ini.WriteInteger(kInfo, "BUMONCNT", rec.BumonCount);
    ini.WriteInteger(kInfo, "SIWAKE", rec.Siwake);
    ini.WriteInteger(kInfo, "TOTALSIWAKE", rec.TotalSiwake);
    ini.WriteString(kInfo, "VERSION1", version);
    ini.WriteString(kInfo, "VERSION2", rec.VerName);
    ini.WriteInteger(kInfo, "GASSANKBN", rec.GassanKbn);
    ini.WriteInteger(kInfo, "USEMYNUMBER", rec.UseMyNumber);
  }
  ini.EndUpdate();
}

// Writes one state with its operator keys. A normal state deletes the operator keys; any other
// state records the current operator from the system definition. Only the share pair also writes
// or deletes the computer and copy folder, and a normal state or an empty copyFolder deletes them.
void TDataInfomation::SetStatusPair(const std::string& folder, const char* stateKey, const char* opKey,
                                    const char* nameKey, int32_t state, const std::string& copyFolder) {
  if (Mode != 0) return;  // the server's list of attachments tells who uses a data set
  IniFile ini(IniFileName(folder));
  ini.BeginUpdate();
  ini.WriteInteger(kSts, stateKey, state);
  // The share pair is recognised by its state key, so SetStatus never touches the share computer
  // or copy keys.
  bool share = std::string(stateKey) == "SHARE_STATUS";
  if (state == kStateNormal) {
    ini.DeleteKey(kSts, opKey);
    ini.DeleteKey(kSts, nameKey);
  } else {
    ini.WriteInteger(kSts, opKey, Def().OpCode);
    ini.WriteString(kSts, nameKey, Def().OpName);
  }
  if (share) {
    if (state == kStateNormal || copyFolder.empty()) {
      ini.DeleteKey(kSts, "SHARE_COMPUTER");
      ini.DeleteKey(kSts, "SHARE_COPY");
    } else {
      ini.WriteString(kSts, "SHARE_COMPUTER", Def().PcName);
      ini.WriteString(kSts, "SHARE_COPY", copyFolder);
    }
  }
  ini.EndUpdate();
}

// Overwrites only rec's share fields, from an existing and readable file. WriteIniFile erases
// DATASTS before writing, so reading them into rec first lets the share keys carry over. A nonzero
// Mode, a blank folder or a missing file leave rec unchanged.
void TDataInfomation::KeepShareStatus(const std::string& folder, TDataInfomationRec& rec) const {
  if (Mode != 0 || IsBlank(folder)) return;
  try {
    IniFile ini(IniFileName(folder));
    if (!ini.FileExists()) return;
    ReadShareStatus(ini, rec);
  } catch (const EIniError&) {
    // an unreadable file has nothing to keep
  }
}

void TDataInfomation::SetStatus(const std::string& folder, int32_t state) {
  SetStatusPair(folder, "STATUS", "OPCODE", "OPERATOR", state, "");
}

void TDataInfomation::SetShareStatus(const std::string& folder, int32_t state, const std::string& copyFolder) {
  SetStatusPair(folder, "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", state, copyFolder);
}

}  // namespace rendo::db
