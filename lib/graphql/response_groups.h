// Fields gathered by response name, in the order the names first appear, found by name in constant time.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/string_map.h"

namespace tarnwhisk::graphql {

template <typename Item>
class ResponseGroups {
 public:
  struct Group {
    std::string response_name;
    std::vector<Item> items;
  };

  void add(const std::string& response_name, Item item) {
    const auto [found, added] = index_.try_emplace(response_name, groups_.size());
    if (added) groups_.push_back({response_name, {}});
    groups_[found->second].items.push_back(std::move(item));
  }

  const Group* find(std::string_view response_name) const {
    const std::size_t* index = support::lookup(index_, response_name);
    return index ? &groups_[*index] : nullptr;
  }

  auto begin() const { return groups_.begin(); }
  auto end() const { return groups_.end(); }

 private:
  std::vector<Group> groups_;
  support::StringMap<std::size_t> index_;
};

}  // namespace tarnwhisk::graphql
