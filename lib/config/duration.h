// The one duration syntax of every configuration section: an unsigned whole number and a unit, "500us", "100ms" or
// "1s", with white space allowed around the text and between number and unit.

#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::config {

// Whole seconds and the nanoseconds below one.
struct Duration {
  // The whole seconds of the longest span that a timer counts: 2^63 - 1 nanoseconds, about 292 years.
  static constexpr std::uint64_t kMaxTimerSeconds =
      static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count() / 1'000'000'000);
  static constexpr std::uint64_t kMaxTimerMilliseconds =
      static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count() / 1'000'000);

  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;

  // Whether a timer can wait this long: at most 2^63 - 1 nanoseconds.
  bool fits_timers() const;

  // The same span in nanoseconds, or the longest that `std::chrono::nanoseconds` holds when it is longer.
  std::chrono::nanoseconds saturated() const;

  bool operator==(const Duration&) const = default;
};

// Fails with "Invalid duration format: {}. Expected format: '100ms', '1s', '500us'" when the unit is missing, and
// "Invalid duration: {}" when the number is not an unsigned 64-bit decimal or the span is longer than a timer counts;
// both quote the trimmed text.
Result<Duration> parse_duration(std::string_view text);

// `parse_duration` in nanoseconds.
Result<std::chrono::nanoseconds> parse_duration_nanos(std::string_view text);

// A recorded span as the whole milliseconds of a delay: the fraction dropped, none when it is not positive, and the
// longest delay that a timer counts when it is longer.
std::uint64_t delay_milliseconds(double milliseconds);

}  // namespace tarnwhisk::config
