/*
 * Builds the corporate-tax DATA block from the sorted balance rows. Each statement builder walks
 * SortIndex, maps each row's numeric group code to an account item, a group total or a section
 * heading, and collects these in WorkRows. OrderRows then sorts them by key into the statement's
 * own list. MakeData runs the builders for the data type and calls WriteData last. Row levels and
 * the slots_ table decide how the written elements nest.
 */
#include "statements/statement_builder.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "db/acc_info.h"
#include "db/data_module.h"
#include "db/registers.h"
#include "statements/export_frame.h"
#include "platform/text.h"

namespace rendo {

using balance::TBALANCE;

namespace {

// Element name of account lines: rows named so are dropped at a zero amount and are written as
// text elements that never take children.
constexpr const char* kItem = "Item";

// A group code that is not an integer reads as 0, so it matches none of the code ranges the
// statements test.
int GroupCode(const TBALANCE& row) { return ParseInt32(row.GROUPM1).value_or(0); }
bool In(int code, int low, int high) { return code >= low && code <= high; }

std::string Without(std::string text, std::initializer_list<std::string_view> parts) {
  for (auto p : parts) text = ReplaceAll(std::move(text), p, "");
  return text;
}

// Reads one facility-register value inside the data-set transaction. A missing entry is inserted
// with the default and the type, so the first read of a code also creates it.
db::RegValue GetSisetReg(const std::string& scode, const std::string& group, const std::string& code,
                         const std::string& type, const std::string& def) {
  db::TDM& dm = db::DM();
  fb::TransactionGuard guard(dm.IBTransactionDAT);
  fb::Query q(dm.IBDatabaseDAT, dm.IBTransactionDAT);
  q.SetSQL("SELECT RTEXT FROM SISETREG WHERE SCODE=:SCODE AND RGROUP=:RGROUP AND RCODE=:RCODE");
  q.SetParam("SCODE", scode);
  q.SetParam("RGROUP", group);
  q.SetParam("RCODE", code);
  q.Open();
  std::string text;
  if (q.Eof()) {
    q.Close();
    q.SetSQL("INSERT INTO SISETREG(SCODE,RGROUP,RCODE,RTYPE,RTEXT) VALUES(:SCODE,:RGROUP,:RCODE,:RTYPE,:RTEXT)");
    q.SetParam("SCODE", scode);
    q.SetParam("RGROUP", group);
    q.SetParam("RCODE", code);
    q.SetParam("RTYPE", type);
    q.SetParam("RTEXT", def);
    q.ExecSQL();
    text = def;
  } else {
    text = q.FieldByName("RTEXT").AsString();
    q.Close();
  }
  // The facility register knows no reals; booleans read as in the data set's register.
  db::RegValue v = type == db::kTypeReal ? db::RegValue(std::string("Data Type Error"))
                                         : db::ConvertRegisterText(text, type, true);
  guard.Commit();
  return v;
}

// Text settings of the facility statements are read under an empty SCODE. Currency settings of the
// same group default to 0.
std::string SisetText(const std::string& code, const std::string& def) {
  return std::get<std::string>(GetSisetReg("", "施設別決算書", code, db::kTypeText, def));
}
Amount SisetAmount(const std::string& code) {
  return std::get<Amount>(GetSisetReg("", "施設別決算書", code, db::kTypeCurrency, "0"));
}
std::string AccText(const std::string& code, const std::string& def) {
  return std::get<std::string>(db::GetAccReg("決算書", code, db::kTypeText, def));
}
// The audit's date parts: a blank part (an empty entry reads as one blank) gives no date, as the
// general meeting's does; any other text that is not an integer stops the build.
int StrictInteger(const std::string& text) {
  if (IsBlank(text)) return 0;
  auto n = ParseInt32(text);
  if (!n) throw db::ERegisterConversion("「" + text + "」は整数ではありません。");
  return *n;
}

// Full-width digits by value, used to build register codes such as 積立金取崩１￥(0), with k counting
// from 1.
const char* kFullDigits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};

}  // namespace

std::string FormatAmount(const Amount& a) { return a.FormatHash(); }

// Removes ASCII and full-width spaces anywhere in the text, not only at its ends.
std::string StripSpaces(const std::string& text) { return Without(text, {" ", "　"}); }

