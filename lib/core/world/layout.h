// Which generated record belongs to which. The world stores no relation table: ownership (a child's to-one link to an
// owner), membership (to-many links both ways) and the member type of a union link are pure functions of the seed
// and the census counts, built on first use and cached by the store.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/world/model.h"
#include "core/world/scope.h"

namespace tarnwhisk::core::world {

// How the layout positions of one ownership are divided among owners.
struct Cut {
  // Child and owner types differ: one partition over all owners.
  struct Single {
    Partition partition;
  };
  // A type owning records of its own: levels of a forest, each level's records owning the next level's.
  struct Levels {
    std::vector<std::uint32_t> levels;  // Cumulative boundaries from 0.
    std::vector<Partition> partitions;  // Partition L splits level L + 1 among the records of level L.
  };
  std::variant<Single, Levels> form;
};

struct Ownership {
  Cut cut;
  std::vector<std::uint32_t> order;    // order[p]: the child at layout position p.
  std::vector<std::uint32_t> inverse;  // inverse[c]: the layout position of child c.

  // Children of `child` split among `owners` records of `owner` through `field`.
  static Ownership build(std::uint64_t seed, std::string_view child, std::string_view owner, std::string_view field,
                         std::uint32_t children, std::uint32_t owners);

  // The half-open range of layout positions of the children of the owner at `owner_position`.
  std::pair<std::uint32_t, std::uint32_t> positions_of(std::uint32_t owner_position) const;
  // The position of the owner of the child at `child_position`; none for a root or an orphan.
  std::optional<std::uint32_t> owner_of(std::uint32_t child_position) const;
};

struct Preference {
  std::vector<double> cumulative;  // cumulative[k] sums rank weights 1 .. k.
  std::uint64_t salt = 0;
};

// The many-to-many layout of a pair of types, the byte-wise lower name first; records of the second type choose.
struct Membership {
  std::vector<std::vector<std::uint32_t>> chosen_by;  // Per first-type position: the choosers, ascending.
  std::vector<std::vector<std::uint32_t>> choices;    // Per chooser: the first-type positions, ascending.
  Preference preference;

  // `chooser_ordinals` are the ordinals of the second type's records in census order.
  static Membership build(std::uint64_t seed, std::string_view first, std::string_view second, std::uint32_t records,
                          const std::vector<std::uint64_t>& chooser_ordinals);
};

Preference preference_of(std::uint64_t seed, std::string_view first, std::string_view second, std::uint32_t records);

// The first-type positions a second-type record with `ordinal` picks, in draw order and possibly repeated.
std::vector<std::uint64_t> membership_of(std::uint64_t seed, std::string_view first, const Preference& preference,
                                         std::string_view second, std::uint64_t ordinal);

// The same picks as a sorted set of 32-bit positions.
std::vector<std::uint32_t> distinct_picks(const std::vector<std::uint64_t>& picks);

// Whether type `fields` link to `type` by membership: no to-one relation targets it, and a to-many one reaches it.
bool is_membership(const std::vector<FieldDef>& fields, std::string_view type);

// The concrete target type that the record with `ordinal` uses for a relation of several candidates.
std::string_view chosen_member(std::uint64_t seed, std::string_view type, std::uint64_t ordinal, std::string_view field,
                               const Relation& relation);

}  // namespace tarnwhisk::core::world
