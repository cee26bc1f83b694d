/*
 * Builds a small embedded Firebird data set for engine tests and points the data module at it. The
 * constructor creates the file and schema, opens one snapshot transaction and writes the book
 * settings and version rows. The insert helpers all go through Exec on that transaction. Open
 * commits it and attaches the data module's data connection, so rows become visible there only
 * after Open. EngineEnvironment resets the global settings and the data module around each test.
 */
#include "tests/small_books.h"

#include "app/system_def.h"
#include "db/acc_info.h"
#include "db/data_module.h"
#include "db/system_settings.h"
#include "standin/books.h"

namespace rendo::test {

namespace {
// Used both to create the file and to attach the data module in Open, so both reach the same local
// file in the same way.
const fb::ConnectParams kEmbedded{"SYSDBA", "", "SJIS_0208", "", false};
}

SmallBooks::SmallBooks(const BookSettings& s) : path_(dir_ / "ldacc.fdb"), settings_(s) {
  db_.Create(path_, kEmbedded);
  // The medical-corporation schema needs data type 3 and code type 1 together; for example, data
  // type 3 with code type 2 gets the corporation schema.
  bool facility = s.dataType == 3 && s.codeType == 1;
  standin::CreateDataSchema(db_, facility ? standin::BookKind::MedicalCorporation : standin::BookKind::Corporation);
  // This one transaction holds every insert until Open commits it.
  t_ = std::make_unique<fb::Transaction>(db_, fb::TransactionKind::Snapshot);
  t_->Start();
  Exec("INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, KISHU, KIMATU, KAISI, SIME, KAISINO, GENKA_HWORD1, "
       "GENKA_HWORD2, GENKA_HWORD3, GENKA_HWORD4, GENKA_HWORD5, GENKA_HWORD6) VALUES (1, :DT, :CT, :NAME, :KISHU, :KIMATU, "
       ":KAISI, :SIME, :KAISINO, :H1, :H2, :H3, :H4, :H5, :H6)",
       {{"DT", int64_t{s.dataType}},
        {"CT", int64_t{s.codeType}},
        {"NAME", std::string("試験データ")},
        {"KISHU", s.kishu},
        {"KIMATU", s.kimatu},
        {"KAISI", s.kaisi},
        {"SIME", int64_t{s.sime}},
        {"KAISINO", int64_t{s.kaisiNo}},
        {"H1", s.genkaHword[0]},
        {"H2", s.genkaHword[1]},
        {"H3", s.genkaHword[2]},
        {"H4", s.genkaHword[3]},
        {"H5", s.genkaHword[4]},
        {"H6", s.genkaHword[5]}});
  Exec("INSERT INTO ACCVERSION (REC, MAJOR, MINOR1, MINOR2) VALUES (1, 10, 0, 0)");
}

SmallBooks::~SmallBooks() {
  try {
    // Detaches the data module only when it is on this file, before this object's own connection
    // closes. Errors are swallowed because this is a destructor.
    if (db::HasDM() && db::DM().IBDatabaseDAT.Connected() && db::DM().IBDatabaseDAT.Name() == path_)
      db::DM().IBDatabaseDAT.Disconnect();
    if (t_ && t_->Active()) t_->Rollback();
    db_.Disconnect();
  } catch (const std::exception&) {
  }
}

void SmallBooks::Exec(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params) {
  // After Open has committed, a later insert starts the transaction again. The data module sees
  // that row only after the next Open commits.
  if (!t_->Active()) t_->Start();
  fb::Query q(db_, *t_);
  q.SetSQL(sql);
  for (const auto& [name, value] : params) q.SetParam(name, value);
  q.ExecSQL();
}

void SmallBooks::Account(const std::string& kcode, const std::string& name, const std::string& group, int side,
                         const std::string& sumGroup) {
  // USERCODE drops the first character of the code, so "11100" becomes "1100". BSPL compares
  // strings: group "3100" gives "B" and "5000" gives "P". MSTREC counts across all accounts, while
  // SUBREC counts from 1 within each group.
  Exec("INSERT INTO KAMOKUMST (MSTREC, KCODE, USERCODE, KNAME, GROUPM1, GROUPM2, GROUPM3, GROUPR1, TAISHAKU, BSPL, "
       "SUBREC, USE) VALUES (:MSTREC, :KCODE, :USERCODE, :KNAME, :G1, :G2, :G1, :G1, :SIDE, :BSPL, :SUBREC, 1)",
       {{"MSTREC", int64_t{++mstrec_}},
        {"KCODE", kcode},
        {"USERCODE", kcode.substr(1)},
        {"KNAME", name},
        {"G1", group},
        {"G2", sumGroup.empty() ? group : sumGroup},
        {"SIDE", int64_t{side}},
        {"BSPL", std::string(group < "4000" ? "B" : "P")},
        {"SUBREC", int64_t{++subrec_[group]}}});
}

void SmallBooks::Opening(const std::string& kcode, int64_t yen, const std::string& facility) {
  Exec("INSERT INTO KAMOKU_KISHU (KCODE, SCODE, KISHU0, KISHU1) VALUES (:K, :S, :A, 0)",
       {{"K", kcode}, {"S", facility}, {"A", Amount::FromYen(yen)}});
}

void SmallBooks::Line(int period, const std::string& debit, const std::string& credit, int64_t yen, int64_t tax,
                      int taxSide, const std::string& facility) {
  // Every journal line is dated on the first day of the year, whatever its period.
  Exec("INSERT INTO SIWAKE (DENDATE, KIKANNO, SCODE, KARI_KCODE, KASI_KCODE, KINGAKU, ZEIGAKU, ZEI_TAISHAKU) "
       "VALUES (:D, :P, :S, :KARI, :KASI, :A, :T, :TS)",
       {{"D", settings_.kishu},
        {"P", int64_t{period}},
        {"S", facility},
        {"KARI", debit},
        {"KASI", credit},
        {"A", Amount::FromYen(yen)},
        {"T", Amount::FromYen(tax)},
        {"TS", int64_t{taxSide}}});
}

void SmallBooks::Carried(const std::string& kcode, int period, int64_t debit, int64_t credit) {
  // The same amounts fill both the tax-included and the tax-excluded columns, and no facility is
  // set.
  Exec("INSERT INTO KAMOKU_KAISIMAE (KCODE, SCODE, KIKANNO, KARI_ZEIKOMI, KASI_ZEIKOMI, KARI_ZEINUKI, KASI_ZEINUKI) "
       "VALUES (:K, '', :P, :DR, :CR, :DR, :CR)",
       {{"K", kcode}, {"P", int64_t{period}}, {"DR", Amount::FromYen(debit)}, {"CR", Amount::FromYen(credit)}});
}

void SmallBooks::SystemAccount(const std::string& name, const std::string& kcode) {
  Exec("INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES (:N, :K)", {{"N", name}, {"K", kcode}});
}

void SmallBooks::Register(const std::string& group, const std::string& key, const std::string& type,
                          const std::string& text) {
  // Calling this again with the same group and key replaces the earlier type and text.
  Exec("UPDATE OR INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES (:G, :K, :T, :X) MATCHING (AGROUP, ACODE)",
       {{"G", group}, {"K", key}, {"T", type}, {"X", text}});
}

void SmallBooks::Facility(const std::string& code, const std::string& name, int kind) {
  Exec("UPDATE OR INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU) VALUES (:S, :N, :K) MATCHING (SCODE)",
       {{"S", code}, {"N", name}, {"K", int64_t{kind}}});
}

void SmallBooks::Open() {
  if (t_->Active()) t_->Commit();
  db::TDM& dm = db::DM();
  // When already attached to this file, it returns without reloading the book info; the commit
  // above has still happened.
  if (dm.IBDatabaseDAT.Connected() && dm.IBDatabaseDAT.Name() == path_) return;
  if (dm.IBDatabaseDAT.Connected()) dm.IBDatabaseDAT.Disconnect();
  dm.IBDatabaseDAT.Connect(path_, kEmbedded);
  // On failure the assertion returns from Open and the test is marked failed.
  ASSERT_TRUE(db::fnGetAccInfo());
}

const balance::TBALANCE& Leaf(const balance::TZaimuDataLoad& t, const std::string& kcode) {
  // The search starts after the header rows, which are fewer or more for facility-based books. It
  // throws when no row matches.
  size_t first = db::AccInfo().IsFacilityBased() ? balance::kFacilityFirstLeafRow : balance::kFirstLeafRow;
  for (size_t r = first; r < t.Balances.size(); ++r)
    if (t.Balances[r].KCODE == kcode) return t.Balances[r];
  throw std::runtime_error("no row for account " + kcode);
}

std::unique_ptr<balance::TZaimuDataLoad> LoadYear(int taxMode, int endCell, int jigyou) {
  auto t = std::make_unique<balance::TZaimuDataLoad>();
  t->StartIndex = 0;
  t->EndIndex = endCell;
  t->LastIndex = 15;
  t->TaxMode = taxMode;
  t->Jigyou = jigyou;
  t->LoadZaimuData();
  return t;
}

void EngineEnvironment::SetUp() {
  // The message service is set before the data module is created, and every global is reset, so no
  // test sees another's state.
  SetMessageService(boxes_);
  app::ResetSystemDef();
  app::SystemDef().AppParentDir = logs_.Path();
  app::SystemDef().PcName = "PC-TEST";
  app::SystemDef().OpCode = 100000010;
  db::SysDef() = {};
  db::AccInfo() = {};
  db::CreateDM();
}

void EngineEnvironment::TearDown() {
  // The data module is freed while the message service is still in place.
  db::FreeDM();
  SetMessageService(nullptr);
}

}  // namespace rendo::test
