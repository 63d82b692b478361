// The answer to a request that no mock serves: a 404 whose JSON body names the request and, when the matcher's
// explain switch is on, says which mocks came closest and which of their criteria failed.
//
// The body's keys come in a fixed order: `error`, `method`, `path`, `query`, then `explanation` and `nearMisses`
// when explaining. A request passed on by a mock through the pass-through control header is never explained, and
// its report carries that header.

#pragma once

#include "engine/mock_matcher.h"
#include "net/http.h"

namespace tarnwhisk::server {

inline constexpr std::size_t near_miss_limit = 3;

net::Response unmatched(const engine::MockMatcher& matcher, const engine::MatchRequest& request, bool passthrough);

}  // namespace tarnwhisk::server
