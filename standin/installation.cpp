/*
 * Builds an installation tree on disk and can later move it to another root. The tree holds
 * settings INI files in CP932, a system database of operators, settings and data-list rows, and
 * one data database per listed data set. CreateInstallation wraps MakeInstallation so that a
 * failure empties the root again. MakeInstallation creates the folders, settings files and system
 * database, then for each DataListEntry calls MakeDataSet, AddDataSetSettings and WriteInfoFile in
 * that order before registering the row with InsertListRow. Layout derives every path from the
 * root, so creation and RelocateInstallation agree on where each file lives; relocation reads the
 * old root from the LOCAL SYSDIR setting and rewrites database rows before INI values.
 */
#include "standin/installation.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <pwd.h>
#include <optional>
#include <stdexcept>
#include <unistd.h>

#include "platform/cp932.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/protect.h"
#include "platform/text.h"

namespace rendo::standin {

namespace fs = std::filesystem;

namespace {

// Lowercase hex, high nibble first: the byte 0xA5 gives "a5", so 16 salt bytes become 32
// characters, and zero bytes give an empty string.
std::string Hex(const unsigned char* bytes, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}

// Creates missing parent folders, turns each LF into CRLF and converts the text to CP932 before
// writing the whole file.
void WriteCp932File(const std::string& path, const std::string& utf8) {
  fs::create_directories(fs::path(path).parent_path());
  WriteFileAtomically(path, ToCp932(ReplaceAll(utf8, "\n", "\r\n")));
}

std::string ReadText(const std::string& path) { return ReadWholeFile(path); }

// The database files of a client/server installation belong to the server's user.
void HandToServer(const std::string& folder) {
  // Looks the server account up by name; if it is missing, nothing is handed over and the
  // installation fails.
  const passwd* pw = ::getpwnam("firebird");
  if (!pw) throw std::runtime_error("the firebird user does not exist (is the Firebird server installed?)");
  // Every file and folder below gets the account's user and group; the first chown failure stops
  // the walk with an error.
  for (auto& e : fs::recursive_directory_iterator(folder)) {
    if (::chown(e.path().c_str(), pw->pw_uid, pw->pw_gid) != 0)
      throw std::runtime_error("cannot hand " + e.path().string() + " to the server");
  }
  // The recursive walk never yields the folder itself, so it is handed over separately. The loop
  // then adds execute (search) permission for group and others on each ancestor, stopping before
  // the filesystem root; read permission is not added.
  if (::chown(folder.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("cannot hand " + folder + " to the server");
  // The server must reach the folder through its parents.
  for (fs::path p = fs::path(folder).parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path())
    fs::permissions(p, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
}

// Both connection kinds use SJIS_0208 as the connection character set; AsOwner differs only in
// taking the owner user and an empty password.
fb::ConnectParams Embedded(const InstallOptions& o) {
  // The embedded engine takes the user name as given: the database user owns what it creates.
  return fb::ConnectParams{o.dbUser, o.dbPassword, "SJIS_0208", "", false};
}

// The system database's owner, for its creation and the rows only the owner writes.
fb::ConnectParams AsOwner(const InstallOptions& o) { return fb::ConnectParams{o.ownerUser, "", "SJIS_0208", "", false}; }

// A database user name as an SQL identifier: letters, digits and "_" only.
std::string UserIdentifier(const std::string& name) {
  // The name is uppercased first, so "rendo_user" and "RENDO_USER" give the same identifier. The
  // result must be 1 to 31 characters long, begin with a letter and hold only A–Z, 0–9 and _, so
  // "1abc" or "a-b" throw. This keeps the name fit to splice unquoted into CREATE MAPPING and lets
  // the owner comparison ignore case.
  std::string upper = AsciiUpper(name);
  if (upper.empty() || upper.size() > 31 || !std::isalpha(static_cast<unsigned char>(upper[0])) ||
      upper.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") != std::string::npos)
    throw std::runtime_error("the database user must be a plain name (letters, digits, _): " + name);
  return upper;
}

// Runs one statement inside the caller's transaction, binding each pair by parameter name; nothing
// is committed here.
void Exec(fb::Database& db, fb::Transaction& t, const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params) {
  fb::Query q(db, t);
  q.SetSQL(sql);
  for (const auto& [k, v] : params) q.SetParam(k, v);
  q.ExecSQL();
}

// One numeric field of a dotted version, 0 when the field is absent or not a number: for "9.5.0"
// index 1 gives 5, and for "10" index 2 gives 0.
int VersionPart(const std::string& version, int index) {
  auto items = SplitDelimitedText(version, '.');
  return index < static_cast<int>(items.size()) ? StrToIntDef(items[static_cast<size_t>(index)], 0) : 0;
}

// DATATYPE of a list row: corporation 1, individual 2, medical corporation 3.
int DataTypeOf(BookKind k) { return k == BookKind::Corporation ? 1 : k == BookKind::Individual ? 2 : 3; }

void InsertListRow(fb::Database& db, fb::Transaction& t, const std::string& table, int rec, int rowNo,
                   const std::string& folder, const std::string& listName, const DataSetPlan& plan, bool shared,
                   const std::string& listVersion, int gassan) {
  // An entry's own list version overrides the data version, which is how a list row can name a
  // version its database does not hold.
  std::string version = listVersion.empty() ? plan.version : listVersion;
  std::string columns = "REC, GROUPID, PASNAME, ENTTEXT, SHOUGOU, NETDRIVE, DATATYPE, CODETYPE, NENDO, KISHU, KIMATU, "
                        "VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, GASSAN, DATACODE";
  // GROUPID is always 10000, the same group used for operators and free rows.
  std::string values = ":REC, 10000, :PASNAME, :ENTTEXT, :SHOUGOU, :NETDRIVE, :DATATYPE, :CODETYPE, :NENDO, :KISHU, "
                       ":KIMATU, :V1, :V2, :V3, :VT, :GASSAN, :DATACODE";
  // Rows of the second data place point at DATAPLACEREC 1, the only place row that
  // MakeInstallation inserts.
  if (table == "DATALIST_EX") {
    columns += ", DATAPLACEREC";
    values += ", 1";
  }
  // For "10.0.0" this stores V1 10, V2 0, V3 0 and VT "10.0.0"; the shared flag becomes NETDRIVE 1
  // or 0.
  std::vector<std::pair<std::string, fb::Value>> p = {
      {"REC", int64_t{rec}},          {"PASNAME", folder},
      {"ENTTEXT", listName},          {"SHOUGOU", plan.companyName},
      {"NETDRIVE", int64_t{shared}},  {"DATATYPE", int64_t{DataTypeOf(plan.kind)}},
      {"CODETYPE", int64_t{plan.codeType}}, {"NENDO", int64_t{plan.fiscalYear}},
      {"KISHU", plan.start},          {"KIMATU", plan.end},
      {"V1", int64_t{VersionPart(version, 0)}}, {"V2", int64_t{VersionPart(version, 1)}},
      {"V3", int64_t{VersionPart(version, 2)}}, {"VT", version},
      {"GASSAN", int64_t{gassan}},    {"DATACODE", plan.dataCode}};
  // Only child rows pass a row number above 0; list rows leave ROWNO out of the insert.
  if (rowNo > 0) {
    columns += ", ROWNO";
    values += ", :ROWNO";
    p.push_back({"ROWNO", int64_t{rowNo}});
  }
  // The table name is spliced into the SQL text; the callers here pass only DATALIST, DATALIST_EX
  // or CHILD_DATALIST.
  Exec(db, t, "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")", p);
}

// Declared ahead so that MakeDataSet can write the info file of a damaged data set; the default
// gassan 0 applies there and for children.
void WriteInfoFile(const std::string& folder, const InstallOptions& o, int gassan = 0);

void MakeDataSet(const DataSetPlan& plan, const std::string& folder, const InstallOptions& o, bool damaged,
                 bool legacyColumns = false) {
  // Creates the folder and ldacc.fdb in it as the database user, then fills the database from the
  // plan.
  fs::create_directories(folder);
  std::string file = JoinPath(folder, "ldacc.fdb");
  {
    // The inner scope closes the database before its file is read back and overwritten below.
    fb::Database db;
    db.Create(file, Embedded(o));
    CreateDataSet(db, plan);
    // For old-version data sets the listed ACCDEF1 columns are dropped after filling, with one DDL
    // statement each.
    if (legacyColumns) {
      for (const char* column : {"KESSAN_KIKAN", "CASHFLOW_KIKAN1", "CASHFLOW_KIKAN2", "SDAI_HASUU3", "GENKA_HWORD6",
                                 "WEB_HOLDER", "KURIKOSI1", "KURIKOSI2"})
        db.ExecuteImmediate(std::string("ALTER TABLE ACCDEF1 DROP ") + column);
    }
  }
  if (damaged) {
    WriteInfoFile(folder, o);  // written while the data set was still sound
    // Pages in the middle of the file are overwritten: the header still opens, validation finds damage.
    std::string bytes = ReadText(file);
    // Overwrites up to 16384 bytes starting at a third of the file, using a pattern computed from
    // each offset. For a 300000-byte file that is offsets 100000 to 116383; a file too short for
    // the full range is changed only up to its end.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 16384 && i < bytes.size(); ++i)
      bytes[i] = static_cast<char>((i * 131) & 0xFF);
    WriteFileAtomically(file, bytes);
  }
}

// The information file the suite writes when it closes a data set: state normal, the basic
// information as the database holds it.
void WriteInfoFile(const std::string& folder, const InstallOptions& o, int gassan) {
  // Opens the data set's own database, reads ACCDEF1 row REC 1 with version row REC 1 left-joined,
  // and renders the values as INI text.
  fb::Database db;
  db.Connect(JoinPath(folder, "ldacc.fdb"), Embedded(o));
  fb::Transaction t(db, fb::TransactionKind::ReadCommitted);
  t.Start();
  fb::Query q(db, t);
  // Both counts come from SISETUMST: the facilities with a non-empty code, and the sum of their
  // journal counts, which is 0 when there are none.
  q.SetSQL("SELECT A.ENTTEXT, A.SCODE1, A.DATATYPE, A.CODETYPE, A.SHOUGOU, A.SKANA, A.NENDO, A.KISHU, A.KIMATU, "
           "A.TANTOU, A.SITEN, A.BUMON, A.DATALOCK, V.MAJOR, V.MINOR1, V.MINOR2, "
           "(SELECT COUNT(*) FROM SISETUMST WHERE SCODE <> '') AS SITENCNT, "
           "(SELECT COALESCE(SUM(SIWAKECOUNT), 0) FROM SISETUMST) AS SIWAKE "
           "FROM ACCDEF1 A LEFT JOIN ACCVERSION V ON V.REC = 1 WHERE A.REC = 1");
  q.Open();
  auto text = [&](const char* c) { return q.FieldByName(c).AsString(); };
  auto number = [&](const char* c) { return std::to_string(q.FieldByName(c).AsInt64()); };
  // VERSION1 uses all three parts, for example 10.0.0, while VERSION2 keeps only the major and
  // first minor part, 10.0.
  std::string version = number("MAJOR") + "." + number("MINOR1") + "." + number("MINOR2");
  // SITENCNT is the facility count only when SITEN is above 0, otherwise 0. SIWAKE and TOTALSIWAKE
  // carry the same sum, and dates are formatted yyyy/mm/dd.
  std::string content = "[DATASTS]\nSTATUS=1\nSHARE_STATUS=1\nUPDATE_LOCK=" + number("DATALOCK") +
                        "\n[DATAINFO]\nDATALISTNAME=" + text("ENTTEXT") + "\nCODE=" + text("SCODE1") +
                        "\nDATAKBN=" + number("DATATYPE") + "\nCODEKBN=" + number("CODETYPE") + "\nSHOUGOU=" +
                        text("SHOUGOU") + "\nKANA=" + text("SKANA") + "\nNENDO=" + number("NENDO") +
                        "\nKISHU=" + q.FieldByName("KISHU").AsDate().Format("yyyy/mm/dd") +
                        "\nKIMATU=" + q.FieldByName("KIMATU").AsDate().Format("yyyy/mm/dd") + "\nTANTO=" +
                        number("TANTOU") + "\nSITEN=" + number("SITEN") + "\nSITENCNT=" +
                        (q.FieldByName("SITEN").AsInt64() > 0 ? number("SITENCNT") : "0") + "\nBUMON=" +
                        number("BUMON") + "\nBUMONCNT=0\nSIWAKE=" + number("SIWAKE") + "\nTOTALSIWAKE=" +
                        number("SIWAKE") + "\nVERSION1=" + version + "\nVERSION2=" + number("MAJOR") + "." +
                        number("MINOR1") + "\nGASSANKBN=" + std::to_string(gassan) + "\nUSEMYNUMBER=0\n";
  // The query, transaction and connection are all finished before the INI file is written.
  q.Close();
  t.Commit();
  db.Disconnect();
  WriteCp932File(JoinPath(folder, "ldacc.ini"), content);
}

// Registers and operator rights the suite keeps in a data set.
void AddDataSetSettings(const std::string& folder, const DataListEntry& e, const InstallOptions& o,
                        const std::string& protectLibrary) {
  // All inserts below share one transaction that is committed at the end; an exception before
  // Commit means none of them is committed.
  fb::Database db;
  db.Connect(JoinPath(folder, "ldacc.fdb"), Embedded(o));
  fb::Transaction t(db, fb::TransactionKind::ReadCommitted);
  t.Start();
  for (int login : e.licensed) {
    // Operator codes carry the group in front, 10000 × 10000 plus the login, so login 11 becomes
    // 100000011; AddSystemSettings uses the same form.
    int64_t opCode = 10000LL * 10000 + login;
    Exec(db, t, "INSERT INTO OPLICENSE (OPCODE) VALUES (:OP)", {{"OP", opCode}});
    // Each licensed operator also gets a default-facility row with an empty facility code.
    Exec(db, t, "INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (:OP, '')", {{"OP", opCode}});
  }
  if (e.protectedTexts) {
    // Stores one text in the 基本設定 group of ACCREG, keyed by ACODE, with the type name in ATYPE.
    auto reg = [&](const std::string& key, const std::string& type, const std::string& text) {
      Exec(db, t, "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', :C, :T, :X)",
           {{"C", key}, {"T", type}, {"X", text}});
    };
    reg("＃USE", "整数", "1");
    // The key and value texts go through the protection library copied into the app folder; if the
    // library refuses either, the whole installation is aborted.
    reg("＃KEY", "文字", ProtectText(protectLibrary, kDemoMyNumberKey));
    reg("＃VALUE", "文字", ProtectText(protectLibrary, kDemoMyNumberValue));
    // The older form with blanks around it, and the scrambled form of data version 7 and later.
    reg("データパスワード", "文字", std::string("　") + kDemoDataPassword + " ");
    reg("データパスワードV2", "文字", " " + ScramblePassword(kDemoDataPasswordV2, o.passwordKey) + "　");
  }
  // Only corporation entries that ask for stored assignments get the link settings memo.
  if (e.plan.kind == BookKind::Corporation && e.storedAssignments) {
    fb::Query q(db, t);
    // Looks up the equity-change row by its description; if it is absent, the memo holds only the
    // section header and SakuseiKubun.
    q.SetSQL("SELECT REC FROM KES_HENDOUKEISAN WHERE JIYUU = :J");
    q.SetParam("J", std::string("株主資本以外の項目の当期変動額（純額）"));
    q.Open();
    std::string text = "[HJ_株主資本等変動計算書]\r\nSakuseiKubun=1\r\n";
    if (!q.Eof()) text += "HJ21_Jiyuu_" + q.FieldByName("REC").AsString() + "=株主資本以外の項目の当期変動額(純額)\r\n";
    q.Close();
    // The memo is stored as CP932 bytes, with CRLF line ends already in the text.
    Exec(db, t, "INSERT INTO ACCREG_BLOB_BINARY (FGROUP, FKEY, FTYPE, FVALUE) VALUES ('カルデン連動', '設定情報', 'メモ', :V)",
         {{"V", fb::Bytes{ToCp932(text)}}});
  }
  t.Commit();
}

// Writes system-wide rows inside the caller's transaction: the office details as SYSTEMINI row 10,
// row 20 with RESERVE1 0, a register flag for operator code 100009999 and per-operator defaults
// for code 100000011.
void AddSystemSettings(fb::Database& sys, fb::Transaction& t) {
  Exec(sys, t, "INSERT INTO SYSTEMINI (REC, SSTR) VALUES (10, :S)",
       {{"S", std::string("NAME=コルヴィクス会計事務所\r\nJYUSHO=東京都千代田区丸の内1-1-1\r\nTEL=03-0000-0000")}});
  Exec(sys, t, "INSERT INTO SYSTEMINI (REC, RESERVE1) VALUES (20, 0)", {});
  Exec(sys, t, "INSERT INTO SYSREG (OPCODE, SCODE, STYPE, STEXT) VALUES (:OP, 'データ破損チェック区', '整数', '1')",
       {{"OP", int64_t{10000LL * 10000 + 9999}}});
  // 経理 花子 works with amounts named by their sign, stores shared data by hand and opens branches.
  Exec(sys, t, "INSERT INTO SYSDEF (OPCODE, KingakuPlus, Reserve4) VALUES (:OP, 1, 8)",
       {{"OP", int64_t{10000LL * 10000 + 11}}});
}

}  // namespace

std::string ProtectLibrarySource() {
  // A non-empty RENDO_QXPROTECT names the library directly; an empty value is ignored and the
  // folder of the running program is used instead.
  if (const char* env = std::getenv("RENDO_QXPROTECT"); env && *env) return env;
  // The library beside the tool: the package's, or in the build tree a link to the one built.
  return JoinPath(ExtractFileDir(ExecutablePath()), kProtectLibraryName);
}

std::string ProtectText(const std::string& libraryPath, const std::string& text) {
  using Fn = int (*)(const char*, const char*, char*, char*);
  // The library is loaded and unloaded on every call; RTLD_LOCAL keeps its symbols out of the
  // global namespace.
  void* lib = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) throw std::runtime_error("cannot load the protection library " + libraryPath);
  auto fn = reinterpret_cast<Fn>(dlsym(lib, "P_Protect1"));
  char out[256] = {}, work[256] = {};
  // A missing P_Protect1 symbol counts as answer 0 and so ends in the same error as a refusal;
  // only answer 1 is accepted.
  int answer = fn ? fn(text.c_str(), "161", out, work) : 0;
  dlclose(lib);
  if (answer != 1) throw std::runtime_error("the protection library refused a text");
  // The result is read from the 256-byte local out buffer as a NUL-terminated string, after the
  // library has been closed.
  return out;
}

// Every path is fixed relative to root, which is what lets RelocateInstallation work out the old
// root from one stored folder.
Layout::Layout(const std::string& r) : root(r) {
  appDir = JoinPath(root, "app");
  appDataDir = JoinPath(root, "ProgramData/CorvixZaimu");
  sysDir = JoinPath(appDataDir, "data");
  documents = JoinPath(root, "Documents");
  sharedDir = JoinPath(root, "Shared/CorvixZaimu");
  localIni = JoinPath(appDataDir, "CorvixZaimu.ini");
  placeDir = JoinPath(root, "Places/place1");
  registry = JoinPath(root, "registry.ini");
  appInfo = JoinPath(appDir, "AppInfo.ini");
}

std::string Layout::DataFolder(int rec) const {
  char name[16];
  // Zero-padded to at least four digits: rec 7 gives 0007, rec 12345 gives 12345.
  std::snprintf(name, sizeof name, "%.4d", rec);
  return JoinPath(sysDir, name);
}

// Same naming as DataFolder, but under the second data place.
std::string Layout::PlaceFolder(int rec) const {
  char name[16];
  std::snprintf(name, sizeof name, "%.4d", rec);
  return JoinPath(placeDir, name);
}

// Draws a fresh 16-byte random salt on each call, so the same password yields a different pair
// each time; PBKDF2 with HMAC-SHA256 derives 32 bytes. Salt and hash come back as hex strings of
// 32 and 64 characters.
std::pair<std::string, std::string> HashPassword(const std::string& password, int iterations) {
  unsigned char salt[16], hash[32];
  if (RAND_bytes(salt, sizeof salt) != 1) throw std::runtime_error("no random bytes for a salt");
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof salt, iterations, EVP_sha256(),
                        sizeof hash, hash) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return {Hex(salt, sizeof salt), Hex(hash, sizeof hash)};
}

// Three operators with codes 10, 11 and 12; code 11 is the one that DemoDataSets licenses and
// AddSystemSettings configures.
std::vector<Operator> DemoOperators() {
  return {
      {10, "管理者", "admin", 9},
      {11, "経理 花子", "hanako", 1},
      {12, "監査 次郎", "jiro", 5},
  };
}

// Builds one entry per case the installation must cover. Most plans copy the corporation plan and
// change only the fields that make their case, so they keep its dates, fiscal year, code type and
// version unless those are set.
std::vector<DataListEntry> DemoDataSets() {
  // The optional result is dereferenced, so every date written below must be a valid calendar
  // date.
  auto d = [](int y, int m, int day) { return *Date::Encode(y, m, day); };
  auto entry = [](int rec, const std::string& name, const DataSetPlan& plan) {
    DataListEntry e;
    e.rec = rec;
    e.listName = name;
    e.plan = plan;
    return e;
  };
  std::vector<DataListEntry> sets;
  DataSetPlan corp;
  corp.kind = BookKind::Corporation;
  corp.dataCode = "0001";
  corp.companyName = "株式会社コルヴィクス商事";
  corp.fiscalYear = 21;
  corp.start = d(2024, 4, 1);
  corp.end = d(2025, 3, 31);
  corp.seed = 1;
  sets.push_back(entry(1, "コルヴィクス商事 2025年3月期", corp));
  sets.back().protectedTexts = true;

  // The medical plan keeps the corporation's April-to-March year.
  DataSetPlan medical = corp;
  medical.kind = BookKind::MedicalCorporation;
  medical.dataCode = "0002";
  medical.companyName = "医療法人社団 緑風会";
  medical.codeType = 1;
  medical.fiscalYear = 12;
  medical.seed = 2;
  sets.push_back(entry(2, "緑風会 2025年3月期", medical));

  // The individual plan switches to a calendar year; the clinic plan below copies it.
  DataSetPlan individual = corp;
  individual.kind = BookKind::Individual;
  individual.dataCode = "0003";
  individual.companyName = "山田 太郎";
  individual.fiscalYear = 2024;
  individual.start = d(2024, 1, 1);
  individual.end = d(2024, 12, 31);
  individual.seed = 3;
  sets.push_back(entry(3, "山田太郎 令和6年分", individual));
  sets.back().withInfoFile = false;  // never opened by the suite since it was copied here

  DataSetPlan midYear = corp;
  midYear.dataCode = "0004";
  midYear.companyName = "株式会社期中開始";
  // Only kaisiNo differs from the corporation plan: per the plan's rule, the books start in the
  // fourth month of the year.
  midYear.kaisiNo = 4;
  midYear.seed = 4;
  sets.push_back(entry(4, "期中開始 2025年3月期", midYear));

  DataSetPlan shortYear = corp;
  shortYear.dataCode = "0005";
  shortYear.companyName = "株式会社短期決算";
  // Ends eight months after the copied April start.
  shortYear.end = d(2024, 11, 30);
  shortYear.seed = 5;
  sets.push_back(entry(5, "短期決算 2024年11月期", shortYear));

  DataSetPlan closing20 = corp;
  closing20.dataCode = "0006";
  closing20.companyName = "株式会社二十日締";
  closing20.start = d(2024, 3, 21);
  closing20.end = d(2025, 3, 20);
  closing20.closingDay = 20;
  closing20.seed = 6;
  sets.push_back(entry(6, "二十日締 2025年3月期", closing20));

  DataSetPlan billOffset = corp;
  billOffset.dataCode = "0007";
  billOffset.companyName = "株式会社手形相殺";
  billOffset.billOffset = true;
  billOffset.seed = 7;
  sets.push_back(entry(7, "手形相殺 2025年3月期", billOffset));

  DataSetPlan old = corp;
  old.dataCode = "0008";
  old.companyName = "株式会社旧版";
  old.version = "9.5.0";
  old.seed = 8;
  DataListEntry oldEntry = entry(8, "旧版データ 2025年3月期", old);
  oldEntry.listVersion = "10.0.0";  // a stale row: the list says 10, the data says 9.5
  oldEntry.legacyColumns = true;
  sets.push_back(oldEntry);

  DataSetPlan broken = corp;
  broken.dataCode = "0009";
  broken.companyName = "株式会社破損";
  broken.seed = 9;
  DataListEntry brokenEntry = entry(9, "破損データ 2025年3月期", broken);
  // Damaged entries get an info file but no settings, and their list row is still inserted.
  brokenEntry.damaged = true;
  sets.push_back(brokenEntry);

  // A default plan with an empty list name: MakeInstallation treats an empty name as a free row
  // and inserts only REC, GROUPID and the folder.
  DataSetPlan free;
  sets.push_back(entry(10, "", free));  // a registered folder without a data set

  DataSetPlan refused = corp;
  refused.dataCode = "0011";
  refused.companyName = "株式会社コード体系不可";
  refused.codeType = 2;  // a corporation with a code system of individuals: refused
  refused.seed = 11;
  sets.push_back(entry(11, "コード体系不可 2025年3月期", refused));

  DataSetPlan sharedSet = corp;
  sharedSet.dataCode = "0012";
  sharedSet.companyName = "株式会社共有本社";
  sharedSet.seed = 12;
  DataListEntry sharedEntry = entry(12, "共有本社 2025年3月期", sharedSet);
  // Stored under the shared folder; its one child becomes Sub01 inside that folder, with a
  // CHILD_DATALIST row.
  sharedEntry.shared = true;
  DataSetPlan child = sharedSet;
  child.dataCode = "0012-01";
  child.companyName = "株式会社共有本社 大阪支店";
  child.seed = 13;
  sharedEntry.children.push_back(child);
  sets.push_back(sharedEntry);
  // The second data place of a client/server server: a corporation and a clinic kept by an individual.
  DataSetPlan north = corp;
  north.dataCode = "2001";
  north.companyName = "株式会社北海道物産";
  north.fiscalYear = 8;
  north.seed = 21;
  DataListEntry northEntry = entry(21, "北海道物産 2025年3月期", north);
  // place 1 puts the folder under placeDir and the row in DATALIST_EX.
  northEntry.place = 1;
  sets.push_back(northEntry);
  DataSetPlan clinic = individual;
  clinic.dataCode = "2002";
  clinic.companyName = "札幌 花子";
  clinic.codeType = 3;
  clinic.seed = 22;
  DataListEntry clinicEntry = entry(22, "札幌クリニック 令和6年分", clinic);
  clinicEntry.place = 1;
  sets.push_back(clinicEntry);
  // 経理 花子 may use every data set; 監査 次郎 none (the administrator needs no grant).
  for (auto& e : sets) e.licensed = {11};
  return sets;
}

// Generates count entries from the plans of demo entries 1 and 2; each entry with i % 10 == 9 is
// medical. Even i puts 株式会社 before name i%10 and trade (i/10)%5, and odd i puts it after. Medical
// entries use name (i/10)%10 with 会. From i 50 a number is appended, so i 55 gives name 5, trade
// 0, then 2 and 株式会社. A count of 0 gives an empty list.
std::vector<DataListEntry> ManyDataSets(int count) {
  static const char* const kNames[] = {"青葉", "朝日", "東邦", "北斗", "さくら", "みどり", "大和", "光陽", "富士", "瑞穂"};
  static const char* const kTrades[] = {"商事", "建設", "食品", "運輸", "電機"};
  static const int kYearEnds[] = {3, 6, 9, 12};
  std::vector<DataSetPlan> plans;
  for (const auto& e : DemoDataSets())
    if (e.rec == 1 || e.rec == 2) plans.push_back(e.plan);
  std::vector<DataListEntry> sets;
  for (int i = 0; i < count; ++i) {
    bool medical = i % 10 == 9;
    DataListEntry e;
    e.rec = i + 1;
    e.plan = plans[medical ? 1 : 0];
    std::string base = std::string(kNames[i % 10]) + kTrades[(i / 10) % 5];
    if (i >= 50) base += std::to_string(i / 50 + 1);
    std::string clinic = std::string(kNames[(i / 10) % 10]) + "会" + (i >= 100 ? std::to_string(i / 100 + 1) : "");
    e.plan.companyName = medical ? "医療法人社団 " + clinic : i % 2 == 0 ? "株式会社" + base : base + "株式会社";
    char code[16];
    // Data codes run from 1001 upward, without padding.
    std::snprintf(code, sizeof code, "%d", 1001 + i);
    e.plan.dataCode = code;
    // Fiscal years cycle from 5 to 34.
    e.plan.fiscalYear = 5 + i % 30;
    // Year ends cycle through March, June, September and December of 2025. For June the end is the
    // day before 1 July 2025, and the start is the day after the end moved back twelve months, 1
    // July 2024.
    int endMonth = kYearEnds[i % 4];
    Date end = Date::Encode(2025, endMonth, 1)->IncMonth(1).AddDays(-1);
    e.plan.end = end;
    e.plan.start = end.AddDays(1).IncMonth(-12);
    e.plan.seed = 100 + static_cast<unsigned>(i);
    e.listName = e.plan.companyName + " " + std::to_string(e.plan.fiscalYear) + "期";
    e.licensed = {11};
    sets.push_back(std::move(e));
  }
  return sets;
}

namespace {

void MakeInstallation(const InstallOptions& o, const std::vector<Operator>& operators,
                      const std::vector<DataListEntry>& dataSets);

}  // namespace

// Refuses an empty root path or a folder that already holds anything, so the cleanup below can
// only remove what this call made.
void CreateInstallation(const InstallOptions& o, const std::vector<Operator>& operators,
                        const std::vector<DataListEntry>& dataSets) {
  if (o.root.empty()) throw std::runtime_error("no root folder");
  if (fs::exists(o.root) && !fs::is_empty(o.root)) throw std::runtime_error(o.root + " is not empty");
  bool existed = fs::exists(o.root);
  try {
    MakeInstallation(o, operators, dataSets);
  } catch (...) {
    // A refused installation leaves nothing behind: the root is as empty (or as missing) as it was.
    std::error_code ec;
    // Cleanup errors go into ec and are ignored, so the original exception is the one rethrown; a
    // root that existed before keeps itself and loses only its contents.
    if (!existed) fs::remove_all(o.root, ec);
    else
      for (const auto& entry : fs::directory_iterator(o.root, ec)) fs::remove_all(entry.path(), ec);
    throw;
  }
}

namespace {

void MakeInstallation(const InstallOptions& o, const std::vector<Operator>& operators,
                      const std::vector<DataListEntry>& dataSets) {
  // The root is made absolute and normalized, so every stored folder is a full path.
  Layout l(fs::absolute(o.root).lexically_normal().string());
  for (const auto& dir : {l.appDir, l.appDataDir + "/ini", l.appDataDir + "/log", l.appDataDir + "/temp", l.sysDir,
                          l.placeDir, l.documents, l.sharedDir, l.root + "/tmp", l.root + "/run"})
    fs::create_directories(dir);

  // The registry values are written as an INI file at the layout's registry path.
  WriteCp932File(l.registry,
                 "[SOFTWARE\\Corvix\\CorvixZaimu10]\n"
                 "Product=Corvix財務 10\n"
                 "Version=10.2.1\n");
  // Both settings files hold the database password: private from the start.
  KeepFilePrivate(l.appInfo);
  KeepFilePrivate(l.localIni);
  WriteCp932File(l.appInfo,
                 "[Application]\nOEM=Corvix\nSince=2004\nRegKey=SOFTWARE\\Corvix\n"
                 "[Company]\nName=株式会社コルヴィクス\n"
                 "[Zaimu]\nAppName=CorvixZaimu\nAppTitle=Corvix財務\nAppTitle_CL=Corvix財務 クライアント\n"
                 "RegKey=CorvixZaimu\nHomeDir=CorvixZaimu\nDataDefFile=ldaccdef.fdb\nDataFile=ldacc.fdb\nDataListCnt=120\n"
                 "[ZIziru]\nAppTitle=Corvix実績\nDataDir=ZIziru\n"
                 "[Database]\nUser=" + o.dbUser + "\nPassword=" + o.dbPassword + "\n"
                 "[Protect]\nPasswordKey=" + o.passwordKey + "\n");
  // The library is copied into the app folder, and AddDataSetSettings loads that copy rather than
  // the source.
  std::string protectLibrary = JoinPath(l.appDir, kProtectLibraryName);
  fs::copy_file(ProtectLibrarySource(), protectLibrary, fs::copy_options::overwrite_existing);
  // CONNECT carries serverMode; the LOCAL and SERVER sections name the same sysDir, user and
  // password and differ only in the host name.
  WriteCp932File(l.localIni,
                 "[APPLICATION]\nCONNECT=" + std::to_string(o.serverMode) + "\n"
                 "[LOCAL]\nHOSTNAME=\nSYSDIR=" + l.sysDir + "\nUSER=" + o.dbUser + "\nPASSWORD=" + o.dbPassword +
                 "\nGOGLOBAL=NO\nGROUP=NO\n"
                 "[SERVER]\nHOSTNAME=" + o.host + "\nSYSDIR=" + l.sysDir + "\nUSER=" + o.dbUser + "\nPASSWORD=" +
                 o.dbPassword + "\nGOGLOBAL=NO\nGROUP=NO\n");

  std::string schema = SchemaFolder();
  fb::ConnectParams params = Embedded(o);
  // Validates both names; names that are equal after uppercasing, such as sysdba and SYSDBA, are
  // refused before the system database is created.
  std::string dbUser = UserIdentifier(o.dbUser);
  if (dbUser == UserIdentifier(o.ownerUser)) throw std::runtime_error("the database user must not own the system database");
  {
    fb::Database sys;
    // Created and filled as the owner, so the owner owns the system database.
    sys.Create(JoinPath(l.sysDir, "ldaccdef.fdb"), AsOwner(o));
    sys.ExecuteScript(ReadText(JoinPath(schema, "system.sql")));
    // The database user is an ordinary client here, even on a server that would map it to RDB$ADMIN.
    sys.ExecuteImmediate("CREATE MAPPING RENDO_CLIENT_USER USING PLUGIN Srp FROM USER " + dbUser + " TO ROLE RENDO_CLIENT");
    // One transaction covers the operators, settings, place row and every list row, and it is
    // committed only after all data sets are made.
    fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
    t.Start();
    for (const auto& op : operators) {
      // Each operator's password gets its own salt, and the iteration count is stored alongside
      // it.
      auto [salt, hash] = HashPassword(op.password, o.iterations);
      Exec(sys, t,
           "INSERT INTO OPERATORMST (GROUPID, OPCODE, OPNAME, JOBLEVEL, PWSALT, PWHASH, PWITER) "
           "VALUES (10000, :CODE, :NAME, :JOB, :SALT, :HASH, :ITER)",
           {{"CODE", int64_t{op.code}}, {"NAME", op.name}, {"JOB", int64_t{op.jobLevel}}, {"SALT", salt},
            {"HASH", hash}, {"ITER", int64_t{o.iterations}}});
    }
    AddSystemSettings(sys, t);
    Exec(sys, t, "INSERT INTO DATAPLACE (DATAPLACEREC, ENTTEXT, PASNAME) VALUES (1, :N, :P)",
         {{"N", std::string("第2データ領域")}, {"P", l.placeDir}});
    for (const auto& e : dataSets) {
      // Checked once per entry; a stop throws, and CreateInstallation then removes everything made
      // so far.
      if (o.stop && o.stop->load() != 0) throw std::runtime_error("stopped by a signal: nothing was made");
      if (e.listName.empty()) {
        // A free row: a registered folder, no data set.
        std::string folder = l.DataFolder(e.rec);
        fs::create_directories(folder);
        Exec(sys, t, "INSERT INTO DATALIST (REC, GROUPID, PASNAME) VALUES (:REC, 10000, :P)",
             {{"REC", int64_t{e.rec}}, {"P", folder}});
        continue;
      }
      // Place entries live under placeDir. A shared entry is instead registered and built under
      // sharedDir with the same folder name, for example 0012, and the local path is never
      // created.
      std::string local = e.place > 0 ? l.PlaceFolder(e.rec) : l.DataFolder(e.rec);
      std::string registered = e.shared ? JoinPath(l.sharedDir, fs::path(local).filename().string()) : local;
      DataSetPlan plan = e.plan;
      // Gassan 1 applies to the list row and the info file as well as to the database.
      if (!e.children.empty()) plan.gassan = 1;  // consolidated: its children are its distributed inputs
      MakeDataSet(plan, registered, o, e.damaged, e.legacyColumns);
      // A damaged set already has its info file from MakeDataSet and gets no settings, since its
      // file was overwritten there.
      if (!e.damaged) {
        AddDataSetSettings(registered, e, o, protectLibrary);
        if (e.withInfoFile) WriteInfoFile(registered, o, plan.gassan);
      }
      // The list row is inserted for damaged and sound sets alike.
      InsertListRow(sys, t, e.place > 0 ? "DATALIST_EX" : "DATALIST", e.rec, 0, registered, e.listName, plan,
                    e.shared, e.listVersion, plan.gassan);
      int row = 0;
      // Children are numbered from 1 into Sub01, Sub02 and so on. Each gets a sound data set and
      // an info file but no settings, plus a CHILD_DATALIST row with the parent's REC, its row
      // number and GASSAN 10.
      for (const auto& child : e.children) {
        ++row;
        char sub[16];
        std::snprintf(sub, sizeof sub, "Sub%.2d", row);
        MakeDataSet(child, JoinPath(registered, sub), o, false);
        WriteInfoFile(JoinPath(registered, sub), o);
        InsertListRow(sys, t, "CHILD_DATALIST", e.rec, row, JoinPath(registered, sub), e.listName, child, e.shared,
                      "", 10);
      }
    }
    // Commit happens only after every data database exists, so a throw above leaves no committed
    // rows.
    t.Commit();
  }
  {
    fb::Database fileMan;
    // The file manager database is created empty, with the embedded parameters.
    fileMan.Create(JoinPath(l.sysDir, "ldfileman.fdb"), params);
  }
  // Only in server mode 1, after all databases are closed, are the three data folders handed to
  // the server account; the app and settings folders stay with the caller.
  if (o.serverMode == 1) {
    HandToServer(l.sysDir);
    HandToServer(l.placeDir);
    HandToServer(l.sharedDir);
  }
}

}  // namespace

namespace {

// A path under `from` (or `from` itself) moved under `to`; nullopt for any other path.
std::optional<std::string> Moved(const std::string& value, const std::string& from, const std::string& to) {
  std::string path = ReplaceAll(Trim(value), "\\", "/");
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == from) return to;
  if (StartsWith(path, from + "/")) return to + path.substr(from.size());
  return std::nullopt;
}

// Every value of the INI files under root that names a path under `from`.
int RelocateIniFiles(const std::string& root, const std::string& from, const std::string& to) {
  int changed = 0;
  // Walks the whole tree and touches only regular files whose extension is .ini in any letter
  // case.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || !SameTextAscii(entry.path().extension().string(), ".ini")) continue;
    IniFile ini(entry.path().string());
    // BeginUpdate and EndUpdate bracket all writes to one file.
    ini.BeginUpdate();
    for (const auto& section : ini.SectionNames()) {
      for (const auto& key : ini.ReadSectionKeys(section)) {
        std::string value;
        try {
          value = ini.ReadString(section, key);
        } catch (const ECodecError&) {
          continue;  // not text of ours
        }
        if (auto moved = Moved(value, from, to)) {
          ini.WriteString(section, key, *moved);
          // Counts each rewritten value across all files.
          ++changed;
        }
      }
    }
    ini.EndUpdate();
  }
  return changed;
}

// The folder columns of the system database, with the keys of their rows.
struct PathColumn {
  const char* table;
  std::vector<const char*> keys;
  const char* column;
};
// SYSDEF is listed twice, once per folder column; DRIVELETTER is the only text key, and all other
// keys are read as integers.
const PathColumn kPathColumns[] = {
    {"DATALIST", {"GROUPID", "REC"}, "PASNAME"},
    {"DATALIST_EX", {"GROUPID", "DATAPLACEREC", "REC"}, "PASNAME"},
    {"CHILD_DATALIST", {"GROUPID", "REC", "ROWNO"}, "PASNAME"},
    {"SERVERDATALIST", {"GROUPID", "DRIVELETTER", "REC"}, "PASNAME"},
    {"CHILD_SERVERDATALIST", {"GROUPID", "DRIVELETTER", "REC", "ROWNO"}, "PASNAME"},
    {"DATAPLACE", {"DATAPLACEREC"}, "PASNAME"},
    {"SYSDEF", {"OPCODE"}, "DATADIR"},
    {"SYSDEF", {"OPCODE"}, "ZENKAIDRIVE"},
};

// The folders are compared here: the server cannot convert every Shift_JIS character.
int RelocateRows(fb::Database& sys, const std::string& from, const std::string& to) {
  int changed = 0;
  // All tables are updated in one transaction committed at the end, so a count is returned only
  // when every update succeeded.
  fb::Transaction t(sys, fb::TransactionKind::ReadCommitted);
  t.Start();
  for (const auto& c : kPathColumns) {
    std::string keys;
    for (const char* k : c.keys) keys += std::string(keys.empty() ? "" : ",") + k;
    fb::Query read(sys, t);
    // Reads every row of the table and keeps only those whose folder Moved rewrites, together with
    // their key values.
    read.SetSQL("SELECT " + keys + "," + c.column + " FROM " + c.table);
    std::vector<std::pair<std::vector<fb::Value>, std::string>> rows;
    for (read.Open(); !read.Eof(); read.Next()) {
      auto moved = Moved(read.FieldByName(c.column).AsString(), from, to);
      if (!moved) continue;
      std::vector<fb::Value> key;
      for (const char* k : c.keys) {
        const fb::Field& f = read.FieldByName(k);
        key.push_back(std::string(k) == "DRIVELETTER" ? fb::Value{f.AsString()} : fb::Value{f.AsInt64()});
      }
      rows.emplace_back(std::move(key), *moved);
    }
    // The read cursor is closed before any UPDATE runs on the same table.
    read.Close();
    std::string where;
    // For DATALIST this builds WHERE GROUPID=:GROUPID AND REC=:REC, and the saved keys are bound
    // in the same order.
    for (const char* k : c.keys) where += std::string(where.empty() ? " WHERE " : " AND ") + k + "=:" + k;
    fb::Query write(sys, t);
    write.SetSQL(std::string("UPDATE ") + c.table + " SET " + c.column + "=:V" + where);
    for (const auto& [key, value] : rows) {
      for (size_t i = 0; i < key.size(); ++i) write.SetParam(c.keys[i], key[i]);
      write.SetParam("V", value);
      write.ExecSQL();
      ++changed;
    }
  }
  t.Commit();
  return changed;
}

}  // namespace

Relocation RelocateInstallation(const std::string& rootIn, const InstallOptions& o) {
  if (rootIn.empty()) throw std::runtime_error("no root folder");
  // The root is resolved through the parts of it that exist, so a relative or symlinked root
  // yields the same paths Layout would build.
  Layout l(fs::weakly_canonical(fs::absolute(rootIn)).string());
  if (!fs::exists(l.localIni)) throw std::runtime_error(l.root + " holds no installation (no " + l.localIni + ")");
  // The old root: the system database folder of the settings less the layout's own path to it.
  std::string named = ReplaceAll(IniFile(l.localIni).ReadString("LOCAL", "SYSDIR"), "\\", "/");
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  // The layout's own path from root to sysDir. SYSDIR must end in / followed by this tail and have
  // something before it; otherwise the settings belong to another layout.
  std::string tail = fs::path(l.sysDir).lexically_relative(l.root).string();
  if (named.size() <= tail.size() + 1 || named.compare(named.size() - tail.size(), tail.size(), tail) != 0 ||
      named[named.size() - tail.size() - 1] != '/')
    throw std::runtime_error("the settings name a system database folder of another layout: " + named);
  Relocation r;
  // If SYSDIR is /srv/a followed by / and the tail, the old root is /srv/a.
  r.from = named.substr(0, named.size() - tail.size() - 1);
  r.to = l.root;
  // When the root has not moved, the function returns before touching the database or any file.
  if (r.from == r.to) return r;
  fb::Database sys;
  // Connects as the owner, the account that created the system database.
  sys.Connect(JoinPath(l.sysDir, "ldaccdef.fdb"), AsOwner(o));
  r.rows = RelocateRows(sys, r.from, r.to);
  sys.Disconnect();
  // INI values are rewritten after the database rows; this includes LOCAL SYSDIR itself, so a
  // second run finds the new root and returns early.
  r.settings = RelocateIniFiles(l.root, r.from, r.to);
  return r;
}

}  // namespace rendo::standin
