/*
 * Finds the mocks that answer a request, working on one registry snapshot per search. The
 * snapshot's index lists candidate positions for the path, and the first candidate to pass method,
 * URL and the remaining criteria wins. Answers decided by method and path alone may be remembered
 * in a per-thread cache, which a new registry version or a raised epoch makes stale. A `MatchWalk`
 * carries the position reached and the ids already given from one search to the next, so that
 * repeated calls move on through the mocks. WebSocket lookups take a separate path that gathers
 * every match and uses no cache.
 */
#include "engine/mock_matcher.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "json/reader.h"
#include "support/hash.h"
#include "support/lru_cache.h"
#include "support/match.h"

namespace tarnwhisk::engine {

struct MockMatcher::Shared {
  // Tells this matcher's cache apart from others in `local_caches`. Real values start at 1, so 0
  // marks an unused slot there.
  std::uint64_t uid = 0;
  std::atomic<std::uint64_t> epoch{0};  // Raised by `clear_cache`.
  std::atomic<bool> explain_unmatched{false};
};

namespace {

using types::MockDefinition;
using types::UrlPattern;

// Counted per matcher and per thread: with four slots, a thread remembers at most 4000 answers.
constexpr std::size_t kCacheCapacity = 1000;

// An answer found among this few candidates costs less to find again than to remember.
constexpr std::size_t kCheapScan = 4;

// Keys come from `cache_hash`, whose last step is already a mix, so they are used as they are.
struct IdentityHash {
  using is_avalanching = void;
  std::size_t operator()(std::uint64_t key) const { return key; }
};

// An answer of the scan for a method and path, valid for one registry version.
struct CachedAnswer {
  std::uint64_t version = 0;
  std::uint64_t epoch = 0;
  // An index into `MockSnapshot::mocks`, meaningful only together with `version`.
  std::uint32_t position = 0;
  // Method and path are kept in full because two different pairs may share a 64-bit key; a lookup
  // compares them before it trusts the entry.
  std::string method;
  std::string path;
};

using RequestCache = support::LruCache<std::uint64_t, CachedAnswer, IdentityHash>;

// `cache` is null only while `uid` is 0, and no matcher has that uid, so a slot found by uid can
// be dereferenced.
struct LocalCache {
  std::uint64_t uid = 0;
  std::unique_ptr<RequestCache> cache;
};
constexpr std::size_t kLocalCaches = 4;
// Released when the thread ends, which the build otherwise skips for statics.
[[clang::always_destroy]] thread_local std::array<LocalCache, kLocalCaches> local_caches;
thread_local std::size_t next_cache_victim = 0;

// Gives the calling thread's cache for a matcher, creating it on first use. No lock is needed, as
// no other thread sees it. The reference lasts until the slot is given to another matcher.
RequestCache& local_cache(std::uint64_t uid) {
  for (LocalCache& local : local_caches) {
    if (local.uid == uid) return *local.cache;
  }
  // Slots are replaced in turn, not by last use: matchers 1 to 4 fill slots 0 to 3, and a fifth
  // takes slot 0, dropping everything matcher 1 had remembered on this thread.
  LocalCache& victim = local_caches[next_cache_victim];
  next_cache_victim = (next_cache_victim + 1) % kLocalCaches;
  victim.uid = uid;
  victim.cache = std::make_unique<RequestCache>(kCacheCapacity);
  return *victim.cache;
}

std::uint64_t next_matcher_uid() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

bool method_allowed(const MockDefinition& mock, const types::Method& method) {
  const auto& methods = mock.matcher.methods;
  return methods.empty() || std::ranges::find(methods, method) != methods.end();
}

// A fresh answer may be remembered only when nothing but the method and the path decided it.
bool may_cache(const MockDefinition& mock) {
  // GraphQL criteria need no test here: a cacheable request has no body, and without one such a
  // criterion never passes.
  const auto& matcher = mock.matcher;
  return !mock.once && matcher.headers.empty() && matcher.query.empty() && !matcher.body &&
         !std::holds_alternative<types::BodySource::Handler>(mock.response.body.source);
}

bool offers_query(const UrlPattern& pattern) {
  const auto* regex = pattern.as<UrlPattern::Regex>();
  return !regex || !regex->path_only;
}

bool matches_url_fallbacks(const MockDefinition& mock, std::string_view path, std::optional<std::string_view> query,
                           const types::HeaderMap* headers, std::optional<std::string_view> scheme) {
  const auto& patterns = mock.matcher.url_patterns;
  std::string target(path);
  if (query) {
    target += '?';
    target += *query;
    for (const UrlPattern& pattern : patterns) {
      if (offers_query(pattern) && pattern.matches(target)) return true;
    }
  }
  if (!headers) return false;
  const auto host = headers->first("host");
  if (!host || !types::is_visible_ascii(*host)) return false;
  for (const UrlPattern& pattern : patterns) {
    const auto* href = pattern.as<UrlPattern::HrefRegex>();
    if (!href) continue;
    if (scheme) {
      if (href->regex.is_match(fmt::format("{}://{}{}", *scheme, *host, target))) return true;
    } else if (href->regex.is_match(fmt::format("ws://{}{}", *host, target)) ||
               href->regex.is_match(fmt::format("wss://{}{}", *host, target))) {
      return true;
    }
  }
  return false;
}

// What the scan works out about the request once, at the first mock that needs it.
class RequestFacts {
 public:
  // Keeps a reference, so the request must outlive this object.
  RequestFacts(const MatchRequest& request) : request_(request) {}

