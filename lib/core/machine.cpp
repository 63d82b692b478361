/*
 * Finds states and edges by linear search, the first match winning, and converts delays to
 * milliseconds without wrapping. The pointers returned lead into the searched machine's own
 * vectors, so they last only while that machine lives unchanged.
 */
#include "core/machine.h"

#include <algorithm>
#include <limits>

namespace tarnwhisk::core {
namespace {

const Edge* edge_for(const std::vector<Edge>& edges, std::string_view event) {
  const auto found = std::ranges::find(edges, event, &Edge::event);
  return found == edges.end() ? nullptr : &*found;
}

}  // namespace

std::uint64_t Delay::whole_milliseconds() const {
  std::uint64_t milliseconds = 0;
  // Nanoseconds below a whole millisecond are cut off: 2 seconds and 500'999'999 nanoseconds give
  // 2500.
  if (__builtin_mul_overflow(seconds, std::uint64_t{1000}, &milliseconds) ||
      __builtin_add_overflow(milliseconds, std::uint64_t{nanos / 1'000'000}, &milliseconds)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return milliseconds;
}

const State* Machine::state(std::string_view name) const {
  const auto found = std::ranges::find(states, name, &State::name);
  return found == states.end() ? nullptr : &*found;
}

const Edge* Machine::edge(std::string_view state_name, std::string_view event) const {
  const State* from = state(state_name);
  if (!from) return nullptr;
  if (const Edge* own = edge_for(from->edges, event)) return own;
  return edge_for(edges, event);
}

}  // namespace tarnwhisk::core
