// A map of bounded size that forgets the entry used longest ago. Not synchronised: keep one for each thread.

#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <utility>

#include <boost/unordered/unordered_flat_map.hpp>

namespace tarnwhisk::support {

template <typename Key, typename T, typename Hash = std::hash<Key>>
class LruCache {
 public:
  // `capacity` must be at least 1.
  explicit LruCache(std::size_t capacity) : capacity_(capacity) {}
  LruCache(const LruCache&) = delete;
  LruCache& operator=(const LruCache&) = delete;

  // The value under `key`, now the most recently used, or null. It stays valid until the next `put` or `clear`.
  template <typename Query>
  T* get(const Query& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, found->second);
    return &found->second->second;
  }

  T& put(Key key, T value) {
    if (T* held = get(key)) return *held = std::move(value);
    if (entries_.size() == capacity_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
    entries_.emplace_front(key, std::move(value));
    index_.emplace(std::move(key), entries_.begin());
    return entries_.front().second;
  }

  void clear() {
    index_.clear();
    entries_.clear();
  }

 private:
  using Entries = std::list<std::pair<Key, T>>;

  std::size_t capacity_;
  Entries entries_;  // Most recently used first.
  boost::unordered_flat_map<Key, typename Entries::iterator, Hash, std::equal_to<>> index_;
};

}  // namespace tarnwhisk::support
