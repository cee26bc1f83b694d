/*
 * Implements Date as a std::chrono::sys_days value, counted in date numbers from 1899-12-30, and
 * converts to and from calendar parts through year_month_day. Today's date comes from a
 * replaceable clock: SetClock stores a caller-owned pointer and Clock falls back to a system clock
 * that reads the local date. The remaining helpers pad and format dates and give a local timestamp
 * for logs.
 */
#include "platform/dates.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace rendo {

using namespace std::chrono;

namespace {
const sys_days kEpoch = sys_days(year(1899) / 12 / 30);

class SystemClock : public IClock {
 public:
  Date Today() const override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // localtime_r gives years since 1900 and zero-based months; the local date is a valid calendar
    // date, so Encode yields a value to dereference.
    return *Date::Encode(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }
};

const IClock*& CurrentClock() {
  static const IClock* clock = nullptr;
  return clock;
}

std::string Pad(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}
}  // namespace

std::optional<Date> Date::Encode(int y, int m, int d) {
  // Years outside 1..9999 and non-positive parts are refused before the casts to unsigned; ok()
  // then catches days past the month's end, such as 2023-02-29.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return std::nullopt;
  year_month_day ymd{year(y), month(static_cast<unsigned>(m)), day(static_cast<unsigned>(d))};
  if (!ymd.ok()) return std::nullopt;
  return Date(sys_days(ymd));
}

// floor rather than truncation, so a negative number with a time part goes back a day: -0.5 gives
// 1899-12-29.
Date Date::FromDateNumber(double number) { return Date(kEpoch + days(static_cast<long>(std::floor(number)))); }

int Date::Year() const { return static_cast<int>(year_month_day(days_).year()); }
int Date::Month() const { return static_cast<int>(static_cast<unsigned>(year_month_day(days_).month())); }
int Date::Day() const { return static_cast<int>(static_cast<unsigned>(year_month_day(days_).day())); }
int Date::DateNumber() const { return static_cast<int>((days_ - kEpoch).count()); }

Date Date::IncMonth(int months) const {
  year_month_day ymd(days_);
  // Counts months from year 0 so the year carry falls out of the division: 2024-01-31 plus 1 gives
  // total 24289, so 2024-02, and day 31 is cut to 29 in that leap year.
  int total = static_cast<int>(ymd.year()) * 12 + (static_cast<int>(static_cast<unsigned>(ymd.month())) - 1) + months;
  int y = total / 12, m = total % 12 + 1;
  int d = std::min(Day(), DaysInMonth(y, m));
  return *Encode(y, m, d);
}

Date Date::EndOfMonth() const { return *Encode(Year(), Month(), DaysInMonth(Year(), Month())); }

std::string Date::Format(const std::string& picture) const {
  std::string out;
  for (size_t i = 0; i < picture.size();) {
    auto at = [&](const char* token) { return picture.compare(i, std::char_traits<char>::length(token), token) == 0; };
    // Four- and two-letter tokens are tried before the single letters, so "mm" gives two digits
    // and a lone "m" no padding; any other character is copied.
    if (at("yyyy")) { out += Pad(Year(), 4); i += 4; }
    else if (at("mm")) { out += Pad(Month(), 2); i += 2; }
    else if (at("dd")) { out += Pad(Day(), 2); i += 2; }
    else if (at("m")) { out += std::to_string(Month()); i += 1; }
    else if (at("d")) { out += std::to_string(Day()); i += 1; }
    else { out += picture[i]; i += 1; }
  }
  return out;
}

bool IsLeapYear(int y) { return year(y).is_leap(); }

int DaysInMonth(int y, int m) {
  return static_cast<int>(static_cast<unsigned>(year_month_day_last(year(y), month_day_last(month(static_cast<unsigned>(m)))).day()));
}

IClock& Clock() {
  static SystemClock system;
  const IClock* c = CurrentClock();
  // The installed clock is not owned here and must outlive every use of Clock.
  return c ? const_cast<IClock&>(*c) : system;
}

void SetClock(const IClock* clock) { CurrentClock() = clock; }

std::string LocalTimeStamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, "%Y/%m/%d %H:%M:%S", &tm);
  return b;
}

}  // namespace rendo
