// Recorded requests that differ only in their bodies. Mocks converted from one recording that share a match key
// (har_sequences.h) would each match every one of those requests; each gets one body criterion that, among the
// group's recorded requests, only its own fulfils: the JSON field that tells them apart ("$.path"), else its whole
// body text ("@text").

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/mock_config.h"
#include "json/value.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

// `bodies[i]` is the recorded request body of `mocks[i]`; a missing one counts as empty. A group that no criterion
// tells apart is left as it was.
void discriminate_by_request_body(std::vector<MockConfig>& mocks,
                                  const std::vector<std::optional<std::string>>& bodies);

// The scalars of `value` by path ("user.id", "items[0]", "[0]"), at most 8 segments deep. Members whose name is
// empty or holds ".", "[" or "]" are left out with everything below them, since no path could name them.
void collect(const json::Value& value, std::string& path, std::size_t depth, support::StringMap<json::Value>& leaves);

// The path whose values are pairwise distinct among the bodies, fewest segments first, then in byte order.
std::optional<std::string> discriminate_by_field(const std::vector<support::StringMap<json::Value>>& bodies);

}  // namespace tarnwhisk::config