  const types::ParsedQuery& query() {
    if (!query_) query_ = types::QueryMatcher::parse_query(request_.query);
    return *query_;
  }

  const json::Value* body_json() {
    if (!body_parsed_ && request_.body) {
      // Set before parsing, so that a body that fails to parse is not tried again for the next
      // mock.
      body_parsed_ = true;
      if (auto parsed = json::parse(*request_.body)) body_json_ = *std::move(parsed);
    }
    return body_json_ ? &*body_json_ : nullptr;
  }

 private:
  const MatchRequest& request_;
  std::optional<types::ParsedQuery> query_;
  bool body_parsed_ = false;
  std::optional<json::Value> body_json_;
};

// `Skipped` lets the scan ask whether GraphQL alone made a mock refuse the request.
enum class GraphQLCriterion : std::uint8_t { Tested, Skipped };

bool passes_extended_criteria(const MockDefinition& mock, const MatchRequest& request, RequestFacts& facts,
                              GraphQLCriterion graphql = GraphQLCriterion::Tested) {
  const auto& matcher = mock.matcher;
  for (const auto& header : matcher.headers) {
    if (!header.matches(request.headers)) return false;
  }
  for (const auto& parameter : matcher.query) {
    if (!parameter.matches(facts.query())) return false;
  }
  // A body that is not JSON fails every criterion that reads JSON; it is not parsed again for each of them.
  if (matcher.graphql && graphql == GraphQLCriterion::Tested) {
    const json::Value* parsed = facts.body_json();
    if (!parsed || !matcher.graphql->matches(request.body, parsed)) return false;
  }
  if (matcher.body) {
    if (!request.body) return false;
    // The body is the last criterion, so its result is the result of the whole check.
    if (!matcher.body->needs_json()) return matcher.body->matches(*request.body, nullptr);
    const json::Value* parsed = facts.body_json();
    return parsed && matcher.body->matches(*request.body, parsed);
  }
  return true;
}

}  // namespace

MockMatcher::MockMatcher(MockRegistry registry) : registry_(std::move(registry)), shared_(std::make_shared<Shared>()) {
  shared_->uid = next_matcher_uid();
}

MatchWalk::MatchWalk(std::span<const std::string> excluded) : excluded_(excluded.begin(), excluded.end()) {}

std::optional<MockMatch> MockMatcher::find_match_excluding(const MatchRequest& request,
                                                           std::span<const std::string> excluded) const {
  MatchWalk walk(excluded);
  return find(request, walk, false);
}

std::optional<MockMatch> MockMatcher::find_next(const MatchRequest& request, MatchWalk& walk) const {
  return find(request, walk, true);
}

std::optional<MockMatch> MockMatcher::find(const MatchRequest& request, MatchWalk& walk, bool goes_on) const {
  // The mock given last time is excluded by id, not by position, so it stays excluded even if the
  // registry changes and the walk starts over.
  if (walk.given_) walk.excluded_.insert(std::exchange(walk.given_, nullptr)->id.str());
  const MockSnapshot& snapshot = registry_.snapshot();
  // Within one version every mock the walk has passed over would be passed over again: none of them can match now.
  const bool resumed = walk.after_ && walk.version_ == snapshot.version;
  // Positions belong to one version; after a change they could point at other mocks. The excluded
  // ids are kept.
  if (!resumed) {
    walk.version_ = snapshot.version;
    walk.candidates_.reset();
    walk.after_.reset();
    walk.refusing_.reset();
  }
  const std::string_view method = request.method.name();
  // The key covers method and path only, so anything else that could sway the answer, such as the
  // host an href pattern reads, turns the cache off.
  const bool cacheable =
      !resumed && walk.excluded_.empty() && !request.query && !request.body && !snapshot.flags.has_href_patterns;
  // Read before the scan: if `clear_cache` runs meanwhile, the answer is stored under the old
  // epoch and is not served afterwards.
  const std::uint64_t epoch = shared_->epoch.load(std::memory_order_acquire);
  const std::uint64_t key = cacheable ? cache_hash(method, request.path) : 0;

  // Counts a hit on the mock, so it must run once for each match handed out.
  const auto answer = [&](std::uint32_t position) {
    const EnabledMock& entry = snapshot.mocks[position];
    entry.slot->counter->add();
    if (goes_on) walk.given_ = entry.mock;
    return MockMatch{entry.mock, extract_url_captures(*entry.mock, request.path), entry.fixed};
  };

  if (cacheable) {
    RequestCache& cache = local_cache(shared_->uid);
    if (const CachedAnswer* cached = cache.get(key)) {
      if (cached->version == snapshot.version && cached->epoch == epoch && cached->method == method &&
          cached->path == request.path) {
        walk.after_ = cached->position;
        return answer(cached->position);
      }
    }
  }

  // First searches share this buffer to save allocations. A walk that resumes keeps its own list,
  // since other searches on the thread refill this one between its calls.
  [[clang::always_destroy]] thread_local std::vector<std::uint32_t> listed;
  std::span<const std::uint32_t> candidates;
  std::size_t from = 0;
  if (resumed) {
    if (!walk.candidates_) snapshot.index.candidates(request.path, walk.candidates_.emplace());
    candidates = *walk.candidates_;
    // Relies on candidates being in ascending order: with 2, 5, 9 and 5 given last, the scan goes
    // on at index 2, which is position 9.
    from = std::ranges::upper_bound(candidates, *walk.after_) - candidates.begin();
  } else {
    snapshot.index.candidates(request.path, listed);
    candidates = listed;
  }
  RequestFacts facts(request);
  const types::HeaderMap* url_headers = snapshot.flags.has_href_patterns ? &request.headers : nullptr;
  bool decided_by_more_than_url = false;
  for (std::size_t index = from; index < candidates.size(); ++index) {
    const std::uint32_t position = candidates[index];
    const EnabledMock& entry = snapshot.mocks[position];
    const MockDefinition& mock = *entry.mock;
    if (!walk.excluded_.empty() && walk.excluded_.contains(mock.id.view())) continue;
    if (!method_allowed(mock, request.method)) continue;
    if (!matches_url(mock, request.path, request.query, url_headers, std::nullopt)) continue;
    if (!passes_extended_criteria(mock, request, facts)) {
      // This mock fits the URL, and another request for the same method and path might pass it, so
      // a later mock's answer must not be remembered.
      decided_by_more_than_url |= mock.matcher.has_extended_criteria();
      // A once endpoint is not spent on a refusal.
      if (!walk.refusing_ && mock.matcher.graphql && mock.matcher.graphql->endpoint && !mock.once &&
          passes_extended_criteria(mock, request, facts, GraphQLCriterion::Skipped)) {
        // Only the first such endpoint is kept, as the answer if no mock accepts the request.
        walk.refusing_ = position;
      }
      continue;
    }
    // The exchange lets exactly one of several concurrent requests see false and take the mock.
    if (mock.once && entry.slot->once_claimed.exchange(true, std::memory_order_acq_rel)) {
      // Another request holds it, and may let it go without a new version: what answers in its place is not
      // remembered.
      decided_by_more_than_url = true;
      continue;
    }
    walk.after_ = position;
    MockMatch match = answer(position);
    if (mock.once) {
      match.claim = OnceClaim(registry_, entry.mock, entry.slot);
    } else if (cacheable && index + 1 > kCheapScan && !decided_by_more_than_url && may_cache(mock)) {
      local_cache(shared_->uid)
          .put(key, CachedAnswer{snapshot.version, epoch, position, std::string(method), std::string(request.path)});
    }
    return match;
  }
  // `refusing_` outlives a call, hence the new look at the excluded ids. Say position 3 refuses
  // and 7 matches: 7 is given first, and 3 only when a later call finds nothing after 7.
  if (walk.refusing_ && !walk.excluded_.contains(snapshot.mocks[*walk.refusing_].mock->id.view())) {
    // An endpoint after this one may refuse the request too, so the walk's next search goes over every mock again.
    walk.after_.reset();
    return answer(*std::exchange(walk.refusing_, std::nullopt));
  }
  // Past every position, so further calls find nothing until the registry version changes.
  walk.after_ = std::numeric_limits<std::uint32_t>::max();
  return std::nullopt;
}

// Gives every matching WebSocket mock in candidate order, leaving the choice to the caller; hits
// are not counted and once mocks are not claimed.
std::vector<MockMatch> MockMatcher::find_ws_matches(std::string_view path, std::optional<std::string_view> query,
                                                    const types::HeaderMap& headers,
                                                    std::optional<std::string_view> scheme) const {
  const MockSnapshot& snapshot = registry_.snapshot();
  const types::HeaderMap* url_headers = snapshot.flags.has_href_patterns ? &headers : nullptr;
  std::vector<std::uint32_t> candidates;
  snapshot.index.candidates(path, candidates);
  std::vector<MockMatch> matches;
  for (const std::uint32_t position : candidates) {
    const MockDefinition& mock = *snapshot.mocks[position].mock;
    if (!mock.streaming || !mock.streaming->is_websocket()) continue;
    // A WebSocket handshake over HTTP/1.1 is a GET request.
    if (!method_allowed(mock, types::Method::get())) continue;
    if (!matches_url(mock, path, query, url_headers, scheme)) continue;
    if (!std::ranges::all_of(mock.matcher.headers, [&](const auto& header) { return header.matches(headers); })) {
      continue;
    }
    matches.push_back({snapshot.mocks[position].mock, extract_url_captures(mock, path)});
  }
  return matches;
}

// One thread cannot reach another's cache, so entries are not erased but made stale for all
// threads at their next lookup.
void MockMatcher::clear_cache() const { shared_->epoch.fetch_add(1, std::memory_order_acq_rel); }

bool MockMatcher::explain_unmatched() const { return shared_->explain_unmatched.load(std::memory_order_relaxed); }

void MockMatcher::set_explain_unmatched(bool explain) const {
  shared_->explain_unmatched.store(explain, std::memory_order_relaxed);
}

bool MockMatcher::matches_url(const MockDefinition& mock, std::string_view path, std::optional<std::string_view> query,
                              const types::HeaderMap* headers, std::optional<std::string_view> scheme) {
  const auto& patterns = mock.matcher.url_patterns;
  if (patterns.empty()) return true;
  if (std::ranges::any_of(patterns, [&](const UrlPattern& pattern) { return pattern.matches(path); })) return true;
  if (query) {
    for (const UrlPattern& pattern : patterns) {
      const auto* exact = pattern.as<UrlPattern::Exact>();
      if (!exact) continue;
      // An exact pattern "/a?x=1" is split into "/a" and "x=1" and compared in place, without
      // building a string. The query must be equal byte for byte, so a different parameter order
      // does not match.
      const auto mark = exact->text.find('?');
      if (mark != std::string::npos && std::string_view(exact->text).substr(0, mark) == path &&
          std::string_view(exact->text).substr(mark + 1) == *query) {
        return true;
      }
    }
  }
  // Exact patterns have had their query tried above; without headers, only other kinds can still
  // gain from the fallbacks.
  const bool any_inexact =
      std::ranges::any_of(patterns, [](const UrlPattern& pattern) { return !pattern.as<UrlPattern::Exact>(); });
  if (!headers && !(query && any_inexact)) return false;
  return matches_url_fallbacks(mock, path, query, headers, scheme);
}

// Takes the first pattern that yields captures from the path without its query; empty if none
// does.
types::Captures MockMatcher::extract_url_captures(const MockDefinition& mock, std::string_view path) {
  for (const UrlPattern& pattern : mock.matcher.url_patterns) {
    if (auto captures = pattern.extract_captures(path)) return *std::move(captures);
  }
  return {};
}

std::uint64_t cache_hash(std::string_view method, std::string_view path) {
  const auto fold = [](std::uint64_t hash, std::string_view text) {
    hash = support::fnv1a64(text, hash);
    // Mixing in the length marks where each text ends: "GE" with "T/a" and "GET" with "/a" would
    // otherwise run through the hash as the same bytes.
    return support::mix64(hash ^ text.size());
  };
  return fold(fold(support::kFnvOffsetBasis, method), path);
}

}  // namespace tarnwhisk::engine
