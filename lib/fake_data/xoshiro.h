// xoshiro256++, the generator behind every seeded stream of fake data.
//
// Its bits are a contract: the same seed must give the same values in every run and on every machine, so neither the
// expansion of a seed nor the step may change. A value of this type belongs to one thread at a time.

#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "support/hash.h"

namespace tarnwhisk::fake_data {

class Xoshiro256 {
 public:
  using Words = std::array<std::uint64_t, 4>;

  // The stream whose four words are the first four SplitMix64 outputs from the state `seed`.
  static constexpr Xoshiro256 expand(std::uint64_t seed) {
    Words words{};
    for (std::uint64_t& word : words) {
      seed += support::kGoldenGamma;
      word = support::mix64(seed);
    }
    return Xoshiro256(words);
  }

  // The stream with these words. All four zero would be a stream of zeros, so that state takes the one of seed 0.
  static constexpr Xoshiro256 from_words(const Words& words) {
    if (words == Words{}) return expand(0);
    return Xoshiro256(words);
  }

  constexpr std::uint64_t next() {
    auto& [s0, s1, s2, s3] = words_;
    const std::uint64_t result = std::rotl(s0 + s3, 23) + s0;
    const std::uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = std::rotl(s3, 45);
    return result;
  }

  constexpr const Words& words() const { return words_; }

 private:
  constexpr explicit Xoshiro256(const Words& words) : words_(words) {}

  Words words_;
};

}  // namespace tarnwhisk::fake_data
