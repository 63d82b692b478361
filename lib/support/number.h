// Numbers from and to text, and arithmetic that cannot overflow.

#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwhisk::support {

// The whole of `text` as digits with an optional "+" (or "-", for a signed type). None when it does not fit.
template <std::integral T>
std::optional<T> parse_integer(std::string_view text, int base = 10) {
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  T number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

// The whole of `text` as a decimal real ("1", "+1.", ".5e3") or "inf", "infinity" or "nan" in any case. Too large a
// magnitude gives an infinity, too small a one zero.
std::optional<double> parse_float(std::string_view text);

// The shortest digits that read back exactly, never with an exponent: "12", "0.1", "NaN", "inf", "-inf".
std::string format_decimal(double number);
std::string format_decimal(float number);

// Toward zero, and to the nearest bound of `T` when outside it. NaN gives 0.
template <std::integral T, std::floating_point Real>
constexpr T saturating_cast(Real number) {
  using Limits = std::numeric_limits<T>;
  if (__builtin_isnan(number)) return 0;
  if (number <= static_cast<Real>(Limits::min())) return Limits::min();
  if (number >= static_cast<Real>(Limits::max())) return Limits::max();
  return static_cast<T>(number);
}

template <std::integral T, std::integral From>
constexpr T saturating_cast(From number) {
  T narrowed = 0;
  if (!__builtin_add_overflow(number, 0, &narrowed)) return narrowed;
  return number > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <std::integral T>
constexpr T saturating_add(T a, std::type_identity_t<T> b) {
  T sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <std::integral T>
constexpr T saturating_sub(T a, std::type_identity_t<T> b) {
  T difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b > 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

template <std::integral T>
constexpr T saturating_mul(T a, std::type_identity_t<T> b) {
  T product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a > 0) == (b > 0) ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace tarnwhisk::support
