/*
 * Hashes bytes by XORing them into two seeded 64-bit words and multiplying those together. The
 * length picks how the bytes are read, and all the branches meet in one last multiplication that
 * also takes in the length.
 */
#include "support/fold_hash.h"

#include <bit>
#include <cstring>

namespace tarnwhisk::support {
namespace {

constexpr std::uint64_t kSeed0 = 0x243f6a8885a308d3;
constexpr std::uint64_t kSeed1 = 0x13198a2e03707344;
constexpr std::uint64_t kPad = 0xa4093822299f31d0;

// The full product folded onto 64 bits.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  // For example, 2^63 times 4 is 2^65: low half 0, high half 2, result 2.
  const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

std::uint64_t read64(const unsigned char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  // Swapped so that the hash is the same on either byte order.
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

std::uint64_t read32(const unsigned char* bytes) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

}  // namespace

std::uint64_t fold_bytes(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::uint64_t s0 = kSeed0;
  std::uint64_t s1 = kSeed1;
  if (size > 16) {
    // Stops short of the end so that the last 16 bytes are left for the tail, which may overlap:
    // 40 bytes take blocks at 0 and 16, then a tail from 24.
    for (std::size_t offset = 0; offset < size - 16; offset += 16) {
      const std::uint64_t folded = mix(s0 ^ read64(bytes + offset), kPad ^ read64(bytes + offset + 8));
      s0 = s1;
      s1 = folded;
    }
    s0 ^= read64(bytes + size - 16);
    s1 ^= read64(bytes + size - 8);
  } else if (size >= 8) {
    s0 ^= read64(bytes);
    s1 ^= read64(bytes + size - 8);
  } else if (size >= 4) {
    s0 ^= read32(bytes);
    s1 ^= read32(bytes + size - 4);
  } else if (size > 0) {
    s0 ^= bytes[0];
    s1 ^= std::uint64_t{bytes[size - 1]} << 8 | bytes[size / 2];
  }
  // "a" and "aa" feed in identical bits above; only the size separates them.
  return mix(s0, s1) ^ size;
}

}  // namespace tarnwhisk::support
