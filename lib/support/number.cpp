/*
 * Converts between decimal text and floating-point numbers on top of `from_chars` and `to_chars`,
 * filling in what those leave out: a leading plus, a result for values out of range, and notation
 * without an exponent. Parsing turns to `is_too_large` only after the whole text has been accepted
 * as a number.
 */
#include "support/number.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace tarnwhisk::support {
namespace {

// For a decimal that no double can hold: whether it is too large rather than too small.
bool is_too_large(std::string_view text) {
  const std::string_view digits = text.substr(0, text.find_first_of("eE"));
  const auto point = static_cast<std::int64_t>(std::min(digits.find('.'), digits.size()));
  // The order is where the point stands relative to the first nonzero digit; a sign shifts both
  // alike. "123e400" gives 3 - 0, and 3 + 400 > 0 means too large.
  const std::int64_t order = point - static_cast<std::int64_t>(digits.find_first_of("123456789"));
  if (digits.size() == text.size()) return order > 0;
  const std::string_view exponent = text.substr(digits.size() + 1);
  if (const auto shift = parse_integer<std::int32_t>(exponent)) return order + *shift > 0;
  // When the exponent does not fit 32 bits, its sign alone decides.
  return !exponent.starts_with('-');
}

// Lays out the shortest digits by hand: the fixed form of `to_chars` spells large numbers out exactly instead.
template <std::floating_point Real>
std::string shortest_positional(Real number) {
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number > 0 ? "inf" : "-inf";
  char buffer[32];
  const auto end = std::to_chars(buffer, std::end(buffer), std::abs(number), std::chars_format::scientific).ptr;
  const std::string_view scientific(buffer, end);
  const std::size_t marker = scientific.find('e');
  // 1234.5 arrives as "1.2345e+03", so 3 + 1 = 4 digits stand before the point; 0.05 is "5e-02",
  // which gives -1 and thus one zero after "0.".
  const int whole_digits = parse_integer<int>(scientific.substr(marker + 1)).value_or(0) + 1;

  std::string text(scientific.substr(0, marker));
  std::erase(text, '.');
  if (whole_digits <= 0) {
    text.insert(0, -whole_digits, '0').insert(0, "0.");
  } else if (static_cast<std::size_t>(whole_digits) < text.size()) {
    text.insert(whole_digits, 1, '.');
  } else {
    text.resize(whole_digits, '0');
  }
  // The digits came from the absolute value; `signbit` also catches negative zero, giving "-0".
  return std::signbit(number) ? '-' + text : text;
}

}  // namespace

std::optional<double> parse_float(std::string_view text) {
  // `from_chars` accepts no plus. "+-1" keeps its plus so that it is refused instead of read as
  // -1.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  if (text.ends_with(')')) return std::nullopt;  // `from_chars` takes "nan(…)".
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc::invalid_argument || end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc()) return number;
  const double magnitude = is_too_large(text) ? std::numeric_limits<double>::infinity() : 0.0;
  return text.starts_with('-') ? -magnitude : magnitude;
}

std::string format_decimal(double number) { return shortest_positional(number); }

std::string format_decimal(float number) { return shortest_positional(number); }

}  // namespace tarnwhisk::support
