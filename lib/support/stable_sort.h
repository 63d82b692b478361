// A stable sort of a vector. libstdc++'s `std::stable_sort` reaches for the deprecated `get_temporary_buffer`, which
// this build refuses; sorting positions and moving the elements once keeps equal elements in their order as well.

#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace tarnwhisk::support {

template <typename T, typename Less>
void stable_sort(std::vector<T>& items, Less less) {
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (less(items[a], items[b])) return true;
    if (less(items[b], items[a])) return false;
    return a < b;
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (std::size_t index : order) sorted.push_back(std::move(items[index]));
  items = std::move(sorted);
}

}  // namespace tarnwhisk::support