// The formatted text has six characters only when each part is from 0 to 99. So 30, 3, 31 gives
// 2018-03-31, while a year of 100 or any negative part gives an empty string.
std::string HeiseiDate(int year, int month, int day) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2d%.2d%.2d", year, month, day);
  // Year 0 is no year of Heisei: the registers' default "0" gives no date.
  if (std::string(text).size() != 6 || year < 1) return "";
  auto date = Date::Encode(year + 1988, month, day);
  return date ? date->Format("yyyy-mm-dd") : "";
}

// ---- Rows ---------------------------------------------------------------------------------------------

void THojinZeiDataMake::AddTotalRow(int level, const std::string& key, const std::string& nodeName,
                                    const std::string& label, const Amount& amount, bool isItem) {
  // Zero-valued item lines are left out. Group and section rows are kept even at zero, which the
  // income-tax total row relies on.
  if (nodeName == kItem && amount.IsZero()) return;
  WorkRows.push_back({key, level, isItem, nodeName, StripSpaces(label), FormatAmount(amount)});
}

// The sign depends on the mode. Balance-sheet mode negates credit-side rows (TAISHAKU 2 or 4) that
// have an account code. Other statements negate debit-side rows (1 or 3) only when the caller
// passes reverse.
void THojinZeiDataMake::AddAccountRow(int level, const std::string& key, const std::string& nodeName,
                                      const std::string& label, const TBALANCE& row, bool isItem, bool reverse) {
  if (nodeName == kItem && row.RangeClosing.IsZero()) return;
  // A summary row printed among the net-asset items (資本剰余金合計 and the like) carries the side
  // code of the last account added into it, not a direction of its own: its total is already signed.
  bool negate = balanceSheetSign_ ? !row.KCODE.empty() && (row.TAISHAKU == 2 || row.TAISHAKU == 4)
                                  : reverse && (row.TAISHAKU == 1 || row.TAISHAKU == 3);
  Amount amount = negate ? -row.RangeClosing : row.RangeClosing;
  WorkRows.push_back({key, level, isItem, nodeName, StripSpaces(label), FormatAmount(amount)});
}

// An account with a balance but no print name stops the build rather than writing an unlabelled
// line. A zero balance without a name passes.
void THojinZeiDataMake::CheckPrintName(const TBALANCE& row) {
  if (row.KNAME.empty() && !row.RangeClosing.IsZero()) throw EDataExportError(kEmptyPrintName, "", 2);
}

// GROUPM1 is right-aligned in four characters and followed by MSTREC. So 1100 with MSTREC 12 gives
// "11000012", or "11000120" for data type 3.
std::string THojinZeiDataMake::AccountKey(const TBALANCE& row) const {
  char key[64];
  std::snprintf(key, sizeof key, DataType == 3 ? "%4s%.3d0" : "%4s%.4d", row.GROUPM1.c_str(), row.MSTREC);
  return key;
}

