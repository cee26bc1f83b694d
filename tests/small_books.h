// Hand-made books for the balance engine's tests: a data database with the schema and its summary
// rows, a few accounts, openings and journal lines written in a few lines of a test, then opened as
// the data module's data set.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "balance/balance_loader.h"
#include "db/firebird/fb.h"
#include "platform/messages.h"
#include "tests/test_support.h"

namespace rendo::test {

struct BookSettings {
  int dataType = 1;  // 1 corporation, 3 medical corporation (with codeType 1: the facility form)
  int codeType = 1;
  Date kishu = *Date::Encode(2024, 4, 1), kimatu = *Date::Encode(2025, 3, 31), kaisi = *Date::Encode(2024, 4, 1);
  int sime = 99;
  int kaisiNo = 1;
  std::array<std::string, 6> genkaHword{"", "", "材料費", "労務費", "製造経費", "外注加工費"};
};

class SmallBooks {
 public:
  explicit SmallBooks(const BookSettings& settings = {});
  ~SmallBooks();

  // An account placed at `group` (GROUPM1 and the facility form's GROUPM3) and summed at `sumGroup`
  // (GROUPM2; the same group when empty). Balance-sheet accounts are those below "4000".
  void Account(const std::string& kcode, const std::string& name, const std::string& group, int side,
               const std::string& sumGroup = "");
  // Opening balance in the account's own direction.
  void Opening(const std::string& kcode, int64_t yen, const std::string& facility = "");
  // A journal line of a period; `tax` contained in the amount on side 1 (debit) or 2 (credit).
  void Line(int period, const std::string& debit, const std::string& credit, int64_t yen, int64_t tax = 0,
            int taxSide = 0, const std::string& facility = "");
  // Debits and credits of a period before bookkeeping started (mid-year start).
  void Carried(const std::string& kcode, int period, int64_t debit, int64_t credit);
  void SystemAccount(const std::string& name, const std::string& kcode);
  void Register(const std::string& group, const std::string& key, const std::string& type, const std::string& text);
  void Facility(const std::string& code, const std::string& name, int kind);
  void Exec(const std::string& sql, const std::vector<std::pair<std::string, fb::Value>>& params = {});

  // Commits what was written; the first call also opens the books as the data module's data set and
  // loads their basic information. The data module must exist.
  void Open();
  const std::string& Path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  BookSettings settings_;
  fb::Database db_;
  std::unique_ptr<fb::Transaction> t_;
  std::map<std::string, int> subrec_;
  int mstrec_ = 100;
};

// Whole yen, and a share in percent with one decimal, as the table holds them.
inline Amount Y(int64_t yen) { return Amount::FromYen(yen); }
inline Amount Pct(double percent) { return Amount::FromRaw(static_cast<int64_t>(percent * 10) * 1000); }
// The leaf row of an account in the table of the open data set's kind; raises when there is none.
const balance::TBALANCE& Leaf(const balance::TZaimuDataLoad& t, const std::string& kcode);

// LoadZaimuData from the first cell of a twelve-month year to endCell (15: the full year).
std::unique_ptr<balance::TZaimuDataLoad> LoadYear(int taxMode, int endCell = 15, int jigyou = 0);

// The process-wide values the engine reads, a data module and a scripted message service for one test;
// the application's parent folder (where the error logs go) is a temporary folder.
class EngineEnvironment : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string LogDir() const { return logs_.Path(); }

  TempDir logs_;
  std::shared_ptr<ScriptedMessageService> boxes_ = std::make_shared<ScriptedMessageService>();
};

// A fixture whose books are written once per test suite: Books::Settings() and Books::Write(SmallBooks&).
template <typename Books>
class SharedBooks : public EngineEnvironment {
 protected:
  static void SetUpTestSuite() {
    books_ = new SmallBooks(Books::Settings());
    Books::Write(*books_);
  }
  static void TearDownTestSuite() {
    delete books_;
    books_ = nullptr;
  }
  void SetUp() override {
    EngineEnvironment::SetUp();
    books_->Open();
  }

  static inline SmallBooks* books_ = nullptr;
};

}  // namespace rendo::test
