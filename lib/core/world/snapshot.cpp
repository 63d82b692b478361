// Taking a store's writes out and putting them into another store.

#include <algorithm>
#include <mutex>
#include <tuple>

#include "core/world/store.h"
#include "support/number.h"

namespace tarnwhisk::core::world {

DeltaSnapshot EntityStore::export_delta() const {
  DeltaSnapshot snapshot;
  for (const Shard& shard : delta_) {
    std::shared_lock lock(shard.lock);
    for (const auto& [type, entries] : shard.entries) {
      for (const auto& [key, delta] : entries) snapshot.entries.emplace_back(type, key, delta);
    }
  }
  {
    std::shared_lock lock(created_lock_);
    for (const auto& [type, list] : created_.lists) {
      if (list->size() == 0) continue;
      std::vector<EntityKey> keys = list->keys();
      // A created record that was deleted holds no entry here; the file names it deleted.
      const Census* counted = census(type);
      for (std::uint32_t position = 0; position < keys.size(); ++position) {
        if (!list->listed(position) && !(counted && counted->slot(keys[position])) &&
            list->position_of(keys[position]) == position && !is_written(type, keys[position])) {
          snapshot.entries.emplace_back(type, keys[position], Delta{});
        }
      }
      snapshot.created.emplace(type, std::move(keys));
    }
  }
  // Type names and key parts compare bytewise, a prefix first: "10" sorts before "9". Each (type, key) is there once.
  std::ranges::sort(snapshot.entries, [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  snapshot.next_created = next_created_.load();
  return snapshot;
}

std::size_t EntityStore::created_count(std::string_view type) const {
  std::shared_lock lock(created_lock_);
  const CreatedList* list = created_.find(type);
  return list ? list->size() : 0;
}

std::size_t EntityStore::written_count() const {
  std::size_t total = 0;
  for (const Shard& shard : delta_) {
    std::shared_lock lock(shard.lock);
    for (const auto& [type, entries] : shard.entries) total += entries.size();
  }
  return total;
}

std::uint64_t EntityStore::write_clock() const {
  return support::saturating_add<std::uint64_t>(
      created_count(), support::saturating_add<std::uint64_t>(written_count(), dropped_entries_.load()));
}

void EntityStore::erase_entry(std::string_view type, const EntityKey& key) {
  Shard& shard = shard_of(type, key);
  std::unique_lock lock(shard.lock);
  if (const auto typed = shard.entries.find(std::string(type)); typed != shard.entries.end()) {
    dropped_entries_ += typed->second.erase(key);
  }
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
    // A type that is not loaded yet derives no key of its own.
    const EntityType* entity = graph_->find(type);
    if (!entity)
      created_.lists[type] = std::make_unique<CreatedList>([](std::uint64_t) { return EntityKey{}; }, anchor());
    CreatedList& list = entity ? created_list(*entity, anchor()) : *created_.lists[type];
    const Census* counted = census(type);
    std::uint64_t gone = 0;
    for (const EntityKey& key : keys) {
      // A created record outside the census lives through its entry; once deleted, only its key is kept.
      bool listed = false;
      if (!(counted && counted->slot(key))) {
        const LinkState state = link_state(type, key, "");
        listed = state == LinkState::Holds || state == LinkState::Lacks;
        if (state == LinkState::Deleted) erase_entry(type, key);
        gone += state == LinkState::Unwritten;
      }
      list.push(key, std::nullopt, listed);
    }
    if (gone != 0) {
      std::unique_lock removed_lock(removed_lock_);
      removed_[type] += gone;
    }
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
    std::scoped_lock locks(census_writes_lock_, links_lock_);
    census_writes_.clear();
    links_.clear();
  }
  {
    std::unique_lock lock(removed_lock_);
    removed_.clear();
  }
  next_created_.store(0);
  dropped_entries_.store(0);
  written();
}

}  // namespace tarnwhisk::core::world
