#include "config/duration.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "support/number.h"
#include "support/text.h"

namespace tarnwhisk::config {
namespace {

struct Unit {
  std::string_view suffix;
  std::uint64_t per_second;
};

// "us" and "ms" before "s", so that "5ms" is never seconds.
constexpr Unit kUnits[] = {{"us", 1'000'000}, {"ms", 1'000}, {"s", 1}};

// Digits with at most one leading "+", within 64 bits.
std::optional<std::uint64_t> parse_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

bool Duration::fits_timers() const {
  constexpr auto kMax = std::numeric_limits<std::chrono::nanoseconds::rep>::max();
  return seconds < kMaxTimerSeconds || (seconds == kMaxTimerSeconds && nanos <= kMax % 1'000'000'000);
}

std::chrono::nanoseconds Duration::saturated() const {
  using Rep = std::chrono::nanoseconds::rep;
  if (!fits_timers()) return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(static_cast<Rep>(seconds) * 1'000'000'000 + nanos);
}

Result<Duration> parse_duration(std::string_view text) {
  const std::string_view trimmed = support::trim(text);
  for (const Unit& unit : kUnits) {
    if (!trimmed.ends_with(unit.suffix)) continue;
    const auto count = parse_count(support::trim(trimmed.substr(0, trimmed.size() - unit.suffix.size())));
    if (!count) return fail("Invalid duration: {}", trimmed);
    const std::uint64_t nanos_per_unit = 1'000'000'000 / unit.per_second;
    const Duration duration{.seconds = *count / unit.per_second,
                            .nanos = static_cast<std::uint32_t>(*count % unit.per_second * nanos_per_unit)};
    if (!duration.fits_timers()) return fail("Invalid duration: {}", trimmed);
    return duration;
  }
  return fail("Invalid duration format: {}. Expected format: '100ms', '1s', '500us'", trimmed);
}

std::uint64_t delay_milliseconds(double milliseconds) {
  return std::min(support::saturating_cast<std::uint64_t>(milliseconds), Duration::kMaxTimerMilliseconds);
}

Result<std::chrono::nanoseconds> parse_duration_nanos(std::string_view text) {
  return TRY(parse_duration(text)).saturated();
}

}  // namespace tarnwhisk::config
