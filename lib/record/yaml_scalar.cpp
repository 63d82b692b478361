/*
 * Decides by spelling alone what a plain scalar is, trying null words, booleans, integers and
 * floats in that order and leaving the rest as text. The order matters, because the float parser
 * also accepts bare digits such as 12.
 */
#include "record/yaml_scalar.h"

#include <limits>

#include "support/ascii.h"
#include "support/number.h"
#include "support/text.h"

namespace tarnwhisk::record {
namespace {

// Each digit is held against the base, so 8 fails in base 8. Empty text fails too, which is what
// refuses a lone sign.
bool all_digits(std::string_view text, int base) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto digit = support::hex_digit_value(c);
    if (!digit || static_cast<int>(*digit) >= base) return false;
  }
  return true;
}

// Decimal digits, then an optional fraction and exponent.
bool is_decimal_float(std::string_view text) {
  std::size_t at = 0;
  auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && support::is_ascii_digit(text[at])) ++at;
    return at - start;
  };
  const std::size_t whole = digits();
  std::size_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    fraction = digits();
  }
  // One digit on either side of the point is enough: `1.` and `.5` pass, `.` and `.e5` do not.
  if (whole + fraction == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    if (digits() == 0) return false;
  }
  return at == text.size();
}

}  // namespace

// The sign comes off before the prefix, so `-0x1F` gives a negative integer of magnitude 31.
std::optional<PlainInteger> parse_plain_integer(std::string_view text) {
  PlainInteger integer;
  if (text.starts_with('+') || text.starts_with('-')) {
    integer.negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // A bare `0x` is too short for this branch and is refused by the next one, as `012` is; `0`
  // alone passes both.
  if (text.size() > 2 && text[0] == '0' && support::is_one_of(text.substr(1, 1), {"x", "o", "b"})) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    text.remove_prefix(2);
  } else if (text.size() > 1 && text[0] == '0') {
    return std::nullopt;
  }
  if (!all_digits(text, base)) return std::nullopt;
  // The digits are known to be valid by now, so a failed parse means a magnitude beyond 64 bits.
  // It is still an integer, marked wide with its magnitude left at 0.
  if (const auto magnitude = support::parse_integer<std::uint64_t>(text, base)) {
    integer.magnitude = *magnitude;
    // A negative may reach 2^63: -9223372036854775808 fits, -9223372036854775809 is wide.
    if (integer.negative && integer.magnitude > std::uint64_t{1} << 63) integer.wide = true;
  } else {
    integer.wide = true;
  }
  return integer;
}

std::optional<double> parse_plain_float(std::string_view text) {
  if (support::is_one_of(text, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) {
    return std::numeric_limits<double>::infinity();
  }
  if (support::is_one_of(text, {"-.inf", "-.Inf", "-.INF"})) return -std::numeric_limits<double>::infinity();
  if (support::is_one_of(text, {".nan", ".NaN", ".NAN"})) return std::numeric_limits<double>::quiet_NaN();
  const std::string_view unsigned_part = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
  if (!is_decimal_float(unsigned_part)) return std::nullopt;
  return support::parse_float(text);
}

PlainKind classify_plain(std::string_view text) {
  if (support::is_one_of(text, {"", "~", "null", "Null", "NULL"})) return PlainKind::Null;
  if (support::is_one_of(text, {"true", "True", "TRUE", "false", "False", "FALSE"})) return PlainKind::Bool;
  if (parse_plain_integer(text)) return PlainKind::Integer;
  const std::string_view digits = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
  // Digits such as `012` are refused as an integer but would pass as a float, so they are held
  // back as text. `01.5` is not digits alone and stays a float.
  const bool leading_zero = digits.size() > 1 && digits[0] == '0' && all_digits(digits, 10);
  if (!leading_zero && parse_plain_float(text)) return PlainKind::Float;
  return PlainKind::Text;
}

}  // namespace tarnwhisk::record
