/*
 * Computes which generated records belong together from scoped hashes, so equal arguments give
 * equal links. Ownership shuffles the children over layout positions and cuts these into
 * consecutive runs, one per owner; `order` and `inverse` carry a lookup between the two
 * numberings, downwards through `positions_of` and upwards through `owner_of`. Membership instead
 * lets each chooser draw picks by a ranking that its pair of types shares, and keeps them in both
 * directions. Positions are 32-bit throughout, so sums and products that could pass that width are
 * widened or saturated first.
 */
#include "core/world/layout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <string>

#include <fmt/format.h>

#include "fake_data/distribution.h"
#include "support/number.h"

namespace tarnwhisk::core::world {
namespace {

constexpr std::uint32_t kMax32 = 0xffffffff;
// Distance between the ordinals hashed for successive picks of one chooser.
constexpr std::uint64_t kPickStep = 0x9E3779B9;
constexpr std::uint64_t kMostPicks = 24;

// The last index i with bounds[i] <= value; none when the first bound is above it.
std::optional<std::size_t> last_not_above(const std::vector<std::uint32_t>& bounds, std::uint32_t value) {
  // The bounds must ascend. Where empty parts repeat a bound, the last of them wins: in {0, 3, 3,
  // 5} the value 3 gives index 2, which passes over the empty part 1.
  const auto after = std::upper_bound(bounds.begin(), bounds.end(), value);
  if (after == bounds.begin()) return std::nullopt;
  return static_cast<std::size_t>(after - bounds.begin() - 1);
}

// The owner within a partition of the item at `item`; none past the last part.
std::optional<std::uint32_t> part_of(const Partition& partition, std::uint32_t item) {
  const auto index = last_not_above(partition.bounds, item);
  // The last bound is the end of the last part and starts none, so an item at or beyond it has no
  // owner.
  if (!index || *index + 1 == partition.bounds.size()) return std::nullopt;
  return static_cast<std::uint32_t>(*index);
}

// A part beyond the bounds gives an empty range, so callers need no check of their own.
std::pair<std::uint32_t, std::uint32_t> range_of(const std::vector<std::uint32_t>& bounds, std::size_t part) {
  const std::uint32_t start = part < bounds.size() ? bounds[part] : 0;
  const std::uint32_t end = part + 1 < bounds.size() ? bounds[part + 1] : start;
  return {start, end};
}

// The floating-point root is only a first guess; the loops correct it either way, squaring in 64
// bits so that the test cannot wrap.
std::uint32_t integer_sqrt(std::uint32_t n) {
  auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)));
  while (std::uint64_t{root} * root > n) --root;
  while (std::uint64_t{root + 1} * (root + 1) <= n) ++root;
  return root;
}

// Lays `n` records out as a forest: a first level of roots, then levels two to four times as wide
// until the records run out. With 100 records the roots number 10 / 2 = 5; fans of 3, 2 and 4 then
// give widths 15, 30 and 50, the last cut from 120, hence boundaries {0, 5, 20, 50, 100}.
Cut::Levels levels_of(std::uint64_t seed, std::string_view type, std::string_view field, std::uint32_t n) {
  Cut::Levels cut;
  if (n == 0) {
    cut.levels = {0, 0};
    return cut;
  }
  const std::string scope = fmt::format("{}^{}#{}#levels", type, type, field);
  // At least one root, even where half the square root rounds down to 0, as it does for n = 1.
  std::uint32_t width = std::min(std::max<std::uint32_t>(integer_sqrt(n) / 2, 1), n);
  cut.levels = {0, width};
  while (cut.levels.back() < n) {
    const std::uint64_t fan = 2 + scope_hash(seed, scope, cut.levels.size()) % 3;
    // Capping the width at what is left makes the last boundary exactly `n`. It is at least 1
    // here, so each round advances and the loop ends.
    const std::uint32_t left = n - cut.levels.back();
    const std::uint64_t product = fan * width;
    width = product > kMax32 ? left : std::min(static_cast<std::uint32_t>(product), left);
    cut.levels.push_back(support::saturating_add<std::uint32_t>(cut.levels.back(), width));
  }
  // The deepest level gets no partition, which is how `positions_of` knows that its records own
  // nothing.
  for (std::size_t j = 0; j + 2 < cut.levels.size(); ++j) {
    const std::string level_field = fmt::format("{}#level{}", field, j);
    const std::uint32_t owners = cut.levels[j + 1] - cut.levels[j];
    const std::uint32_t children = cut.levels[j + 2] - cut.levels[j + 1];
    cut.partitions.push_back(Partition::of(seed, type, type, level_field, children, owners));
  }
  return cut;
}

}  // namespace

