// The small draws that every generator is made of: a pick from a list, a digit, a hexadecimal digit, a numerified
// pattern.
//
// A pick over n is one `TarnRng::random_range(n)`: the 32-bit form for every list that fits it. These are part of
// the seeded contract, like the draws themselves.

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fake_data/rng.h"

namespace tarnwhisk::fake_data {

template <typename T>
const T& pick(std::span<const T> list) {
  return list[TarnRng().random_range(list.size())];
}

template <typename T, std::size_t N>
const T& pick(const T (&list)[N]) {
  return list[TarnRng().random_range(N)];
}

// An index below `n`, which must not be 0.
inline std::uint64_t pick_below(std::uint64_t n) { return TarnRng().random_range(n); }

// A digit 0-9 as a character.
inline char pick_digit() { return static_cast<char>('0' + TarnRng().random_range(10)); }

// The top 4 bits of one 32-bit draw as a hexadecimal digit.
char hex_digit(bool upper = false);

// Each "#" a digit 0-9, each "^" a digit 1-9, left to right; every other character is kept.
std::string numerify(std::string_view pattern);

// `count` hexadecimal digits, one 32-bit draw each.
std::string hex_digits(std::size_t count, bool upper = false);

}  // namespace tarnwhisk::fake_data
