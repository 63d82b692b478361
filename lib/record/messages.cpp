/*
 * Words the values and failures that readers report, without knowing where in the input they
 * stand. The `describe` overloads turn a scalar, a buffered node or a JSON value into the same
 * phrases, so a message reads alike whichever form the value was in. Those phrases go as `found`
 * into `invalid_type` and `invalid_value`, which only join texts. `debug_notation` is a separate,
 * recursive wording that shows the contents of lists and objects, where `describe` says only
 * "sequence" or "map".
 */
#include "record/messages.h"

#include <cmath>
#include <type_traits>

#include <fmt/format.h>

#include "json/writer.h"
#include "support/number.h"
#include "yaml/scalar.h"

namespace tarnwhisk::record {
namespace {

// Sign and magnitude come apart so that the whole unsigned 64-bit range can be printed: true and 1
// give "integer `-1`".
std::string describe_integer(bool negative, std::uint64_t magnitude) {
  return fmt::format("integer `{}{}`", negative ? "-" : "", magnitude);
}

void append_notation(std::string& out, const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::null: out += "Null"; return;
    case json::Kind::bool_: out += value.get_bool() ? "Bool(true)" : "Bool(false)"; return;
    case json::Kind::string: out += fmt::format("String({})", yaml::quote_for_message(value.get_string())); return;
    case json::Kind::array: {
      out += "Array [";
      const char* separator = "";
      for (const json::Value& element : value.get_array()) {
        // `exchange` hands out the old separator and stores the comma, so the first element gets
        // nothing before it and the later ones get ", ". The objects below and `expected_keys` do
        // the same.
        out += std::exchange(separator, ", ");
        append_notation(out, element);
      }
      out += ']';
      return;
    }
    case json::Kind::object: {
      out += "Object {";
      const char* separator = "";
      for (const auto& member : value.get_object()) {
        out += std::exchange(separator, ", ");
        out += yaml::quote_for_message(member.key());
        out += ": ";
        append_notation(out, member.value());
      }
      out += '}';
      return;
    }
    // Only the three number kinds get here, so 5 and 2.5 are both wrapped as `Number(...)`.
    default: out += fmt::format("Number({})", json::to_string(value)); return;
  }
}

}  // namespace

std::string describe_float(double number) {
  std::string digits = support::format_decimal(number);
  // The mark keeps a whole float from looking like an integer: 100 becomes "100.0". Not-a-number
  // and the infinities are left without it.
  if (std::isfinite(number) && !digits.contains('.')) digits += ".0";
  return digits;
}

// `null_found` is passed in because the wording of null depends on the source, not on the scalar.
std::string describe(const Scalar& scalar, std::string_view null_found) {
  switch (scalar.shape) {
    case Shape::Null: return std::string(null_found);
    case Shape::Bool: return fmt::format("boolean `{}`", scalar.boolean);
    case Shape::Integer:
      // A wide integer does not fit the magnitude, so its text is shown.
      return scalar.wide ? fmt::format("integer `{}`", scalar.text)
                         : describe_integer(scalar.negative, scalar.magnitude);
    case Shape::Float: return fmt::format("floating point `{}`", describe_float(scalar.number.value_or(0)));
    case Shape::Text: return "string " + yaml::quote_for_message(scalar.text);
    case Shape::Sequence: return "sequence";
    case Shape::Map: return "map";
  }
  return "value";
}

std::string describe(const Node& node, std::string_view null_found) {
  return std::visit(
      [&]<typename T>(const T& value) -> std::string {
        // The alternatives are distinct types, so exactly one of these returns is compiled in for
        // each `T`.
        if constexpr (std::is_same_v<T, std::nullptr_t>) return std::string(null_found);
        if constexpr (std::is_same_v<T, bool>) return fmt::format("boolean `{}`", value);
        if constexpr (std::is_same_v<T, std::uint64_t>) return describe_integer(false, value);
        if constexpr (std::is_same_v<T, std::int64_t>) return fmt::format("integer `{}`", value);
        if constexpr (std::is_same_v<T, double>) return fmt::format("floating point `{}`", describe_float(value));
        if constexpr (std::is_same_v<T, WideInteger>) return fmt::format("integer `{}`", value.digits);
        if constexpr (std::is_same_v<T, std::string>) return "string " + yaml::quote_for_message(value);
        if constexpr (std::is_same_v<T, Sequence>) return "sequence";
        if constexpr (std::is_same_v<T, Mapping>) return "map";
      },
      node.value);
}

// Takes no `null_found`: a JSON null is called "null".
std::string describe(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::null: return "null";
    case json::Kind::bool_: return fmt::format("boolean `{}`", value.get_bool());
    case json::Kind::int64: return fmt::format("integer `{}`", value.get_int64());
    case json::Kind::uint64: return fmt::format("integer `{}`", value.get_uint64());
    case json::Kind::double_: return fmt::format("floating point `{}`", describe_float(value.get_double()));
    case json::Kind::string: return "string " + yaml::quote_for_message(value.get_string());
    case json::Kind::array: return "sequence";
    case json::Kind::object: return "map";
  }
  return "value";
}

std::string invalid_type(std::string_view found, std::string_view expecting) {
  return fmt::format("invalid type: {}, expected {}", found, expecting);
}

std::string invalid_value(std::string_view found, std::string_view expecting) {
  return fmt::format("invalid value: {}, expected {}", found, expecting);
}

std::string invalid_length(std::size_t length, std::string_view expecting) {
  return fmt::format("invalid length {}, expected {}", length, expecting);
}

// No keys, one and two have wordings of their own; "one of" starts at three. The keys appear in
// the order given, which for records is the declared order.
std::string expected_keys(std::span<const std::string_view> keys) {
  if (keys.empty()) return "there are no fields";
  if (keys.size() == 1) return fmt::format("`{}`", keys[0]);
  if (keys.size() == 2) return fmt::format("`{}` or `{}`", keys[0], keys[1]);
  std::string out = "one of ";
  const char* separator = "";
  for (const std::string_view key : keys) out += fmt::format("{}`{}`", std::exchange(separator, ", "), key);
  return out;
}

std::string debug_notation(const json::Value& value) {
  std::string out;
  append_notation(out, value);
  return out;
}

}  // namespace tarnwhisk::record
