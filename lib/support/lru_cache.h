// A map of bounded size that forgets the entry used longest ago. Not synchronised: keep one for each thread.

#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <list>
#include <utility>

#include <boost/unordered/unordered_flat_map.hpp>

namespace tarnwhisk::support {

template <typename Key, typename T, typename Hash = std::hash<Key>>
class LruCache {
 public:
  // `capacity` must be at least 1. The weights that `put` is given add up to at most `budget`, where the size of an
  // entry matters more than their number.
  explicit LruCache(std::size_t capacity, std::size_t budget = std::numeric_limits<std::size_t>::max())
      : capacity_(capacity), budget_(budget) {}
  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  // The value under `key`, now the most recently used, or null. It stays valid until the next `put` or `clear`.
  template <typename Query>
  T* get(const Query& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return &found->second->value;
  }

  // `weight` must not exceed the budget.
  T& put(Key key, T value, std::size_t weight = 0) {
    if (const auto found = index_.find(key); found != index_.end()) forget(found);
    while (!entries_.empty() && (entries_.size() == capacity_ || weight_ + weight > budget_)) {
      forget(index_.find(entries_.back().key));
    }
    entries_.push_front({key, std::move(value), weight});
    index_.emplace(std::move(key), entries_.begin());
    weight_ += weight;
    return entries_.front().value;
  }

  void clear() {
    index_.clear();
    entries_.clear();
    weight_ = 0;
  }

 private:
  struct Entry {
    Key key;
    T value;
    std::size_t weight;
  };
  using Entries = std::list<Entry>;
  using Index = boost::unordered_flat_map<Key, typename Entries::iterator, Hash, std::equal_to<>>;

  void forget(typename Index::iterator found) {
    weight_ -= found->second->weight;
    entries_.erase(found->second);
    index_.erase(found);
  }

  std::size_t capacity_;
  std::size_t budget_;
  std::size_t weight_ = 0;
  Entries entries_;  // Most recently used first.
  Index index_;
};

}  // namespace tarnwhisk::support
