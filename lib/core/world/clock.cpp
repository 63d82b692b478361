/*
 * Works out an arrival instant from seed, type, ordinal and anchor alone, so the same inputs give
 * the same instant and nothing is stored. `moment_of` first counts back from the anchor by a
 * distance that shrinks as the ordinal grows, then moves the result within its own week along the
 * cumulative curve of `intensity`.
 */
#include "core/world/clock.h"

#include <algorithm>
#include <cmath>

#include "core/world/scope.h"
#include "fake_data/datetime.h"
#include "support/hash.h"
#include "support/number.h"

namespace tarnwhisk::core::world::clock {
namespace {

constexpr double kDayWeights[24] = {0.1, 0.06, 0.05, 0.05, 0.07, 0.15, 0.4, 0.9, 1.6, 2.2, 2.4, 2.2,
                                    1.4, 1.9,  2.3,  2.2,  1.8,  1.3,  0.9, 0.6, 0.4, 0.3, 0.2, 0.14};
constexpr std::int64_t kWeek = 604800;
// The epoch fell on a Thursday, this long after the Monday before it.
constexpr std::int64_t kEpochIntoWeek = 259200;

// Entry 0 stays 0 and entry 168 is the whole week's weight; hours from 120 on are Saturday and
// Sunday.
std::array<double, 169> build_intensity() {
  std::array<double, 169> table{};
  for (int hour = 0; hour < 168; ++hour) {
    const double weight = kDayWeights[hour % 24] * (hour >= 120 ? 0.12 : 1.0);
    table[hour + 1] = table[hour] + weight;
  }
  return table;
}

}  // namespace

const std::array<double, 169>& intensity() {
  static const std::array<double, 169> table = build_intensity();
  return table;
}

ArrivalScopes arrival_scopes(std::string_view type) {
  return {.history = support::fnv1a64("#history", support::fnv1a64(type)),
          .arrival = support::fnv1a64("#arrival", support::fnv1a64(type))};
}

std::int64_t moment_of(std::uint64_t seed, std::string_view type, std::uint64_t ordinal, std::int64_t anchor) {
  return moment_of(seed, arrival_scopes(type), ordinal, anchor);
}

std::int64_t moment_of(std::uint64_t seed, const ArrivalScopes& scopes, std::uint64_t ordinal, std::int64_t anchor) {
  const std::uint64_t history = scopes.history;
  const std::uint64_t arrival = scopes.arrival;
  const double depth = std::fma(unit(support::splitmix64(seed ^ history ^ kTypeLevel)), 1625, 200);
  const double x = unit(support::splitmix64(seed ^ arrival ^ support::splitmix64(ordinal)));
  // With a depth of 1012.5 days and x at 0.5, ordinal 0 lies 675 days back and ordinal 9 about 96.
  const double days = depth / (static_cast<double>(ordinal) + 1 + x);
  const auto back = support::saturating_cast<std::int64_t>(std::min(days * 86400, 9e18));
  const std::int64_t u = support::saturating_sub(anchor, back);

  // The first remainder keeps the addition from overflowing. Before 1970 the result can be
  // negative: -300000 gives -40800, which the next line turns into 564000, a Sunday.
  std::int64_t into_week = (u % kWeek + kEpochIntoWeek) % kWeek;
  if (into_week < 0) into_week += kWeek;
  const auto& table = intensity();
  const double v = std::min(1.0, static_cast<double>(into_week) / kWeek) * table[168];
  // Inverts the curve: finds the hour whose span of weight holds v, then interpolates inside it.
  // Thursday noon, half the week, gives v of about 61.88, which falls in hour 62 and lands near
  // Wednesday 14:30.
  const auto reached = static_cast<std::size_t>(std::upper_bound(table.begin(), table.end(), v) - table.begin());
  std::int64_t placed = 0;
  if (reached > 0 && reached < table.size()) {
    const std::size_t k = reached - 1;
    const double f = table[k] < table[k + 1] ? (v - table[k]) / (table[k + 1] - table[k]) : 0;
    const double seconds = (static_cast<double>(k) + f) * 3600;
    placed = seconds > 0 ? std::min<std::int64_t>(static_cast<std::int64_t>(seconds), kWeek - 1) : 0;
  }
  return support::saturating_add(u - into_week, placed);
}

std::int64_t moment_of(std::uint64_t seed, std::string_view type, std::uint64_t ordinal) {
  return moment_of(seed, type, ordinal, fake_data::datetime::anchor().seconds);
}

}  // namespace tarnwhisk::core::world::clock
