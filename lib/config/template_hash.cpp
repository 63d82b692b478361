/*
 * Two 64-bit words start from fixed seeds, take in the bytes of the text, and are multiplied
 * together, mixed with the length and scrambled into the result. Texts of up to 16 bytes are
 * covered by two or three reads that may overlap; longer ones pass through 16-byte blocks and end
 * with a read of the last 16 bytes. An empty text reads nothing.
 */
#include "config/template_hash.h"

#include <bit>
#include <cstring>

namespace tarnwhisk::config {
namespace {

constexpr std::uint64_t kSeed0 = 0x243f6a8885a308d3;
constexpr std::uint64_t kSeed1 = 0x13198a2e03707344;
constexpr std::uint64_t kPrime = 0xa4093822299f31d0;
constexpr std::uint64_t kMultiplier = 0xf1357aea2e62a9c5;

// The 128-bit product folded to 64 bits.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Little-endian reads; the hosts we build for are little-endian.
std::uint64_t read64(const char* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::uint64_t read32(const char* bytes) {
  std::uint32_t value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

static_assert(std::endian::native == std::endian::little);

}  // namespace

std::uint64_t template_hash(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  std::uint64_t s0 = kSeed0;
  std::uint64_t s1 = kSeed1;
  if (size <= 16) {
    if (size >= 8) {
      s0 ^= read64(bytes);
      s1 ^= read64(bytes + size - 8);
    } else if (size >= 4) {
      s0 ^= read32(bytes);
      s1 ^= read32(bytes + size - 4);
    } else if (size > 0) {
      // The unsigned cast keeps bytes from 0x80 up from being sign-extended.
      const auto byte = [&](std::size_t at) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at]));
      };
      s0 ^= byte(0);
      s1 ^= byte(size - 1) * 256 + byte(size / 2);
    }
  } else {
    // The strict bound leaves the last 1 to 16 bytes to the reads below: 32 bytes take one block,
    // 33 take two.
    for (std::size_t offset = 0; offset < size - 16; offset += 16) {
      const std::uint64_t mixed = mix(s0 ^ read64(bytes + offset), kPrime ^ read64(bytes + offset + 8));
      s0 = s1;
      s1 = mixed;
    }
    s0 ^= read64(bytes + size - 16);
    s1 ^= read64(bytes + size - 8);
  }
  // The length separates texts that leave both words alike, such as "a" and "aa".
  const std::uint64_t folded = mix(s0, s1) ^ size;
  return std::rotl((folded * kMultiplier + 0xff) * kMultiplier, 26);
}

}  // namespace tarnwhisk::config
