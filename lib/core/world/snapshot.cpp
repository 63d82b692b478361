// Taking a store's writes out and putting them into another store.

#include <algorithm>
#include <mutex>
#include <tuple>

#include "core/world/store.h"

namespace tarnwhisk::core::world {

DeltaSnapshot EntityStore::export_delta() const {
  DeltaSnapshot snapshot;
  for (const Shard& shard : delta_) {
    std::shared_lock lock(shard.lock);
    for (const auto& [type, entries] : shard.entries) {
      for (const auto& [key, delta] : entries) snapshot.entries.emplace_back(type, key, delta);
    }
  }
  // Type names and key parts compare bytewise, a prefix first: "10" sorts before "9". Each (type, key) is there once.
  std::ranges::sort(snapshot.entries, [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  {
    std::shared_lock lock(created_lock_);
    for (const auto& [type, keys] : created_.lists) {
      if (!keys.empty()) snapshot.created.emplace(type, keys);
    }
  }
  snapshot.next_created = next_created_.load();
  return snapshot;
}

std::size_t EntityStore::created_count(std::string_view type) const {
  std::shared_lock lock(created_lock_);
  const auto found = created_.lists.find(std::string(type));
  return found == created_.lists.end() ? 0 : found->second.size();
}

std::size_t EntityStore::written_count() const {
  std::size_t total = 0;
  for (const Shard& shard : delta_) {
    std::shared_lock lock(shard.lock);
    for (const auto& [type, entries] : shard.entries) total += entries.size();
  }
  return total;
}

void EntityStore::restore(std::string_view type, const EntityKey& key, Delta delta) {
  // The record it was written over may have had fewer fields than this store's graph generates.
  delta.whole = false;
  if (delta.form == Delta::Form::Tombstone) {
    mark_deleted(type, key);
  } else {
    put(type, key, std::move(delta));
  }
}

void EntityStore::restore_created(std::map<std::string, std::vector<EntityKey>> created, std::uint64_t next_created) {
  std::unique_lock lock(created_lock_);
  created_ = CreatedKeys{};
  for (auto& [type, keys] : created) {
    auto& index = created_.index[type];
    for (std::size_t i = 0; i < keys.size(); ++i) index[keys[i]] = static_cast<std::uint32_t>(i);
    created_.lists[type] = std::move(keys);
  }
  next_created_.store(next_created);
  written();
}

void EntityStore::clear_writes() {
  const Writing writing(*this);
  // Cleared first: a write made while the shards are emptied sets it again.
  any_writes_.store(false, std::memory_order_release);
  for (Shard& shard : delta_) {
    std::unique_lock lock(shard.lock);
    shard.entries.clear();
  }
  {
    std::unique_lock lock(created_lock_);
    created_ = CreatedKeys{};
  }
  {
    std::unique_lock lock(removed_lock_);
    removed_.clear();
  }
  next_created_.store(0);
  written();
}

}  // namespace tarnwhisk::core::world
