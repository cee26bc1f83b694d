// The typed key-value registers: ACCREG of the data set, SYSREG of the system database, and the
// installation rows SYSTEMINI.
#pragma once

#include <cstdint>
#include <map>
#include <vector>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/amount.h"
#include "platform/dates.h"

namespace rendo::db {

// The register types by their stored names.
inline constexpr const char* kTypeText = "文字";
inline constexpr const char* kTypeBool = "論理";
inline constexpr const char* kTypeDate = "日付";
inline constexpr const char* kTypeInteger = "整数";
inline constexpr const char* kTypeCurrency = "金額";
inline constexpr const char* kTypeReal = "実数";

using RegValue = std::variant<std::string, bool, int64_t, double, Amount, Date>;

// A register text that does not convert to the type asked for.
class ERegisterConversion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text as the type reads it; an unknown type gives the text "Data Type Error". forAccReg: the
// data set's register (booleans in any letter case, reals allowed).
RegValue ConvertRegisterText(const std::string& text, const std::string& type, bool forAccReg);
// The stored text form of a value.
std::string RegisterText(const RegValue& value);

// ACCREG of the connected data set. A missing entry is stored with its default and returned; an empty
// stored text reads as one blank. Errors propagate.
RegValue GetAccReg(const std::string& group, const std::string& key, const std::string& type, const std::string& def);
void PutAccReg(const std::string& group, const std::string& key, const std::string& type, const RegValue& value);
void DeleteAccReg(const std::string& group, const std::string& key);

// While one lives on this thread, GetAccReg answers the keys of its groups from one read of their rows
// (made at once, in the data set's transaction, which is active for as long as it lives) instead of a
// read per key; a key without a row is read and stored as always, and a key written or deleted is read
// again. Errors of the read propagate.
class AccRegGroupsRead {
 public:
  explicit AccRegGroupsRead(const std::vector<std::string>& groups);
  ~AccRegGroupsRead();
  AccRegGroupsRead(const AccRegGroupsRead&) = delete;
  AccRegGroupsRead& operator=(const AccRegGroupsRead&) = delete;
  const std::string* Find(const std::string& group, const std::string& key) const;
  void Forget(const std::string& group, const std::string& key);

 private:
  std::vector<std::string> groups_;
  std::map<std::pair<std::string, std::string>, std::string> texts_;
  AccRegGroupsRead* outer_;
};

// SYSREG of the system database, keyed by operator code. Failures are reported and give the default
// (reading) or nothing (writing).
RegValue funcGetSysReg(const std::string& key, const std::string& type, int32_t opCode, const std::string& def);
void funcPutSysReg(const std::string& key, const std::string& type, int32_t opCode, const RegValue& value);

struct TSysIniRec {
  int32_t Rec = 0;
  int32_t Reserve1 = 0, Reserve2 = 0, Reserve3 = 0, Reserve4 = 0, Reserve5 = 0;
  std::string SStr;
};
// True when the row exists (read) / was written.
bool GetSysIni(TSysIniRec& rec);
bool SetSysIni(const TSysIniRec& rec);

}  // namespace rendo::db
