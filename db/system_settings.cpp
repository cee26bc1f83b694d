/*
 * Loads the logged-on operator's SYSDEF row into the per-run record returned by SysDef, and
 * creates the row with default settings the first time. fnGetSysDef also fills installation fields
 * of app::SystemDef from SYSTEMINI record 20 and a SYSREG switch. It must therefore run before
 * fnPutSysDef and before anything reads SysDef. Both functions report their failures themselves
 * and return false.
 */
#include "db/system_settings.h"

#include "app/system_def.h"
#include "db/data_module.h"
#include "db/registers.h"
#include "platform/run_context.h"

namespace rendo::db {

namespace {
// The program's colour defaults for a new operator (0x00BBGGRR).
constexpr int64_t kColHeader = 0xE0C8B4, kGrad1 = 0xF5EBE1, kGrad2 = 0xE0C8B4, kClient = 0xFFFFFF, kClient1 = 0xFFF8F0,
                  kClient2 = 0xF0F8FF, kTotal = 0xE1F0FF, kActive = 0xC8FFFF;
}  // namespace

// The record lives in the current RunContext, not in a global, so each run has its own operator
// settings.
TSysDefRec& SysDef() {
  return RunContext::Current().Part<TSysDefRec>();
}

bool fnGetSysDef() {
  TDM& dm = DM();
  auto& def = app::SystemDef();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
    q->SetParam("OPCODE", int64_t{def.OpCode});
    q->Open();
    // With no row yet, one is inserted with the program defaults and SankakuPlus 1, and the same
    // query is opened again. The field reads below then serve both paths.
    if (q->Eof()) {
      q->Close();
      q->SetSQL(
          "INSERT INTO SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,"
          "ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,PLineColor1,PLineColor2,"
          "DICSWITCH,DicTekAuto,DicTorAuto) VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,"
          ":ColHeaderGradColor2,:ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,"
          ":NetColor2,:PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
      q->SetParam("OPCODE", int64_t{def.OpCode});
      q->SetParam("ColHeaderColor", kColHeader);
      q->SetParam("ColHeaderGradColor1", kGrad1);
      q->SetParam("ColHeaderGradColor2", kGrad2);
      q->SetParam("ClientColor", kClient);
      q->SetParam("ClientColor1", kClient1);
      q->SetParam("ClientColor2", kClient2);
      q->SetParam("TotalColor", kTotal);
      q->SetParam("ActiveColor", kActive);
      q->SetParam("NetColor1", int64_t{14155735});
      q->SetParam("NetColor2", int64_t{14155735});
      q->SetParam("PLineColor1", int64_t{0x7900});
      q->SetParam("PLineColor2", int64_t{0x7900});
      q->SetParam("DICSWITCH", int64_t{0});
      q->SetParam("DicTekAuto", int64_t{1});
      q->SetParam("DicTorAuto", int64_t{1});
      q->ExecSQL();
      q->SetSQL("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
      q->SetParam("OPCODE", int64_t{def.OpCode});
      q->Open();
    }
    TSysDefRec rec;
    rec.KingakuPlus = q->FieldByName("KINGAKUPLUS").AsInteger();
    rec.SankakuPlus = q->FieldByName("SANKAKUPLUS").AsInteger();
    rec.Reserve1 = q->FieldByName("RESERVE1").AsInteger();
    rec.Reserve2 = q->FieldByName("RESERVE2").AsInteger();
    rec.Reserve3 = q->FieldByName("RESERVE3").AsInteger();
    rec.Reserve4 = q->FieldByName("RESERVE4").AsInteger();
    rec.Reserve5 = q->FieldByName("RESERVE5").AsInteger();
    rec.DataDir = q->FieldByName("DATADIR").AsString();
    rec.ShowDataSentaku = q->FieldByName("SHOWDATASENTAKU").AsInteger();
    rec.ZenkaiDrive = q->FieldByName("ZENKAIDRIVE").AsString();
    rec.SStr = q->FieldByName("SSTR").AsString();
    q->Close();
    // The whole record is replaced at once, before the SYSTEMINI and SYSREG reads. Those catch
    // their own errors, so a failure there leaves it set.
    SysDef() = rec;

    TSysIniRec office;
    office.Rec = 10;
    GetSysIni(office);
    TSysIniRec free;
    free.Rec = 20;
    // Record 20 supplies DataFreeSelect from its Reserve1; a missing row or a failed read gives 0.
    def.DataFreeSelect = GetSysIni(free) ? free.Reserve1 : 0;
    // The switch's operator code is the group id times 10000 plus 9999, so group 3 reads 39999.
    // The integer type always yields int64_t, also through funcGetSysReg's fallback to the default
    // "1", so std::get holds.
    def.DataCheckEnabled = static_cast<int32_t>(
        std::get<int64_t>(funcGetSysReg("データ破損チェック区", kTypeInteger, def.GroupId * 10000 + 9999, "1")));
    guard.Commit();
    return true;
  } catch (const std::exception& e) {
    dm.ReportError(e, "TDM.fnGetSysDef", kSysDefReadFailed, 1);
    return false;
  }
}

// Only an UPDATE is issued, so the row must already exist, as fnGetSysDef ensures. The colour and
// dictionary columns are not written and keep their stored values.
bool fnPutSysDef() {
  TDM& dm = DM();
  try {
    fb::TransactionGuard guard(dm.IBTransactionDEF);
    const TSysDefRec& rec = SysDef();
    auto q = dm.CreateAccQuery("ACCDEF", 0);
    q->SetSQL("UPDATE SYSDEF SET KingakuPlus=:KingakuPlus,SankakuPlus=:SankakuPlus,Reserve1=:Reserve1,"
              "Reserve2=:Reserve2,Reserve3=:Reserve3,Reserve4=:Reserve4,Reserve5=:Reserve5,DataDir=:DataDir,"
              "ShowDataSentaku=:ShowDataSentaku,ZenkaiDrive=:ZenkaiDrive,SSTR=:SSTR WHERE OPCODE=:OPCODE");
    q->SetParam("KingakuPlus", int64_t{rec.KingakuPlus});
    q->SetParam("SankakuPlus", int64_t{rec.SankakuPlus});
    q->SetParam("Reserve1", int64_t{rec.Reserve1});
    q->SetParam("Reserve2", int64_t{rec.Reserve2});
    q->SetParam("Reserve3", int64_t{rec.Reserve3});
    q->SetParam("Reserve4", int64_t{rec.Reserve4});
    q->SetParam("Reserve5", int64_t{rec.Reserve5});
    q->SetParam("DataDir", rec.DataDir);
    q->SetParam("ShowDataSentaku", int64_t{rec.ShowDataSentaku});
    q->SetParam("ZenkaiDrive", rec.ZenkaiDrive);
    q->SetParam("SSTR", rec.SStr);
    q->SetParam("OPCODE", int64_t{app::SystemDef().OpCode});
    q->ExecSQL();
    guard.Commit();
    return true;
  } catch (const std::exception& e) {
    dm.ReportError(e, "TDM.fnPutSysDef", kSysDefWriteFailed, 1);
    return false;
  }
}

}  // namespace rendo::db
