#include "graphql/scalar_result.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "json/writer.h"
#include "support/number.h"

namespace tarnwhisk::graphql {
namespace {

constexpr double kMinInt = -2147483648.0;
constexpr double kMaxInt = 2147483647.0;
// How far a value's view goes into arrays and objects, and how many items of an array it shows.
constexpr std::size_t kShownDepth = 2;
constexpr std::size_t kShownItems = 10;

// The white space that JavaScript trims from a text before reading it as a number, beside the ASCII ones and
// U+2000 to U+200A.
constexpr std::array<std::string_view, 8> kWideSpaces{"\u00A0", "\u1680", "\u2028", "\u2029",
                                                      "\u202F", "\u205F", "\u3000", "\uFEFF"};

// The size of the white space at the start (or the end) of `text`; 0 when there is none.
std::size_t space_at(std::string_view text, bool from_end) {
  if (text.empty()) return 0;
  const char edge = from_end ? text.back() : text.front();
  if (edge == ' ' || (edge >= '\t' && edge <= '\r')) return 1;
  for (std::string_view space : kWideSpaces) {
    if (from_end ? text.ends_with(space) : text.starts_with(space)) return space.size();
  }
  if (text.size() < 3) return 0;
  const std::string_view three = from_end ? text.substr(text.size() - 3) : text.substr(0, 3);
  const auto last = static_cast<unsigned char>(three[2]);
  return three.starts_with("\xE2\x80") && last >= 0x80 && last <= 0x8A ? 3 : 0;
}

std::string_view trimmed(std::string_view text) {
  while (const std::size_t size = space_at(text, false)) text.remove_prefix(size);
  while (const std::size_t size = space_at(text, true)) text.remove_suffix(size);
  return text;
}

bool all_digits(std::string_view text, int base) {
  return !text.empty() && std::ranges::all_of(text, [base](char c) {
    int digit = 0;
    return std::from_chars(&c, &c + 1, digit, base).ec == std::errc();
  });
}

// Digits, an optional fraction and an optional exponent, with at least one digit before the exponent.
bool is_decimal(std::string_view text) {
  std::size_t at = 0;
  std::size_t digits = 0;
  const auto skip_digits = [&] {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at, ++digits;
  };
  skip_digits();
  if (at < text.size() && text[at] == '.') ++at, skip_digits();
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    return all_digits(text.substr(at), 10);
  }
  return at == text.size();
}

// A text read as JavaScript's `Number()` reads it; NaN when it is no number.
double number_of(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return 0;
  if (text.size() > 2 && text[0] == '0') {
    const char prefix = static_cast<char>(text[1] | 0x20);
    const int base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 0;
    if (base != 0) {
      if (!all_digits(text.substr(2), base)) return NAN;
      double number = 0;
      for (char c : text.substr(2)) {
        int digit = 0;
        std::from_chars(&c, &c + 1, digit, base);
        number = number * base + digit;
      }
      return number;
    }
  }
  std::string_view unsigned_text = text;
  if (text[0] == '+' || text[0] == '-') unsigned_text.remove_prefix(1);
  if (unsigned_text == "Infinity") return text[0] == '-' ? -INFINITY : INFINITY;
  if (!is_decimal(unsigned_text)) return NAN;
  return support::parse_float(text).value_or(NAN);
}

// A number as JavaScript writes it: "5", "1.5", "1e+21", "1e-7".
std::string number_text(double number) {
  if (number == 0) return "0";
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-Infinity" : "Infinity";
  char buffer[32];
  const std::string_view written(
      buffer, std::to_chars(buffer, std::end(buffer), std::abs(number), std::chars_format::scientific).ptr);
  const std::size_t e = written.find('e');
  std::string digits(written.substr(0, e));
  std::erase(digits, '.');
  const int exponent = support::parse_integer<int>(written.substr(e + 1)).value_or(0);
  const int point = exponent + 1;  // Digits before the decimal point.
  const auto count = static_cast<int>(digits.size());
  std::string text = number < 0 ? "-" : "";
  if (count <= point && point <= 21) {
    text += digits + std::string(point - count, '0');
  } else if (0 < point && point <= 21) {
    text += digits.substr(0, point) + "." + digits.substr(point);
  } else if (-6 < point && point <= 0) {
    text += "0." + std::string(-point, '0') + digits;
  } else {
    text += digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    text += fmt::format("e{}{}", exponent < 0 ? '-' : '+', std::abs(exponent));
  }
  return text;
}

// A value as a client library shows it in a message: texts quoted, objects as `{ a: 1 }`, a few levels deep.
std::string shown(const json::Value& value, std::size_t depth = 0) {
  switch (value.kind()) {
    case json::Kind::null: return "null";
    case json::Kind::bool_: return value.get_bool() ? "true" : "false";
    case json::Kind::int64: return std::to_string(value.get_int64());
    case json::Kind::uint64: return std::to_string(value.get_uint64());
    case json::Kind::double_: return number_text(value.get_double());
    case json::Kind::string: return json::to_string(value);
    case json::Kind::array: {
      const json::Array& array = value.get_array();
      if (array.empty()) return "[]";
      if (depth >= kShownDepth) return "[Array]";
      std::string text = "[";
      for (std::size_t i = 0; i < std::min(array.size(), kShownItems); ++i) {
        if (i > 0) text += ", ";
        text += shown(array[i], depth + 1);
      }
      if (const std::size_t more = array.size() - std::min(array.size(), kShownItems); more > 0) {
        text += fmt::format(", ... {} more item{}", more, more == 1 ? "" : "s");
      }
      return text + "]";
    }
    case json::Kind::object: {
      const json::Object& object = value.get_object();
      if (object.empty()) return "{}";
      if (depth >= kShownDepth) return "[Object]";
      std::string text = "{ ";
      bool first = true;
      for (const auto& [key, member] : object) {
        if (!first) text += ", ";
        first = false;
        text += fmt::format("{}: {}", std::string_view(key), shown(member, depth + 1));
      }
      return text + " }";
    }
  }
  return "";
}

// The number a value stands for as an `Int` or a `Float` reads it: booleans count as 1 and 0, a non-empty text as
// the number it spells.
std::optional<double> numeric(const json::Value& value) {
  if (const bool* flag = value.if_bool()) return *flag ? 1.0 : 0.0;
  if (const auto* text = value.if_string(); text && !text->empty()) return number_of(*text);
  return json::as_f64(value);
}

Result<json::Value> int_result(json::Value value) {
  if (const auto integer = json::as_i64(value); integer && *integer >= kMinInt && *integer <= kMaxInt) {
    return value;
  }
  const std::optional<double> number = numeric(value);
  if (!number || !std::isfinite(*number) || std::trunc(*number) != *number) {
    return fail("Int cannot represent non-integer value: {}", shown(value));
  }
  if (*number < kMinInt || *number > kMaxInt) {
    return fail("Int cannot represent non 32-bit signed integer value: {}", shown(value));
  }
  return json::Value(static_cast<std::int64_t>(*number));
}

// A number that a JSON text can write: a double may hold NaN or an infinity, which no scalar takes.
bool is_finite_number(const json::Value& value) {
  return value.is_number() && (!value.is_double() || std::isfinite(value.get_double()));
}

Result<json::Value> float_result(json::Value value) {
  if (is_finite_number(value)) return value;
  const std::optional<double> number = numeric(value);
  if (!number || !std::isfinite(*number)) return fail("Float cannot represent non numeric value: {}", shown(value));
  if (value.is_bool()) return json::Value(static_cast<std::int64_t>(*number));
  return json::Value(*number);
}

Result<json::Value> string_result(json::Value value) {
  if (value.is_string()) return value;
  if (const bool* flag = value.if_bool()) return json::Value(*flag ? "true" : "false");
  if (value.is_int64() || value.is_uint64()) return json::Value(shown(value));
  if (value.is_double() && is_finite_number(value)) return json::Value(number_text(value.get_double()));
  return fail("String cannot represent value: {}", shown(value));
}

Result<json::Value> boolean_result(json::Value value) {
  if (value.is_bool()) return value;
  if (is_finite_number(value)) return json::Value(*json::as_f64(value) != 0);
  return fail("Boolean cannot represent a non boolean value: {}", shown(value));
}

Result<json::Value> id_result(json::Value value) {
  if (value.is_string()) return value;
  if (value.is_int64() || value.is_uint64()) return json::Value(shown(value));
  if (value.is_double() && is_finite_number(value) && std::trunc(value.get_double()) == value.get_double()) {
    return json::Value(number_text(value.get_double()));
  }
  return fail("ID cannot represent value: {}", shown(value));
}

}  // namespace

Result<json::Value> scalar_result(std::string_view type, json::Value value) {
  // The common case first: a text where a text is wanted.
  if (value.is_string() && (type == "String" || type == "ID")) return value;
  if (type == "Int") return int_result(std::move(value));
  if (type == "Float") return float_result(std::move(value));
  if (type == "String") return string_result(std::move(value));
  if (type == "Boolean") return boolean_result(std::move(value));
  if (type == "ID") return id_result(std::move(value));
  return value;
}

}  // namespace tarnwhisk::graphql
