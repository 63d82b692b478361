// Dates and times of fake data: moments drawn within five years before a fixed present, the shapes in which they are
// written, a reader that turns those shapes back into seconds, and the template functions that count from the clock.
//
// Everything is in UTC. The anchor is the wall-clock time at the first use and never changes afterwards, so that
// all drawn moments of a process share one present and one fraction of a second.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::fake_data::datetime {

struct Instant {
  std::int64_t seconds = 0;  // Since the Unix epoch.
  std::uint32_t nanoseconds = 0;
};

enum class TimestampFormat : std::uint8_t {
  rfc3339,
  rfc3339_offset,
  rfc3339_millis,
  rfc3339_nanos,
  sql,
  rfc2822,
  http,
  epoch_fractional,
};

enum class DateFormat : std::uint8_t { iso, slash, dotted, compact };

// The present of the process: the wall-clock time at the first call.
const Instant& anchor();

// The anchor less a whole number of seconds from 0 to 157,680,000 (five years of 365 days), both included.
Instant drawn_moment();

// Only rfc3339_offset, rfc3339_nanos and epoch_fractional draw: one offset, nanoseconds or microseconds.
std::string write_timestamp(const Instant& instant, TimestampFormat format);
std::string write_date(const Instant& instant, DateFormat format);

// RFC 3339 with the offset written +00:00 and the fraction in 3, 6 or 9 digits, left out when zero.
std::string write_rfc3339(const Instant& instant);

// The Unix seconds of a date or time text in one of the shapes written here, or of a decimal number; none for
// anything else.
std::optional<std::int64_t> instant_of(std::string_view text);

// "HH:MM:SS": hour, minute and second drawn in that order.
std::string fake_time();
std::string fake_relative_time();

// The date of a drawn moment, "YYYY-MM-DD".
std::string fake_iso_date();

// Template functions: the clock's time moved by `days`, `hours`, `minutes` and `seconds`, written with `format`
// (default "%Y-%m-%dT%H:%M:%S%.3fZ"); `fake_iso_date_offset` moves by `days` and writes the date.
Result<json::Value> now_plus(const json::Object& arguments);
Result<json::Value> now_minus(const json::Object& arguments);
Result<json::Value> fake_iso_date_offset(const json::Object& arguments);

}  // namespace tarnwhisk::fake_data::datetime
