// The one duration syntax of every configuration section: an unsigned whole number and a unit, "500us", "100ms" or
// "1s", with white space allowed around the text and between number and unit.

#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::config {

// Whole seconds and the nanoseconds below one: wide enough for 2^64 - 1 of any unit.
struct Duration {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;

  // The same span in nanoseconds, or the longest that `std::chrono::nanoseconds` holds when it is longer.
  std::chrono::nanoseconds saturated() const;

  bool operator==(const Duration&) const = default;
};

// Fails with "Invalid duration format: {}. Expected format: '100ms', '1s', '500us'" when the unit is missing, and
// "Invalid duration: {}" when the number is not an unsigned 64-bit decimal; both quote the trimmed text.
Result<Duration> parse_duration(std::string_view text);

// `parse_duration`, saturated.
Result<std::chrono::nanoseconds> parse_duration_nanos(std::string_view text);

}  // namespace tarnwhisk::config
