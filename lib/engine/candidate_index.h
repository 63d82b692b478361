// Narrows the enabled mocks to those whose URL criterion can hold for a path, before any pattern runs.
//
// Each mock is filed under the literal text its patterns demand of the path: the whole path for an exact pattern, a
// leading part for a prefix, an anchored regular expression or a glob; a mock whose patterns demand nothing is a
// candidate everywhere. The keys only ever widen the set, so the full tests over the candidates, in answer order,
// give the answer of a scan over every mock.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/string_map.h"
#include "types/mock_definition.h"

namespace tarnwhisk::engine {

// What the URL patterns of one mock demand of a path.
struct RouteKeys {
  bool everywhere = false;
  std::vector<std::string> exact;     // The path equals one of these.
  std::vector<std::string> prefixes;  // The path begins with one of these.

  static RouteKeys of(const types::RequestMatcher& matcher);
};

// The literal text that every match of an anchored expression begins with; empty when there is none to be sure of.
std::string regex_literal_prefix(std::string_view source);

class CandidateIndex {
 public:
  // Positions must be added in ascending order.
  void add(std::uint32_t position, const RouteKeys& keys);

  // The positions of the mocks that may match `path`, ascending, into `out` (which is cleared first).
  void candidates(std::string_view path, std::vector<std::uint32_t>& out) const;

 private:
  support::StringMap<std::vector<std::uint32_t>> exact_;
  support::StringMap<std::vector<std::uint32_t>> prefixes_;
  std::vector<std::size_t> prefix_lengths_;  // Distinct, ascending.
  std::vector<std::uint32_t> everywhere_;
};

}  // namespace tarnwhisk::engine
