/*
 * Fixed-point money arithmetic: an amount is a scaled int64 with four decimal places, and each
 * operation that could overflow throws EAmountOverflow instead of wrapping. Text comes in through
 * Parse and goes out as rounded yen (FormatHash, FormatHash0) or as an exact decimal (ToString).
 */
#include "platform/amount.h"

#include <limits>

#include "platform/text.h"

namespace rendo {

Amount Amount::FromYen(int64_t yen) {
  int64_t raw;
  // The overflow is tested by the builtin as part of the multiplication, because signed overflow
  // in plain arithmetic is undefined.
  if (__builtin_mul_overflow(yen, kScale, &raw)) throw EAmountOverflow();
  return Amount(raw);
}

std::optional<Amount> Amount::Parse(std::string_view text) {
  std::string t = Trim(text);
  std::string_view v = t;
  bool negative = false;
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return std::nullopt;
  // The 128-bit accumulator can pass the int64 range; the check after each digit then rejects the
  // text.
  __int128 value = 0;
  int decimals = -1;
  bool roundUp = false;
  bool digits = false;
  for (char c : v) {
    if (c == '.') {
      if (decimals >= 0) return std::nullopt;
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    // Only four decimals are stored. The fifth digit alone decides rounding, and later digits are
    // ignored: "1.23456" keeps 12345 and rounds it up to 12346.
    if (decimals >= 4) {
      if (decimals == 4) roundUp = c >= '5';
      ++decimals;
      continue;
    }
    value = value * 10 + (c - '0');
    if (decimals >= 0) ++decimals;
    if (value > std::numeric_limits<int64_t>::max()) return std::nullopt;
  }
  if (!digits) return std::nullopt;
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) value *= 10;
  // Rounding is applied to the magnitude before the sign, so a half rounds away from zero.
  if (roundUp) value += 1;
  if (negative) value = -value;
  if (value > std::numeric_limits<int64_t>::max() || value < std::numeric_limits<int64_t>::min()) return std::nullopt;
  return Amount(static_cast<int64_t>(value));
}

Amount Amount::operator+(Amount other) const {
  int64_t r;
  if (__builtin_add_overflow(raw_, other.raw_, &r)) throw EAmountOverflow();
  return Amount(r);
}

Amount Amount::operator-(Amount other) const {
  int64_t r;
  if (__builtin_sub_overflow(raw_, other.raw_, &r)) throw EAmountOverflow();
  return Amount(r);
}

Amount Amount::operator-() const {
  if (raw_ == std::numeric_limits<int64_t>::min()) throw EAmountOverflow();
  return Amount(-raw_);
}

int64_t Amount::RoundedYen() const {
  int64_t whole = raw_ / kScale;
  int64_t rest = raw_ % kScale;  // same sign as raw_
  // rest carries raw_'s sign, so halves round away from zero on both sides.
  if (rest >= kScale / 2) ++whole;
  if (rest <= -kScale / 2) --whole;
  return whole;
}

std::string Amount::FormatHash() const {
  int64_t yen = RoundedYen();
  return yen == 0 ? std::string() : std::to_string(yen);
}

std::string Amount::FormatHash0() const { return std::to_string(RoundedYen()); }

std::string Amount::ToString() const {
  int64_t whole = raw_ / kScale;
  int64_t rest = raw_ % kScale;
  // For -0.5 the whole part is 0, and to_string would drop the sign.
  std::string s = (raw_ < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
  if (rest == 0) return s;
  std::string frac = std::to_string(rest < 0 ? -rest : rest);
  // A rest of 500 is padded to "0500", then its trailing zeros are trimmed to "05".
  frac.insert(0, 4 - frac.size(), '0');
  while (frac.back() == '0') frac.pop_back();
  return s + "." + frac;
}

}  // namespace rendo
