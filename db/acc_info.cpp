/*
 * Loads the connected data set's basic information into the run context's TAccInfoRec.
 * fnGetAccInfo reads the ACCDEF1 row and refuses data kinds and code systems it cannot handle. It
 * then adds the summary line names, the system accounts, the registers, the newest version and the
 * unprotected texts, all under one transaction on the data database. Everything is built in a
 * local record and copied to AccInfo() only after every step succeeded, so a failure leaves the
 * previous contents in place. Database errors go to the data module's report and other exceptions
 * to ShowErrorDetail; both make it answer false.
 */
#include "db/acc_info.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/app_info.h"
#include "app/system_def.h"
#include "db/data_module.h"
#include "db/registers.h"
#include "db/system_settings.h"
#include "platform/folders.h"
#include "platform/protect.h"
#include "platform/run_context.h"
#include "platform/text.h"

namespace rendo::db {

namespace {

// The register group that almost every register read in this file uses.
constexpr const char* kBasic = "基本設定";
constexpr std::size_t kPasswordLimit = 8;

// The summary lines whose names the wizard shows.
constexpr const char* kTotalGroups[] = {"5880", "5580", "5680", "5780", "5688", "5790"};

int32_t Int(const fb::Query& q, const char* column) { return q.FieldByName(column).AsInteger(); }
std::string Str(const fb::Query& q, const char* column) { return q.FieldByName(column).AsString(); }
Date Day(const fb::Query& q, const char* column) { return q.FieldByName(column).AsDate(); }
// Columns that tables of older data versions may lack read as 0 or empty instead of raising.
int32_t OptInt(const fb::Query& q, const char* column) { return q.HasField(column) ? Int(q, column) : 0; }
std::string OptStr(const fb::Query& q, const char* column) { return q.HasField(column) ? Str(q, column) : ""; }

// Gives column names with a 1-based suffix, e.g. Numbered("YAKUMEI", 1) is "YAKUMEI1". The loops
// below pass i + 1 while filling 0-based arrays.
std::string Numbered(const char* stem, int n) { return stem + std::to_string(n); }

// Reads the current row only: the caller must have opened q and checked that it is not at Eof.
// Every listed column must exist except the ones read with OptInt or OptStr.
void ReadAccDef1(const fb::Query& q, TAccInfoRec& r) {
  r.GroupId = Int(q, "GROUPID");
  r.EntText = Str(q, "ENTTEXT");
  r.Serial = Str(q, "SERIAL");
  r.Tantou = Int(q, "TANTOU");
  r.Gyoushu = Str(q, "GYOUSHU");
  r.DataType = Int(q, "DATATYPE");
  r.CodeType = Int(q, "CODETYPE");
  r.SCode1 = Str(q, "SCODE1");
  r.SCode2 = Str(q, "SCODE2");
  r.SKana = Str(q, "SKANA");
  r.Shougou = Str(q, "SHOUGOU");
  r.Post = Str(q, "POST");
  r.Add1 = Str(q, "ADD1");
  r.Add2 = Str(q, "ADD2");
  r.Tel = Str(q, "TEL");
  r.AoAdd1 = Str(q, "AO_ADD1");
  r.AoAdd2 = Str(q, "AO_ADD2");
  r.AoKana = Str(q, "AO_KANA");
  r.AoSimei = Str(q, "AO_SIMEI");
  r.AoGyoushu = Str(q, "AO_GYOUSHU");
  r.AoYago = Str(q, "AO_YAGO");
  r.AoKanyu = Str(q, "AO_KANYU");
  r.AoTel = Str(q, "AO_TEL");
  r.AoShokugyo1 = Str(q, "AO_SHOKUGYO1");
  r.AoShokugyo2 = Str(q, "AO_SHOKUGYO2");
  r.Mail = Str(q, "MAIL");
  r.ZzKishu = Day(q, "ZZKISHU");
  r.ZKishu = Day(q, "ZKISHU");
  r.Nendo = Int(q, "NENDO");
  r.Kishu = Day(q, "KISHU");
  r.Kimatu = Day(q, "KIMATU");
  r.Kaisi = Day(q, "KAISI");
  r.Sime = Int(q, "SIME");
  r.KaisiNo = Int(q, "KAISINO");
  r.GengouFlg = Int(q, "GENGOU_FLG");
  r.GengouHosei = Int(q, "GENGOU_HOSEI");
  r.GengouName = Str(q, "GENGOU_NAME");
  for (int i = 0; i < 3; ++i) r.Yakumei[i] = Str(q, Numbered("YAKUMEI", i + 1).c_str());
  for (int i = 0; i < 5; ++i) {
    // Tax rates are stored as fractions and rounded to the nearest whole number, with halves away
    // from zero: 9.99 becomes 10 and 7.5 becomes 8.
    r.OldTaxRate[i] = static_cast<int32_t>(std::lround(q.FieldByName(Numbered("OLD_TAX_RATE", i + 1)).AsDouble()));
    r.NewTaxRate[i] = static_cast<int32_t>(std::lround(q.FieldByName(Numbered("NEW_TAX_RATE", i + 1)).AsDouble()));
    r.ChgDays[i] = Day(q, Numbered("CHG_DAYS", i + 1).c_str());
  }
  r.KansaFixDate = Day(q, "KANSA_FIXDATE");
  r.KansaDate = Day(q, "KANSA_DATE");
  r.Calcu = Int(q, "CALCU");
  r.TaxuHasuu = Int(q, "TAXU_HASUU");
  r.TaxhHasuu = Int(q, "TAXH_HASUU");
  r.TaxDefuh = Int(q, "TAXDEFUH");
  r.TaxKanni = Int(q, "TAXKANNI");
  r.TaxJigyou = Int(q, "TAXJIGYOU");
  r.GenkaPrint = Int(q, "GENKAPRINT");
  r.KansaLock = Int(q, "KANSA_LOCK");
  r.TegataDicSw = Int(q, "TEGATADICSW");
  r.CashflowSw = Int(q, "CASHFLOWSW");
  r.SdaiHasuu1 = Int(q, "SDAI_HASUU1");
  r.SdaiHasuu2 = Int(q, "SDAI_HASUU2");
  r.Convert = Int(q, "CONVERT");
  r.Shouhyou = Int(q, "SHOUHYOU");
  r.Siten = Int(q, "SITEN");
  r.Bumon = Int(q, "BUMON");
  r.DataLock = Int(q, "DATALOCK");
  r.FumeiKCode = Str(q, "FUMEI_KCODE");
  r.GenkaUse = Int(q, "GENKA_USE");
  for (int i = 0; i < 5; ++i) r.GenkaHword[i] = Str(q, Numbered("GENKA_HWORD", i + 1).c_str());
  r.Pasword = Str(q, "PASWORD");
  r.KessanKikan = OptInt(q, "KESSAN_KIKAN");
  r.CashflowKikan1 = OptInt(q, "CASHFLOW_KIKAN1");
  r.CashflowKikan2 = OptInt(q, "CASHFLOW_KIKAN2");
  r.SdaiHasuu3 = OptInt(q, "SDAI_HASUU3");
  // The sixth word comes only from an optional column, so older data leaves it empty.
  r.GenkaHword[5] = OptStr(q, "GENKA_HWORD6");
  r.WebHolder = OptStr(q, "WEB_HOLDER");
  r.Kurikosi1 = OptInt(q, "KURIKOSI1");
  r.Kurikosi2 = OptInt(q, "KURIKOSI2");
}

// Lists five names common to every kind, then adds three for corporations (1) or individuals (2),
// and five for medical corporations (3) only with code type 1. For example, kind 2 gives 8 names
// and kind 3 with code 1 gives 10.
std::vector<std::string> SystemAccountNames(int dataType, int codeType) {
  std::vector<std::string> names = {"現金", "仮払消費税", "仮受消費税", "繰越利益剰余金", "諸口"};
  if (dataType == 1) names.insert(names.end(), {"受取手形", "割引手形", "裏書手形"});
  if (dataType == 2) names.insert(names.end(), {"事業主貸", "事業主借", "元入金"});
  if (dataType == 3 && codeType == 1) names.insert(names.end(), {"給料", "賞与", "賞与引当金繰入額", "退職給付費用", "前期繰越利益"});
  return names;
}

void ReadSystemAccounts(TDM& dm, TAccInfoRec& r) {
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  // One query for every name (a name is the key of ACCDEF2; trailing blanks do not count).
  std::vector<std::string> names = SystemAccountNames(r.DataType, r.CodeType);
  std::string in;
  // Builds one placeholder per name: eight names give ":N0,:N1,...,:N7". The next loop binds each
  // placeholder by name, so no name becomes part of the statement text.
  for (size_t i = 0; i < names.size(); ++i) in += (i ? ",:N" : ":N") + std::to_string(i);
  q->SetSQL("SELECT A.KNAME,A.KCODE,K.USERCODE FROM ACCDEF2 A INNER JOIN KAMOKUMST K ON (A.KCODE=K.KCODE) WHERE A.KNAME IN (" +
            in + ")");
  for (size_t i = 0; i < names.size(); ++i) q->SetParam("N" + std::to_string(i), names[i]);
  // Applied both to the stored KNAME and to the program's own names, so the map keys on both sides
  // compare without padding.
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  // If two rows trim to the same name, emplace keeps the first one.
  std::map<std::string, TSysAccount> found;
  for (q->Open(); !q->Eof(); q->Next())
    found.emplace(trimmed(Str(*q, "KNAME")), TSysAccount{Str(*q, "KCODE"), Str(*q, "USERCODE")});
  q->Close();
  // Every expected name gets an entry, an empty TSysAccount when no row matched. SystemAccount()
  // is therefore non-null for each listed name even when the account is missing from the data.
  for (const auto& name : names) {
    auto it = found.find(trimmed(name));
    TSysAccount account = it == found.end() ? TSysAccount{} : it->second;
    // 前期繰越利益 stands where the other kinds keep 繰越利益剰余金.
    r.SystemAccounts[name == "前期繰越利益" ? "繰越利益剰余金" : name] = account;
  }
  // Reuses the same query for the user code of FumeiKCode; with no matching row, FumeiUserCode
  // keeps its previous value.
  q->SetSQL("SELECT USERCODE FROM KAMOKUMST WHERE KCODE=:KCODE");
  q->SetParam("KCODE", r.FumeiKCode);
  q->Open();
  if (!q->Eof()) r.FumeiUserCode = Str(*q, "USERCODE");
  q->Close();
}

// Asks for an integer with the default "0" and narrows the 64-bit value. std::get raises
// std::bad_variant_access if another alternative comes back, and fnGetAccInfo catches that as a
// std::exception.
int32_t RegInt(const char* group, const char* key) {
  return static_cast<int32_t>(std::get<int64_t>(GetAccReg(group, key, kTypeInteger, "0")));
}
std::string RegText(const char* group, const char* key, const std::string& def) {
  return std::get<std::string>(GetAccReg(group, key, kTypeText, def));
}

void ReadRegisters(TAccInfoRec& r) {
  r.KakoMeisai = RegInt(kBasic, "過去明細取り込み");
  // Only this register tolerates a database error, reading as 0. An error on any other register
  // ends the whole load.
  try {
    r.GassanKbn = RegInt(kBasic, "合算データ区分");
  } catch (const fb::EFbError&) {
    r.GassanKbn = 0;
  }
  r.GassanCount = RegInt(kBasic, "合算データ数");
  r.IkkatuZeinuki = RegInt(kBasic, "一括税抜処理");
  r.KamokuKeta = RegInt(kBasic, "科目コード桁数");
  r.HojoKeta = RegInt(kBasic, "補助コード桁数");
  r.BumonKeta = RegInt(kBasic, "部門コード桁数");
  r.Teiritu250 = RegInt("減価償却設定", "250%定率法で償却する経過措置");
  r.Teiritu200 = RegInt("減価償却設定", "200%定率法で償却する経過措置");
  r.PrintPeriodUse = RegInt(kBasic, "印刷用期間使用区分");
  r.PrintPeriodStart = std::get<Date>(GetAccReg(kBasic, "印刷用期間（期首）", kTypeDate, "0"));
  r.PrintPeriodEnd = std::get<Date>(GetAccReg(kBasic, "印刷用期間（期末）", kTypeDate, "0"));
  r.KobetuGenkaUse = RegInt(kBasic, "個別原価使用区分");
  r.KobetuGenkaName = RegText(kBasic, "個別原価別名", "個別原価");
  r.KobetuGenkaKeta = RegInt(kBasic, "個別原価コード桁数");
  r.UseMyNumber = RegInt(kBasic, "＃USE");
  r.MyNumberKey = RegText(kBasic, "＃KEY", "");
  r.MyNumberValue = RegText(kBasic, "＃VALUE", "");
  r.CloudKbn = RegInt("通信設定", "クラウド区分");
  r.DataPassword = RegText(kBasic, "データパスワード", "");
}

void ReadVersion(TDM& dm, TAccInfoRec& r) {
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  // Departments are counted only when department management is on; otherwise BumonCount stays 0.
  if (r.Bumon > 0) {
    q->SetSQL("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST WHERE BCODE<>''");
    q->Open();
    r.BumonCount = Int(*q, "RECCNT");
    q->Close();
  }
  // Descending order makes the first row the newest version, and only that row is read. With no
  // rows, the version stays 0.0.0.
  q->SetSQL("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
  q->Open();
  if (!q->Eof()) {
    r.VerMajor = Int(*q, "MAJOR");
    r.VerMinor1 = Int(*q, "MINOR1");
    r.VerMinor2 = Int(*q, "MINOR2");
  }
  q->Close();
}

// The texts kept protected by the maker's library, and the data password.
void UnprotectTexts(TAccInfoRec& r) {
  std::string library = JoinPath(app::SystemDef().AppDir, kProtectLibraryName);
  // Blank texts are left as they are; only non-blank ones go through the library.
  if (!IsBlank(r.MyNumberKey)) r.MyNumberKey = ProtectCheck(library, r.MyNumberKey);
  if (!IsBlank(r.MyNumberValue)) r.MyNumberValue = ProtectCheck(library, r.MyNumberValue);
  r.DataPassword = TrimWide(r.DataPassword);
  // Depends on ReadVersion having run first. Above major version 6, the password read by
  // ReadRegisters is replaced by the one unscrambled from the V2 register, with kPasswordLimit as
  // the limit.
  if (r.VerMajor > 6) {
    std::string stored = TrimWide(RegText(kBasic, "データパスワードV2", ""));
    r.DataPassword = UnscramblePassword(stored, app::App().AppInfo.Protect.PasswordKey, kPasswordLimit);
  }
}

}  // namespace

// The record lives in the current run context; fnGetAccInfo replaces it only when it succeeds.
TAccInfoRec& AccInfo() {
  return RunContext::Current().Part<TAccInfoRec>();
}

std::string DataKindName(int dataType) {
  switch (dataType) {
    case 1: return "法人";
    case 2: return "個人";
    case 3: return "医療法人";
    default: return "";
  }
}

// Only individuals (kind 2) have named code systems: for example, code type 3 gives "クリニック". Every
// other combination gives an empty name.
std::string CodeSystemName(int dataType, int codeType) {
  static const char* names[] = {"一般", "不動産", "クリニック", "農業"};
  return dataType == 2 && codeType >= 1 && codeType <= 4 ? names[codeType - 1] : "";
}

// A kind outside 1..3 is refused with "(DataType=n)". Individuals accept code types 1..4 and other
// kinds only 1, so kind 1 with code 2 gives kCodeTypeRefused + "(CodeType=2)". 48 bytes hold any
// int in either suffix.
std::string DataTypeRefusal(int dataType, int codeType) {
  char suffix[48];
  if (dataType < 1 || dataType > 3) {
    std::snprintf(suffix, sizeof suffix, "(DataType=%d)", dataType);
    return std::string(kDataTypeRefused) + suffix;
  }
  bool accepted = dataType == 2 ? codeType >= 1 && codeType <= 4 : codeType == 1;
  if (accepted) return "";
  std::snprintf(suffix, sizeof suffix, "(CodeType=%d)", codeType);
  return std::string(kCodeTypeRefused) + suffix;
}

std::string fnGetAccTotalName(const std::string& kgroup, const std::string& column) {
  // The column is part of the statement's text: only the name columns of the table are accepted.
  if (column != "PLUSNAME" && column != "MINUSNAME" && column != "KESSAN_TEXT")
    throw std::invalid_argument("ACCTOTALNAME has no name column " + column);
  // KGROUP is bound as a parameter. The loop overwrites the name on each row, so the last row wins
  // and no row gives "".
  auto q = DM().CreateAccQuery("ACCDAT", 0);
  q->SetSQL("SELECT " + column + " FROM ACCTOTALNAME WHERE KGROUP=:KGROUP");
  q->SetParam("KGROUP", kgroup);
  q->Open();
  std::string name;
  for (; !q->Eof(); q->Next()) name = q->FieldByName(column).AsString();
  q->Close();
  return name;
}

bool fnGetAccInfo() {
  TDM& dm = DM();
  TAccInfoRec r;
  // What was read is kept whatever happens; finished after the report, which may reconnect.
  std::optional<fb::TransactionGuard> guard;
  try {
    // The transaction is started inside the try, so a failure to start it is reported like any
    // other.
    guard.emplace(dm.IBTransactionDAT, fb::TransactionGuard::Unwind::Commit);
    auto q = dm.CreateAccQuery("ACCDAT", 0);
    q->SetSQL("SELECT * FROM ACCDEF1");
    q->Open();
    // An empty ACCDEF1 surfaces as a std::runtime_error and so goes to ShowErrorDetail, not to the
    // database report.
    if (q->Eof()) throw std::runtime_error(kAccDef1Missing);
    ReadAccDef1(*q, r);
    q->Close();
    // A refused kind stops the load before anything else is read.
    if (std::string refusal = DataTypeRefusal(r.DataType, r.CodeType); !refusal.empty()) throw std::runtime_error(refusal);
    r.DataKindName = DataKindName(r.DataType);
    r.CodeName = CodeSystemName(r.DataType, r.CodeType);
    // For example, kind 2 with code type 2 gives "個人／不動産", and kind 1 gives just "法人".
    r.KindText = r.CodeName.empty() ? r.DataKindName : r.DataKindName + "／" + r.CodeName;

    // A database error on one group is reported and the loop goes on, so that group has no
    // TotalNames entry. Any other exception ends the whole load.
    for (const char* group : kTotalGroups) {
      try {
        r.TotalNames[group] = fnGetAccTotalName(group, "PLUSNAME");
      } catch (const fb::EFbError& e) {
        dm.ReportIBError(e, "TDM.fnGetAccTotalName", kTotalNameFailed, 0);
      }
    }
    ReadSystemAccounts(dm, r);
    AccRegGroupsRead registers({kBasic, "減価償却設定", "通信設定"});
    ReadRegisters(r);
    ReadVersion(dm, r);
    UnprotectTexts(r);
    guard->Finish();
    // 1 when there is no branch management (Siten 0); otherwise 1 only when Reserve4 has the bit
    // of value 8. Reserve4 12 gives 1, and 4 gives 0.
    r.SitenFlag = r.Siten == 0 ? 1 : (SysDef().Reserve4 & 8) != 0 ? 1 : 0;
    // Copied only here, after every read succeeded and the transaction was finished.
    AccInfo() = r;
    return true;
  } catch (const fb::EFbError& e) {
    // Database errors are caught before the general std::exception handler, so they reach
    // ReportIBError rather than ShowErrorDetail.
    dm.ReportIBError(e, "TDM.fnGetAccInfo", kAccInfoFailed, 1);
    guard.reset();
  } catch (const std::exception& e) {
    ShowErrorDetail(kAccInfoFailed, e.what());
    guard.reset();
  }
  return false;
}

}  // namespace rendo::db
