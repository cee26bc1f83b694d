/*
 * Reads and writes typed registers held as text in database rows: ACCREG keyed by group and code
 * in the data set, SYSREG keyed by operator code and key in the system database, and whole
 * SYSTEMINI rows by record number. ConvertRegisterText turns a stored text into a RegValue by type
 * name, and RegisterText writes a value back as text, so the two must stay in step. An
 * AccRegGroupsRead registers itself in a thread-local pointer so that GetAccReg can answer from
 * its preloaded map. PutAccReg and DeleteAccReg drop the written key from that map and from every
 * enclosing one. The data set functions let errors propagate; the system ones report them and fall
 * back.
 */
#include "db/registers.h"

#include <cstdio>

#include "db/data_module.h"
#include "platform/text.h"

namespace rendo::db {

namespace {

// A trimmed text that parses as a whole number is a date number. Otherwise it must be year, month
// and day joined by one separator used twice, '/' or '-', so "Y/M-D" is refused. The "yyyy/mm/dd"
// form that RegisterText writes reads back here.
std::optional<Date> ParseDateText(const std::string& text) {
  std::string t = Trim(text);
  if (auto n = ParseInt64(t)) return Date::FromDateNumber(static_cast<double>(*n));
  int y = 0, m = 0, d = 0;
  char s1 = 0, s2 = 0;
  if (std::sscanf(t.c_str(), "%d%c%d%c%d", &y, &s1, &m, &s2, &d) == 5 && (s1 == '/' || s1 == '-') && s2 == s1)
    return Date::Encode(y, m, d);
  return std::nullopt;
}


// Keys compare as the database compares them: trailing blanks do not count.
std::string KeyOf(const std::string& s) {
  // Only trailing blanks go: "AB  " becomes "AB", "  AB" keeps its leading blanks, and an
  // all-blank text becomes empty.
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The innermost live AccRegGroupsRead of this thread. Each constructor takes this place and its
// destructor restores the one it found, so the objects must end in reverse order of construction,
// as scoped locals do.
thread_local AccRegGroupsRead* currentGroupsRead = nullptr;

}  // namespace

AccRegGroupsRead::AccRegGroupsRead(const std::vector<std::string>& groups) : groups_(groups), outer_(currentGroupsRead) {
  TDM& dm = DM();
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  std::string in;
  // One numbered placeholder per group (three groups give ":G0,:G1,:G2"), bound one by one below.
  for (size_t i = 0; i < groups.size(); ++i) in += (i ? ",:G" : ":G") + std::to_string(i);
  q->SetSQL("SELECT AGROUP,ACODE,ATEXT FROM ACCREG WHERE AGROUP IN (" + in + ")");
  for (size_t i = 0; i < groups.size(); ++i) q->SetParam("G" + std::to_string(i), groups[i]);
  // Both key parts are stored blank-trimmed, so Find, which trims too, matches rows whatever
  // trailing blanks a caller passes.
  for (q->Open(); !q->Eof(); q->Next())
    texts_.emplace(std::make_pair(KeyOf(q->FieldByName("AGROUP").AsString()), KeyOf(q->FieldByName("ACODE").AsString())),
                   q->FieldByName("ATEXT").AsString());
  q->Close();
  for (auto& g : groups_) g = KeyOf(g);
  // Registration comes last: if the query throws, no destructor runs for this object and the
  // thread's pointer still names the outer one.
  currentGroupsRead = this;
}

AccRegGroupsRead::~AccRegGroupsRead() { currentGroupsRead = outer_; }

// A nullptr means the key was not among the rows read, or was forgotten, and not that the register
// is absent. The pointer stays valid until that key is forgotten or this object ends.
const std::string* AccRegGroupsRead::Find(const std::string& group, const std::string& key) const {
  auto it = texts_.find({KeyOf(group), KeyOf(key)});
  return it == texts_.end() ? nullptr : &it->second;
}

// Also erases from every enclosing read, so no outer object can later answer with the value that a
// write replaced.
void AccRegGroupsRead::Forget(const std::string& group, const std::string& key) {
  texts_.erase({KeyOf(group), KeyOf(key)});
  if (outer_) outer_->Forget(group, key);
}

// With forAccReg, " true " and "True" both read as true; without it, only "TRUE" after trimming
// does. Reals exist only for ACCREG: "1.5" gives 1.5 and "1.5x" gives 0.0. For SYSREG a real falls
// through to the "Data Type Error" text.
RegValue ConvertRegisterText(const std::string& text, const std::string& type, bool forAccReg) {
  if (type == kTypeText) return text;
  if (type == kTypeBool) return forAccReg ? AsciiUpper(Trim(text)) == "TRUE" : Trim(text) == "TRUE";
  if (type == kTypeInteger) return int64_t{StrToIntDef(text, 0)};
  if (type == kTypeReal && forAccReg) {
    try {
      size_t used = 0;
      std::string t = Trim(text);
      double v = std::stod(t, &used);
      return used == t.size() ? v : 0.0;
    } catch (...) {
      return 0.0;
    }
  }
  // Only currency and date throw ERegisterConversion. A blank currency text, such as the single
  // blank that an empty stored text becomes, gives a default Amount.
  if (type == kTypeCurrency) {
    if (IsBlank(text)) return Amount();
    auto a = Amount::Parse(text);
    if (!a) throw ERegisterConversion("「" + text + "」は金額ではありません。");
    return *a;
  }
  if (type == kTypeDate) {
    auto d = ParseDateText(text);
    if (!d) throw ERegisterConversion("「" + text + "」は日付ではありません。");
    return *d;
  }
  return std::string("Data Type Error");
}

// Booleans come out as "TRUE"/"FALSE" and dates as "yyyy/mm/dd", forms the conversions above
// accept. A real keeps up to 15 significant digits, so 0.1 gives "0.1".
std::string RegisterText(const RegValue& value) {
  struct V {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(bool b) const { return b ? "TRUE" : "FALSE"; }
    std::string operator()(int64_t n) const { return std::to_string(n); }
    std::string operator()(double d) const {
      char b[64];
      std::snprintf(b, sizeof b, "%.15g", d);
      return b;
    }
    std::string operator()(const Amount& a) const { return a.ToString(); }
    std::string operator()(const Date& d) const { return d.Format("yyyy/mm/dd"); }
  };
  return std::visit(V{}, value);
}

// The preloaded text is used only while a groups read exists and the data set's transaction is
// active. Otherwise, and for a key that was not preloaded, the row is read in its own transaction.
// A missing row is inserted with the type and default, then the default is converted. Conversion
// runs before Commit, so a default that fails to convert throws before the insert is committed.
RegValue GetAccReg(const std::string& group, const std::string& key, const std::string& type, const std::string& def) {
  TDM& dm = DM();
  if (currentGroupsRead && dm.IBTransactionDAT.Active())
    if (const std::string* stored = currentGroupsRead->Find(group, key))
      return ConvertRegisterText(stored->empty() ? " " : *stored, type, true);
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  q->SetSQL("SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
  q->SetParam("AGROUP", group);
  q->SetParam("ACODE", key);
  q->Open();
  std::string text;
  if (q->Eof()) {
    q->Close();
    q->SetSQL("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
    q->SetParam("AGROUP", group);
    q->SetParam("ACODE", key);
    q->SetParam("ATYPE", type);
    q->SetParam("ATEXT", def);
    q->ExecSQL();
    text = def;
  } else {
    text = q->FieldByName("ATEXT").AsString();
    q->Close();
  }
  if (text.empty()) text = " ";
  RegValue v = ConvertRegisterText(text, type, true);
  guard.Commit();
  return v;
}

// The key is forgotten first, so a later GetAccReg under the same groups read goes to the
// database. A count decides between update and insert. ATYPE is bound only on insert, so an
// existing row keeps its stored type whatever type is passed.
void PutAccReg(const std::string& group, const std::string& key, const std::string& type, const RegValue& value) {
  if (currentGroupsRead) currentGroupsRead->Forget(group, key);
  TDM& dm = DM();
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  q->SetSQL("SELECT COUNT(AGROUP) AS RECCNT FROM ACCREG WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
  q->SetParam("AGROUP", group);
  q->SetParam("ACODE", key);
  q->Open();
  bool exists = q->FieldByName("RECCNT").AsInteger() > 0;
  q->Close();
  if (exists) {
    q->SetSQL("UPDATE ACCREG SET ATEXT=:ATEXT WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
  } else {
    q->SetSQL("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
    q->SetParam("ATYPE", type);
  }
  q->SetParam("AGROUP", group);
  q->SetParam("ACODE", key);
  q->SetParam("ATEXT", RegisterText(value));
  q->ExecSQL();
  guard.Commit();
}

// Deleting a key that has no row changes nothing. The key is still dropped from any groups read.
void DeleteAccReg(const std::string& group, const std::string& key) {
  if (currentGroupsRead) currentGroupsRead->Forget(group, key);
  TDM& dm = DM();
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  auto q = dm.CreateAccQuery("ACCDAT", 0);
  q->SetSQL("DELETE FROM ACCREG WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
  q->SetParam("AGROUP", group);
  q->SetParam("ACODE", key);
  q->ExecSQL();
  guard.Commit();
}

// Follows the same read-or-insert-default path as GetAccReg, against SYSREG, with strict booleans,
// no reals and no preloaded read. On any failure the error is reported and the default is
// converted instead. If that throws too, the default text itself is returned: type date with
// default "x" gives the string "x".
RegValue funcGetSysReg(const std::string& key, const std::string& type, int32_t opCode, const std::string& def) {
  TDM& dm = DM();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
    q->SetParam("OPCODE", int64_t{opCode});
    q->SetParam("SCODE", key);
    q->Open();
    std::string text;
    if (q->Eof()) {
      q->Close();
      q->SetSQL("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
      q->SetParam("OPCODE", int64_t{opCode});
      q->SetParam("SCODE", key);
      q->SetParam("STYPE", type);
      q->SetParam("STEXT", def);
      q->ExecSQL();
      text = def;
    } else {
      text = q->FieldByName("STEXT").AsString();
      q->Close();
    }
    if (text.empty()) text = " ";
    RegValue v = ConvertRegisterText(text, type, false);
    guard.Commit();
    return v;
  } catch (const std::exception& e) {
    const char* message = "システム共通変数の取得に失敗しました。";
    dm.ReportError(e, "TDM.funcGetSysReg", message, 1);
    try {
      return ConvertRegisterText(def.empty() ? " " : def, type, false);
    } catch (const ERegisterConversion&) {
      return def;
    }
  }
}

// Updates or inserts like PutAccReg, with STYPE bound only on insert. Failures are reported and
// swallowed, so the caller cannot tell whether the value was stored.
void funcPutSysReg(const std::string& key, const std::string& type, int32_t opCode, const RegValue& value) {
  TDM& dm = DM();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT COUNT(OPCODE) AS RECCNT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE");
    q->SetParam("OPCODE", int64_t{opCode});
    q->SetParam("SCODE", key);
    q->Open();
    bool exists = q->FieldByName("RECCNT").AsInteger() > 0;
    q->Close();
    if (exists) {
      q->SetSQL("UPDATE SYSREG SET STEXT=:STEXT WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
    } else {
      q->SetSQL("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
      q->SetParam("STYPE", type);
    }
    q->SetParam("OPCODE", int64_t{opCode});
    q->SetParam("SCODE", key);
    q->SetParam("STEXT", RegisterText(value));
    q->ExecSQL();
    guard.Commit();
  } catch (const std::exception& e) {
    const char* message = "システム共通変数の保存に失敗しました。";
    dm.ReportError(e, "TDM.funcPutSysReg", message, 1);
  }
}

// rec.Rec selects the row. The other fields are overwritten only when the row exists, so on a
// missing row or a failure the caller's values stay.
bool GetSysIni(TSysIniRec& rec) {
  TDM& dm = DM();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI WHERE REC=:REC");
    q->SetParam("REC", int64_t{rec.Rec});
    q->Open();
    bool found = !q->Eof();
    if (found) {
      rec.Reserve1 = q->FieldByName("RESERVE1").AsInteger();
      rec.Reserve2 = q->FieldByName("RESERVE2").AsInteger();
      rec.Reserve3 = q->FieldByName("RESERVE3").AsInteger();
      rec.Reserve4 = q->FieldByName("RESERVE4").AsInteger();
      rec.Reserve5 = q->FieldByName("RESERVE5").AsInteger();
      rec.SStr = q->FieldByName("SSTR").AsString();
    }
    q->Close();
    guard.Commit();
    return found;
  } catch (const std::exception& e) {
    const char* message = "システム情報の取得に失敗しました。\rアプリケーションを終了します。";
    dm.ReportError(e, "TDM.GetSysIni", message, 1);
    return false;
  }
}

// Counts first to choose UPDATE or INSERT and writes every field either way. False comes after the
// error has been reported.
bool SetSysIni(const TSysIniRec& rec) {
  TDM& dm = DM();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT COUNT(REC) AS RECCNT FROM SYSTEMINI WHERE REC=:REC");
    q->SetParam("REC", int64_t{rec.Rec});
    q->Open();
    bool exists = q->FieldByName("RECCNT").AsInteger() > 0;
    q->Close();
    if (exists)
      q->SetSQL("UPDATE SYSTEMINI SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2,RESERVE3=:RESERVE3,RESERVE4=:RESERVE4,"
                "RESERVE5=:RESERVE5,SSTR=:SSTR WHERE REC=:REC");
    else
      q->SetSQL("INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR) "
                "VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR)");
    q->SetParam("REC", int64_t{rec.Rec});
    q->SetParam("RESERVE1", int64_t{rec.Reserve1});
    q->SetParam("RESERVE2", int64_t{rec.Reserve2});
    q->SetParam("RESERVE3", int64_t{rec.Reserve3});
    q->SetParam("RESERVE4", int64_t{rec.Reserve4});
    q->SetParam("RESERVE5", int64_t{rec.Reserve5});
    q->SetParam("SSTR", rec.SStr);
    q->ExecSQL();
    guard.Commit();
    return true;
  } catch (const std::exception& e) {
    const char* message = "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";
    dm.ReportError(e, "TDM.SetSysIni", message, 1);
    return false;
  }
}

}  // namespace rendo::db
