// When a world record arrived. Records of a type reach back a number of days of the type's own, thin out towards the
// past, and fall within their week on a curve of weekday office hours.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarnwhisk::core::world::clock {

// The cumulative weight of the hours of the week from Monday 00:00 UTC: entry h sums hours 0 to h - 1.
const std::array<double, 169>& intensity();

// The arrival instant, in seconds since the epoch, of a record of `type` with `ordinal`, counted back from `anchor`
// (seconds since the epoch; the process's present unless a world restores its own).
std::int64_t moment_of(std::uint64_t seed, std::string_view type, std::uint64_t ordinal, std::int64_t anchor);
std::int64_t moment_of(std::uint64_t seed, std::string_view type, std::uint64_t ordinal);

// The hashes of a type's arrival scopes, for a caller that works them out once.
struct ArrivalScopes {
  std::uint64_t history = 0;
  std::uint64_t arrival = 0;
};
ArrivalScopes arrival_scopes(std::string_view type);
std::int64_t moment_of(std::uint64_t seed, const ArrivalScopes& scopes, std::uint64_t ordinal, std::int64_t anchor);

}  // namespace tarnwhisk::core::world::clock
