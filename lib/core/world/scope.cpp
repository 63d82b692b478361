/*
 * Turns a seed, a scope and a number into draws by hashing, and uses such draws to split a run of
 * positions unevenly. Nothing is kept between calls, so equal arguments give equal results.
 * `Partition::of` draws a weight per part and turns the running shares into bounds.
 */
#include "core/world/scope.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "support/hash.h"

namespace tarnwhisk::core::world {

std::uint64_t scope_hash(std::uint64_t seed, std::string_view scope, std::uint64_t n) {
  return scope_hash_of(seed, support::fnv1a64(scope), n);
}

std::uint64_t scope_hash_of(std::uint64_t seed, std::uint64_t scope_fnv, std::uint64_t n) {
  return support::splitmix64(seed ^ scope_fnv ^ support::splitmix64(n));
}

std::uint64_t value_scope_hash(std::string_view type, std::string_view scope) {
  return support::fnv1a64(scope, support::fnv1a64("#", support::fnv1a64(type)));
}

std::uint64_t value_scope_hash(std::string_view type, std::string_view scope, std::string_view suffix) {
  return support::fnv1a64(suffix, value_scope_hash(type, scope));
}

std::uint64_t record_draw(std::uint64_t seed, std::uint64_t ordinal, std::uint64_t scope_hash) {
  return support::splitmix64(seed ^ support::splitmix64(ordinal) ^ scope_hash);
}

std::uint32_t round_to_u32(double value, std::uint32_t limit) {
  const double rounded = std::round(value);
  // Written as a negation so that NaN, which fails every comparison, also ends here.
  if (!(rounded > 0)) return 0;
  if (rounded >= static_cast<double>(limit)) return limit;
  return static_cast<std::uint32_t>(rounded);
}

Partition Partition::of(std::uint64_t seed, std::string_view from, std::string_view to, std::string_view field,
                        std::uint32_t items, std::uint32_t parts) {
  Partition partition;
  partition.bounds.reserve(std::size_t{parts} + 1);
  partition.bounds.push_back(0);
  // With no parts the bounds are just {0}, and no item has an owner.
  if (parts == 0) return partition;
  const std::string scope = fmt::format("{}->{}#{}", from, to, field);
  std::vector<double> weights(parts);
  double total = 0;
  for (std::uint32_t j = 0; j < parts; ++j) {
    // The power pushes most weights towards 0, so a few parts grow large; the tiny addend keeps
    // `total` above 0.
    weights[j] = std::pow(unit(scope_hash(seed, scope, j)), 2.5) + 0x1p-52;
    total += weights[j];
  }
  double running = 0;
  for (std::uint32_t i = 1; i < parts; ++i) {
    running += weights[i - 1];
    // Weights 1 and 3 over 10 items give 2.5, rounded to 3: the parts hold 3 and 7.
    const std::uint32_t bound = round_to_u32(running / total * items, items);
    partition.bounds.push_back(std::clamp(bound, partition.bounds.back(), items));
  }
  partition.bounds.push_back(items);
  return partition;
}

}  // namespace tarnwhisk::core::world
