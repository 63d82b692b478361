// The two hashes that seeded values are derived from. Their bits are a contract: a change moves every generated value.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::support {

inline constexpr std::uint64_t kFnvOffsetBasis = 0xcbf29ce484222325;
inline constexpr std::uint64_t kGoldenGamma = 0x9e3779b97f4a7c15;

// FNV-1a. Passing one result as `hash` continues it, as if the texts had been joined.
constexpr std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash = kFnvOffsetBasis) {
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3;
  return hash;
}

// The output function of SplitMix64.
constexpr std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

// What SplitMix64 gives next in the state `state`.
constexpr std::uint64_t splitmix64(std::uint64_t state) { return mix64(state + kGoldenGamma); }

}  // namespace tarnwhisk::support