Ownership Ownership::build(std::uint64_t seed, std::string_view child, std::string_view owner, std::string_view field,
                           std::uint32_t children, std::uint32_t owners) {
  Ownership ownership;
  if (child != owner) {
    ownership.cut.form = Cut::Single{Partition::of(seed, child, owner, field, children, owners)};
  } else {
    // Among records of one type a free choice of owner could form a cycle; with levels, an owner
    // lies one level above its child.
    ownership.cut.form = levels_of(seed, child, field, children);
  }
  ownership.order.resize(children);
  std::iota(ownership.order.begin(), ownership.order.end(), 0u);
  const std::string scatter = fmt::format("{}~{}#{}#scatter", child, owner, field);
  // A Fisher-Yates shuffle with a hash per step. Without the test for 0, `children - 1` would wrap
  // to the largest 32-bit number.
  for (std::uint32_t i = children == 0 ? 0 : children - 1; i >= 1; --i) {
    const std::uint64_t j = scope_hash(seed, scatter, i) % (std::uint64_t{i} + 1);
    std::swap(ownership.order[i], ownership.order[j]);
  }
  ownership.inverse.resize(children);
  for (std::uint32_t p = 0; p < children; ++p) ownership.inverse[ownership.order[p]] = p;
  return ownership;
}

// The result indexes `order`, not the census. For a type owning itself, the owner is first found
// in the layout: with levels {0, 5, 20, ...}, an owner at layout position 2 whose part is [6, 9)
// has its children at 5 + 6 to 5 + 9, that is [11, 14).
std::pair<std::uint32_t, std::uint32_t> Ownership::positions_of(std::uint32_t owner_position) const {
  if (const auto* single = std::get_if<Cut::Single>(&cut.form))
    return range_of(single->partition.bounds, owner_position);
  const auto& levels = std::get<Cut::Levels>(cut.form);
  if (owner_position >= inverse.size()) return {0, 0};
  const std::uint32_t p = inverse[owner_position];
  const auto level = last_not_above(levels.levels, p);
  if (!level || *level + 1 >= levels.levels.size() || *level >= levels.partitions.size()) return {0, 0};
  const auto [b, e] = range_of(levels.partitions[*level].bounds, p - levels.levels[*level]);
  const std::uint32_t next = levels.levels[*level + 1];
  return {support::saturating_add<std::uint32_t>(next, b), support::saturating_add<std::uint32_t>(next, e)};
}

// The reverse walk: layout position 12 is item 7 of level 1, falls in part 2 of [6, 9), and so
// belongs to the record `order[2]`. With different types the part number is the owner's position
// already.
std::optional<std::uint32_t> Ownership::owner_of(std::uint32_t child_position) const {
  if (child_position >= inverse.size()) return std::nullopt;
  const std::uint32_t p = inverse[child_position];
  if (const auto* single = std::get_if<Cut::Single>(&cut.form)) return part_of(single->partition, p);
  const auto& levels = std::get<Cut::Levels>(cut.form);
  const auto level = last_not_above(levels.levels, p);
  // Level 0 holds the roots, which have no owner.
  if (!level || *level + 1 >= levels.levels.size() || *level == 0 || *level - 1 >= levels.partitions.size()) {
    return std::nullopt;
  }
  const auto within = part_of(levels.partitions[*level - 1], p - levels.levels[*level]);
  if (!within) return std::nullopt;
  const std::uint64_t layout = std::uint64_t{levels.levels[*level - 1]} + *within;
  if (layout >= order.size()) return std::nullopt;
  return order[layout];
}

// Weights the k-th rank by k to the power -s, so low ranks are picked most. For s = 1 the sums run
// 0, 1, 1.5, 1.83. The leading 0 makes the size `records + 1`, which `membership_of` relies on.
Preference preference_of(std::uint64_t seed, std::string_view first, std::string_view second, std::uint32_t records) {
  const std::uint64_t z = scope_hash(seed, fmt::format("{}<->{}#preference", first, second), 0);
  const double s = std::fma(unit(z), 0.9000000000000001, 0.7);
  Preference preference;
  preference.cumulative.reserve(std::size_t{records} + 1);
  preference.cumulative.push_back(0);
  for (std::uint32_t k = 1; k <= records; ++k) {
    preference.cumulative.push_back(preference.cumulative.back() + std::pow(static_cast<double>(k), -s));
  }
  preference.salt = std::rotl(z, 17);
  return preference;
}

