/*
 * Exercises the matcher through a live registry, one rule at a time: rank, criteria, exclusion,
 * once mocks, counts, captures and WebSocket lookup. Most tests store a few mocks, send requests
 * through the fixture and compare the id that answers. A search changes state, as it counts the
 * answer and may use up a once mock, so the order of the calls within a test matters. Some tests
 * first put mocks ahead that never pass, so that later answers can come from the cache and must
 * still follow every change in the registry.
 */
#include "engine/mock_matcher.h"

#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::engine {
namespace {

using testing::header_is;
using testing::mock;
using types::HeaderMap;
using types::Method;

class MockMatcherTest : public ::testing::Test {
 protected:
  // The id of the answering mock, or "" when none answers.
  std::string answer(std::string_view method, std::string_view path, std::optional<std::string_view> query = {},
                     const HeaderMap& headers = {}, std::optional<std::string_view> body = {},
                     std::vector<std::string> excluded = {}) {
    const Method parsed = unwrap(Method::parse(method));
    // Each call is a real search that counts its answer, so an extra call changes the numbers that
    // tests read later.
    const auto match = matcher.find_match_excluding({parsed, path, query, headers, body}, excluded);
    return match ? std::string(match->mock->id.view()) : "";
  }

  // Mocks that every request looks at first and none passes, so that answers come from far enough down the list to
  // be remembered.
  void add_mocks_ahead() {
    for (int index = 0; index < 8; ++index)
      registry.add_mock(mock(fmt::format("ahead{}", index), {}, 1000, {"UNSEEN"}));
  }

