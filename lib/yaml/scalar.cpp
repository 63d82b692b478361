/*
 * Gives scalars their typed values and words found values for messages. `resolve` chooses the
 * reading by tag and style, and leaves untagged plain text to `resolve_plain`, which tries null,
 * boolean, integer and float in turn. For integers, `integer_form` checks the shape and
 * `parse_magnitude` computes the value, so that a caller can tell a number that is too large from
 * text that is no number. Nothing is stored between calls, and text results are views of the
 * input.
 */
#include "yaml/scalar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "support/ascii.h"
#include "support/number.h"
#include "support/text.h"
#include "yaml/message.h"

namespace tarnwhisk::yaml {
namespace {

using Magnitude = unsigned __int128;

// The magnitudes of the lowest signed values, one more than those of the highest.
constexpr Magnitude kSigned64Bound = Magnitude(1) << 63;
constexpr Magnitude kSigned128Bound = Magnitude(1) << 127;

// The value of digits that `integer_form` has checked; none beyond 128 bits.
std::optional<Magnitude> parse_magnitude(std::string_view digits, unsigned base) {
  Magnitude magnitude = 0;
  for (const char c : digits) {
    // Dereferenced unchecked, so the digits must have passed `integer_form`.
    const unsigned digit = *support::hex_digit_value(c);
    // Tests `magnitude * base + digit` against the maximum without computing it, as it could wrap.
    // Were the maximum 255, then 25 followed by 6 would fail, since (255 - 6) / 10 is 24, while 25
    // followed by 5 would pass.
    if (magnitude > (std::numeric_limits<Magnitude>::max() - digit) / base) return std::nullopt;
    magnitude = magnitude * base + digit;
  }
  return magnitude;
}

std::string resolved_kind_failure(std::string_view text, std::string_view expected) {
  return invalid_value("string " + quote_for_message(text), expected);
}

}  // namespace

bool is_zero_padded(std::string_view text) {
  if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
  // A lone "0" is an ordinary number, and "0.7" or "0x10" fails the digit test.
  return text.size() > 1 && text.front() == '0' && support::is_all_digits(text);
}

bool is_null_word(std::string_view text) { return support::is_one_of(text, {"~", "null", "Null", "NULL"}); }

bool is_null_form(const Event& scalar) {
  return scalar.is_plain() && (scalar.value.empty() || is_null_word(scalar.value));
}

std::optional<bool> parse_bool(std::string_view text) {
  if (support::is_one_of(text, {"true", "True", "TRUE"})) return true;
  if (support::is_one_of(text, {"false", "False", "FALSE"})) return false;
  return std::nullopt;
}

std::optional<IntegerForm> integer_form(std::string_view text) {
  std::string_view rest = text;
  const bool negative = rest.starts_with('-');
  if (negative || rest.starts_with('+')) rest.remove_prefix(1);
  unsigned base = 10;
  if (rest.starts_with("0x")) {
    base = 16;
  } else if (rest.starts_with("0o")) {
    base = 8;
  } else if (rest.starts_with("0b")) {
    base = 2;
  } else if (is_zero_padded(rest)) {
    return std::nullopt;
  }
  // Leading zeros are allowed after a prefix, as in "0x007".
  if (base != 10) rest.remove_prefix(2);
  const auto is_digit = [base](char c) {
    const auto digit = support::hex_digit_value(c);
    return digit && *digit < base;
  };
  // Refuses a bare sign or prefix ("-", "0x"), a second sign and digits beyond the base, as in
  // "0o8".
  if (rest.empty() || !std::ranges::all_of(rest, is_digit)) return std::nullopt;
  return IntegerForm{negative, base, rest};
}

std::optional<Integer> parse_integer(std::string_view text) {
  const auto form = integer_form(text);
  if (!form) return std::nullopt;
  const bool negative = form->negative;
  const auto magnitude = parse_magnitude(form->digits, form->base);
  if (!magnitude) return std::nullopt;
  if (!negative) {
    if (*magnitude <= std::numeric_limits<std::uint64_t>::max()) return static_cast<std::uint64_t>(*magnitude);
    return WideInteger{false, *magnitude};
  }
  // Negated in 128 bits, because 2^63 itself does not fit a signed 64-bit integer although -2^63
  // does. "-0x10" has magnitude 16 and gives -16.
  if (*magnitude <= kSigned64Bound) return static_cast<std::int64_t>(-static_cast<__int128>(*magnitude));
  if (*magnitude <= kSigned128Bound) return WideInteger{true, *magnitude};
  return std::nullopt;
}

std::optional<double> parse_float(std::string_view text) {
  std::string_view unsigned_text = text;
  if (unsigned_text.starts_with('+')) {
    unsigned_text.remove_prefix(1);
    // Without this, "+-1" would lose its plus and be read as -1.
    if (unsigned_text.starts_with('+') || unsigned_text.starts_with('-')) return std::nullopt;
  }
  if (support::is_one_of(unsigned_text, {".inf", ".Inf", ".INF"})) return std::numeric_limits<double>::infinity();
  if (support::is_one_of(text, {"-.inf", "-.Inf", "-.INF"})) return -std::numeric_limits<double>::infinity();
  if (support::is_one_of(text, {".nan", ".NaN", ".NAN"})) return std::numeric_limits<double>::quiet_NaN();
  const auto number = support::parse_float(unsigned_text);
  // Infinity comes only from the spelled forms above; a decimal such as "1e999" is refused here.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

Resolved resolve_plain(std::string_view text) {
  if (text.empty() || is_null_word(text)) return nullptr;
  if (const auto flag = parse_bool(text)) return *flag;
  // Integers go before floats, since `parse_float` would take "7" as well. Decimal digits past 128
  // bits are no `Integer` and go on to be tried as a float.
  if (const auto integer = parse_integer(text)) {
    return std::visit([](auto number) -> Resolved { return number; }, *integer);
  }
  // "007" is refused as an integer, but `parse_float` allows leading zeros; this check keeps it
  // text.
  if (!is_zero_padded(text)) {
    if (const auto number = parse_float(text)) return *number;
  }
  return text;
}

std::expected<Resolved, std::string> resolve(const Event& scalar) {
  const std::string_view text = scalar.value;
  const std::string_view tag = scalar.standard_tag();
  // Under these tags the style does not matter: a quoted "7" tagged `!!int` is an integer.
  if (tag == "null") {
    if (text.empty() || is_null_word(text)) return nullptr;
    return std::unexpected(resolved_kind_failure(text, "null"));
  }
  if (tag == "bool") {
    if (const auto flag = parse_bool(text)) return *flag;
    return std::unexpected(resolved_kind_failure(text, "a boolean"));
  }
  if (tag == "int") {
    if (const auto integer = parse_integer(text)) {
      return std::visit([](auto number) -> Resolved { return number; }, *integer);
    }
    return std::unexpected(resolved_kind_failure(text, "an integer"));
  }
  if (tag == "float") {
    if (const auto number = parse_float(text)) return *number;
    return std::unexpected(resolved_kind_failure(text, "a float"));
  }
  // The tag is also empty here for a local tag, so a plain `!x 7` reads as 7. Any other standard
  // tag falls through to text.
  if (tag.empty() && scalar.style == Style::Plain) return resolve_plain(text);
  return text;
}

std::string to_string(const WideInteger& integer) {
  std::string digits;
  Magnitude rest = integer.magnitude;
  // Runs at least once, so that zero gives "0". Digits come out lowest first and are therefore put
  // in front.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    rest /= 10;
  } while (rest != 0);
  return integer.negative ? '-' + digits : digits;
}

std::string to_string(const Integer& integer) {
  return std::visit(
      [](const auto& number) {
        if constexpr (std::is_same_v<std::decay_t<decltype(number)>, WideInteger>) {
          return to_string(number);
        } else {
          return fmt::to_string(number);
        }
      },
      integer);
}

std::string describe(const Resolved& value) {
  struct Describe {
    std::string operator()(std::nullptr_t) const { return "unit value"; }
    std::string operator()(bool flag) const { return fmt::format("boolean `{}`", flag); }
    std::string operator()(std::uint64_t number) const { return fmt::format("integer `{}`", number); }
    std::string operator()(std::int64_t number) const { return fmt::format("integer `{}`", number); }
    std::string operator()(const WideInteger& number) const { return fmt::format("integer `{}`", to_string(number)); }
    std::string operator()(double number) const {
      std::string digits = support::format_decimal(number);
      // Keeps a whole float apart from an integer in messages: 100 becomes "100.0". Infinities and
      // NaN stay as they are.
      if (std::isfinite(number) && !digits.contains('.')) digits += ".0";
      return fmt::format("floating point `{}`", digits);
    }
    std::string operator()(std::string_view text) const { return "string " + quote_for_message(text); }
  };
  return std::visit(Describe{}, value);
}

std::string describe(const Event& event) {
  switch (event.kind) {
    case EventKind::MappingStart: return "map";
    case EventKind::SequenceStart: return "sequence";
    case EventKind::Scalar: {
      const auto resolved = resolve(event);
      // A scalar that its tag refuses, such as `!!int yes`, is described as the string it was
      // written as.
      return describe(resolved ? *resolved : Resolved(std::string_view(event.value)));
    }
    default: return "end of node";
  }
}

std::string quote_for_message(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      // In these cases `continue` goes on to the next byte of the text, past the checks below.
      case '"': quoted += "\\\""; continue;
      case '\\': quoted += "\\\\"; continue;
      case '\n': quoted += "\\n"; continue;
      case '\r': quoted += "\\r"; continue;
      case '\t': quoted += "\\t"; continue;
      case '\0': quoted += "\\0"; continue;
      default: break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      quoted += fmt::format("\\u{{{:x}}}", byte);
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0 &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80) {
      quoted += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[++i]));
    } else {
      quoted += text[i];
    }
  }
  return quoted + '"';
}

}  // namespace tarnwhisk::yaml
