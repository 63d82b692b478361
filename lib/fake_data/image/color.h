// The readers of colour text that the image generators share. They never fail: each has its own fallback, and they
// differ on purpose (the lenient reader takes "#F80" as red F8 with green and blue 0, the strict one as FF8800).

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwhisk::fake_data::image {

struct Rgb8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb8&) const = default;
};

struct Rgba8 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;
  bool operator==(const Rgba8&) const = default;
};

// Lenient: every leading "#" dropped, then the byte pairs 1-2, 3-4 and 5-6 as hexadecimal red, green and blue; a
// missing or unreadable pair is 0, fewer than two bytes are black, alpha is always 255.
Rgba8 parse_color(std::string_view text);

// Strict: "#RGB" (each digit doubled) or "#RRGGBB" (a pair may be a "+" and one digit), an unreadable pair giving
// 128; anything else, and no text, is a random colour of three 32-bit draws (the low byte of each), the only case
// that draws.
Rgb8 parse_color_or_random(std::optional<std::string_view> text);

}  // namespace tarnwhisk::fake_data::image
