// Fields gathered by response name, in the order the names first appear, and found by name.
//
// The names are views into the request document, which outlives the groups. A selection set seldom holds more than
// a few names, so these are searched in turn, and only a larger set is indexed: gathering the fields of one object
// runs for every object of a response.

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

namespace tarnwhisk::graphql {

template <typename Item>
class ResponseGroups {
 public:
  struct Group {
    std::string_view response_name;
    // Most names are selected once.
    boost::container::small_vector<Item, 1> items;
  };

  void add(std::string_view response_name, Item item) {
    const auto found = position(response_name);
    if (found) {
      groups_[*found].items.push_back(std::move(item));
      return;
    }
    groups_.push_back({response_name, {std::move(item)}});
    if (!index_.empty()) {
      index_.emplace(response_name, groups_.size() - 1);
    } else if (groups_.size() > kScanned) {
      for (std::size_t i = 0; i < groups_.size(); ++i) index_.emplace(groups_[i].response_name, i);
    }
  }

  const Group* find(std::string_view response_name) const {
    const auto found = position(response_name);
    return found ? &groups_[*found] : nullptr;
  }

  auto begin() const { return groups_.begin(); }
  auto end() const { return groups_.end(); }
  std::size_t size() const { return groups_.size(); }

 private:
  static constexpr std::size_t kScanned = 8;

  std::optional<std::size_t> position(std::string_view response_name) const {
    if (index_.empty()) {
      for (std::size_t i = 0; i < groups_.size(); ++i) {
        if (groups_[i].response_name == response_name) return i;
      }
      return std::nullopt;
    }
    const auto found = index_.find(response_name);
    return found == index_.end() ? std::nullopt : std::optional(found->second);
  }

  std::vector<Group> groups_;
  boost::unordered_flat_map<std::string_view, std::size_t> index_;
};

}  // namespace tarnwhisk::graphql
