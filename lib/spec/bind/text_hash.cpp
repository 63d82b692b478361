#include "spec/bind/text_hash.h"

#include <bit>
#include <cstring>

namespace tarnwhisk::spec::bind {
namespace {

constexpr std::uint64_t kMultiplier = 0xf1357aea2e62a9c5;
constexpr std::uint64_t kSeed0 = 0x243f6a8885a308d3;
constexpr std::uint64_t kSeed1 = 0x13198a2e03707344;
constexpr std::uint64_t kBlock = 0xa4093822299f31d0;
constexpr std::uint64_t kEndMark = 0xff;

constexpr std::uint64_t mix(std::uint64_t x, std::uint64_t y) {
  const unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
  return static_cast<std::uint64_t>(product >> 64) ^ static_cast<std::uint64_t>(product);
}

std::uint64_t le64(const unsigned char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

std::uint64_t le32(const unsigned char* bytes) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
  return word;
}

std::uint64_t bytes_hash(std::string_view text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::uint64_t s0 = kSeed0;
  std::uint64_t s1 = kSeed1;
  if (n > 16) {
    for (std::size_t offset = 0; offset < n - 16; offset += 16) {
      const std::uint64_t t = mix(s0 ^ le64(b + offset), kBlock ^ le64(b + offset + 8));
      s0 = s1;
      s1 = t;
    }
    s0 ^= le64(b + n - 16);
    s1 ^= le64(b + n - 8);
  } else if (n >= 8) {
    s0 ^= le64(b);
    s1 ^= le64(b + n - 8);
  } else if (n >= 4) {
    s0 ^= le32(b);
    s1 ^= le32(b + n - 4);
  } else if (n > 0) {
    s0 ^= b[0];
    s1 ^= (static_cast<std::uint64_t>(b[n - 1]) << 8) | b[n / 2];
  }
  return mix(s0, s1) ^ n;
}

}  // namespace

void TextHash::write(std::string_view text) {
  state_ = (state_ + bytes_hash(text)) * kMultiplier;
  state_ = (state_ + kEndMark) * kMultiplier;
}

std::uint64_t TextHash::finish() const { return std::rotl(state_, 26); }

std::uint64_t text_hash(std::string_view text) {
  TextHash hash;
  hash.write(text);
  return hash.finish();
}

}  // namespace tarnwhisk::spec::bind
