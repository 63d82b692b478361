/*
 * Checks how a finished match report is ranked and put into words. The first tests build reports,
 * attempts and outcomes by hand, so that near_misses and the fmt, failures and summary texts can
 * be tried without a matcher. The closing fixture instead registers mocks and compares the summary
 * of what MockMatcher::explain returns, which covers judging, ranking and wording in one line.
 */
#include "engine/match_report.h"

#include "engine/mock_matcher.h"
#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::engine::diagnostics {
namespace {

// An attempt whose outcomes hold or fail as `results` says; failed ones read "url expected x, got y".
MatchAttempt attempt(std::string_view id, const std::vector<bool>& results, std::size_t segments = 0,
                     std::uint32_t priority = 100, bool enabled = true) {
  MatchAttempt made{.mock_id = std::string(id), .shared_segments = segments, .priority = priority, .enabled = enabled};
  for (const bool matched : results) made.outcomes.push_back({Criterion::Url{}, "x", "y", matched});
  return made;
}

// near_misses hands out pointers, so the ids are copied into strings that can be compared in one
// go.
std::vector<std::string> ids(const std::vector<const MatchAttempt*>& attempts) {
  std::vector<std::string> result;
  for (const MatchAttempt* attempt : attempts) result.push_back(attempt->mock_id);
  return result;
}

// Works for any type whose fmt appends to a std::string, which lets criteria, outcomes and
// attempts share it.
std::string text_of(const auto& value) {
  std::string text;
  value.fmt(text);
  return text;
}

TEST(NearMisses, AnEmptyReportHasNone) {
  const MatchReport report{.request_line = "GET /x"};
  EXPECT_TRUE(report.near_misses(0).empty());
  EXPECT_TRUE(report.near_misses(3).empty());
  EXPECT_EQ(report.summary(), "GET /x matched no mock (registry is empty)");
}

TEST(NearMisses, MatchesAreNotMisses) {
  // Both mocks match, and the summary names the first attempt.
  const MatchReport report{.request_line = "GET /x", .attempts = {attempt("a", {true, true}), attempt("b", {true})}};
  EXPECT_TRUE(report.near_misses(3).empty());
  EXPECT_EQ(report.summary(), "GET /x matched mock a");
}

TEST(NearMisses, TheLimitCutsTheList) {
  const MatchReport report{.attempts = {attempt("a", {false}), attempt("b", {false}), attempt("c", {true})}};
  EXPECT_TRUE(report.near_misses(0).empty());
  // The limit is an upper bound on the misses: c matches and is left out, so even a limit of 10
  // yields just a and b.
  EXPECT_THAT(ids(report.near_misses(1)), ::testing::ElementsAre("a"));
  EXPECT_THAT(ids(report.near_misses(10)), ::testing::ElementsAre("a", "b"));
}

TEST(NearMisses, RankingKeys) {
  struct Case {
    std::string_view label;
    std::vector<MatchAttempt> attempts;
    std::vector<std::string> closest_first;
  };
  // In every case but the tie, the expected winner comes second in the report, so report order
  // alone cannot produce it. Some cases also set a later key against an earlier one: s3 wins on 3
  // segments against 1 in spite of priority 1 against 900, and "one" wins with a single failure
  // though "two" has more passes.
  const Case cases[] = {
      {"fewer failures first",
       {attempt("two", {false, false, true, true}), attempt("one", {false, true})},
       {"one", "two"}},
      {"then more passed",
       {attempt("of-two", {false, true}), attempt("of-five", {false, true, true, true, true})},
       {"of-five", "of-two"}},
      {"then more shared segments",
       {attempt("s1", {false, true}, 1, 900), attempt("s3", {false, true}, 3, 1)},
       {"s3", "s1"}},
      {"then higher priority", {attempt("p1", {false}, 2, 1), attempt("p9", {false}, 2, 9)}, {"p9", "p1"}},
      {"ties keep report order",
       {attempt("c", {false}), attempt("a", {false}), attempt("b", {false}), attempt("d", {false})},
       {"c", "a", "b", "d"}},
      {"a disabled full match leads",
       {attempt("near", {true, true, true, false}, 5, 1000), attempt("off", {true}, 0, 1, false)},
       {"off", "near"}},
  };
  for (const Case& test : cases) {
    const MatchReport report{.attempts = test.attempts};
    EXPECT_EQ(ids(report.near_misses(10)), test.closest_first) << test.label;
  }
}

TEST(ReportTexts, CriteriaAndOutcomes) {
  const std::pair<Criterion, std::string_view> criteria[] = {
      {Criterion::Method{}, "method"},          {Criterion::Url{}, "url"},   {Criterion::Header{"x-k"}, "header x-k"},
      {Criterion::Query{"page"}, "query page"}, {Criterion::Body{}, "body"}, {Criterion::Graphql{}, "graphql"},
  };
  for (const auto& [criterion, text] : criteria) EXPECT_EQ(text_of(criterion), text);
  EXPECT_EQ(text_of(CriterionOutcome{Criterion::Query{"page"}, "\"2\"", "(absent)", false}),
            "query page expected \"2\", got (absent)");
}

TEST(ReportTexts, Attempts) {
  MatchAttempt two_failures = attempt("m", {false, true, false}, 0, 5);
  // attempt gives all outcomes the url criterion; changing the third lets the two failures be told
  // apart. The passing one between them must not show up in the text.
  two_failures.outcomes[2].criterion = Criterion::Body{};
  EXPECT_THAT(two_failures.failures(), ::testing::ElementsAre("url expected x, got y", "body expected x, got y"));
  EXPECT_EQ(text_of(two_failures), "m (priority 5): url expected x, got y; body expected x, got y");
  EXPECT_EQ(text_of(attempt("off", {false}, 0, 7, false)), "off (priority 7) [disabled]: url expected x, got y");
  // An attempt with no failures needs its own wording, and being disabled changes that wording as
  // well as adding the tag.
  EXPECT_EQ(text_of(attempt("off", {true}, 0, 7, false)),
            "off (priority 7) [disabled]: all criteria match but the mock is disabled");
  EXPECT_EQ(text_of(attempt("on", {true})), "on (priority 100): all criteria match");
  EXPECT_TRUE(attempt("on", {true}).failures().empty());
}

class ReportSummaryTest : public ::testing::Test {
 protected:
  std::string summary(std::string_view method, std::string_view path, const types::HeaderMap& headers = {}) {
    const types::Method parsed = unwrap(types::Method::parse(method));
    return matcher.explain({parsed, path, {}, headers, {}}).summary();
  }

