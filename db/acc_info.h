// The connected data set's basic information: ACCDEF1, the summary line names, the system accounts
// and the registers the wizard reads, loaded by fnGetAccInfo after connecting.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/dates.h"

namespace rendo::db {

inline constexpr const char* kAccDef1Missing = "基本設定(ACCDEF1)のレコードが見つかりませんでした。";
inline constexpr const char* kDataTypeRefused = "このプログラムでは、該当のデータタイプを処理することが出来ません。";
inline constexpr const char* kCodeTypeRefused = "このプログラムでは、該当のコードタイプを処理することが出来ません。";
inline constexpr const char* kAccInfoFailed = "基本情報の取得に失敗しました。\r";
inline constexpr const char* kTotalNameFailed = "集計名称の取得に失敗しました。";

// An account the program looks up by its fixed name in ACCDEF2.
struct TSysAccount {
  std::string KCode;     // account code
  std::string UserCode;  // the user's display code
};

struct TAccInfoRec {
  // ACCDEF1
  int32_t GroupId = 0;
  std::string EntText, Serial;
  int32_t Tantou = 0;
  std::string Gyoushu;
  int32_t DataType = 0;  // 1 corporation, 2 individual, 3 medical corporation
  int32_t CodeType = 0;
  std::string SCode1, SCode2, SKana, Shougou, Post, Add1, Add2, Tel;
  std::string AoAdd1, AoAdd2, AoKana, AoSimei, AoGyoushu, AoYago, AoKanyu, AoTel, AoShokugyo1, AoShokugyo2;
  std::string Mail;
  Date ZzKishu, ZKishu;
  int32_t Nendo = 0;
  Date Kishu, Kimatu, Kaisi;
  int32_t Sime = 99;    // closing day 1..28, 99 month end
  int32_t KaisiNo = 1;  // month ordinal of the first bookkeeping month
  int32_t GengouFlg = 0, GengouHosei = 0;
  std::string GengouName;
  std::array<std::string, 3> Yakumei;  // officer titles
  std::array<int32_t, 5> OldTaxRate{}, NewTaxRate{};
  std::array<Date, 5> ChgDays;
  Date KansaFixDate, KansaDate;
  int32_t Calcu = 0, TaxuHasuu = 0, TaxhHasuu = 0, TaxDefuh = 0, TaxKanni = 0, TaxJigyou = 0, GenkaPrint = 0;
  int32_t KansaLock = 0, TegataDicSw = 0, CashflowSw = 0, SdaiHasuu1 = 0, SdaiHasuu2 = 0, Convert = 0;
  int32_t Shouhyou = 0, Siten = 0, Bumon = 0, DataLock = 0;
  std::string FumeiKCode, FumeiUserCode;
  int32_t GenkaUse = 0;
  std::array<std::string, 6> GenkaHword;  // the sixth only where the column exists
  std::string Pasword;
  // Columns older data versions lack: 0 or empty when missing.
  int32_t KessanKikan = 0, CashflowKikan1 = 0, CashflowKikan2 = 0, SdaiHasuu3 = 0;
  std::string WebHolder;
  int32_t Kurikosi1 = 0, Kurikosi2 = 0;

  // Names
  std::string DataKindName;  // 法人, 個人, 医療法人
  std::string CodeName;      // 一般, 不動産, クリニック, 農業 for individuals, else empty
  std::string KindText;      // kind name, or kind name + "／" + code name

  // Summary line names by KGROUP (5880, 5580, 5680, 5780, 5688, 5790).
  std::map<std::string, std::string> TotalNames;
  // System accounts by their fixed names; for medical corporations "繰越利益剰余金" holds the
  // account of 前期繰越利益.
  std::map<std::string, TSysAccount> SystemAccounts;

  // Registers
  int32_t KakoMeisai = 0, GassanKbn = 0, GassanCount = 0, IkkatuZeinuki = 0;
  int32_t KamokuKeta = 0, HojoKeta = 0, BumonKeta = 0;
  int32_t Teiritu250 = 0, Teiritu200 = 0;
  int32_t PrintPeriodUse = 0;
  Date PrintPeriodStart, PrintPeriodEnd;
  int32_t KobetuGenkaUse = 0;
  std::string KobetuGenkaName;
  int32_t KobetuGenkaKeta = 0;
  int32_t UseMyNumber = 0;
  std::string MyNumberKey, MyNumberValue;  // the protected texts as the protection library returns them
  int32_t CloudKbn = 0;
  std::string DataPassword;

  int32_t BumonCount = 0;
  int32_t VerMajor = 0, VerMinor1 = 0, VerMinor2 = 0;  // the newest version row
  // Branch display switch: bit 4 of the operator's Reserve4, or 1 without branch management.
  int32_t SitenFlag = 0;

  bool IsFacilityBased() const { return DataType == 3 && CodeType == 1; }
  const TSysAccount* SystemAccount(const std::string& name) const {
    auto it = SystemAccounts.find(name);
    return it == SystemAccounts.end() ? nullptr : &it->second;
  }
};

// The basic information of the data set connected last; valid after fnGetAccInfo answered true.
TAccInfoRec& AccInfo();

// The kind and code-system names of a data set; empty when refused.
std::string DataKindName(int dataType);
std::string CodeSystemName(int dataType, int codeType);
// The refusal text for a kind or code system this program cannot process; empty when accepted.
std::string DataTypeRefusal(int dataType, int codeType);

// Loads the connected data set's basic information into AccInfo(). Never raises: failures are
// reported and give false.
bool fnGetAccInfo();

// The column of the summary line KGROUP in ACCTOTALNAME (the last row's value; empty when none).
// Raises on database errors.
std::string fnGetAccTotalName(const std::string& kgroup, const std::string& column);

}  // namespace rendo::db
