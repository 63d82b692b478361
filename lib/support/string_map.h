// Containers keyed by text that can be searched with a `std::string_view`, without making a string of it.

#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

namespace tarnwhisk::support {

struct StringHash : std::hash<std::string_view> {
  using is_transparent = void;
};

// In no order; an insertion may move the elements.
template <typename T>
using StringMap = boost::unordered_flat_map<std::string, T, StringHash, std::equal_to<>>;
using StringSet = boost::unordered_flat_set<std::string, StringHash, std::equal_to<>>;

// In byte order of the keys.
template <typename T>
using SortedMap = std::map<std::string, T, std::less<>>;
using SortedSet = std::set<std::string, std::less<>>;

// The value that `map` holds under `key`, or null.
template <typename Map, typename Key>
auto* lookup(Map& map, const Key& key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace tarnwhisk::support
