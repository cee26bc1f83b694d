// Calendar dates and the date numbers of the design (days since 1899-12-30).
#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>

namespace rendo {

class Date {
 public:
  // 1899-12-30, the date number 0 (an unset date).
  constexpr Date() = default;
  static std::optional<Date> Encode(int year, int month, int day);
  static Date FromSysDays(std::chrono::sys_days days) { return Date(days); }
  static Date FromDateNumber(double number);  // fraction (time of day) dropped

  int Year() const;
  int Month() const;
  int Day() const;
  int DateNumber() const;
  std::chrono::sys_days SysDays() const { return days_; }

  Date AddDays(int days) const { return Date(days_ + std::chrono::days(days)); }
  // As the design's IncMonth: the day is cut back to the end of a shorter month.
  Date IncMonth(int months) const;
  Date EndOfMonth() const;

  // "yyyymmdd", "yyyy-mm-dd", "yyyy/mm/dd" and the like: yyyy, mm, dd, m, d are replaced.
  std::string Format(const std::string& picture) const;

  auto operator<=>(const Date&) const = default;

 private:
  explicit Date(std::chrono::sys_days days) : days_(days) {}
  std::chrono::sys_days days_ = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The local time now as "yyyy/mm/dd hh:nn:ss", for logs.
std::string LocalTimeStamp();

// The clock, to be moved by tests.
class IClock {
 public:
  virtual ~IClock() = default;
  virtual Date Today() const = 0;
};
IClock& Clock();
void SetClock(const IClock* clock);  // nullptr restores the system clock

}  // namespace rendo