// Stable sorting keeps the add order among equal keys. SortList is rebuilt from the ordered keys,
// and ResultCode becomes 1 for any statement ordered, even an empty one.
void THojinZeiDataMake::OrderRows(std::vector<THojinZeiItemValue>& into) {
  into = WorkRows;
  std::stable_sort(into.begin(), into.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
  SortList.clear();
  for (const auto& r : into) SortList.push_back(r.Key);
  ResultCode = 1;
}

// ---- Balance sheet ------------------------------------------------------------------------------------

void THojinZeiDataMake::MakeBalanceSheet() {
  // In balance-sheet mode, AddAccountRow signs rows by their side code and ignores the reverse
  // flag.
  WorkRows.clear();
  balanceSheetSign_ = true;
  // Entries 1 to 3 lose their group codes, and the loop skips any row without one.
  for (int r : {1, 2, 3}) {
    Balances[static_cast<size_t>(r)].GROUPM1.clear();
    Balances[static_cast<size_t>(r)].GROUPM2.clear();
  }
  const std::pair<int, const char*> names[] = {{5, "流動資産"},  {9, "固定資産"},          {6, "有形固定資産"},
                                               {7, "無形固定資産"}, {8, "投資その他の資産"}, {10, "繰延資産"},
                                               {12, "流動負債"},  {13, "固定負債"}};
  for (const auto& [r, name] : names) Balances[static_cast<size_t>(r)].KNAME = name;
  Balances[DataType == 3 ? 0u : 14u].KNAME = "特別法上の引当金";

  for (size_t i = 0; i < SortIndex.size(); ++i) {
    const TBALANCE& row = SortedRow(i);
    // This is a string comparison on the sorted rows: the first code from 4100 up ends the balance
    // sheet, so the rows must come in code order.
    if (row.GROUPM1 >= "4100") break;
    if (row.GROUPM1.empty()) continue;
    CheckPrintName(row);
    int code = GroupCode(row);
    auto account = [&](int level, const std::string& label) {
      AddAccountRow(level, AccountKey(row), kItem, label, row, true, false);
    };
    auto group = [&](int level, const char* key, const char* element) {
      AddTotalRow(level, key, element, row.KNAME, row.RangeClosing, false);
    };
    // A group row carries the row's own closing total and KNAME. A section heading sits at level 0
    // with a fixed label and a zero amount.
    auto part = [&](const char* key, const char* element, const char* label) {
      AddTotalRow(0, key, element, label, Amount(), false);
    };
    // Sections are level 0, totals such as CurrentAssets are level 1, and their accounts are level
    // 2. Accounts under the noncurrent-asset subgroups are level 3. Net-asset lines are level 1,
    // and 【】 is removed from the 3280-style subtotal names. Codes outside every list are dropped.
    if (In(code, 1100, 1170) || In(code, 1200, 1270) || In(code, 1300, 1370)) account(2, row.KNAME);
    else if (code == 1390) group(1, "1100001", "CurrentAssets");
    else if (In(code, 1400, 1570) || In(code, 1600, 1670) || In(code, 1700, 1770)) account(3, row.KNAME);
    else if (code == 1580) group(2, "1400002", "PropertyPlantAndEquipment");
    else if (code == 1680) group(2, "1600002", "IntangibleAssets");
    else if (code == 1780) group(2, "1700002", "InvestmentsAndOtherAssets");
    else if (code == 1790) group(1, "1400001", "NoncurrentAssets");
    else if (In(code, 1800, 1870)) account(2, row.KNAME);
    else if (code == 1880) group(1, "1800001", "DeferredAssets");
    else if (code == 1900) part("1100000", "Assets", "資産の部");
    else if (In(code, 2100, 2170) || In(code, 2200, 2270) || In(code, 2300, 2370)) account(2, row.KNAME);
    else if (code == 2180) group(1, "2100001", "CurrentLiabilities");
    else if (code == 2280) group(1, "2200001", "NoncurrentLiabilities");
    else if (code == 2380) group(1, "2300001", "ReservesUnderTheSpecialLaws2");
    else if (code == 2800) part("2100000", "Liabilities", "負債の部");
    else if (code == 3280 || code == 3380 || code == 3480 || code == 3580) account(1, Without(row.KNAME, {"【", "】"}));
    else if (code == 3800) part("3100000", "NetAssets", "純資産の部");
    else if (DataType == 3 ? In(code, 3100, 3170) || In(code, 3200, 3270) || In(code, 3300, 3370) ||
                                 In(code, 3400, 3460) || In(code, 3500, 3570)
                           : code == 3100 || code == 3150 || code == 3200 || code == 3220 || code == 3300 ||
                                 code == 3320 || code == 3340 || code == 3360 || code == 3370 || code == 3400 ||
                                 code == 3500 || code == 3600)
      account(1, row.KNAME);
  }
  OrderRows(BalanceSheetRows);
}

// ---- Profit and loss, manufacturing cost ----------------------------------------------------------------

void THojinZeiDataMake::MakeIncomeStatement() {
  WorkRows.clear();
  // Here rows are signed by the reverse flag, so only reverse accounts (code 5300 here) are
  // negated when they are on the debit side.
  balanceSheetSign_ = false;
  if (DataType == 3) Balances[32].KNAME = "売上高";
  else Balances[37].KNAME = "販売費及び一般管理費";
  // Holds the net income taxes across the 8300 accounts and the index of their total row. It
  // stores an index rather than a reference, because push_back may move the rows.
  Amount incomeTaxes;
  std::optional<size_t> incomeTaxRow;
  for (size_t i = 0; i < SortIndex.size(); ++i) {
    const TBALANCE& row = SortedRow(i);
    if (row.GROUPM1.empty() || row.GROUPM1 < "4100") continue;
    CheckPrintName(row);
    int code = GroupCode(row);
    auto account = [&](bool reverse) { AddAccountRow(1, AccountKey(row), kItem, row.KNAME, row, true, reverse); };
    auto group = [&](const char* key, const char* element, const char* label) {
      AddTotalRow(0, key, element, label, row.RangeClosing, false);
    };
    // Data type 3 has its own ranges for sales and operating accounts, and its own codes for
    // operating income (6950), pre-tax income (8300) and net income (9280).
    bool medical = DataType == 3;
    if (medical ? In(code, 4100, 4170) || In(code, 4200, 4270) || In(code, 4300, 4370) || In(code, 4400, 4470)
                : In(code, 4100, 4110))
      account(false);
    else if (code == 4800) group("4100000", "NetSales", "売上高");
    else if (In(code, 5100, 5290)) account(false);
    else if (code == 5300) account(true);
    else if (code == 5400) group("5100000", "CostOfSales", "売上原価");
    else if (code == 5900) group("5900000", "GrossProfit", "売上総利益");
    else if (In(code, 6100, 6170)) account(false);
    else if (code == 6180) group("6100000", "SellingGeneralAndAdministrativeExpenses", "販売費及び一般管理費");
    else if (!medical && code == 6200) group("6200000", "OperatingIncome", "営業利益");
    else if (medical && (In(code, 6200, 6270) || In(code, 6300, 6370) || In(code, 6400, 6470) ||
                         In(code, 6500, 6570) || In(code, 6600, 6670) || In(code, 6700, 6770) ||
                         In(code, 6800, 6870)))
      account(false);
    else if (medical && code == 6950) group("6900000", "OperatingIncome", "営業利益");
    else if (code == 7100 || code == 7200 || code == 8100 || code == 8200) account(false);
    else if (code == 7180) group("7100000", "NonOperatingIncome", "営業外収益");
    else if (code == 7280) group("7200000", "NonOperatingExpenses", "営業外費用");
    else if (code == 7300) group("7300000", "OrdinaryIncome", "経常利益");
    else if (code == 8180) group("8100000", "ExtraordinaryIncome", "特別利益");
    else if (code == 8280) group("8200000", "ExtraordinaryLoss", "特別損失");
    else if (!medical && code == 8290) group("8290000", "IncomeBeforeIncomeTaxes", "税引前当期利益");
    else if (medical && code == 8300) group("8290000", "IncomeBeforeIncomeTaxes", "税引前当期利益");
    else if (!medical && code == 8300) {
      // The first tax account adds the IncomeTaxes total row with a zero amount, ahead of the
      // account itself.
      if (!incomeTaxRow) {
        AddTotalRow(0, "8300000", "IncomeTaxes", "法人税等", Amount(), false);
        incomeTaxRow = WorkRows.size() - 1;
      }
      account(false);
      // Debit-side accounts add and credit-side ones subtract: 300 on the debit side and 50 on the
      // credit side give 250.
      if (row.TAISHAKU == 1 || row.TAISHAKU == 3) incomeTaxes += row.RangeClosing;
      else if (row.TAISHAKU == 2 || row.TAISHAKU == 4) incomeTaxes -= row.RangeClosing;
      // The total row is rewritten after each tax account, so it ends as the net of all of them.
      WorkRows[*incomeTaxRow].Amount = FormatAmount(incomeTaxes);
    } else if (!medical && code == 8400) group("8400000", "NetIncome", "当期純利益");
    else if (medical && code == 9280) group("8400000", "NetIncome", "当期純利益");
  }
  OrderRows(IncomeStatementRows);
}

void THojinZeiDataMake::MakeCostStatement() {
  WorkRows.clear();
  balanceSheetSign_ = false;
  Balances[37].KNAME = "販売費及び一般管理費";
  for (size_t i = 0; i < SortIndex.size(); ++i) {
    const TBALANCE& row = SortedRow(i);
    if (row.GROUPM1.empty() || row.GROUPM1 < "4100") continue;
    CheckPrintName(row);
    int code = GroupCode(row);
    std::string key = AccountKey(row);
    auto account = [&](bool reverse) { AddAccountRow(1, key, kItem, row.KNAME, row, true, reverse); };
    auto group = [&](const char* groupKey, const char* element, const char* label) {
      AddTotalRow(0, groupKey, element, label, row.RangeClosing, false);
    };
    // Material, labour, subcontract and overhead accounts are items at level 1. Code 5530 is
    // negated when it is on the debit side.
    if (In(code, 5500, 5520) || In(code, 5540, 5570) || code == 5600 || code == 5685 || code == 5700) account(false);
    else if (code == 5530) account(true);
    else if (code == 5580) group("5500000", "MaterialCost", "材料費");
    else if (code == 5680) group("5600000", "LaborCost", "労務費");
    else if (code == 5688) group("5680000", "SubcontractCost", "外注費");
    else if (code == 5780) group("5700000", "OverheadExpenses", "経費");
    else if (code == 5810) {
      // The opening work-in-process row gives both a level-0 total with its fixed label and an
      // item line for the account.
      group("5810000", "WorkProcessBeginningInventories", "期首仕掛品たな卸高");
      account(false);
    } else if (code == 5820) {
      // The closing work-in-process total is a non-item row, negated when it is on the debit side.
      // Its reversed item line follows.
      AddAccountRow(0, "5820000", "WorkProcessClosingInventories", "期末仕掛品たな卸高", row, false, true);
      account(true);
    } else if (code == 5880) {
      // Code 5880 becomes an item at level 0, directly under the statement element. A zero amount
      // drops it.
      AddTotalRow(0, key, kItem, row.KNAME, row.RangeClosing, true);
    }
  }
  OrderRows(CostStatementRows);
}

// ---- Appropriation of profit (medical corporations) ---------------------------------------------------

void THojinZeiDataMake::MakeAppropriation() {
  db::TDM& dm = db::DM();
  // What was read is kept whatever happens.
  fb::TransactionGuard guard(dm.IBTransactionDAT, fb::TransactionGuard::Unwind::Commit);
  TRiekiSyobunKeisansyoItemValue& a = Appropriation;
  a = {};
  Amount profit = Balances[19].RangeClosing;
  bool isProfit = profit >= Amount();
  // Facility settings pick the title and the heading by the sign of the profit. Their defaults are
  // created on the first read.
  std::string title = isProfit ? SisetText("タイトル＋(0)", "利益処分（案）") : SisetText("タイトル－(0)", "損失金処理（案）");
  std::string heading = isProfit ? SisetText("利益金処分＋(0)", "【利益処分額】") : SisetText("利益金処分－(0)", "【損失金処理額】");
  a.StatementTitle = Contains(title, "利益") ? "利益" : "損失";
  a.ApprovalDate.clear();
  a.UnappropriatedLine = {false, "当期未処分利益", FormatAmount(profit)};

  Amount reversals;
  a.ReversalLines[0] = {false, "任意積立金取崩額", ""};
  for (int k = 1; k <= 3; ++k) {
    Amount amount = SisetAmount(std::string("積立金取崩") + kFullDigits[k] + "￥(0)");
    a.ReversalLines[k] = {false, SisetText(std::string("積立金取崩") + kFullDigits[k] + "(0)", ""), FormatAmount(amount)};
    reversals += amount;
    if (!amount.IsZero()) a.ReversalLines[0].Present = true;
  }
  a.ReversalLines[0].LineAmount = FormatAmount(reversals);

  a.AppropriationLines[0] = {false, "利益処分額", ""};
  a.LossLines[0] = {false, "損失処理額", ""};
  // The heading decides which group takes the seven lines. The other group keeps only its header,
  // which is not Present, so it is not written.
  auto& lines = Contains(heading, "利益") ? a.AppropriationLines : a.LossLines;
  Amount total;
  for (int k = 1; k <= 7; ++k) {
    Amount amount = SisetAmount(std::string("利益金処分") + kFullDigits[k] + "￥(0)");
    lines[k] = {false, SisetText(std::string("利益金処分") + kFullDigits[k] + "(0)", ""), FormatAmount(amount)};
    total += amount;
    if (!amount.IsZero()) lines[0].Present = true;
  }
  lines[0].LineAmount = FormatAmount(total);

  const db::TAccInfoRec& info = db::AccInfo();
  // The general meeting's date parts are read leniently: any text that is not an integer gives 0,
  // and so no date.
  a.DirectorsDate = HeiseiDate(StrToIntDef(AccText("総会年", "0"), 0), StrToIntDef(AccText("総会月", "0"), 0),
                               StrToIntDef(AccText("総会日", "0"), 0));
  // There are six director lines: the first takes Yakumei title 0, the others title 1.
  for (int k = 1; k <= 6; ++k)
    a.DirectorList[static_cast<size_t>(k - 1)] = {info.Yakumei[k == 1 ? 0 : 1], AccText(std::string("理事") + kFullDigits[k], "")};
  // The parts are read in year, month, day order. The first part that is not an integer throws
  // before AuditorsDate is set.
  int auditYear = StrictInteger(AccText("監査年", "0"));
  int auditMonth = StrictInteger(AccText("監査月", "0"));
  int auditDay = StrictInteger(AccText("監査日", "0"));
  a.AuditorsDate = HeiseiDate(auditYear, auditMonth, auditDay);
  for (int k = 1; k <= 2; ++k)
    a.AuditorList[static_cast<size_t>(k - 1)] = {info.Yakumei[2], AccText(std::string("監査") + kFullDigits[k], "")};
  guard.Commit();
  ResultCode = 1;
}

// ---- Writing --------------------------------------------------------------------------------------------

void THojinZeiDataMake::WriteRows(TXmlSaveDoc& doc, const char* element, const std::vector<THojinZeiItemValue>& rows) {
  // Group slots start empty for every statement: a row deeper than any group written so far in this
  // statement goes under the statement itself, never under an element of an earlier statement.
  std::fill(slots_.begin() + 1, slots_.end(), XmlNode());
  // Level L rows go under slot L+1, and a non-item row of level L fills slot L+2. With a section
  // at 0, a total at 1 and an account at 2, the account lands in the total, and the total lands in
  // the section.
  slots_[1] = doc.AddNode(slots_[0], element);
  for (const auto& r : rows) {
    // Levels below 0 go under the statement element, and levels above 8 go under slot 9.
    size_t parentSlot = static_cast<size_t>(std::clamp(r.Level + 1, 1, 9));
    // A slot not yet filled in this statement falls straight back to the statement element, not to
    // a shallower group.
    XmlNode parent = slots_[parentSlot] ? slots_[parentSlot] : slots_[1];
    if (r.IsItem) {
      doc.AddTextNodeAttrs(parent, kItem, r.Amount, {{"Label", r.Label}});
      continue;
    }
    TXmlNodeAttrs attrs{{"Label", r.Label}};
    if (!r.Amount.empty()) attrs.push_back({"Amount", r.Amount});
    XmlNode node = doc.AddNodeAttrs(parent, r.NodeName, attrs);
    // Filling slot L+2 leaves the deeper slots as they were, so a later deeper row can still land
    // under an older group.
    if (r.Level + 2 < static_cast<int>(slots_.size())) slots_[static_cast<size_t>(r.Level + 2)] = node;
  }
}

void THojinZeiDataMake::WriteAppropriation(TXmlSaveDoc& doc) {
  const TRiekiSyobunKeisansyoItemValue& a = Appropriation;
  // The statement goes under DATA, so WriteData must have set slots_[0] first.
  XmlNode statement = doc.AddNode(slots_[0], "StatementAppropriationRetainedEarnings");
  doc.AddTextNode(statement, "StatementTitle", "", "", a.StatementTitle);
  doc.AddTextNode(statement, "StatementAppropriationRetainedEarningsAGMApprovalDate", "", "", a.ApprovalDate);
  XmlNode abstract = doc.AddNode(statement, "AppropriationUnappropriatedRetainedEarningsEndYearAbstract");
  XmlNode unappropriated = doc.AddNodeAttrs(abstract, "UnappropriatedRetainedEarningsEndYear",
                                            {{"Label", "当期未処分利益"}, {"Amount", a.UnappropriatedLine.LineAmount}});
  // Unappropriated profit appears both as the element's Amount attribute and as its single Item.
  doc.AddTextNodeAttrs(unappropriated, kItem, a.UnappropriatedLine.LineAmount, {{"Label", "当期未処分利益"}});
  auto group = [&](const char* element, const auto& lines) {
    // Groups whose header is not Present are left out. So are lines whose amount reads as zero or
    // fails to parse.
    if (!lines[0].Present) return;
    XmlNode node = doc.AddNodeAttrs(abstract, element, {{"Label", lines[0].LineLabel}, {"Amount", lines[0].LineAmount}});
    for (size_t k = 1; k < lines.size(); ++k) {
      if (Amount::Parse(lines[k].LineAmount).value_or(Amount()).IsZero()) continue;
      doc.AddTextNodeAttrs(node, kItem, lines[k].LineAmount, {{"Label", lines[k].LineLabel}});
    }
  };
  group("DispositionDeficit", a.LossLines);
  group("ReversalVoluntaryReserve", a.ReversalLines);
  group("Appropriations", a.AppropriationLines);

  XmlNode notes = doc.AddNode(statement, "StatementAppropriationRetainedEarningsNotesAbstract");
  XmlNode directors = doc.AddNode(notes, "DirectorsReportAbstract");
  doc.AddTextNode(directors, "DirectorsReportingDate", "", "", a.DirectorsDate);
  for (const auto& d : a.DirectorList) {
    // A director whose name is blank once spaces are removed gets no element.
    if (StripSpaces(d.OfficerName).empty()) continue;
    XmlNode node = doc.AddNode(directors, "Directors");
    doc.AddTextNode(node, "DirectorTitle", "", "", d.OfficerTitle);
    doc.AddTextNode(node, "DirectorName", "", "", d.OfficerName);
  }
  XmlNode auditors = doc.AddNode(notes, "AuditorsReportAbstract");
  doc.AddTextNode(auditors, "AuditorsReportingDate", "", "", a.AuditorsDate);
  for (const auto& d : a.AuditorList) {
    XmlNode node = doc.AddNode(auditors, "Auditors");
    if (StripSpaces(d.OfficerName).empty()) continue;
    doc.AddTextNode(node, "AuditorTitle", "", "", d.OfficerTitle);
    doc.AddTextNode(node, "AuditorName", "", "", d.OfficerName);
  }
}

// ---- Driver ---------------------------------------------------------------------------------------------

int32_t THojinZeiDataMake::MakeData(TXmlSaveDoc& doc) {
  // ResultCode stays 3 until a statement's rows are ordered or net assets report an inconsistency.
  ResultCode = 3;
  MakeBalanceSheet();
  MakeIncomeStatement();
  if (DataType == 1) {
    MakeCostStatement();
    if (NetAssetsFlag == 1) {
      // Inconsistent assignments: nothing at all is written.
      TNetAssetsResult r = AssignmentFile.empty() ? MakeNetAssetsChanges(Balances, SortIndex)
                                                  : MakeNetAssetsChanges(Balances, SortIndex, AssignmentFile);
      NetAssetsFlag = r.NetAssetsFlag;
      if (r.ResultCode == kNetAssetsInconsistent) return ResultCode = kNetAssetsInconsistent;
      NetAssetsItems = std::move(r.Items);
    }
    // The notes are read only when the template links them, and only then does this set the result
    // to 1.
    if (LoadNotes(NotesTemplate, NotesReader)) ResultCode = 1;
  } else if (DataType == 3) {
    MakeAppropriation();
  }
  WriteData(doc);
  return ResultCode;
}

void THojinZeiDataMake::WriteData(TXmlSaveDoc& doc) {
  // The slots are reset for each document, and slot 0 becomes the DATA root.
  slots_ = {};
  slots_[0] = doc.AddNode(XmlNode(), "DATA");
  WriteRows(doc, "BalanceSheet", BalanceSheetRows);
  WriteRows(doc, "IncomeStatement", IncomeStatementRows);
  WriteRows(doc, "ScheduleCostGoodsManufactured", CostStatementRows);
  if (DataType == 1 && NetAssetsFlag == 1) WriteNetAssetsChanges(doc, slots_[0], NetAssetsItems);
  // Notes follow the net asset changes in DATA; WriteNotes itself checks the template.
  if (DataType == 1) WriteNotes(doc, slots_[0], NotesTemplate, NotesReader, LineList);
  if (DataType == 3) WriteAppropriation(doc);
}

}  // namespace rendo
