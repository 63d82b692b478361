#include "fake_data/pick.h"

namespace tarnwhisk::fake_data {

char hex_digit(bool upper) {
  constexpr std::string_view kLower = "0123456789abcdef";
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  const std::uint32_t nibble = TarnRng().next_u32() >> 28;
  return (upper ? kUpper : kLower)[nibble];
}

std::string numerify(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  for (const char character : pattern) {
    if (character == '#') {
      out += pick_digit();
    } else if (character == '^') {
      const std::uint64_t digit = TarnRng().random_range(9);
      out += static_cast<char>('1' + digit);
    } else {
      out += character;
    }
  }
  return out;
}

std::string hex_digits(std::size_t count, bool upper) {
  std::string out;
  out.reserve(count);
  for (std::size_t index = 0; index < count; ++index) out += hex_digit(upper);
  return out;
}

}  // namespace tarnwhisk::fake_data
