/*
 * Keeps parallel vectors indexed by position, and an index that stores only positions and reads
 * hashes and keys back through the list. Positions are never removed, so one handed out stays
 * valid; taking a key off the list only clears its bit.
 */
#include "core/world/created.h"

#include <utility>

namespace tarnwhisk::core::world {

CreatedList::CreatedList(Derive derive, std::int64_t anchor)
    : derive_(std::move(derive)), anchor_(anchor), index_(0, Hash{this}, Equal{this}) {}

EntityKey CreatedList::key(std::uint32_t position) const {
  const Entry& entry = entries_[position];
  return entry.derived ? derive_(entry.value) : named_[entry.value];
}

std::optional<std::uint32_t> CreatedList::position_of(const EntityKey& key) const {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  return *found;
}

// The entry and its hash must be in place before the position goes into the index, whose hasher
// reads `hashes_[position]`.
std::uint32_t CreatedList::push(const EntityKey& key, std::optional<std::uint64_t> derived_from, bool listed) {
  const auto position = static_cast<std::uint32_t>(entries_.size());
  if (derived_from) {
    entries_.push_back({*derived_from, true});
  } else {
    entries_.push_back({named_.size(), false});
    named_.push_back(key);
  }
  hashes_.push_back(EntityKeyHash{}(key));
  // A key listed twice keeps its later position, as the created lists of a world file are read.
  if (const auto found = index_.find(key); found != index_.end()) index_.erase(found);
  // Two positions are equal only as numbers, so this insert would not notice an equal key; the
  // erase above keeps one position per key.
  index_.insert(position);
  // The bits must cover the new position before it is set.
  listed_.grow(entries_.size());
  listed_.set(position, listed);
  return position;
}

std::vector<EntityKey> CreatedList::listed_keys() const {
  std::vector<EntityKey> keys;
  keys.reserve(listed_.count());
  listed_.for_each([&](std::size_t position) { keys.push_back(key(static_cast<std::uint32_t>(position))); });
  return keys;
}

std::vector<EntityKey> CreatedList::keys() const {
  std::vector<EntityKey> all;
  all.reserve(entries_.size());
  for (std::uint32_t position = 0; position < entries_.size(); ++position) all.push_back(key(position));
  return all;
}

}  // namespace tarnwhisk::core::world
