// The draws that shape the world. Every decision (a type's keys, a child's owner, a record's place, each field value)
// is a pure function of the world seed, a scope text naming the decision and a number, usually the record's ordinal.
// Nothing is drawn from a shared stream, so records come out the same in any order of access and on any thread.
//
// The scope texts are a contract with stored world files: changing one byte moves every record that depends on it.

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnwhisk::core::world {

// splitmix64 of 0, the mixing term of decisions that belong to a whole type.
inline constexpr std::uint64_t kTypeLevel = 0xe220a8397b1dcdaf;

// splitmix64(seed XOR fnv1a64(scope) XOR splitmix64(n)).
std::uint64_t scope_hash(std::uint64_t seed, std::string_view scope, std::uint64_t n);
// The same with fnv1a64(scope) worked out once by the caller.
std::uint64_t scope_hash_of(std::uint64_t seed, std::uint64_t scope_fnv, std::uint64_t n);

// The top 53 bits of a hash as a fraction in [0, 1).
constexpr double unit(std::uint64_t hash) { return static_cast<double>(hash >> 11) * 0x1p-53; }

// FNV-1a over the type name, "#", then the scope: the hash of a value scope of a type.
std::uint64_t value_scope_hash(std::string_view type, std::string_view scope);
// The same with a suffix appended to the scope, as one text.
std::uint64_t value_scope_hash(std::string_view type, std::string_view scope, std::string_view suffix);

// The draws of one value scope: per record, and per field (the same for every record of the type).
std::uint64_t record_draw(std::uint64_t seed, std::uint64_t ordinal, std::uint64_t scope_hash);
inline std::uint64_t field_draw(std::uint64_t seed, std::uint64_t scope_hash) {
  return record_draw(seed, 0, scope_hash);
}

// Consecutive positions split among owners with reproducible, uneven sizes: part i holds [bounds[i], bounds[i + 1]).
struct Partition {
  std::vector<std::uint32_t> bounds;

  // The children of type `from` split among `parts` owners of type `to` through `field`.
  static Partition of(std::uint64_t seed, std::string_view from, std::string_view to, std::string_view field,
                      std::uint32_t items, std::uint32_t parts);
};

// Rounds halves away from zero into [0, limit]; NaN and values not above 0 give 0.
std::uint32_t round_to_u32(double value, std::uint32_t limit);

}  // namespace tarnwhisk::core::world
