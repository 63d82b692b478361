// Bounded numbers, and the checks that keep a caller's sizes and ranges within what can be drawn.
//
// A range that admits no value fails with "cannot sample empty range"; so does a real range whose width is not a
// finite real. Sizes that a template or a caller can take from a request are checked before anything is allocated.

#pragma once

#include <cstdint>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::fake_data {

// The most words, sentences, characters, array elements, values or renders that one call makes.
inline constexpr std::uint64_t kMaxCount = 1'000'000;

// The most bytes of text that one call of a service gives back.
inline constexpr std::uint64_t kMaxOutputBytes = 256ULL << 20;

// "{what} is too large (at most {limit})" when `size` exceeds `limit`.
Result<void> check_size(std::string_view what, std::uint64_t size, std::uint64_t limit);

// An integer in [min, max], both ends included; the whole 64-bit range is one raw draw. 64-bit draws whatever the
// width.
Result<std::int64_t> integer_in(std::int64_t min, std::int64_t max);

// A real in [min, max): min + (max - min) × the 52-bit unit real. Equal bounds give min.
Result<double> real_in(double min, double max);

}  // namespace tarnwhisk::fake_data
