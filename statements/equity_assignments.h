// The equity statement's assignment model: the tax-filing product's fixed item and reason lists, the
// rule of which reasons go with which items, the data set's equity accounts and change reasons, and
// their assignments kept in KrRendo.ini.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

// The last entry of both lists: "do not assign".
inline constexpr const char* kNoAssignment = "※※　割り当てしない　※※";
inline constexpr int kItemNoAssignment = 75;
inline constexpr int kReasonNoAssignment = 109;

// The section of KrRendo.ini and its keys.
inline constexpr const char* kAssignmentSection = "HJ_株主資本等変動計算書";
inline constexpr const char* kSakuseiKubunKey = "SakuseiKubun";
inline constexpr const char* kAccountKeyPrefix = "HJ21_Kamoku_";
inline constexpr const char* kReasonKeyPrefix = "HJ21_Jiyuu_";

// The load errors' box texts: the prefix, the error's message, then "\r\r".
inline constexpr const char* kDatabaseErrorPrefix = "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r";
inline constexpr const char* kExceptionErrorPrefix = "例外エラー\r";

// The account list starts with this many entries (and grows past it).
inline constexpr int kAccountListSize = 50;

// The equity items and change reasons of the tax-filing product; a position is an AssignedIndex.
extern const std::array<const char*, 76> ItemNames;
extern const std::array<const char*, 110> ReasonNames;

// Position of a name in its list; -1 when it is not there.
int ItemIndex(std::string_view name);
int ReasonIndex(std::string_view name);

// An item that accepts every change reason.
bool IsFreeItem(std::string_view itemName);
// Whether the reason may be assigned together with the item: always for a free item; otherwise only
// the pairs of the product's table. A reason outside ReasonNames, or "do not assign", allows no item.
bool IsValidCombination(std::string_view itemName, std::string_view reasonName);

// The text without half-width and full-width spaces.
std::string WithoutSpaces(std::string_view text);

// One assignable account or change reason.
struct THojinZeiWariateItem {
  std::string Code;          // accounts: KGROUP + SUBREC ("3100", 2 → "31002"); reasons: REC
  std::string SourceName;    // accounts: the statement line's name without spaces; reasons: JIYUU
  std::string AssignedName;  // empty until assigned
  int32_t AssignedIndex = -1;  // into ItemNames / ReasonNames; -1 unassigned
  std::string GroupSeqCode;  // accounts: KGROUP + the entry's position within its KGROUP (from 1)
  std::string GroupCode;     // accounts: KGROUP
  int32_t SubRec = 0;        // accounts: SUBREC
};

class THojinZeiKabunusiSihonHendouKeisansyo {
 public:
  int32_t SakuseiKubun = 1;  // 1 build the statement, 0 do not
  std::vector<THojinZeiWariateItem> AccountItems;
  std::vector<THojinZeiWariateItem> ChangeReasons;

  // The data set's statement lines of groups 3000..3999 that accounts in use are printed on, in
  // KGROUP, SUBREC order, named by the line or else by its first account. Runs in IBTransactionDAT of
  // the connected data set (started and committed here when not active). A failure is shown in an
  // error box and gives false; the list then holds what was read, padded to 50 empty entries.
  bool LoadAccountItems();
  // The change reasons in use (non-empty JIYUU) in SORTKEY order; failures as above.
  bool LoadChangeReasons();
  // The error box's text of the last load that failed.
  std::string LoadFailure;

  // Reads SakuseiKubun (1 when missing or not a number) and the assigned names of KrRendo.ini; a
  // name found in its list assigns the entry, any other value is ignored. A file that cannot be read
  // raises EIniError; a text that is not CP932 raises ECodecError.
  void LoadAssignments(const std::string& iniPath);
  // Writes SakuseiKubun and the names of the assigned entries; keys of unassigned entries are left
  // as they are. Raises EIniError.
  void SaveAssignments(const std::string& iniPath) const;

  // What the assignment page does when it shows the lists: an entry without a name gets "do not
  // assign", then the list entry that its name (without spaces) equals, when there is one; reasons
  // printed as a net loss or with 金額 match 当期純利益.
  void ApplyAutomaticMatching();
  // The page's check with SakuseiKubun 1: the refusal of the first unassigned account, else of the
  // first unassigned reason; empty when every entry is assigned.
  std::string AssignmentRefusal() const;
};

}  // namespace rendo
