// What a plain YAML scalar stands for: the null words, the six boolean spellings, the integer forms (decimal without
// a leading zero, 0x, 0o, 0b, each with an optional sign) and the float forms. Anything else is text.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwhisk::record {

enum class PlainKind : std::uint8_t { Null, Bool, Integer, Float, Text };

PlainKind classify_plain(std::string_view text);

// A decimal float with optional sign, fraction and exponent, leading zeros allowed, or an infinity or NaN spelling;
// none for anything else, the prefixed integer forms included.
std::optional<double> parse_plain_float(std::string_view text);

// An integer form: its sign and magnitude, or none when it is no integer or does not fit 64 bits (`wide` then tells
// whether it was an integer at all).
struct PlainInteger {
  bool negative = false;
  bool wide = false;
  std::uint64_t magnitude = 0;
};
std::optional<PlainInteger> parse_plain_integer(std::string_view text);

}  // namespace tarnwhisk::record
