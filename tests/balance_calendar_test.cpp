// The fiscal calendar, the period selector's model and the era table.
#include <gtest/gtest.h>

#include "app/system_def.h"
#include "balance/period_selector.h"
#include "balance/japanese_calendar.h"
#include "db/data_module.h"
#include "tests/test_support.h"
#include "standin/installation.h"

namespace rendo::balance {
namespace {

Date D(int y, int m, int d) { return *Date::Encode(y, m, d); }

std::string Labels(const TxKikanPanel16& p) {
  std::string s;
  for (int c = 0; c < 16; ++c) {
    if (!p.CellVisible(c)) continue;
    if (!s.empty()) s += ' ';
    s += p.CellLabel(c);
  }
  return s;
}

TEST(FiscalCalendar, ClosingDatesOfMonths) {
  struct Case {
    int k, closingDay;
    Date start, expected;
  } cases[] = {
      {0, 99, D(2024, 4, 1), D(2024, 4, 30)},   {10, 99, D(2024, 4, 1), D(2025, 2, 28)},
      {10, 99, D(2023, 4, 1), D(2024, 2, 29)},  // leap-year February
      {0, 20, D(2024, 4, 21), D(2024, 5, 20)},  // a start after the closing day closes next month
      {0, 20, D(2024, 4, 25), D(2024, 5, 20)},  {11, 20, D(2024, 3, 21), D(2025, 3, 20)},
      {0, 20, D(2024, 4, 1), D(2024, 4, 20)},   {3, 0, D(2024, 4, 1), D(2024, 4, 1)},   // invalid day
      {3, 29, D(2024, 4, 1), D(2024, 4, 1)},    {3, 100, D(2024, 4, 1), D(2024, 4, 1)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MonthClosingDate(c.k, c.closingDay, c.start), c.expected) << c.k << " " << c.closingDay;
  EXPECT_EQ(AddMonthsClamped(1, D(2024, 1, 31)), D(2024, 2, 29));
  EXPECT_EQ(MonthOffset(99, D(2025, 3, 31), D(2024, 4, 1)), 11);
  EXPECT_EQ(ClosingSlotAfter(99, D(2025, 3, 31), D(2024, 4, 1)), 15);
  EXPECT_EQ(ClosingSlotAfter(99, D(2024, 11, 30), D(2024, 4, 1)), 10);  // eight months
  for (auto [m, slot] : {std::pair{1, 0}, {3, 2}, {4, 4}, {6, 6}, {7, 8}, {9, 10}, {10, 12}, {12, 14}, {0, 0}, {13, 0}})
    EXPECT_EQ(MonthToSlot(m), slot) << m;
  for (auto [g, period] : {std::pair{0, 1}, {2, 3}, {3, 5}, {8, 11}, {11, 15}, {12, -1}, {-1, -1}})
    EXPECT_EQ(PeriodNoOfOffset(g), period) << g;
}

TEST(PeriodSelector, AprilStartTwelveMonths) {
  TxKikanPanel16 p;
  p.SetKikanDates(99, D(2024, 4, 1), D(2025, 3, 31), D(2024, 4, 1));
  EXPECT_EQ(Labels(p), "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決");
  EXPECT_EQ(p.LastNo(), 15);
  EXPECT_EQ(p.Stno(), 0);
  EXPECT_EQ(p.Edno(), 15);
}

TEST(PeriodSelector, AnEightMonthYearEndsOnCellTen) {
  TxKikanPanel16 p;
  p.SetKikanDates(99, D(2024, 4, 1), D(2024, 11, 30), D(2024, 4, 1));
  EXPECT_EQ(p.LastNo(), 10);
  EXPECT_EQ(Labels(p), "4 5 6 ・ 7 8 9 ・ 10 11 決");
  EXPECT_EQ(p.SlotPeriod(10), 15);
  EXPECT_FALSE(p.CellVisible(11));
  p.SetEdno(15);
  EXPECT_EQ(p.Edno(), 10) << "stored as the last cell";
  auto r = NormalizePeriodRange(0, 10, 10, 1);
  EXPECT_EQ(r.startPeriod, 1);
  EXPECT_EQ(r.endPeriod, 16);
  EXPECT_EQ(r.endMonthOrdinal, kMonthOfSlot[9]);
}

TEST(PeriodSelector, ClosingOnTheTwentiethAndAMidYearStart) {
  TxKikanPanel16 p;
  // Months close on the 20th of the following calendar month; the books start on July 25th, in the
  // fifth month (closing August 20th).
  p.SetKikanDates(20, D(2024, 3, 21), D(2025, 3, 20), D(2024, 7, 25));
  EXPECT_EQ(Labels(p), "4 5 6 ・ 7 8 9 ・ 10 11 12 ・ 1 2 3 決");
  EXPECT_EQ(p.Stno(), 5);
  p.SetKikanDates(0, D(2024, 4, 1), D(2025, 3, 31), D(2024, 4, 1));
  EXPECT_TRUE(p.Beeped());
}

TEST(PeriodSelector, PressDragAndRelease) {
  TxKikanPanel16 p;
  p.SetKikanDates(99, D(2024, 4, 1), D(2024, 11, 30), D(2024, 4, 1));
  int ups = 0;
  p.OnMouseUp = [&] { ++ups; };
  p.MouseDown(6);
  p.MouseMove(2);
  p.MouseUp();
  EXPECT_EQ(std::make_pair(p.Stno(), p.Edno()), std::make_pair(2, 6));
  p.MouseDown(12);  // beyond the year: nothing
  p.MouseUp();
  EXPECT_EQ(std::make_pair(p.Stno(), p.Edno()), std::make_pair(2, 6));
  EXPECT_EQ(ups, 1);

  p.SetKikanMove(false);
  EXPECT_EQ(p.Edno(), 2);
  p.MouseDown(5);
  p.MouseMove(9);  // no drag without moving
  p.MouseUp();
  EXPECT_EQ(std::make_pair(p.Stno(), p.Edno()), std::make_pair(5, 5));
  p.KeyRight();
  p.KeyRight();
  EXPECT_EQ(ups, 2) << "keys move; Enter completes";
  p.KeyEnter();
  EXPECT_EQ(std::make_pair(p.Stno(), p.Edno()), std::make_pair(7, 7));
  EXPECT_EQ(ups, 3);
  p.FocusLeft();
  EXPECT_EQ(ups, 3) << "nothing moved since";
}

// The arrow keys move the end cell from where it is: without a draggable range the selection becomes
// that one cell (a press there), and Shift extends or shrinks a draggable range at its end, as in a
// grid; the keys stay within the enabled cells.
TEST(PeriodSelector, ArrowKeysMoveTheEndCellFromWhereItIs) {
  struct Key {
    bool right, shift;
  };
  const Key L{false, false}, R{true, false}, SL{false, true}, SR{true, true};
  struct Case {
    const char* what;
    bool kikanMove;
    int stno, edno;
    std::vector<Key> keys;
    int endStno, endEdno;
    Date end = D(2025, 3, 31);
  };
  const std::vector<Case> cases = {
      {"first half, one to the right", false, 0, 7, {R}, 8, 8},
      {"year end, one to the left", false, 0, 15, {L}, 14, 14},
      {"Shift without a draggable range moves as well", false, 0, 7, {SR, SR}, 9, 9},
      {"a grid's plain arrow collapses onto the moved end", true, 0, 15, {L}, 14, 14},
      {"Shift shrinks at the end", true, 0, 15, {SL, SL}, 0, 13},
      {"Shift grows at the end", true, 2, 5, {SR, SR}, 2, 7},
      {"not before the start", true, 2, 3, {SL, SL, SL}, 2, 2},
      {"not beyond the year end", false, 15, 15, {R}, 15, 15},
      {"not beyond a short year's end", false, 0, 10, {R, R}, 10, 10, D(2024, 11, 30)},
      {"not before the first cell", false, 0, 1, {L, L, L}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TxKikanPanel16 p;
    p.SetKikanDates(99, D(2024, 4, 1), c.end, D(2024, 4, 1));
    p.SetKikanMove(c.kikanMove);
    p.SetStno(c.stno);
    p.SetEdno(c.edno);
    int ups = 0;
    p.OnMouseUp = [&] { ++ups; };
    for (const Key& k : c.keys) k.right ? p.KeyRight(k.shift) : p.KeyLeft(k.shift);
    EXPECT_EQ(ups, 0) << "Enter completes";
    p.KeyEnter();
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(std::make_pair(p.Stno(), p.Edno()), std::make_pair(c.endStno, c.endEdno));
  }
}

TEST(PeriodSelector, TheCorporateRuleGivesFirstHalfOrFullYear) {
  for (int cell = 0; cell < 16; ++cell) {
    TxKikanPanel16 p;
    p.SetKikanDates(99, D(2024, 4, 1), D(2025, 3, 31), D(2024, 4, 1));
    p.SetKikanMove(false);
    p.SetStno(cell);
    p.SetEdno(cell);
    EXPECT_FALSE(ApplyCorporatePeriodRule(p, 0, 1));
    EXPECT_EQ(p.Stno(), 0);
    EXPECT_EQ(p.Edno(), cell <= 7 ? 7 : 15) << cell;
    auto r = NormalizePeriodRange(p.Stno(), p.Edno(), p.LastNo(), 1);
    EXPECT_EQ(std::make_pair(r.startPeriod, r.endPeriod), cell <= 7 ? std::make_pair(1, 8) : std::make_pair(1, 16));
  }
  // KAISINO 4: the start cell is 4, the range always the full year, told once.
  TxKikanPanel16 p;
  p.SetKikanDates(99, D(2024, 4, 1), D(2025, 3, 31), D(2024, 7, 1));
  p.SetStno(4);
  p.SetEdno(6);
  EXPECT_TRUE(ApplyCorporatePeriodRule(p, 4, 4));
  EXPECT_EQ(std::make_pair(p.Stno(), p.Edno()), std::make_pair(4, 15));
  EXPECT_FALSE(ApplyCorporatePeriodRule(p, 4, 4)) << "already the full year: nothing to tell";
  auto r = NormalizePeriodRange(4, 15, 15, 4);
  EXPECT_EQ(std::make_pair(r.startPeriod, r.endPeriod), std::make_pair(1, 16));
}

TEST(Eras, BuiltInTable) {
  SetGengoArray(BuiltInEras());
  struct Case {
    Date date;
    const char* name;
    int year;
  } cases[] = {
      {D(1989, 1, 7), "昭和", 64}, {D(1989, 1, 8), "平成", 1}, {D(2024, 4, 1), "平成", 36},
      {D(1926, 12, 25), "昭和", 1}, {D(1868, 9, 8), "", 1868},  // no date number above 0: the western year
  };
  for (const auto& c : cases) {
    auto w = DateToWareki(c.date);
    EXPECT_EQ(w.name, c.name) << c.date.Format("yyyy-mm-dd");
    EXPECT_EQ(w.year, c.year) << c.date.Format("yyyy-mm-dd");
    EXPECT_EQ(w.month, c.date.Month());
  }
  auto zero = DateToWareki(Date());
  EXPECT_EQ(zero.name, "");
  EXPECT_EQ(zero.year, 1899);
  // A date before the oldest era of the table keeps that era with a year of 0 or below.
  auto held = GengoArray();
  SetGengoArray({TGengoRec{"令和", "R", D(2019, 5, 1), 2019}});
  auto before = DateToWareki(D(2018, 4, 1));
  EXPECT_EQ(before.name, "令和");
  EXPECT_EQ(before.year, 0);
  // A table taken before stays as it was (a batch worker reading it while the logon loads another).
  ASSERT_EQ(held->size(), BuiltInEras().size());
  EXPECT_EQ(held->front().name, "平成");
  SetGengoArray(BuiltInEras());
}

TEST(Eras, LoadedFromTheSystemDatabase) {
  test::TempDir root;
  standin::InstallOptions o;
  o.root = root / "root";
  o.iterations = 1000;
  standin::CreateInstallation(o, {{10, "管理者", "admin", 9}}, {});
  standin::Layout l(o.root);
  auto scripted = std::make_shared<ScriptedMessageService>();
  SetMessageService(scripted);
  app::ResetSystemDef();
  auto& def = app::SystemDef();
  def.SysDir = l.sysDir;
  def.DbUser = "LEDRA";
  def.DbPassword = "tarnel";
  db::CreateDM();
  LoadEraTable();  // not connected: the built-in table
  EXPECT_EQ(GengoArray()->front().name, "平成");
  ASSERT_TRUE(db::DM().fnAccDefConnected("", db::ConnectErrors::Tell));
  LoadEraTable();
  EXPECT_EQ(GengoArray()->front().name, "令和");
  auto w = DateToWareki(D(2024, 4, 1));
  EXPECT_EQ(w.name, "令和");
  EXPECT_EQ(w.year, 6);
  EXPECT_EQ(DateToWareki(D(2019, 4, 30)).name, "平成");
  db::FreeDM();
  SetMessageService(nullptr);
  SetGengoArray(BuiltInEras());
}

}  // namespace
}  // namespace rendo::balance