  // Declared before the matcher, which is built from it; members are initialized in the order of
  // their declaration.
  MockRegistry registry;
  MockMatcher matcher{registry};
};

TEST_F(MockMatcherTest, FailedExtendedCriteriaFallToTheNextMock) {
  auto keyed = mock("A", {"/a"}, 200, {"GET"});
  // A ranks first at 200 but needs the header. The requests below differ in that header alone, so
  // an answer found for one must not be reused for another.
  keyed.matcher.headers.push_back(header_is("x-k", "1"));
  registry.add_mock(keyed);
  registry.add_mock(mock("B", {"/a"}, 100, {"GET"}));
  EXPECT_EQ(answer("GET", "/a", {}, HeaderMap{{"X-K", "1"}}), "A");
  EXPECT_EQ(answer("GET", "/a"), "B");
  EXPECT_EQ(answer("GET", "/a", {}, HeaderMap{{"X-K", "1"}}), "A");
}

TEST_F(MockMatcherTest, ChangesTakeEffectWithoutClearingTheCache) {
  // The eight mocks at priority 1000 stand before everything stored below.
  add_mocks_ahead();
  registry.add_mock(mock("first", {"/a"}, 200));
  registry.add_mock(mock("second", {"/a"}, 100));
  EXPECT_EQ(answer("GET", "/a"), "first");
  ASSERT_TRUE(registry.disable_mock("first"));
  EXPECT_EQ(answer("GET", "/a"), "second");

  registry.add_mock(mock("items", {"^/items$"}));
  EXPECT_EQ(answer("GET", "/items"), "items");
  // This ranks above the pattern that has just answered the same request, so the earlier answer
  // must not be given again.
  registry.add_mock(mock("newer", {"/items"}, 300));
  EXPECT_EQ(answer("GET", "/items"), "newer");
  registry.remove_mock("newer");
  EXPECT_EQ(answer("GET", "/items"), "items");
  // The mock returns to its old rank, ahead of "second", which answered /a last.
  ASSERT_TRUE(registry.enable_mock("first"));
  EXPECT_EQ(answer("GET", "/a"), "first");
  matcher.clear_cache();
  EXPECT_EQ(answer("GET", "/a"), "first");
}

TEST_F(MockMatcherTest, AnEarlierNonExactMockBeatsALaterExactOne) {
  registry.add_mock(mock("exact", {"/users/1"}, 100));
  // Found by pattern, not by plain comparison, yet its priority of 200 must win over the exact
  // path at 100.
  registry.add_mock(mock("param", {"/users/:id"}, 200));
  // With neither URL nor method it takes whatever the others leave, here even TRACE.
  registry.add_mock(mock("any-method", {}, 100));
  EXPECT_EQ(answer("GET", "/users/1"), "param");
  EXPECT_EQ(answer("TRACE", "/x"), "any-method");
}

TEST_F(MockMatcherTest, OnceMocksAnswerOnceAndCountsStay) {
  auto once = mock("o", {"/o"}, 200);
  once.once = true;
  registry.add_mock(once);
  registry.add_mock(mock("next", {"/o"}));
  EXPECT_EQ(answer("GET", "/o"), "o");
  // The first answer switched the once mock off, so from here on the next in rank answers.
  EXPECT_EQ(answer("GET", "/o"), "next");
  EXPECT_EQ(answer("GET", "/o"), "next");
  EXPECT_EQ(registry.match_count("o"), 1u);
  // Enabling a used once mock gives it one more answer, and its count goes on from 1 to 2.
  ASSERT_TRUE(registry.enable_mock("o"));
  EXPECT_EQ(answer("GET", "/o"), "o");

  registry.remove_mock("next");
  // The count outlives the mock.
  EXPECT_EQ(registry.match_count("next"), 2u);
  // Stored before "ab" with the same priority, so it answers first, although "ab" comes first by
  // name.
  registry.add_mock(mock("b"));
  registry.add_mock(mock("ab"));
  EXPECT_EQ(answer("GET", "/x"), "b");
  // The highest count comes first, and the tie at 2 is in id order. "ab" has not answered and is
  // not listed.
  EXPECT_EQ(registry.match_counts(),
            (std::vector<std::pair<std::string, std::uint64_t>>{{"next", 2}, {"o", 2}, {"b", 1}}));
  registry.reset_match_counts();
  EXPECT_TRUE(registry.match_counts().empty());
  // Resetting clears the counts of removed mocks as well as those of stored ones.
  EXPECT_EQ(registry.match_count("o"), 0u);
}

// Ids that come and go keep their counts through the changes that follow, and one that comes back counts on.
TEST_F(MockMatcherTest, CountsOfRemovedIdsLastThroughLaterChanges) {
  for (int round = 0; round < 3; ++round) {
    registry.add_mock(mock("churn", {"/c"}));
    EXPECT_EQ(answer("GET", "/c"), "churn");
    registry.remove_mock("churn");
    EXPECT_EQ(answer("GET", "/c"), "");
    // Unrelated changes after the removal, which must not drop the count of the id that is gone.
    registry.add_mock(mock("other", {"/o"}));
    registry.remove_mock("other");
    EXPECT_EQ(registry.match_count("churn"), static_cast<std::uint64_t>(round + 1));
  }
  EXPECT_EQ(registry.match_counts(), (std::vector<std::pair<std::string, std::uint64_t>>{{"churn", 3}}));
  registry.reset_match_counts();
  registry.add_mock(mock("churn", {"/c"}));
  EXPECT_EQ(answer("GET", "/c"), "churn");
  // The count starts again at 1 after the reset; the earlier 3 must not come back.
  EXPECT_EQ(registry.match_count("churn"), 1u);
}

TEST_F(MockMatcherTest, ExclusionSkipsMocks) {
  registry.add_mock(mock("a", {"/x"}, 200));
  registry.add_mock(mock("b", {"/x"}));
  EXPECT_EQ(answer("GET", "/x", {}, {}, {}, {"a"}), "b");
  EXPECT_EQ(answer("GET", "/x", {}, {}, {}, {"a", "b"}), "");
}

// A walk gives every endpoint that refuses a body that is no GraphQL request in turn, as searches that exclude the
// ones given before do.
TEST_F(MockMatcherTest, AWalkGivesEachRefusingEndpoint) {
  for (const std::string_view id : {"first", "second"}) {
    auto endpoint = mock(id, {"/graphql"}, 100, {"POST"});
    // An endpoint mock matches although the body is no GraphQL request, so that it can be the one
    // to refuse it.
    endpoint.matcher.graphql = types::GraphQLMatcher{.endpoint = true};
    registry.add_mock(endpoint);
  }
  const MatchRequest request{Method::post(), "/graphql", std::nullopt, HeaderMap{}, "not a request"};
  // The walk remembers how far it has come, so the same object must go into every call; a new one
  // would start from the top.
  MatchWalk walk;
  std::vector<std::string> given;
  while (const auto match = matcher.find_next(request, walk)) given.emplace_back(match->mock->id.view());
  EXPECT_EQ(given, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(answer("POST", "/graphql", {}, {}, "not a request", {"first"}), "second");
}

TEST_F(MockMatcherTest, QueryReachesPatternsThatSpellIt) {
  registry.add_mock(mock("search", {"/search?q=a"}));
  registry.add_mock(mock("api", {"prefix:/api"}));
  registry.add_mock(mock("q", {"regex:q=1"}));
  registry.add_mock(mock("user", {"/users/:id"}));
  EXPECT_EQ(answer("GET", "/search", "q=a"), "search");
  // A pattern that spells a query needs that very query: another value fails, and so does none at
  // all.
  EXPECT_EQ(answer("GET", "/search", "q=b"), "");
  EXPECT_EQ(answer("GET", "/search"), "");
  EXPECT_EQ(answer("GET", "/api/x", "z=9"), "api");
  // The text q=1 stands only in the query, so the expression must have been tried on the path
  // together with the query.
  EXPECT_EQ(answer("GET", "/s", "q=1"), "q");
  EXPECT_EQ(answer("GET", "/s"), "");
  // A parameter never takes the query in.
  EXPECT_EQ(answer("GET", "/users/", "page=2"), "");
  EXPECT_EQ(answer("GET", "/users/7", "page=2"), "user");
}

TEST_F(MockMatcherTest, BodyAndQueryCriteria) {
  // The three mocks share a path and are tried at 200, 150 and 100, so each request below falls
  // through to the first whose criterion holds.
  auto json = mock("json", {"/b"}, 200);
  json.matcher.body = types::BodyMatcher{types::BodyMatcher::Json{R"({"a":1})"_json}};
  registry.add_mock(json);
  auto contains = mock("contains", {"/b"}, 150);
  contains.matcher.body = types::BodyMatcher{types::BodyMatcher::Contains{{"x"}}};
  registry.add_mock(contains);
  auto query = mock("query", {"/b"}, 100);
  query.matcher.query.push_back({"flag", {types::HeaderMatchPattern::Present{}}});
  registry.add_mock(query);
  EXPECT_EQ(answer("POST", "/b", {}, {}, R"({"a":1})"), "json");
  // A body that is not JSON merely fails the JSON criterion, and the search goes on.
  EXPECT_EQ(answer("POST", "/b", {}, {}, "x not json"), "contains");
  EXPECT_EQ(answer("POST", "/b"), "");
  // An empty value still counts as present, but the bare name without "=" does not.
  EXPECT_EQ(answer("POST", "/b", "flag="), "query");
  EXPECT_EQ(answer("POST", "/b", "flag"), "");
}

TEST_F(MockMatcherTest, CapturesComeFromThePath) {
  add_mocks_ahead();
  registry.add_mock(mock("user", {"/users/:id"}));
  registry.add_mock(mock("exact", {"/plain"}));
  const Method get = Method::get();
  const HeaderMap none;
  const auto user = matcher.find_match_excluding({get, "/users/7", std::nullopt, none, std::nullopt});
  ASSERT_TRUE(user);
  EXPECT_EQ(user->captures, (types::Captures{{"id", "7"}}));
  // Through the cache the same.
  EXPECT_EQ(matcher.find_match_excluding({get, "/users/7", std::nullopt, none, std::nullopt})->captures,
            user->captures);
  // An exact path matches without capturing anything.
  EXPECT_TRUE(matcher.find_match_excluding({get, "/plain", std::nullopt, none, std::nullopt})->captures.empty());
  // Both searches count, also the one that may be served from the cache.
  EXPECT_EQ(registry.match_count("user"), 2u);
}

TEST_F(MockMatcherTest, HrefPatternsSeeAbsoluteForms) {
  auto socket = mock("secure");
  socket.matcher.url_patterns.emplace_back(
      types::UrlPattern::HrefRegex{unwrap(support::Regex::compile("^wss://h/live$"))});
  // The handler pointer is null: holding a WebSocket handler type is enough for the lookup below
  // to list the mock.
  socket.streaming = types::StreamingResponse{std::shared_ptr<const types::WsHandler>()};
  registry.add_mock(socket);
  const HeaderMap host{{"Host", "h"}};
  EXPECT_EQ(answer("GET", "/live", {}, host), "secure");
  // The address that the pattern sees is made with the Host header, so another host fails, and so
  // does a request without one.
  EXPECT_EQ(answer("GET", "/live", {}, HeaderMap{{"Host", "other"}}), "");
  EXPECT_EQ(answer("GET", "/live"), "");
  // With no scheme given, the wss form is tried and fits; when "ws" is asked for, the pattern no
  // longer does.
  EXPECT_EQ(matcher.find_ws_matches("/live", std::nullopt, host, std::nullopt).size(), 1u);
  EXPECT_TRUE(matcher.find_ws_matches("/live", std::nullopt, host, "ws").empty());
  // Only the first search counted. Listing the WebSocket matches leaves the counts alone.
  EXPECT_EQ(registry.match_count("secure"), 1u);
}

TEST_F(MockMatcherTest, WebSocketLookupListsEveryFit) {
  const auto socket = [](std::string_view id, std::string_view method) {
    auto definition = mock(id, {"/ws"}, 100, {method});
    definition.streaming = types::StreamingResponse{std::shared_ptr<const types::WsScript>()};
    return definition;
  };
  registry.add_mock(socket("one", "GET"));
  registry.add_mock(socket("two", "GET"));
  // Fits the path and has a socket script, but is left out because of its method.
  registry.add_mock(socket("post", "POST"));
  // Takes any method and fits the path, but has no streaming part and so is not listed.
  registry.add_mock(mock("plain", {"/ws"}));
  const auto matches = matcher.find_ws_matches("/ws", std::nullopt, {}, std::nullopt);
  ASSERT_EQ(matches.size(), 2u);
  // Equal priorities, so the list keeps the order of registration.
  EXPECT_EQ(matches[0].mock->id, "one");
  EXPECT_EQ(matches[1].mock->id, "two");
  EXPECT_EQ(registry.match_count("one"), 0u);
}

}  // namespace
}  // namespace tarnwhisk::engine
