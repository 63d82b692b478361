// Whether a range holds a value, optionally through a projection.

#pragma once

#include <algorithm>
#include <functional>
#include <iterator>

namespace tarnwhisk::graphql {

// Searches from the front with `std::ranges::find` and compares the result with the end, so an
// empty range gives false; with a projection, `value` is compared with the projected part of each
// element.
template <typename Range, typename T, typename Projection = std::identity>
bool contains(const Range& range, const T& value, Projection projection = {}) {
  return std::ranges::find(range, value, projection) != std::ranges::end(range);
}

template <typename Iterator, typename T, typename Projection = std::identity>
bool contains(Iterator first, Iterator last, const T& value, Projection projection = {}) {
  return std::ranges::find(first, last, value, projection) != last;
}

}  // namespace tarnwhisk::graphql
