// What YAML scalars mean: the null forms, booleans, integers and floats, the resolved reading of a scalar, and the
// words that messages use for a value that was found.
//
// Only plain scalars are read as anything but text, unless a standard tag says otherwise: `!!int "7"` is the integer
// 7, `!!str 7` the text "7".

#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "yaml/event.h"

namespace tarnwhisk::yaml {

// An integer beyond both the signed and the unsigned 64-bit range, up to 128 bits.
struct WideInteger {
  bool negative = false;
  unsigned __int128 magnitude = 0;

  bool operator==(const WideInteger&) const = default;
};

using Integer = std::variant<std::uint64_t, std::int64_t, WideInteger>;

// A scalar after the resolved reading. The text points into the event.
using Resolved = std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, WideInteger, double, std::string_view>;

// The empty plain scalar, "~", "null", "Null" or "NULL", written plain.
bool is_null_form(const Event& scalar);
bool is_null_word(std::string_view text);

// "true", "True", "TRUE", "false", "False" or "FALSE".
std::optional<bool> parse_bool(std::string_view text);

// Digits with a leading zero after an optional sign, as "007": a text, though every other digit run is a number.
bool is_zero_padded(std::string_view text);

// Decimal digits, or digits after "0x", "0o" or "0b", each optionally after "+" or "-". Decimal digits with a leading
// zero ("007") are no integer.
struct IntegerForm {
  bool negative;
  unsigned base;
  std::string_view digits;  // After the sign and the prefix.
};
std::optional<IntegerForm> integer_form(std::string_view text);

// An integer form's value: unsigned where it fits, else signed, else wide; none beyond 128 bits.
std::optional<Integer> parse_integer(std::string_view text);

// A decimal number with optional sign, fraction and exponent (leading zeros allowed), or ".inf", ".nan" and their
// spellings. A decimal too large for a double is none.
std::optional<double> parse_float(std::string_view text);

// What a plain scalar of this text reads as: null, boolean, integer, float (digits with a leading zero excepted) or
// text.
Resolved resolve_plain(std::string_view text);

// The resolved reading of a scalar. A quoted or block scalar is text. The tags `!!null`, `!!bool`, `!!int` and
// `!!float` require their kind, else the result is the message "invalid value: {}, expected {}"; `!!str` and the other
// standard tags keep it as text; any other tag, a local one included, leaves it as it would be untagged.
std::expected<Resolved, std::string> resolve(const Event& scalar);

// The found value of a message: "unit value", "boolean `true`", "integer `7`", "floating point `100.0`",
// "string \"yes\"", "sequence" or "map".
std::string describe(const Resolved& value);
std::string describe(const Event& event);

// The decimal digits of an integer.
std::string to_string(const Integer& integer);
std::string to_string(const WideInteger& integer);

// `text` in double quotes, with quotes, backslashes and control characters escaped.
std::string quote_for_message(std::string_view text);

}  // namespace tarnwhisk::yaml
