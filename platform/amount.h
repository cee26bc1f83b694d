// Money as an exact count of ten-thousandths of a yen. Sums never round; overflow raises.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rendo {

class EAmountOverflow : public std::overflow_error {
 public:
  EAmountOverflow() : std::overflow_error("金額が扱える範囲を超えました。") {}
};

class Amount {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Amount() = default;
  static constexpr Amount FromRaw(int64_t tenThousandths) { return Amount(tenThousandths); }
  static Amount FromYen(int64_t yen);
  // A decimal text such as "-1234.5", up to four decimals (further decimals round half away from zero);
  // nullopt when it is not a number.
  static std::optional<Amount> Parse(std::string_view text);

  constexpr int64_t Raw() const { return raw_; }
  constexpr bool IsZero() const { return raw_ == 0; }

  Amount operator+(Amount other) const;
  Amount operator-(Amount other) const;
  Amount operator-() const;
  Amount& operator+=(Amount other) { return *this = *this + other; }
  Amount& operator-=(Amount other) { return *this = *this - other; }
  constexpr auto operator<=>(const Amount&) const = default;

  // Whole yen, halves away from zero.
  [[nodiscard]] int64_t RoundedYen() const;
  // The picture "#": whole yen, no separators, "-" when negative, empty when it rounds to zero.
  [[nodiscard]] std::string FormatHash() const;
  // The picture "###0": as "#" but "0" for zero.
  [[nodiscard]] std::string FormatHash0() const;
  // Plain decimal form with the needed decimals ("12.5", "-3", "0").
  [[nodiscard]] std::string ToString() const;

 private:
  constexpr explicit Amount(int64_t raw) : raw_(raw) {}
  int64_t raw_ = 0;
};

}  // namespace rendo
