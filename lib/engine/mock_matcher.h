// Decides which mock answers a request: the first enabled mock in answer order whose method, URL, header, query,
// GraphQL and body criteria all hold, skipping the excluded ids; failing that, the first GraphQL endpoint of a served
// schema that only a body which is no GraphQL request keeps out, so that it can refuse it. The candidate index and a
// per-thread request cache only ever give that same answer.
//
// A match counts the mock and, for a once mock, claims it before any response is produced; of requests that race for
// a once mock exactly one wins, and the others go on as if it were not there. The match holds the claim until its
// answer is settled: spent, the mock is disabled; released, as by a handler that passes the request on, it may
// answer again. Copies of a matcher share the registry, the cache and the explain switch; any thread may match at
// any time.

#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/match_report.h"
#include "engine/mock_registry.h"
#include "support/string_map.h"
#include "types/mock_definition.h"

namespace tarnwhisk::engine {

struct MockMatch {
  SharedMock mock;  // As it was when chosen: a once mock from before its disabling.
  types::Captures captures;
  // Set for a mock whose answer is the same for every request.
  std::shared_ptr<const FixedAnswer> fixed;
  OnceClaim claim;  // Held for a once mock only.
};

struct MatchRequest {
  const types::Method& method;
  std::string_view path;                  // Without the query; neither decoded nor normalised.
  std::optional<std::string_view> query;  // After "?"; an empty query is present.
  const types::HeaderMap& headers;
  std::optional<std::string_view> body;  // Present even when empty.
};

// One request's way down the mocks when each one found may pass the request on: `MockMatcher::find_next` gives what
// `find_match_excluding` would with the walk's excluded ids, and leaves the mock it gives out of the walk's later
// answers. While the registry keeps its version, the next search goes on after the last mock found rather than over
// the ones before it again, so walking past n mocks costs in proportion to n.
class MatchWalk {
 public:
  explicit MatchWalk(std::span<const std::string> excluded = {});

  // Leaves the mock of `id` out of the later answers; the mocks the walk gives are left out without it.
  void exclude(std::string_view id) { excluded_.emplace(id); }

 private:
  friend class MockMatcher;

  support::StringSet excluded_;
  // The last mock given, excluded at the next search: a walk that ends at its first mock excludes nothing.
  SharedMock given_;
  std::uint64_t version_ = 0;  // Of the snapshot the walk has gone down; 0 before the first search.
  // The candidates of that snapshot for the request, listed once the walk goes on from a mock it gave.
  std::optional<std::vector<std::uint32_t>> candidates_;
  std::optional<std::uint32_t> after_;  // The position the walk has gone down to; none before the first search.
  // The first GraphQL endpoint passed over that refuses the request, for when nothing further matches.
  std::optional<std::uint32_t> refusing_;
};

class MockMatcher {
 public:
  explicit MockMatcher(MockRegistry registry);

  std::optional<MockMatch> find_match_excluding(const MatchRequest& request,
                                                std::span<const std::string> excluded = {}) const;

  // The next mock of `walk` for `request`, which must be the same request at every step of the walk.
  std::optional<MockMatch> find_next(const MatchRequest& request, MatchWalk& walk) const;

  // Every enabled WebSocket mock whose method, URL and headers fit, in answer order; nothing is counted.
  std::vector<MockMatch> find_ws_matches(std::string_view path, std::optional<std::string_view> query,
                                         const types::HeaderMap& headers, std::optional<std::string_view> scheme) const;

  // Changes are seen without it; it drops what this matcher has remembered of earlier answers.
  void clear_cache() const;

  bool explain_unmatched() const;
  void set_explain_unmatched(bool explain) const;

  // Every mock, enabled or not, judged against `request` criterion by criterion: for the report of a request that
  // went unmatched. It decides nothing and counts nothing. An empty body counts as none.
  diagnostics::MatchReport explain(const MatchRequest& request) const;

  const MockRegistry& registry() const { return registry_; }

  // The URL criterion of one mock. `headers` are given when absolute forms built from `host` are to be tried.
  static bool matches_url(const types::MockDefinition& mock, std::string_view path,
                          std::optional<std::string_view> query, const types::HeaderMap* headers,
                          std::optional<std::string_view> scheme);

  // The captures of the first pattern that yields some, on the path alone.
  static types::Captures extract_url_captures(const types::MockDefinition& mock, std::string_view path);

 private:
  struct Shared;

  // `find_next`; a walk of one search need not remember the mock it gives, which saves a count on a definition that
  // every worker shares.
  std::optional<MockMatch> find(const MatchRequest& request, MatchWalk& walk, bool goes_on) const;

  MockRegistry registry_;
  std::shared_ptr<Shared> shared_;
};

// The request cache's key: method and path, each with its length folded in.
std::uint64_t cache_hash(std::string_view method, std::string_view path);

}  // namespace tarnwhisk::engine