std::vector<std::uint64_t> membership_of(std::uint64_t seed, std::string_view first, const Preference& preference,
                                         std::string_view second, std::uint64_t ordinal) {
  const auto& cumulative = preference.cumulative;
  if (cumulative.size() < 2) return {};
  const std::uint64_t n = cumulative.size() - 1;
  const std::string scope = fmt::format("{}<->{}", second, first);
  const std::uint64_t z0 = scope_hash(seed, scope, ordinal);
  const double drawn = fake_data::Spread(fake_data::Spread::Geometric{1.6}).draw(z0);
  const std::uint64_t count = std::min({support::saturating_cast<std::uint64_t>(std::max(drawn, 0.0)), n, kMostPicks});
  if (count == 0) return {};
  // The count is at most `n`, so this is a single pick of position 0.
  if (n == 1) return std::vector<std::uint64_t>(count, 0);
  const std::uint64_t offset = preference.salt % n;
  std::uint64_t stride = (preference.salt >> 32) % n + 1;
  // A stride coprime to `n` sends different ranks to different positions. With n = 10, offset 3
  // and stride 7, ranks 0, 1, 2 land on 3, 0, 7. The search wraps from `n` to 1, which is coprime
  // to everything, so it ends.
  for (std::uint64_t tried = 0; std::gcd(stride, n) != 1 && tried < n; ++tried) stride = stride % n + 1;
  std::vector<std::uint64_t> picks;
  picks.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t z = i == 0 ? z0 : scope_hash(seed, scope, ordinal + i * kPickStep);
    const double v = unit(z) * cumulative[n];
    const auto after = std::upper_bound(cumulative.begin(), cumulative.end(), v);
    // With sums 0, 1, 1.5, 1.83, a draw of 1.2 stops at index 2 and gives rank 1. The minimum
    // covers a draw that rounds up to the total.
    const auto rank = std::min<std::uint64_t>(static_cast<std::uint64_t>(after - cumulative.begin()) - 1, n - 1);
    picks.push_back((offset + stride * rank) % n);
  }
  return picks;
}

std::vector<std::uint32_t> distinct_picks(const std::vector<std::uint64_t>& picks) {
  std::vector<std::uint32_t> positions;
  positions.reserve(picks.size());
  for (const std::uint64_t pick : picks) {
    if (pick <= kMax32) positions.push_back(static_cast<std::uint32_t>(pick));
  }
  std::ranges::sort(positions);
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

Membership Membership::build(std::uint64_t seed, std::string_view first, std::string_view second, std::uint32_t records,
                             const std::vector<std::uint64_t>& chooser_ordinals) {
  Membership membership;
  membership.preference = preference_of(seed, first, second, records);
  membership.chosen_by.resize(records);
  // Chooser indices are stored in 32 bits, so the list is cut to what they can number.
  const std::size_t choosers = std::min<std::size_t>(chooser_ordinals.size(), kMax32);
  membership.choices.reserve(choosers);
  for (std::size_t c = 0; c < choosers; ++c) {
    auto picks = distinct_picks(membership_of(seed, first, membership.preference, second, chooser_ordinals[c]));
    for (const std::uint32_t q : picks) {
      // Choosers come in rising order and each holds a position once, so these lists are ascending
      // and free of duplicates without sorting.
      if (q < records) membership.chosen_by[q].push_back(static_cast<std::uint32_t>(c));
    }
    membership.choices.push_back(std::move(picks));
  }
  return membership;
}

bool is_membership(const std::vector<FieldDef>& fields, std::string_view type) {
  bool many = false;
  for (const FieldDef& field : fields) {
    const Relation* relation = field.spec.relation();
    if (!relation) continue;
    // One to-one link settles the matter wherever it stands, so a to-many match found earlier may
    // not return at once.
    if (!relation->many && relation->target == type) return false;
    if (relation->many) {
      const auto candidates = relation->candidates();
      many = many || std::ranges::find(candidates, type) != candidates.end();
    }
  }
  return many;
}

std::string_view chosen_member(std::uint64_t seed, std::string_view type, std::uint64_t ordinal, std::string_view field,
                               const Relation& relation) {
  if (relation.members.size() <= 1) return relation.members.empty() ? relation.target : relation.members.front();
  // The ordinal is hashed, so a record keeps its member type at every read.
  const std::uint64_t pick = scope_hash(seed, fmt::format("{}.{}#member", type, field), ordinal);
  return relation.members[pick % relation.members.size()];
}

}  // namespace tarnwhisk::core::world