  // Declared before matcher, which is constructed from it.
  MockRegistry registry;
  MockMatcher matcher{registry};
};

TEST_F(ReportSummaryTest, NamesTheClosestMiss) {
  registry.add_mock(testing::mock("list-users", {"/users"}, 100, {"POST"}));
  registry.add_mock(testing::mock("orders", {"/orders"}, 100, {"PUT"}));
  // list-users fails on the method alone and orders on both method and url, so the first is closer
  // with one failure against two.
  EXPECT_EQ(summary("GET", "/users"),
            "GET /users matched no mock; closest: list-users (priority 100): method expected POST, got GET");
}

TEST_F(ReportSummaryTest, ShowsAMissingHeader) {
  auto keyed = testing::mock("keyed", {"/a"});
  keyed.matcher.headers.push_back({"x-api-key", {types::HeaderMatchPattern::Present{}}});
  registry.add_mock(keyed);
  EXPECT_EQ(summary("GET", "/a"),
            "GET /a matched no mock; closest: keyed (priority 100): header x-api-key expected any value, got (absent)");
  // The same mock now matches, and the header is found although its case differs from x-api-key.
  EXPECT_EQ(summary("GET", "/a", {{"X-Api-Key", "k"}}), "GET /a matched mock keyed");
}

TEST_F(ReportSummaryTest, ADisabledMockThatFitsIsTheClosest) {
  registry.add_mock(testing::mock("other", {"/b"}, 500));
  registry.add_mock(testing::mock("resting", {"/a"}, 1));
  ASSERT_TRUE(registry.disable_mock("resting"));
  // resting has no failed criterion and other has one, its url, so priority 500 against 1 does not
  // help other. Being disabled keeps resting from counting as a match but not from being the
  // closest miss.
  EXPECT_EQ(summary("GET", "/a"),
            "GET /a matched no mock; closest: resting (priority 1) [disabled]: all criteria match but the mock is "
            "disabled");
}

}  // namespace
}  // namespace tarnwhisk::engine::diagnostics
