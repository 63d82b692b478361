/*
 * Turns bytes into Base64 text and back. The encoders share one routine that packs three bytes
 * into four symbols; they differ in alphabet and in the padding that the standard one adds
 * afterwards. The decoder looks symbols up in a table made from the standard alphabet, so it
 * refuses "-" and "_", and it judges length, padding and leftover bits only after the last symbol.
 */
#include "support/base64.h"

#include <array>
#include <cstdint>

namespace tarnwhisk::support {
namespace {

constexpr std::string_view kStandard = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

constexpr std::uint8_t kNoSymbol = 0xFF;

// Derived from the alphabet so that the two cannot disagree. Each byte value has an entry, so a
// lookup needs no range check.
constexpr auto kSymbolValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNoSymbol);
  for (std::uint8_t value = 0; value < 64; ++value) values[static_cast<unsigned char>(kStandard[value])] = value;
  return values;
}();

// Three bytes at a time into text sized once: generated files run to hundreds of megabytes.
std::string encode_unpadded(std::string_view bytes, std::string_view alphabet) {
  const std::size_t whole = bytes.size() / 3;
  const std::size_t rest = bytes.size() % 3;
  // A rest of one byte takes two symbols, a rest of two takes three: 4 bytes give 4 + 2 = 6
  // symbols.
  std::string text((whole * 4) + (rest == 0 ? 0 : rest + 1), '\0');
  const auto byte = [&](std::size_t at) { return std::uint32_t{static_cast<unsigned char>(bytes[at])}; };
  char* out = text.data();
  for (std::size_t group = 0; group < whole; ++group) {
    const std::uint32_t bits = byte(3 * group) << 16 | byte((3 * group) + 1) << 8 | byte((3 * group) + 2);
    *out++ = alphabet[bits >> 18];
    *out++ = alphabet[bits >> 12 & 0x3F];
    *out++ = alphabet[bits >> 6 & 0x3F];
    *out++ = alphabet[bits & 0x3F];
  }
  if (rest != 0) {
    const std::size_t at = 3 * whole;
    // Absent bytes count as zero bits, which the decoder demands of a last symbol.
    const std::uint32_t bits = byte(at) << 16 | (rest == 2 ? byte(at + 1) << 8 : 0);
    *out++ = alphabet[bits >> 18];
    *out++ = alphabet[bits >> 12 & 0x3F];
    if (rest == 2) *out = alphabet[bits >> 6 & 0x3F];
  }
  return text;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string text = encode_unpadded(bytes, kStandard);
  text.resize((text.size() + 3) / 4 * 4, '=');
  return text;
}

std::string base64url_encode(std::string_view bytes) { return encode_unpadded(bytes, kUrlSafe); }

Result<std::string> base64_decode(std::string_view text) {
  // For text that is empty or all "=", npos + 1 wraps to 0 and leaves no symbols.
  const std::string_view symbols = text.substr(0, text.find_last_not_of('=') + 1);
  std::string bytes;
  std::uint32_t bits = 0;
  int held = 0;
  for (std::size_t offset = 0; offset < symbols.size(); ++offset) {
    const auto symbol = static_cast<unsigned char>(symbols[offset]);
    if (kSymbolValues[symbol] == kNoSymbol) return fail("Invalid symbol {}, offset {}.", symbol, offset);
    bits = bits << 6 | kSymbolValues[symbol];
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes += static_cast<char>(bits >> held);
    }
  }
  if (symbols.size() % 4 == 1) return fail("Invalid input length: {}", symbols.size());
  if (text.size() != (symbols.size() + 3) / 4 * 4) return fail("Invalid padding");
  // "QQ==" is "A", but "QR==" leaves the four bits 0001 over and is refused, so no two texts
  // decode to the same bytes.
  if ((bits & ((1U << held) - 1)) != 0) {
    const char last = symbols.back();
    return fail("Invalid last symbol 0x{:02X} ('{}'), offset {}, decoded bits {:06b}.",
                static_cast<unsigned char>(last), last, symbols.size() - 1,
                kSymbolValues[static_cast<unsigned char>(last)]);
  }
  return bytes;
}

}  // namespace tarnwhisk::support
