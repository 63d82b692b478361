// The keys of the records created at run time in one type, in creation order, and which of them a list shows.
//
// A created record lives only through its delta entry. Once it is deleted it has no generated record beneath it to
// hide, so the list keeps only what stops its key from being created again: a key the store derived is held as the
// ordinal it was derived from and derived again when it is asked for, a key a caller named is held whole, and each
// key's hash is kept for the index. A key is listed while it stands among the type's live keys outside the census:
// created there and not deleted since.
//
// Not locked: the store holds its lock around every call.

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "core/world/model.h"
#include "core/world/ranked_bits.h"

namespace tarnwhisk::core::world {

class CreatedList {
 public:
  // The key that the store derives from an ordinal.
  using Derive = std::function<EntityKey(std::uint64_t)>;

  // `anchor` is the instant its keys are derived at.
  CreatedList(Derive derive, std::int64_t anchor);
  CreatedList(const CreatedList&) = delete;
  CreatedList& operator=(const CreatedList&) = delete;

  std::size_t size() const { return entries_.size(); }
  std::int64_t anchor() const { return anchor_; }
  EntityKey key(std::uint32_t position) const;
  std::optional<std::uint32_t> position_of(const EntityKey& key) const;
  // Appends `key`, derived from `derived_from` when that is given, and answers its position.
  std::uint32_t push(const EntityKey& key, std::optional<std::uint64_t> derived_from, bool listed);

  bool listed(std::uint32_t position) const { return listed_.test(position); }
  void list(std::uint32_t position, bool listed) { listed_.set(position, listed); }
  std::size_t listed_count() const { return listed_.count(); }
  // The position of the listed key that `rank` listed keys come before.
  std::uint32_t listed_at(std::size_t rank) const { return static_cast<std::uint32_t>(listed_.select(rank)); }
  // How many listed keys come before `position`.
  std::size_t listed_rank(std::uint32_t position) const { return listed_.rank(position); }
  // The listed keys, in creation order.
  std::vector<EntityKey> listed_keys() const;
  // Every key, in creation order.
  std::vector<EntityKey> keys() const;

 private:
  // A derived key's ordinal, or the index of a named key in `named_`.
  struct Entry {
    std::uint64_t value = 0;
    bool derived = false;
  };
  struct Hash {
    using is_transparent = void;
    const CreatedList* list;
    std::size_t operator()(std::uint32_t position) const { return list->hashes_[position]; }
    std::size_t operator()(const EntityKey& key) const { return EntityKeyHash{}(key); }
  };
  struct Equal {
    using is_transparent = void;
    const CreatedList* list;
    bool operator()(std::uint32_t a, std::uint32_t b) const { return a == b; }
    bool operator()(const EntityKey& key, std::uint32_t position) const { return list->key(position) == key; }
    bool operator()(std::uint32_t position, const EntityKey& key) const { return list->key(position) == key; }
  };

  Derive derive_;
  std::int64_t anchor_;
  std::vector<Entry> entries_;
  std::vector<EntityKey> named_;
  std::vector<std::size_t> hashes_;
  boost::unordered_flat_set<std::uint32_t, Hash, Equal> index_;
  RankedBits listed_;
};

}  // namespace tarnwhisk::core::world
