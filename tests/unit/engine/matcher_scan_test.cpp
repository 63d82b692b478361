// The matcher with its candidate index, its request cache and its walks against a plain ordered scan of a model
// registry, over generated mocks, changes and requests.

#include <algorithm>
#include <map>

#include "engine/mock_matcher.h"
#include "support/hash.h"
#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::engine {
namespace {

using types::HeaderMap;
using types::Method;
using types::MockDefinition;

// A repeatable source of choices: the same seed gives the same run of numbers on every machine
// with the same size type, so the seed and step in a failure message are enough to replay it.
// Adding or reordering a draw changes everything drawn after it.
class Draws {
 public:
  explicit Draws(std::uint64_t seed) : state_(seed) {}
  // The bound must not be zero, as it is the divisor. The result lies in 0 to bound - 1.
  std::size_t below(std::size_t bound) {
    state_ += support::kGoldenGamma;
    return support::mix64(state_) % bound;
  }
  // True for one value in `one_in`, so chance(10) holds about a tenth of the time and chance(1)
  // would always hold.
  bool chance(std::size_t one_in) { return below(one_in) == 0; }
  template <typename T, std::size_t N>
  const T& pick(const T (&choices)[N]) {
    return choices[below(N)];
  }

 private:
  std::uint64_t state_;
};

// The registry as the plain scan sees it.
struct Model {
  struct Entry {
    MockDefinition mock;
    std::uint64_t sequence = 0;
  };
  // Keyed by id, so a walk over the map goes in id order and says nothing of rank; `answer` sorts
  // for that.
  std::map<std::string, Entry> mocks;
  // Kept apart from the entries, so that removing or replacing a mock leaves the count of its id
  // alone.
  std::map<std::string, std::uint64_t> counts;
  // Each store takes a new number, also one that replaces an id. A replaced mock therefore goes
  // behind its equals in priority, as if it were new.
  std::uint64_t next_sequence = 0;

