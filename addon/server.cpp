// Construction, the getters, and the management of file and object mocks of `TarnwhiskServer`. Every change to the
// set of mocks clears the request cache before it reports, so that the next request sees the new set.

#include "addon/server.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "addon/classes.h"
#include "addon/function.h"
#include "addon/record.h"
#include "config/collection_config.h"
#include "config/collection_file.h"
#include "config/har_loader.h"
#include "config/mock_compilation.h"
#include "core/world/world.h"
#include "engine/mock_loading.h"
#include "record/record.h"
#include "runtime/blocking.h"

namespace tarnwhisk::addon {

// Fills a server's mock registry from a JavaScript value, a mock file, a directory or a HAR
// recording, and answers questions about what it holds. The plain functions registered for
// JavaScript hand copies of the registry and matcher to a coroutine, which loads or compiles, adds
// the mocks, clears the matcher's cache and yields an id or a count. Failures travel as results
// whose text names the step that failed. Removal, the getters and the match counts work directly
// on the server within the call.
struct MockMatchCount {
  std::string mock_id;
  std::uint32_t count = 0;
};

template <>
struct RecordFields<MockMatchCount> {
  static constexpr std::string_view name = "MockMatchCount";
  // Pairs each member with the name JavaScript sees, so a member added to the struct needs an
  // entry here too.
  static constexpr auto fields =
      std::tuple(field("mockId", &MockMatchCount::mock_id), field("count", &MockMatchCount::count));
};

namespace {

// Counts reach JavaScript by their low 32 bits.
std::uint32_t low_bits(std::size_t count) { return static_cast<std::uint32_t>(count); }

std::uint32_t mock_count(Server& server) { return low_bits(server.registry.mock_count()); }

// The exact index is ensured before the question is put, so the answer rests on the mocks as they
// stand now. The order of the two calls matters.
bool needs_request_body(Server& server) {
  server.registry.ensure_exact_index();
  return server.registry.needs_request_body();
}

bool needs_request_headers(Server& server) {
  server.registry.ensure_exact_index();
  return server.registry.needs_request_headers();
}

// A mock added alone is compiled as a collection of one, so that its variables, `serve`, `when`, `states` and `fire`
// take effect as they do in a file.
runtime::Task<Result<std::string>> add_mock_task(engine::MockRegistry registry, engine::MockMatcher matcher,
                                                 json::Value value) {
  auto mock = record::read_value<config::MockConfig>(value);
  if (!mock) co_return fail("Invalid mock config: {}", mock.error().text());
  config::MockCollectionConfig collection;
  collection.mocks.push_back(*std::move(mock));
  // The whole collection compiles before anything is registered, so a failure here leaves both
  // registry and cache as they were.
  auto definitions = co_await config::into_mock_definitions(
      std::move(collection), std::nullopt, std::nullopt, config::ServedMocks::NeedWorld, core::world::global_world());
  if (!definitions) co_return fail("Failed to create mock: {}", definitions.error().display());
  std::string id;
  for (types::MockDefinition& definition : *definitions) {
    // The id is read before the definition is moved away. If compilation yields several
    // definitions, the caller gets the id of the last; if it yields none, an empty string.
    id = definition.id.str();
    registry.add_mock(std::move(definition));
  }
  // Cleared after the additions: a request matched between an earlier clear and the additions
  // could cache an answer from the old set.
  matcher.clear_cache();
  co_return id;
}

// Not a coroutine itself: the task owns its copies and the value, and keeps no reference to the
// server, which may be gone before the task ends.
runtime::Task<Result<std::string>> add_mock(Server& server, json::Value value) {
  return add_mock_task(server.registry, server.matcher, std::move(value));
}

runtime::Task<Result<std::uint32_t>> load_mocks_task(engine::MockRegistry registry, engine::MockMatcher matcher,
                                                     std::string directory) {
  auto count = co_await engine::load_from_directory(registry, support::Path(directory));
  if (!count) co_return fail("Failed to load mocks: {}", count.error().display());
  matcher.clear_cache();
  co_return low_bits(*count);
}

runtime::Task<Result<std::uint32_t>> load_mocks(Server& server, std::string directory) {
  return load_mocks_task(server.registry, server.matcher, std::move(directory));
}

// A recording's mocks are added one by one: those before a mock that does not compile stay.
runtime::Task<Result<std::uint32_t>> load_recording_task(engine::MockRegistry registry, engine::MockMatcher matcher,
                                                         std::string path) {
  // Reading and parsing block, so they run away from the coroutine's thread. The lambda holds its
  // own copy of the path.
  auto mocks = co_await runtime::run_blocking([path] { return config::HarLoader().load_from_file(path); });
  if (!mocks) co_return fail("Failed to load HAR file: {}", mocks.error().display());
  std::uint32_t added = 0;
  for (config::MockConfig& mock : *mocks) {
    auto definition = co_await config::into_mock_definition(std::move(mock));
    if (!definition) {
      // Mocks added before the failure are live, so the cache must go even though the call fails.
      // If the third of five does not compile, two stay registered and the caller gets the error,
      // not the count 2. With none added, the cache is still valid and is kept.
      if (added > 0) matcher.clear_cache();
      co_return fail("Failed to create mock: {}", definition.error().display());
    }
    registry.add_mock(*std::move(definition));
    ++added;
  }
  matcher.clear_cache();
  co_return added;
}

runtime::Task<Result<std::uint32_t>> load_mock_file_task(engine::MockRegistry registry, engine::MockMatcher matcher,
                                                         std::string path) {
  // A recording takes its own road and passes its result through unchanged, with its own error
  // texts; any other extension is read as a mock collection.
  if (config::file_extension(path) == "har") {
    co_return co_await load_recording_task(std::move(registry), std::move(matcher), std::move(path));
  }
  auto count = co_await engine::load_collection_file(registry, support::Path(path));
  if (!count) co_return fail("Failed to load mock file: {}", count.error().display());
  matcher.clear_cache();
  co_return low_bits(*count);
}

runtime::Task<Result<std::uint32_t>> load_mock_file(Server& server, std::string path) {
  return load_mock_file_task(server.registry, server.matcher, std::move(path));
}

// An unknown id yields false and leaves the cache in place, since the set of mocks has not
// changed.
bool remove_mock(Server& server, const std::string& id) {
  if (!server.registry.remove_mock(id)) return false;
  server.matcher.clear_cache();
  return true;
}

std::uint32_t match_count(Server& server, const std::string& id) {
  // Capped rather than cut: a count of 5,000,000,000 reads as 4,294,967,295, where the low bits
  // alone would give 705,032,704.
  return saturated_count(server.registry.match_count(id));
}

std::vector<MockMatchCount> match_counts(Server& server) {
  std::vector<MockMatchCount> counts;
  for (auto& [id, count] : server.registry.match_counts()) counts.push_back({std::move(id), saturated_count(count)});
  return counts;
}

// The set of mocks stays the same, so the request cache is left alone.
void reset_match_counts(Server& server) { server.registry.reset_match_counts(); }

const Registration entries[] = {
    js_constructor<Server>(),
    js_method<&add_mock>("addMock"),
    js_method<&load_mock_file>("loadMockFile"),
    js_method<&load_mocks>("loadMocks"),
    js_method<&match_count>("matchCount"),
    js_method<&match_counts>("matchCounts"),
    js_getter<&mock_count>("mockCount"),
    js_getter<&needs_request_body>("needsRequestBody"),
    js_getter<&needs_request_headers>("needsRequestHeaders"),
    js_method<&remove_mock>("removeMock"),
    js_method<&reset_match_counts>("resetMatchCounts"),
};

}  // namespace

}  // namespace tarnwhisk::addon
