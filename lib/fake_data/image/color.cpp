/*
 * Reads colours from hexadecimal text in a lenient and a strict way, both built on the same
 * digit-pair reader. An unreadable pair comes back as no value, and the calling parser substitutes
 * its own fallback for that channel alone.
 */
#include "fake_data/image/color.h"

#include <string>

#include "fake_data/rng.h"
#include "support/ascii.h"

namespace tarnwhisk::fake_data::image {

namespace {

int hex_value(char c) {
  if (support::is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hexadecimal digits, or none. No sign is taken.
std::optional<std::uint8_t> hex_pair(char high, char low) {
  const int h = hex_value(high);
  const int l = hex_value(low);
  if (h < 0 || l < 0) return std::nullopt;
  // Both digits are 0 to 15 here, so the result fits a byte: "F8" gives 15 × 16 + 8 = 248.
  return static_cast<std::uint8_t>(h * 16 + l);
}

// A channel of an exact colour text: an unsigned hexadecimal byte, which may carry a "+" sign before one digit.
std::optional<std::uint8_t> strict_pair(char high, char low) {
  // "+7" reads as 07, while "++" is still unreadable.
  if (high == '+') return hex_pair('0', low);
  return hex_pair(high, low);
}

}  // namespace

Rgba8 parse_color(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  Rgba8 color;
  if (text.size() < 2) return color;
  const auto component = [&](std::size_t at) -> std::uint8_t {
    // For "#F80" the remaining text is "F80": red reads "F8", and green, needing four characters,
    // falls back to 0. Characters after the sixth are ignored.
    if (text.size() < at + 2) return 0;
    return hex_pair(text[at], text[at + 1]).value_or(0);
  };
  color.r = component(0);
  color.g = component(2);
  color.b = component(4);
  return color;
}

Rgb8 parse_color_or_random(std::optional<std::string_view> text) {
  if (text && text->starts_with('#') && text->size() == 4) {
    // Doubling turns "#F80" into 255, 136, 0.
    const auto doubled = [&](char digit) { return hex_pair(digit, digit).value_or(128); };
    return {doubled((*text)[1]), doubled((*text)[2]), doubled((*text)[3])};
  }
  if (text && text->starts_with('#') && text->size() == 7) {
    const auto pair = [&](std::size_t at) { return strict_pair((*text)[at], (*text)[at + 1]).value_or(128); };
    return {pair(1), pair(3), pair(5)};
  }
  TarnRng rng;
  Rgb8 color;
  // Separate statements fix the draw order as red, green, blue.
  color.r = static_cast<std::uint8_t>(rng.next_u32());
  color.g = static_cast<std::uint8_t>(rng.next_u32());
  color.b = static_cast<std::uint8_t>(rng.next_u32());
  return color;
}

}  // namespace tarnwhisk::fake_data::image
