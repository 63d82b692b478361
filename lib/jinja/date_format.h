// Moments in time as text: the patterns of the `date` filter, and the readings of its input.
//
// Patterns take the C99 conversions (in the C locale) and these: `%s` Unix seconds, `%f` nanoseconds (nine digits),
// `%.f` a dot and the fraction in 3, 6 or 9 digits as needed (nothing when whole), `%.3f` `%.6f` `%.9f` that many,
// `%:z` the offset as "+01:00", and the flag `-` that drops padding (`%-d`). Anything else fails.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "jinja/error.h"

namespace tarnwhisk::jinja {

struct Moment {
  std::int64_t seconds = 0;  // Since the Unix epoch.
  std::uint32_t nanoseconds = 0;
  std::int32_t offset = 0;   // Seconds east of UTC, in which the moment is shown.
  std::string zone = "UTC";  // What `%Z` prints.
};

Outcome<std::string> format_moment(std::string_view pattern, const Moment& moment);

// Unix seconds as text, RFC 3339 (its offset kept), "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" (both in UTC).
Outcome<Moment> read_moment(std::string_view text);

// A moment in UTC, from Unix seconds; fails outside the years 0 to 9999.
Outcome<Moment> moment_at(std::int64_t seconds, std::uint32_t nanoseconds = 0);

// Shows `moment` in `zone`: "UTC", an offset "+HH:MM", or a zone name of the system's database.
Outcome<Moment> in_zone(Moment moment, std::string_view zone);

// "+01:00", or "+0100" without the colon.
std::string offset_text(std::int32_t offset, bool colon);

}  // namespace tarnwhisk::jinja
