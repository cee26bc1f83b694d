/*
 * Holds the equity statement's fixed name lists, whose positions are the AssignedIndex values, and
 * a reason-by-item table of allowed pairs. It also loads the data set's equity accounts and change
 * reasons through RunLoad, which shows any std::exception in a box and keeps its text in
 * LoadFailure. LoadAssignments only assigns entries already loaded, matched by Code, so it has to
 * follow both loads.
 */
#include "statements/equity_assignments.h"

#include <bitset>
#include <functional>
#include <initializer_list>
#include <utility>

#include "db/data_module.h"
#include "platform/ini_file.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "statements/data_access.h"

namespace rendo {

// Position 75, the last, is kNoAssignment. Inserting or reordering a name shifts every later
// position and with it the meaning of CombinationTable and IsFreeItem; the INI file stores names,
// not positions.
const std::array<const char*, 76> ItemNames = {
    "資本金", "資本準備金", "国庫等補助金", "指定寄付金", "その他資本剰余金", "資本準備金減少額", "保険差益積立金",
    "資本剰余金合計", "利益準備金", "代替基金", "積立金", "自由貿易地域投資損失準備金", "創業中小企業投資損失準備金",
    "金属鉱業等鉱害防止準備金", "特定災害防止準備金", "特定都市鉄道整備準備金", "ガス熱量変更償却準備金",
    "電子計算機買戻損失準備金", "使用済核燃料再処理準備金", "原子力発電施設解体準備金", "異常危険準備金",
    "特別修繕準備金", "探鉱準備金", "海外探鉱準備金", "農用地利用集積準備金", "再評価積立金", "退職給付積立金",
    "公害防止準備金", "減債積立金", "中間配当積立金", "配当平均積立金", "事業拡張積立金", "偶発損失積立金",
    "自家保険積立金", "固定資産圧縮積立金", "固定資産圧縮特別勘定積立金", "特別償却準備金", "プログラム等準備金",
    "海外投資等損失準備金", "研究開発積立金", "配当積立金", "配当準備金", "配当準備積立金", "配当引当積立金",
    "退職給与積立金", "退職積立金", "退職手当積立金", "退職慰労積立金", "役員退職積立金", "圧縮記帳積立金",
    "圧縮積立金", "土地圧縮積立金", "建物圧縮積立金", "不動産圧縮積立金", "資産圧縮積立金", "償却資産圧縮積立金",
    "買換資産圧縮積立金", "買換資産積立金", "特別償却積立金", "特別積立金", "任意積立金", "別途積立金",
    "繰越利益剰余金", "利益剰余金合計", "自己株式", "株主資本合計", "その他有価証券評価差額金", "繰延ヘッジ損益",
    "土地再評価差額金", "為替換算調整勘定", "評価・換算差額等合計", "新株予約権", "少数株主持分", "基金",
    "純資産合計", kNoAssignment};

// Position 109, the last, is kNoAssignment; CombinationTable's rows are indexed by these
// positions.
const std::array<const char*, 110> ReasonNames = {
    "新株の発行", "新株の発行(新株予約権の行使)", "剰余金(その他資本剰余金)の配当", "剰余金の配当",
    "剰余金の配当(適用初年度)", "自己株式の取得", "自己株式の処分", "自己株式の消却", "当期純利益",
    "合併による増加", "会社分割による増加", "株式交換による増加", "株式移転による増加", "分割型の会社分割による減少",
    "資本金から準備金への振替", "資本金から剰余金への振替", "準備金から資本金への振替", "準備金から剰余金への振替",
    "減資", "欠損填補", "資本準備金の取崩", "役員賞与", "利益処分", "利益準備金の積立", "利益準備金の取崩",
    "配当平均積立金の積立", "配当平均積立金の取崩", "固定資産圧縮積立金の積立", "固定資産圧縮積立金の取崩",
    "固定資産圧縮積立金の積立(適用初年度)", "固定資産圧縮積立金の取崩(適用初年度)", "固定資産圧縮特別勘定積立金の積立",
    "固定資産圧縮特別勘定積立金の取崩", "特別償却準備金の積立", "特別償却準備金の取崩", "特別償却準備金の積立(適用初年度)",
    "特別償却準備金の取崩(適用初年度)", "プログラム等準備金の取崩", "海外投資等損失準備金の積立",
    "海外投資等損失準備金の取崩", "研究開発積立金の積立", "研究開発積立金の取崩", "配当積立金の積立", "配当積立金の取崩",
    "配当準備金の積立", "配当準備金の取崩", "配当準備積立金の積立", "配当準備積立金の取崩", "配当引当積立金の積立",
    "配当引当積立金の取崩", "退職給与積立金の積立", "退職給与積立金の取崩", "退職積立金の積立", "退職積立金の取崩",
    "退職手当積立金の積立", "退職手当積立金の取崩", "退職慰労積立金の積立", "退職慰労積立金の取崩",
    "役員退職積立金の積立", "役員退職積立金の取崩", "圧縮記帳積立金の積立", "圧縮記帳積立金の取崩", "圧縮積立金の積立",
    "圧縮積立金の取崩", "土地圧縮積立金の積立", "土地圧縮積立金の取崩", "建物圧縮積立金の積立", "建物圧縮積立金の取崩",
    "不動産圧縮積立金の積立", "不動産圧縮積立金の取崩", "資産圧縮積立金の積立", "資産圧縮積立金の取崩",
    "償却資産圧縮積立金の積立", "償却資産圧縮積立金の取崩", "買換資産圧縮積立金の積立", "買換資産圧縮積立金の取崩",
    "買換資産積立金の積立", "買換資産積立金の取崩", "特別償却積立金の積立", "特別償却積立金の取崩", "特別積立金の積立",
    "特別積立金の取崩", "任意積立金の積立", "任意積立金の取崩", "別途積立金の積立", "別途積立金の取崩",
    "土地再評価差額金の取崩", "その他有価証券の売却による増減", "その他有価証券の減損処理による増減",
    "純資産の部に直接計上されたその他有価証券評価差額金の増減", "連結子会社の増資による持分の増減",
    "ヘッジ対象の損益認識による増減", "ヘッジ会計の終了による増減", "純資産の部に直接計上された繰延ヘッジ損益の増減",
    "在外連結子会社等の株式の売却による増減", "連結範囲の変動に伴う為替換算調整勘定の増減",
    "純資産の部に直接計上された為替換算調整勘定の増減", "新株予約権の発行", "新株予約権の取得", "新株予約権の行使",
    "新株予約権の失効", "自己新株予約権の消却", "自己新株予約権の処分", "連結子会社の増加による少数株主持分の増減",
    "連結子会社の減少による少数株主持分の増減", "連結子会社株式の取得による持分の増減",
    "連結子会社株式の売却による持分の増減", "少数株主利益", "株主資本以外の項目の当期変動額(純額)", kNoAssignment};

namespace {

// An exact byte comparison where the first match wins; callers that ignore spaces strip them
// before calling.
template <size_t N>
int IndexIn(const std::array<const char*, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

struct Range {
  int from, to;  // both included
  Range(int single) : from(single), to(single) {}  // NOLINT: a single number reads as a range
  Range(int f, int t) : from(f), to(t) {}
};
using Ranges = std::initializer_list<Range>;

using ItemSet = std::bitset<ItemNames.size()>;

// For each change reason, the items (other than the free ones) it may be assigned with.
const std::array<ItemSet, ReasonNames.size()>& CombinationTable() {
  // Built once, on the first call, as a function-local static; each row is a bitset over ItemNames
  // positions.
  static const auto table = [] {
    std::array<ItemSet, ReasonNames.size()> t{};
    auto allow = [&t](Ranges reasons, Ranges items) {
      for (Range r : reasons)
        for (int reason = r.from; reason <= r.to; ++reason)
          for (Range i : items)
            for (int item = i.from; item <= i.to; ++item) t[static_cast<size_t>(reason)].set(static_cast<size_t>(item));
    };
    // In these lists a bare number is a single reason or item, and an inner brace pair is an
    // inclusive span. So {0, 14, 16} means reasons 0, 14 and 16, and {17, 20} below is two
    // reasons, not 17 through 20.
    allow({0, 14, 16}, {{0, 1}, 7, 65, 74});
    allow({1}, {{0, 1}, 7, 65, 71, 74});
    allow({2}, {4, 7, 65, 71, 74});
    allow({3}, {8, {62, 63}, 65, 72, 74});
    allow({4, 8, 21}, {{62, 63}, 65, 74});
    allow({5}, {{64, 65}, 74});
    // Example: reasons 6 and 7 (自己株式の処分, 自己株式の消却) get items 4, 7, 62, 63, 64, 65 and 74, so 自己株式
    // (64) may go with either reason.
    allow({{6, 7}}, {4, 7, {62, 65}, 74});
    allow({{9, 13}}, {{0, 1}, 4, {7, 8}, {62, 63}, 65, 74});
    allow({15}, {0, 4, 7, 65, 74});
    allow({17, 20}, {1, 4, 7, 65, 74});
    allow({18}, {0, 4, 7, {62, 63}, 65, 74});
    allow({19}, {1, 4, 7, {62, 63}, 65, 74});
    allow({22}, {{61, 63}, 65, 74});
    allow({{23, 24}}, {8, {62, 63}, 65, 74});
    // From here, most rows pair a reserve's set-aside and reversal reasons with that reserve's own
    // item and with 繰越利益剰余金 (62).
    allow({{25, 26}}, {30, 62});
    allow({{27, 30}}, {34, 62});
    allow({{31, 32}}, {35, 62});
    allow({{33, 36}}, {36, 62});
    allow({37}, {37, 62});
    allow({{38, 39}}, {38, 62});
    allow({{40, 41}}, {39, 62});
    allow({{42, 43}}, {40, 62});
    allow({{44, 45}}, {41, 62});
    allow({{46, 47}}, {42, 62});
    allow({{48, 49}}, {43, 62});
    allow({{50, 51}}, {44, 62});
    allow({{52, 53}}, {45, 62});
    allow({{54, 55}}, {46, 62});
    allow({{56, 57}}, {47, 62});
    allow({{58, 59}}, {48, 62});
    allow({{60, 61}}, {49, 62});
    allow({{62, 63}}, {50, 62});
    allow({{64, 65}}, {51, 62});
    allow({{66, 67}}, {52, 62});
    allow({{68, 69}}, {53, 62});
    allow({{70, 71}}, {54, 62});
    allow({{72, 73}}, {55, 62});
    allow({{74, 75}}, {56, 62});
    allow({{76, 77}}, {57, 62});
    allow({{78, 79}}, {58, 62});
    allow({{80, 81}}, {59, 62});
    allow({{82, 83}}, {60, 62});
    allow({{84, 85}}, {{61, 62}});
    allow({86}, {{62, 63}, 65, 68, 70, 74});
    allow({87, {89, 90}}, {66, 70, 72, 74});
    allow({88}, {66, 70, 74});
    allow({{91, 93}}, {67, 70, 74});
    allow({{94, 96}}, {{69, 70}, 74});
    allow({{97, 102}}, {71, 74});
    allow({{103, 107}}, {72, 74});
    allow({108}, {{66, 72}, 74});
    // 109, "do not assign": no item.
    return t;
  }();
  return table;
}

// Runs a load in IBTransactionDAT (started and committed here when not active, also after an
// error). A failure is shown in its error box and gives false.
// False after the error's box, whose text failure receives.
bool RunLoad(const std::function<void()>& load, std::string& failure) {
  try {
    InDataTransaction(load);
    return true;
  } catch (const std::exception& e) {
    // Only fb::EFbError gets the database prefix and every other std::exception the exception
    // prefix; an exception not derived from std::exception is not caught.
    bool database = dynamic_cast<const fb::EFbError*>(&e) != nullptr;
    // LoadFailure is written only here, so a later successful load leaves the text of the earlier
    // failure in place.
    failure = std::string(database ? kDatabaseErrorPrefix : kExceptionErrorPrefix) + e.what() + "\r\r";
    ShowMessageBox(MsgType::Error, MsgButtons::Ok, failure);
    return false;
  }
}

}  // namespace

int ItemIndex(std::string_view name) { return IndexIn(ItemNames, name); }
int ReasonIndex(std::string_view name) { return IndexIn(ReasonNames, name); }

bool IsFreeItem(std::string_view itemName) {
  static const ItemSet free = [] {
    ItemSet s;
    // The free items are 2, 3, 5, 6, 9, 10 to 29, 31 to 33, 73 and 75 (kNoAssignment);
    // CombinationTable sets no bit for any of them.
    for (int i : {2, 3, 5, 6, 9, 31, 32, 33, 73, 75}) s.set(static_cast<size_t>(i));
    for (int i = 10; i <= 29; ++i) s.set(static_cast<size_t>(i));
    return s;
  }();
  int i = ItemIndex(itemName);
  return i >= 0 && free.test(static_cast<size_t>(i));
}

bool IsValidCombination(std::string_view itemName, std::string_view reasonName) {
  // This check runs before the reason lookup, so a free item passes with any reason text. Example:
  // 資本金 (0) with 新株の発行 (0) is true, because row 0 holds items 0, 1, 7, 65 and 74; with 当期純利益 (8)
  // it is false.
  if (IsFreeItem(itemName)) return true;
  int reason = ReasonIndex(reasonName);
  int item = ItemIndex(itemName);
  if (reason < 0 || item < 0) return false;
  return CombinationTable()[static_cast<size_t>(reason)].test(static_cast<size_t>(item));
}

// Only U+0020 and the ideographic space U+3000 are removed; tabs and other whitespace stay.
std::string WithoutSpaces(std::string_view text) {
  return ReplaceAll(ReplaceAll(std::string(text), " ", ""), "　", "");
}

bool THojinZeiKabunusiSihonHendouKeisansyo::LoadAccountItems() {
  // Clearing first means a failed load leaves only the lines read before the error.
  AccountItems.clear();
  bool loaded = RunLoad([this] {
    // The fallback name is the KNAME of the first row returned for the line, a query with no USE
    // filter and no ORDER BY.
    auto names = DataQuery(
        "SELECT K.KNAME FROM KAMOKUMST K\n"
        "INNER JOIN EXTERKS KS ON (K.EXT1_KS = KS.REC)\n"
        "WHERE (KS.KGROUP=:KGROUP AND KS.SUBREC=:SUBREC)");
    auto list = DataQuery(
        "SELECT DISTINCT KS.KGROUP,KS.SUBREC,KS.KNAME1 FROM KAMOKUMST K\n"
        "INNER JOIN EXTERKS KS ON (K.EXT1_KS = KS.REC)\n"
        "WHERE (KS.KGROUP>='3000' AND KS.KGROUP<'4000') AND (K.USE=1)\n"
        "ORDER BY KS.KGROUP,KS.SUBREC");
    std::string lastGroup;
    int position = 1;
    for (list->Open(); !list->Eof(); list->Next()) {
      std::string group = list->FieldByName("KGROUP").AsString();
      int32_t subRec = list->FieldByName("SUBREC").AsInteger();
      std::string name = WithoutSpaces(list->FieldByName("KNAME1").AsString());
      if (name.empty()) {
        names->SetParam("KGROUP", group);
        names->SetParam("SUBREC", int64_t{subRec});
        names->Open();
        if (!names->Eof()) name = WithoutSpaces(names->FieldByName("KNAME").AsString());
        names->Close();
      }
      // A line still without a name is dropped and uses up no position.
      if (name.empty()) continue;
      // The position restarts at 1 for each new KGROUP, and only kept rows update lastGroup.
      // Example: (3100,1,A), (3100,2,no name), (3100,3,B), (3200,1,C) give Codes 31001, 31003,
      // 32001 and GroupSeqCodes 31001, 31002, 32001.
      if (AccountItems.empty() || group != lastGroup) position = 1;
      lastGroup = group;
      THojinZeiWariateItem item;
      item.Code = group + std::to_string(subRec);
      item.SourceName = name;
      item.GroupSeqCode = group + std::to_string(position++);
      item.GroupCode = group;
      item.SubRec = subRec;
      AccountItems.push_back(std::move(item));
    }
    list->Close();
  }, LoadFailure);
  // Padding happens only after a failure: default entries (empty names, AssignedIndex -1) are
  // added up to 50 after what was read. A successful load of 3 lines stays at 3.
  if (!loaded && AccountItems.size() < kAccountListSize) AccountItems.resize(kAccountListSize);
  return loaded;
}

bool THojinZeiKabunusiSihonHendouKeisansyo::LoadChangeReasons() {
  ChangeReasons.clear();
  return RunLoad([this] {
    auto q = DataQuery(
        "SELECT COUNT(REC) AS RECCNT FROM KES_HENDOUKEISAN\n"
        "WHERE (JIYUU<>'')");
    q->Open();
    int64_t count = q->FieldByName("RECCNT").AsInt64();
    q->Close();
    ChangeReasons.resize(static_cast<size_t>(count));
    // With a count of zero the list stays empty, and InDataTransaction still commits.
    if (count == 0) return;
    q->SetSQL(
        "SELECT REC,SORTKEY,JIYUU FROM KES_HENDOUKEISAN\n"
        "WHERE (JIYUU<>'')\n"
        "ORDER BY SORTKEY");
    size_t i = 0;
    for (q->Open(); !q->Eof(); q->Next(), ++i) {
      // A reason added between the count and the list is kept too.
      if (i == ChangeReasons.size()) ChangeReasons.emplace_back();
      THojinZeiWariateItem& r = ChangeReasons[i];
      r.Code = std::to_string(q->FieldByName("REC").AsInt64());
      r.SourceName = q->FieldByName("JIYUU").AsString();
    }
    q->Close();
    // This trims the list when fewer rows came back than were counted; for example, 5 counted and
    // 4 listed leave 4.
    ChangeReasons.resize(i);
  }, LoadFailure);
}

void THojinZeiKabunusiSihonHendouKeisansyo::LoadAssignments(const std::string& iniPath) {
  IniFile ini(iniPath);
  SakuseiKubun = ini.ReadInteger(kAssignmentSection, kSakuseiKubunKey, 1);
  auto assign = [&ini](std::vector<THojinZeiWariateItem>& entries, const char* prefix, int (*indexOf)(std::string_view),
                       auto& names) {
    for (auto& e : entries) {
      // The key is the prefix plus the entry's Code, e.g. HJ21_Kamoku_31001. The stored name must
      // equal a list name exactly, spaces included, and a miss leaves the entry as it was.
      int i = indexOf(ini.ReadString(kAssignmentSection, prefix + e.Code));
      if (i < 0) continue;
      // The list's own text is stored rather than the INI text, so AssignedName and AssignedIndex
      // always agree.
      e.AssignedName = names[static_cast<size_t>(i)];
      e.AssignedIndex = i;
    }
  };
  assign(AccountItems, kAccountKeyPrefix, ItemIndex, ItemNames);
  assign(ChangeReasons, kReasonKeyPrefix, ReasonIndex, ReasonNames);
}

void THojinZeiKabunusiSihonHendouKeisansyo::SaveAssignments(const std::string& iniPath) const {
  IniFile ini(iniPath);
  ini.BeginUpdate();
  ini.WriteInteger(kAssignmentSection, kSakuseiKubunKey, SakuseiKubun);
  auto write = [&ini](const std::vector<THojinZeiWariateItem>& entries, const char* prefix, const auto& names) {
    // "Do not assign" (75 or 109) is written as kNoAssignment, which LoadAssignments finds again.
    // An index outside the list makes at() throw std::out_of_range.
    for (const auto& e : entries)
      if (e.AssignedIndex != -1) ini.WriteString(kAssignmentSection, prefix + e.Code, names.at(static_cast<size_t>(e.AssignedIndex)));
  };
  write(AccountItems, kAccountKeyPrefix, ItemNames);
  write(ChangeReasons, kReasonKeyPrefix, ReasonNames);
  ini.EndUpdate();
}

void THojinZeiKabunusiSihonHendouKeisansyo::ApplyAutomaticMatching() {
  auto match = [](std::vector<THojinZeiWariateItem>& items, int none, auto indexOf, auto nameOf) {
    for (auto& item : items) {
      // An entry with any non-space name keeps it, so names from LoadAssignments win; a name of
      // spaces only is matched again. Every other entry ends up with at least kNoAssignment.
      if (!WithoutSpaces(item.AssignedName).empty()) continue;
      item.AssignedName = kNoAssignment;
      item.AssignedIndex = none;
      int found = indexOf(nameOf(WithoutSpaces(item.SourceName)));
      if (found >= 0) {
        item.AssignedIndex = found;
        item.AssignedName = none == kItemNoAssignment ? ItemNames[static_cast<size_t>(found)]
                                                      : ReasonNames[static_cast<size_t>(found)];
      }
    }
  };
  match(AccountItems, kItemNoAssignment, ItemIndex, [](std::string n) { return n; });
  match(ChangeReasons, kReasonNoAssignment, ReasonIndex, [](std::string n) {
    // Example: a reason named 当期 純損失 is stripped to 当期純損失, mapped to 当期純利益, and gets index 8.
    return n == "当期純損失" || n == "当期純利益金額" || n == "当期純損失金額" ? std::string("当期純利益") : n;
  });
}

std::string THojinZeiKabunusiSihonHendouKeisansyo::AssignmentRefusal() const {
  auto refusal = [](const std::vector<THojinZeiWariateItem>& items, const char* list) -> std::string {
    // Only an exactly empty name is refused. A name of spaces passes here, although
    // ApplyAutomaticMatching treats it as unassigned.
    for (const auto& item : items)
      if (item.AssignedName.empty())
        return std::string(list) + "\"" + WithoutSpaces(item.SourceName) + "\"の割り当てが行われていません。\r\r" +
               "全ての項目を割り当ててから[次へ]をｸﾘｯｸしてください。\r";
    return "";
  };
  std::string text = refusal(AccountItems, "[勘定科目]リストで");
  return text.empty() ? refusal(ChangeReasons, "[変動事由]リストで") : text;
}

}  // namespace rendo
