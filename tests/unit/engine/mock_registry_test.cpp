/*
 * Takes registries through adding, removing, enabling and disabling, and compares what they hand
 * out after each step. The list of enabled mocks runs from the highest priority down, with ties
 * settled by registration, while the version and the flags about what requests must supply move
 * with the same changes. Removal also reaches the registry's open connections, which are closed
 * through callbacks registered under a mock's id.
 */
#include "engine/mock_registry.h"

#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::engine {
namespace {

using testing::mock;

// Copies the ids into strings of their own, so a result doesn't depend on the registry staying as
// it was.
std::vector<std::string> enabled_ids(const MockRegistry& registry) {
  std::vector<std::string> ids;
  for (const auto& definition : *registry.get_enabled_mocks_arc()) ids.emplace_back(definition->id.view());
  return ids;
}

TEST(MockRegistry, OrdersByPriorityThenRegistration) {
  MockRegistry registry;
  registry.add_mock(mock("a"));
  registry.add_mock(mock("b"));
  registry.add_mock(mock("low", {}, 0));
  registry.add_mock(mock("high", {}, 300));
  registry.add_mock(mock("seven", {}, 7));
  // Priority 300 leads, the two mocks at the helper's default of 100 follow in the order they were
  // added, then 7 and 0.
  EXPECT_EQ(enabled_ids(registry), (std::vector<std::string>{"high", "a", "b", "seven", "low"}));

  // Adding again moves an id last among its equals; enabling again keeps its place.
  registry.add_mock(mock("a"));
  EXPECT_EQ(enabled_ids(registry), (std::vector<std::string>{"high", "b", "a", "seven", "low"}));
  ASSERT_TRUE(registry.disable_mock("b"));
  EXPECT_EQ(enabled_ids(registry), (std::vector<std::string>{"high", "a", "seven", "low"}));
  // `b` comes back ahead of `a` because its registration is now the older one.
  ASSERT_TRUE(registry.enable_mock("b"));
  EXPECT_EQ(enabled_ids(registry), (std::vector<std::string>{"high", "b", "a", "seven", "low"}));
  // Six adds leave five mocks: the second `a` replaced the first.
  EXPECT_EQ(registry.mock_count(), 5u);

  std::vector<std::string> registered;
  // Priority plays no part in this order, and a disabled and re-enabled `b` still counts from its
  // first add.
  for (const auto& definition : registry.get_all_mocks_in_registration_order())
    registered.emplace_back(definition->id.view());
  EXPECT_EQ(registered, (std::vector<std::string>{"b", "low", "high", "seven", "a"}));
}

TEST(MockRegistry, VersionsMoveOnEveryChangeAndOnlyThen) {
  MockRegistry registry;
  registry.add_mock(mock("a"));
  const EnabledList before = registry.get_enabled_mocks_arc();
  const std::uint64_t version = registry.version();
  // Removing an unknown id yields null and counts as no change: both the version and the list stay
  // the same.
  EXPECT_EQ(registry.remove_mock("missing"), nullptr);
  EXPECT_EQ(registry.version(), version);
  EXPECT_EQ(registry.get_enabled_mocks_arc(), before);

  ASSERT_TRUE(registry.disable_mock("a"));
  // Disabling a mock that is already disabled succeeds and still moves the version, hence two
  // steps below.
  ASSERT_TRUE(registry.disable_mock("a"));
  EXPECT_EQ(registry.version(), version + 2);
  EXPECT_EQ(error_of(registry.enable_mock("x")), "Mock with ID 'x' not found");
  ASSERT_NE(registry.remove_mock("a"), nullptr);
  EXPECT_EQ(registry.mock_count(), 0u);
}

TEST(MockRegistry, FlagsFollowTheEnabledMocks) {
  MockRegistry registry;
  EXPECT_FALSE(registry.has_extended_criteria() || registry.needs_request_body() || registry.needs_request_headers() ||
               registry.has_href_patterns());

  auto templated = mock("t", {"/t"});
  // The template names `body` but no headers, so just one of the two needs is raised.
  templated.response = types::ResponseGenerator::create(200, {types::BodySource::Template{"{{ body }}", 1}});
  registry.add_mock(templated);
  EXPECT_TRUE(registry.needs_request_body());
  EXPECT_FALSE(registry.needs_request_headers());
  EXPECT_FALSE(registry.has_extended_criteria());

  auto with_header = mock("h", {"/h"});
  with_header.matcher.headers.push_back(testing::header_is("x-k", "1"));
  registry.add_mock(with_header);
  EXPECT_TRUE(registry.has_extended_criteria());
  EXPECT_TRUE(registry.needs_request_headers());
  // Flags are drawn from enabled mocks alone, so they can fall again as well as rise.
  ASSERT_TRUE(registry.disable_mock("h"));
  EXPECT_FALSE(registry.has_extended_criteria());

  auto href = mock("ws");
  // With `h` disabled and `t` a template, this mock alone accounts for the header flag checked
  // below.
  href.matcher.url_patterns.emplace_back(types::UrlPattern::HrefRegex{unwrap(support::Regex::compile("^wss://"))});
  registry.add_mock(href);
  EXPECT_TRUE(registry.has_href_patterns());
  EXPECT_TRUE(registry.needs_request_headers());  // A fixed body counts as reading headers.
}

TEST(MockRegistry, ClonesShareTheStore) {
  MockRegistry first;
  // The copy is taken while the store is empty, so both mocks can be seen from either side only if
  // later adds reach a common store.
  MockRegistry second = first;
  first.add_mock(mock("a"));
  second.add_mock(mock("b"));
  EXPECT_EQ(first.mock_count(), 2u);
  EXPECT_EQ(enabled_ids(second), (std::vector<std::string>{"a", "b"}));
}

TEST(MockRegistry, FindsMocksBySourceHoweverSpelled) {
  const TemporaryDirectory directory;
  const support::Path file = directory.write("mocks.yaml", "");
  MockRegistry registry;
  auto absolute = mock("absolute");
  // Two spellings of one file: the canonical path here, and one with a `.` step in it below. The
  // lookup uses a third string, the path as written.
  absolute.source = std::filesystem::canonical(file).string();
  registry.add_mock(absolute);
  auto as_given = mock("given");
  as_given.source = (directory.path() / "." / "mocks.yaml").string();
  registry.add_mock(as_given);
  registry.add_mock(mock("none"));

  auto ids = registry.get_mocks_by_source(file.string());
  // Sorted because the order of the lookup's result is not part of what is checked.
  std::ranges::sort(ids);
  EXPECT_EQ(ids, (std::vector<std::string>{"absolute", "given"}));
  // Once the file is gone its path can't be resolved on disk, and only the mock whose source
  // matches letter for letter is found.
  std::filesystem::remove(file);
  EXPECT_EQ(registry.get_mocks_by_source(*as_given.source), (std::vector<std::string>{"given"}));
}

TEST(MockRegistry, RemovingAMockClosesItsStreams) {
  MockRegistry registry;
  registry.add_mock(mock("a"));
  registry.add_mock(mock("b"));
  int closed_a = 0;
  int closed_b = 0;
  registry.connections()->add("a", [&] { ++closed_a; });
  registry.connections()->add("a", [&] { ++closed_a; });
  const std::uint64_t of_b = registry.connections()->add("b", [&] { ++closed_b; });
  // Both streams of `a` are closed once each and leave the table, while the one of `b` stays.
  registry.remove_mock("a");
  EXPECT_EQ(closed_a, 2);
  EXPECT_EQ(closed_b, 0);
  EXPECT_EQ(registry.connections()->size(), 1u);
  // Taking a stream out by the number `add` returned doesn't call its callback, and removing the
  // mock afterwards finds nothing to close.
  registry.connections()->remove(of_b);
  registry.remove_mock("b");
  EXPECT_EQ(closed_b, 0);
}

}  // namespace
}  // namespace tarnwhisk::engine
