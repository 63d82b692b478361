/*
 * Turns stored mocks into the snapshot that matching reads: `build` filters and sorts them, then
 * fills the flags, index, list and mocks in one pass, so that all four describe the same set.
 */
#include "engine/mock_snapshot.h"

#include <algorithm>

#include "support/match.h"

namespace tarnwhisk::engine {
namespace {

bool has_href_pattern(const types::RequestMatcher& matcher) {
  return std::ranges::any_of(matcher.url_patterns, [](const types::UrlPattern& pattern) {
    return pattern.as<types::UrlPattern::HrefRegex>() != nullptr;
  });
}

void add_flags(MockFlags& flags, const types::MockDefinition& mock) {
  const types::RequestMatcher& matcher = mock.matcher;
  const auto& body = mock.response.body.source;
  const auto* handler = std::get_if<types::BodySource::Handler>(&body);
  const bool template_reads_body =
      std::holds_alternative<types::BodySource::Template>(body) && mock.response.needs_body;
  // Flags are only ever ORed in, so one enabled mock that needs something sets its flag for the
  // whole snapshot.
  flags.has_extended_criteria |= matcher.has_extended_criteria();
  flags.needs_request_body |=
      matcher.body || matcher.graphql || (handler && handler->needs_body) || template_reads_body;
  flags.needs_request_headers |= !matcher.headers.empty() || mock.response.needs_headers;
  flags.has_href_patterns |= has_href_pattern(matcher);
}

}  // namespace

std::shared_ptr<const MockSnapshot> MockSnapshot::build(std::uint64_t version, std::vector<StoredMock> stored) {
  std::erase_if(stored, [](const StoredMock& entry) { return !entry.mock->enabled; });
  // Sequences are unique within a registry, so the unstable sort still gives one order: priorities
  // 5, 0, 5 with sequences 2, 0, 1 come out as sequences 1, 2, 0.
  std::ranges::sort(stored, [](const StoredMock& a, const StoredMock& b) {
    if (a.mock->priority != b.mock->priority) return a.mock->priority > b.mock->priority;
    return a.sequence < b.sequence;
  });
  auto snapshot = std::make_shared<MockSnapshot>();
  snapshot->version = version;
  snapshot->mocks.reserve(stored.size());
  auto list = std::make_shared<std::vector<SharedMock>>();
  list->reserve(stored.size());
  for (StoredMock& entry : stored) {
    // Taken before the push below, so it equals the mock's place in `mocks`, which index entries
    // refer to.
    const auto position = static_cast<std::uint32_t>(snapshot->mocks.size());
    add_flags(snapshot->flags, *entry.mock);
    snapshot->index.add(position, *entry.keys);
    list->push_back(entry.mock);
    // Must come last, as the moves leave `entry.mock` null for the steps above.
    snapshot->mocks.push_back({std::move(entry.mock), std::move(entry.slot), std::move(entry.fixed)});
  }
  snapshot->list = std::move(list);
  return snapshot;
}

}  // namespace tarnwhisk::engine