  // Gives the id that should answer, or "" for none. It also counts the answer and switches off a
  // once mock, so it has to be called exactly once for each search made with the real matcher, or
  // the two drift apart.
  std::string answer(const MatchRequest& request, const std::vector<std::string>& excluded) {
    std::vector<Entry*> order;
    for (auto& [id, entry] : mocks) {
      if (entry.mock.enabled) order.push_back(&entry);
    }
    // Higher priority first, then the earlier store: priority 200 with sequence 9 comes before
    // priority 100 with sequence 2, which comes before priority 100 with sequence 5. Sequences are
    // unique, so no two entries tie and an unstable sort will do.
    std::ranges::sort(order, [](const Entry* a, const Entry* b) {
      return a->mock.priority != b->mock.priority ? a->mock.priority > b->mock.priority : a->sequence < b->sequence;
    });
    // Taken over all enabled mocks, excluded ones too: once any of them has an href pattern, the
    // headers go into the URL check of each mock in the list.
    const bool href = std::ranges::any_of(order, [](const Entry* entry) {
      return std::ranges::any_of(entry->mock.matcher.url_patterns, [](const auto& pattern) {
        return pattern.template as<types::UrlPattern::HrefRegex>();
      });
    });
    for (Entry* entry : order) {
      const MockDefinition& mock = entry->mock;
      const auto& matcher = mock.matcher;
      // Skipped before any criterion is tried, so an excluded mock is neither counted nor used up.
      if (std::ranges::find(excluded, mock.id.view()) != excluded.end()) continue;
      // An empty method list takes any method.
      if (!matcher.methods.empty() && std::ranges::find(matcher.methods, request.method) == matcher.methods.end()) {
        continue;
      }
      if (!MockMatcher::matches_url(mock, request.path, request.query, href ? &request.headers : nullptr, {})) continue;
      if (!std::ranges::all_of(matcher.headers, [&](const auto& header) { return header.matches(request.headers); })) {
        continue;
      }
      const auto query = types::QueryMatcher::parse_query(request.query);
      if (!std::ranges::all_of(matcher.query, [&](const auto& parameter) { return parameter.matches(query); })) {
        continue;
      }
      if (matcher.graphql && !matcher.graphql->matches(request.body, nullptr)) continue;
      // A body criterion needs a body to be there. An absent one fails here, while an empty one is
      // still put to the matcher.
      if (matcher.body && !(request.body && matcher.body->matches(*request.body, nullptr))) continue;
      // Only the mock that passed every check gets this far, so near misses leave no trace in the
      // counts or in the once state.
      ++counts[std::string(mock.id.view())];
      if (mock.once) entry->mock.enabled = false;
      return std::string(mock.id.view());
    }
    return "";
  }
};

// Builds a mock from a small pool of ids, patterns and criteria, so that mocks often replace one
// another and compete for the same few paths.
MockDefinition generate_mock(Draws& draws) {
  static const std::string_view kUrls[] = {
      "/a",          "/a/b",    "/a/1",       "prefix:/a",      "prefix:/a/b?x", "suffix:/b",
      "/a/:id",      "/a/:id?", "/a/*",       "^/a/\\d+$",      "regex:b",       "regex:^/a\\?x=1",
      "glob:/a/**",  "/a?x=1",  "/b?x=1",     "exact:/a/b?x=1", "glob:*b",       "/:x/b",
      "/a/{id}",     "",        "^/$",        "^/a/?$",         "glob:/a/?",     "regex:^/a(/b)?$",
      "/x/:y\\?x=1", "^/b|/a",  "regex:/a/1", "glob:\\/a/*",
  };
  // Repeated entries are weights: two of the six choices take any method, and below, half of the
  // draws give priority 100, which makes ties that only the order of storing can settle.
  static const std::vector<std::string_view> kMethods[] = {{}, {}, {"GET"}, {"POST"}, {"GET", "POST"}, {"PURGE"}};
  static const std::uint32_t kPriorities[] = {0, 100, 100, 200};
  std::vector<std::string_view> urls;
  // Zero, one or two patterns; the same one may come twice.
  for (std::size_t count = draws.below(3); count > 0; --count) urls.push_back(draws.pick(kUrls));
  const std::string id = fmt::format("m{}", draws.below(12));
  MockDefinition mock = testing::mock(id, urls, draws.pick(kPriorities), draws.pick(kMethods));
  if (draws.chance(10)) {
    mock.matcher.url_patterns.emplace_back(
        types::UrlPattern::HrefRegex{unwrap(support::Regex::compile("^wss?://h/a"))});
  }
  if (draws.chance(5)) mock.matcher.headers.push_back(testing::header_is(draws.chance(2) ? "x-k" : "host", "1"));
  if (draws.chance(6)) mock.matcher.query.push_back({"x", {types::HeaderMatchPattern::Present{}}});
  if (draws.chance(8)) mock.matcher.body = types::BodyMatcher{types::BodyMatcher::JsonPath{"$.a", 1}};
  // This may replace the JSON criterion set just above; the later assignment holds.
  if (draws.chance(8)) mock.matcher.body = types::BodyMatcher{types::BodyMatcher::Contains{{"x"}}};
  if (draws.chance(10)) mock.matcher.graphql = types::GraphQLMatcher{.any = true};
  if (draws.chance(12)) {
    mock.response = types::ResponseGenerator::create(200, {types::BodySource::Handler{}});
  }
  mock.once = draws.chance(6);
  mock.enabled = !draws.chance(10);
  return mock;
}

// Applies each drawn change to the model and the registry alike, and asks both the same questions.
// An assertion that fails leaves this function only, so the caller has to look for it.
void run(std::uint64_t seed) {
  static const std::string_view kMethodNames[] = {"GET", "GET", "POST", "PURGE", "TRACE"};
  static const std::string_view kPaths[] = {"/a",     "/a/b", "/a/1", "/a/",  "/b",  "/x/b",
                                            "/a/b/c", "",     "/",    "/a/x", "/x/y"};
  // No query and an empty query are different inputs, and both are drawn; the bodies do the same.
  static const std::optional<std::string_view> kQueries[] = {std::nullopt, std::nullopt, "", "x=1", "x=2&y"};
  static const std::optional<std::string_view> kBodies[] = {std::nullopt, std::nullopt, "",
                                                            R"({"a":1})", "x",          R"({"query":"{ a }"})"};
  static const HeaderMap kHeaders[] = {{}, {}, {{"x-k", "1"}}, {{"Host", "h"}}, {{"Host", "1"}, {"X-K", "1"}}};
  static const std::vector<std::string> kExcluded[] = {{}, {}, {}, {"m1"}, {"m2", "m3"}};

  Draws draws(seed);
  Model model;
  MockRegistry registry;
  MockMatcher matcher(registry);
  // Mocks ahead of all others that every request has to look at, and none passes: with them in place, most answers
  // come from far enough down the list to be remembered.
  for (int filler = 0; seed % 2 == 0 && filler < 5; ++filler) {
    // Only even seeds get these, 20 of the 40. Their ids start with "f", so the changes below,
    // which use "m" ids, never touch them.
    MockDefinition mock = testing::mock(fmt::format("f{}", filler), {}, 300, {"UNSEEN"});
    // The model takes its copy first, since the next line moves the mock away.
    model.mocks[std::string(mock.id.view())] = {mock, model.next_sequence++};
    registry.add_mock(std::move(mock));
  }
  for (int step = 0; step < 600; ++step) {
    // Of ten values, 0 to 2 store a mock, 3 removes, 4 enables, 5 disables, 9 walks, and 6 to 8
    // search.
    const std::size_t action = draws.below(10);
    const std::string id = fmt::format("m{}", draws.below(12));
    if (action < 3) {
      MockDefinition mock = generate_mock(draws);
      auto& entry = model.mocks[std::string(mock.id.view())];
      entry = {mock, model.next_sequence++};
      registry.add_mock(std::move(mock));
    } else if (action == 3) {
      model.mocks.erase(id);
      registry.remove_mock(id);
    } else if (action == 4 || action == 5) {
      const bool enable = action == 4;
      const auto found = model.mocks.find(id);
      if (found != model.mocks.end()) found->second.mock.enabled = enable;
      // The result tells whether the id exists, not whether its state changed: enabling an enabled
      // mock still succeeds.
      EXPECT_EQ(bool(enable ? registry.enable_mock(id) : registry.disable_mock(id)), found != model.mocks.end());
    } else if (action == 9) {
      // A walk down every mock that a request reaches, each given one passed over, while the registry changes on the
      // way now and then: a declined once mock comes back, or a mock is stored, ahead of the walk or behind it.
      const MatchRequest request{unwrap(Method::parse(draws.pick(kMethodNames))), draws.pick(kPaths),
                                 draws.pick(kQueries), draws.pick(kHeaders), draws.pick(kBodies)};
      // A copy, because it grows by each id given. The model gets the longer list every time,
      // while the walk is built once from the starting one.
      std::vector<std::string> excluded = draws.pick(kExcluded);
      MatchWalk walk(excluded);
      // The limit is not reached while both sides agree: only the 12 "m" ids can answer, each just
      // once per walk, so the 13th search at the latest finds nothing.
      for (int given = 0; given < 16; ++given) {
        const std::string expected = model.answer(request, excluded);
        const auto match = matcher.find_next(request, walk);
        ASSERT_EQ(match ? std::string(match->mock->id.view()) : "", expected)
            << "seed " << seed << " step " << step << " walk step " << given << ": " << request.method.name() << " '"
            << request.path << "'";
        if (!match) break;
        excluded.push_back(expected);
        if (match->mock->once && draws.chance(2)) {
          // The mock is live again on both sides, but its id stays in `excluded`, so this walk
          // must not give it a second time.
          model.mocks[expected].mock.enabled = true;
          ASSERT_TRUE(registry.enable_mock(expected));
        }
        if (draws.chance(4)) {
          MockDefinition mock = generate_mock(draws);
          model.mocks[std::string(mock.id.view())] = {mock, model.next_sequence++};
          registry.add_mock(std::move(mock));
        }
      }
    } else {
      const Method method = unwrap(Method::parse(draws.pick(kMethodNames)));
      const std::string_view path = draws.pick(kPaths);
      const auto query = draws.pick(kQueries);
      const auto body = draws.pick(kBodies);
      const auto& excluded = draws.pick(kExcluded);
      // Twice, so that the second may come from the cache, perhaps with other headers.
      for (int repeat = 0; repeat < 2; ++repeat) {
        const MatchRequest request{method, path, query, draws.pick(kHeaders), body};
        // The second expectation is worked out afresh, since the first answer may have used up a
        // once mock and the headers may differ.
        const std::string expected = model.answer(request, excluded);
        const auto match = matcher.find_match_excluding(request, excluded);
        ASSERT_EQ(match ? std::string(match->mock->id.view()) : "", expected)
            << "seed " << seed << " step " << step << ": " << method.name() << " '" << request.path << "' query "
            << request.query.value_or("(none)") << " body " << request.body.value_or("(none)");
      }
    }
  }
  for (const auto& [id, count] : model.counts) EXPECT_EQ(registry.match_count(id), count) << id;
}

TEST(MatcherScan, ShortcutsGiveThePlainScansAnswer) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    run(seed);
    // Stops at the first seed that fails instead of reporting the failures of all the later ones.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tarnwhisk::engine
