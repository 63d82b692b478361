/*
 * Checks the report that says, criterion by criterion, how a request fared against each registered
 * mock. A test adds mocks to a registry, has MockMatcher::explain judge a request, and compares
 * the criterion, expected text, actual text and verdict of the outcomes. Tests that try one mock
 * after another get a fresh registry for each through lone_criterion_outcome; the rest use the
 * registry and matcher of the fixture. The last tests call the quoting and path-comparing helpers
 * directly.
 */
#include "engine/match_explanation.h"

#include "engine/mock_matcher.h"
#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::engine {
namespace {

using diagnostics::Criterion;
using diagnostics::CriterionOutcome;
using diagnostics::MatchReport;
using testing::mock;
using types::HeaderMap;
using types::HeaderMatchPattern;

HeaderMatchPattern regex_pattern(std::string_view source) {
  return {HeaderMatchPattern::Regex{unwrap(support::Regex::compile(source))}};
}

// Counts copies of the text, not bytes: repeat("é", 130) is 130 characters but 260 bytes in UTF-8,
// a difference the length tests rely on.
std::string repeat(std::string_view text, std::size_t count) {
  std::string repeated;
  for (std::size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// The outcome that follows method and url when `definition`, alone in a registry, is judged against `request`.
CriterionOutcome lone_criterion_outcome(const types::MockDefinition& definition, const MatchRequest& request) {
  MockRegistry registry;
  registry.add_mock(definition);
  const MatchReport report = MockMatcher(registry).explain(request);
  EXPECT_EQ(report.attempts.size(), 1u);
  // Method and url outcomes are present even for a mock that names neither, so index 2 is the
  // first other criterion. If it is missing, at throws instead of reading past the end.
  return report.attempts.at(0).outcomes.at(2);
}

// The checks are non-fatal, so one wrong outcome shows all its differing parts. Callers in a loop
// set a SCOPED_TRACE first, since a failure points here and not at the case.
void expect_outcome(const CriterionOutcome& outcome, const Criterion& criterion, std::string_view expected,
                    std::string_view actual, bool matched) {
  EXPECT_EQ(outcome.criterion, criterion);
  EXPECT_EQ(outcome.expected, expected);
  EXPECT_EQ(outcome.actual, actual);
  EXPECT_EQ(outcome.matched, matched);
}

class MatchExplanationTest : public ::testing::Test {
 protected:
  MatchReport explain(std::string_view method, std::string_view path, std::optional<std::string_view> query = {},
                      const HeaderMap& headers = {}, std::optional<std::string_view> body = {}) {
    const types::Method parsed = unwrap(types::Method::parse(method));
    return matcher.explain({parsed, path, query, headers, body});
  }

  // The one outcome of the only mock that is about `criterion`.
  CriterionOutcome outcome_of(const MatchReport& report, const Criterion& criterion) {
    EXPECT_EQ(report.attempts.size(), 1u);
    for (const CriterionOutcome& outcome : report.attempts.at(0).outcomes) {
      if (outcome.criterion == criterion) return outcome;
    }
    ADD_FAILURE() << "no such outcome";
    // ADD_FAILURE does not leave the function, so something has to be returned; the test has
    // already failed and this value just lets it run on.
    return {Criterion::Method{}, "", "", false};
  }

  // Must stand before matcher: members are built in declaration order, and matcher is constructed
  // from registry. Mocks that a test adds afterwards are still seen, without building the matcher
  // again.
  MockRegistry registry;
  MockMatcher matcher{registry};
};

TEST_F(MatchExplanationTest, AnEmptyRegistryGivesNoAttempts) {
  const MatchReport report = explain("GET", "/x");
  EXPECT_TRUE(report.attempts.empty());
  EXPECT_EQ(report.request_line, "GET /x");
}

TEST_F(MatchExplanationTest, TheRequestLineShowsAQueryOnlyWhenItHasText) {
  EXPECT_EQ(explain("GET", "/x", "a=1").request_line, "GET /x?a=1");
  EXPECT_EQ(explain("GET", "/x", "").request_line, "GET /x");
  EXPECT_EQ(explain("PURGE", "/x").request_line, "PURGE /x");
}

TEST_F(MatchExplanationTest, AMockWithoutMethodsOrUrlsAcceptsAny) {
  registry.add_mock(mock("open"));
  const MatchReport report = explain("DELETE", "/x");
  ASSERT_EQ(report.attempts.size(), 1u);
  const auto& attempt = report.attempts[0];
  EXPECT_EQ(attempt.mock_id, "open");
  // Without url patterns there is no path to compare, so the count is 0 although the url criterion
  // itself is met.
  EXPECT_EQ(attempt.shared_segments, 0u);
  ASSERT_EQ(attempt.outcomes.size(), 2u);
  EXPECT_EQ(attempt.outcomes[0].criterion, Criterion(Criterion::Method{}));
  EXPECT_EQ(attempt.outcomes[0].expected, "any method");
  EXPECT_EQ(attempt.outcomes[0].actual, "DELETE");
  EXPECT_TRUE(attempt.outcomes[0].matched);
  EXPECT_EQ(attempt.outcomes[1].criterion, Criterion(Criterion::Url{}));
  EXPECT_EQ(attempt.outcomes[1].expected, "any url");
  EXPECT_EQ(attempt.outcomes[1].actual, "\"/x\"");
  EXPECT_TRUE(attempt.outcomes[1].matched);
}

TEST_F(MatchExplanationTest, MethodsAndPatternsAreListedAsWritten) {
  // One pattern of each written form, none of which fits /x. The expected text turns marks such as
  // exact: into words and joins the patterns with "or".
  registry.add_mock(
      mock("m", {"exact:/a", "prefix:/b", "suffix:.json", "glob:/c/*", "regex:^/d$"}, 100, {"POST", "PUT", "PURGE"}));
  const MatchReport report = explain("PURGE", "/x");
  const CriterionOutcome method = outcome_of(report, Criterion::Method{});
  EXPECT_EQ(method.expected, "POST, PUT, PURGE");
  EXPECT_TRUE(method.matched);
  const CriterionOutcome url = outcome_of(report, Criterion::Url{});
  EXPECT_EQ(url.expected, R"(exact "/a" or prefix "/b" or suffix ".json" or glob "/c/*" or regex "^/d$")");
  EXPECT_EQ(url.actual, "\"/x\"");
  EXPECT_FALSE(url.matched);
  EXPECT_FALSE(outcome_of(explain("GET", "/x"), Criterion::Method{}).matched);
}

TEST_F(MatchExplanationTest, TheUrlIsJudgedWithItsQueryButShownWithout) {
  // With b=1 the judged url is /a?b=1, which equals the pattern; with b=2 it does not. The
  // reported text is /a, so the query cannot be read from it.
  registry.add_mock(mock("q", {"/a?b=1"}));
  const CriterionOutcome url = outcome_of(explain("GET", "/a", "b=1"), Criterion::Url{});
  EXPECT_TRUE(url.matched);
  EXPECT_EQ(url.actual, "\"/a\"");
  EXPECT_FALSE(outcome_of(explain("GET", "/a", "b=2"), Criterion::Url{}).matched);
}

TEST_F(MatchExplanationTest, AbsoluteUrlPatternsAreJudgedWithTheHost) {
  auto definition = mock("href");
  // The expression starts with // and the host, which the path /a alone cannot satisfy; the Host
  // header supplies that part. The scheme before // is left open because the front is not
  // anchored.
  definition.matcher.url_patterns.emplace_back(
      types::UrlPattern::HrefRegex{unwrap(support::Regex::compile("//api\\.test/a$"))});
  registry.add_mock(definition);
  const CriterionOutcome url = outcome_of(explain("GET", "/a", {}, {{"Host", "api.test"}}), Criterion::Url{});
  EXPECT_EQ(url.expected, R"(regex "//api\.test/a$")");
  EXPECT_TRUE(url.matched);
  EXPECT_FALSE(outcome_of(explain("GET", "/a", {}, {{"Host", "other.test"}}), Criterion::Url{}).matched);
}

// expected and actual are the literal report texts. Quotes are part of them, which keeps a value
// spelled (absent) apart from a header that is not there.
struct HeaderCase {
  std::string_view label;
  HeaderMatchPattern pattern;
  HeaderMap headers;
  std::string_view expected;
  std::string_view actual;
  bool matched;
};

TEST_F(MatchExplanationTest, HeaderCriteria) {
  // Byte 200 (\xC8) at the end of a value is not valid UTF-8. A regex then fails even where, as
  // with a\xC8 and the pattern ".", the first letter would fit, while Present still holds. With
  // two x-k headers the first is judged, so "a" is compared with "b" and fails.
  const HeaderCase cases[] = {
      {"exact, equal", {HeaderMatchPattern::Exact{"1"}}, {{"X-K", "1"}}, "\"1\"", "\"1\"", true},
      {"exact, unequal", {HeaderMatchPattern::Exact{"1"}}, {{"x-k", "2"}}, "\"1\"", "\"2\"", false},
      {"exact, absent", {HeaderMatchPattern::Exact{"1"}}, {}, "\"1\"", "(absent)", false},
      {"regex, found", regex_pattern("b+"), {{"x-k", "abbc"}}, "regex \"b+\"", "\"abbc\"", true},
      {"regex, byte 200", regex_pattern("."), {{"x-k", "a\xC8"}}, "regex \".\"", "(non-utf8)", false},
      {"present, byte 200", {HeaderMatchPattern::Present{}}, {{"x-k", "\xC8"}}, "any value", "(non-utf8)", true},
      {"present, absent", {HeaderMatchPattern::Present{}}, {}, "any value", "(absent)", false},
      {"absent, present", {HeaderMatchPattern::Absent{}}, {{"x-k", "v"}}, "no value", "\"v\"", false},
      {"absent, absent", {HeaderMatchPattern::Absent{}}, {{"x-other", "v"}}, "no value", "(absent)", true},
      {"exact non-ASCII", {HeaderMatchPattern::Exact{"é"}}, {{"x-k", "é"}}, "\"é\"", "\"é\"", true},
      {"first of two", {HeaderMatchPattern::Exact{"b"}}, {{"x-k", "a"}, {"x-k", "b"}}, "\"b\"", "\"a\"", false},
      {"tab is text", {HeaderMatchPattern::Exact{"a\tb"}}, {{"x-k", "a\tb"}}, "\"a\tb\"", "\"a\tb\"", true},
  };
  for (const HeaderCase& test : cases) {
    SCOPED_TRACE(test.label);
    auto definition = mock("h");
    definition.matcher.headers.push_back({"x-k", test.pattern});
    expect_outcome(lone_criterion_outcome(definition, {types::Method::get(), "/", {}, test.headers, {}}),
                   Criterion::Header{"x-k"}, test.expected, test.actual, test.matched);
  }
}

struct QueryCase {
  std::string_view label;
  HeaderMatchPattern pattern;
  std::optional<std::string_view> query;
  std::string_view expected;
  std::string_view actual;
  bool matched;
};

TEST_F(MatchExplanationTest, QueryCriteria) {
  // Queries differ from headers: names are case-sensitive, so tag does not supply Tag, and the
  // last of two values is judged, so Tag=x&Tag=y is compared as y. Values are percent-decoded
  // first, turning a%20b into "a b".
  const QueryCase cases[] = {
      {"exact, decoded", {HeaderMatchPattern::Exact{"a b"}}, "Tag=a%20b", "\"a b\"", "\"a b\"", true},
      {"exact, last of two", {HeaderMatchPattern::Exact{"x"}}, "Tag=x&Tag=y", "\"x\"", "\"y\"", false},
      {"exact, name case", {HeaderMatchPattern::Exact{"x"}}, "tag=x", "\"x\"", "(absent)", false},
      {"regex", regex_pattern("^\\d+$"), "Tag=12", "regex \"^\\d+$\"", "\"12\"", true},
      {"present, no query", {HeaderMatchPattern::Present{}}, {}, "any value", "(absent)", false},
      {"absent, present", {HeaderMatchPattern::Absent{}}, "Tag=1", "no value", "\"1\"", false},
      {"absent, absent", {HeaderMatchPattern::Absent{}}, "", "no value", "(absent)", true},
  };
  for (const QueryCase& test : cases) {
    SCOPED_TRACE(test.label);
    auto definition = mock("q");
    definition.matcher.query.push_back({"Tag", test.pattern});
    expect_outcome(lone_criterion_outcome(definition, {types::Method::get(), "/", test.query, {}, {}}),
                   Criterion::Query{"Tag"}, test.expected, test.actual, test.matched);
  }
}

TEST_F(MatchExplanationTest, GraphqlExpectationsNameEachPartInOrder) {
  types::GraphQLMatcher every;
  every.operation_name = "GetUser";
  every.operation_name_regex = unwrap(support::Regex::compile("^Get"));
  every.operation_type = types::GraphQLOperationType::Mutation;
  // Added as b, then a.c, but listed as "a.c, b": the report names variables in sorted order and
  // leaves out their values.
  every.variables.emplace("b", "1"_json);
  every.variables.emplace("a.c", "2"_json);
  every.introspection = types::IntrospectionKind::Schema;
  types::GraphQLMatcher any = every;
  // The copy still carries the other parts, yet its text is just "any operation", so this flag
  // overrides them in the report.
  any.any = true;
  types::GraphQLMatcher variables;
  variables.variables.emplace("b", "1"_json);
  variables.variables.emplace("a", "2"_json);

  const std::pair<types::GraphQLMatcher, std::string_view> cases[] = {
      {every, R"(operation "GetUser" + operation regex "^Get" + type mutation + variables a.c, b + introspection)"},
      {any, "any operation"},
      {variables, "variables a, b"},
      {types::GraphQLMatcher{}, "any operation"},
  };
  for (const auto& [criterion, expected] : cases) {
    auto definition = mock("g");
    definition.matcher.graphql = criterion;
    EXPECT_EQ(lone_criterion_outcome(definition, {types::Method::post(), "/graphql", {}, {}, "{}"}).expected, expected);
  }
}

TEST_F(MatchExplanationTest, GraphqlShowsTheOperationNamedInTheDocument) {
  auto definition = mock("g");
  definition.matcher.graphql.emplace().operation_name = "GetUser";
  registry.add_mock(definition);
  // The verdict may come from operationName while the shown name comes from the document: query
  // Other with operationName GetUser matches but is reported as Other. Names are compared whole,
  // so GetUsers fails. A body that is not JSON, or is a JSON array, yields no operation.
  const std::tuple<std::optional<std::string_view>, std::string_view, bool> cases[] = {
      {R"({"query": "query GetUser { id }"})", "\"GetUser\"", true},
      {R"({"query": "query Other { id }", "operationName": "GetUser"})", "\"Other\"", true},
      {R"({"query": "{ id }", "operationName": "GetUser"})", "(no operation)", true},
      {R"({"query": "query GetUsers { id }"})", "\"GetUsers\"", false},
      {"query GetUser { id }", "(no operation)", false},
      {R"(["query GetUser"])", "(no operation)", false},
      {std::nullopt, "(no operation)", false},
  };
  for (const auto& [body, actual, matched] : cases) {
    SCOPED_TRACE(body.value_or("(none)"));
    const CriterionOutcome outcome = outcome_of(explain("POST", "/graphql", {}, {}, body), Criterion::Graphql{});
    EXPECT_EQ(outcome.expected, "operation \"GetUser\"");
    EXPECT_EQ(outcome.actual, actual);
    EXPECT_EQ(outcome.matched, matched);
  }
}

struct BodyCase {
  std::string_view label;
  types::BodyMatcher criterion;
  std::optional<std::string_view> body;
  std::string_view expected;
  std::string_view actual;
  bool matched;
};

TEST_F(MatchExplanationTest, BodyCriteria) {
  using types::BodyMatcher;
  const BodyMatcher contains{BodyMatcher::Contains{{"ab"}}};
  const BodyMatcher json_path{BodyMatcher::JsonPath{"$.user.id", "7"_json}};
  const BodyMatcher whole{BodyMatcher::Json{R"({"a": [1, "x"]})"_json}};
  // An empty body and a missing one both read (no body). In ab\xFF the text ab is there, but the
  // criterion fails since the bytes are not UTF-8, and the report gives the length, 3, instead of
  // the content. Contains needs each of its texts: "ab" has a but no z. The expected JSON is
  // printed compactly, although it was written with spaces.
  const BodyCase cases[] = {
      {"contains", contains, "xaby", "contains \"ab\"", "\"xaby\"", true},
      {"contains all", {BodyMatcher::Contains{{"a", "z"}}}, "ab", R"(contains "a" and "z")", "\"ab\"", false},
      {"regex", {BodyMatcher::Regex{unwrap(support::Regex::compile("^x"))}}, "xy", "regex \"^x\"", "\"xy\"", true},
      {"json path", json_path, R"({"user":{"id":7}})", "json path \"$.user.id\" = 7", R"("{"user":{"id":7}}")", true},
      {"json path, not JSON", json_path, "id=7", "json path \"$.user.id\" = 7", "\"id=7\"", false},
      {"json equals", whole, R"({"a":[1,"x"]})", R"(json equals {"a":[1,"x"]})", R"("{"a":[1,"x"]}")", true},
      {"empty body", contains, "", "contains \"ab\"", "(no body)", false},
      {"no body", whole, std::nullopt, R"(json equals {"a":[1,"x"]})", "(no body)", false},
      {"not UTF-8", contains, "ab\xFF", "contains \"ab\"", "(3 bytes, non-utf8)", false},
  };
  for (const BodyCase& test : cases) {
    SCOPED_TRACE(test.label);
    auto definition = mock("b");
    definition.matcher.body = test.criterion;
    expect_outcome(lone_criterion_outcome(definition, {types::Method::post(), "/", {}, {}, test.body}),
                   Criterion::Body{}, test.expected, test.actual, test.matched);
  }
}

TEST_F(MatchExplanationTest, LongValuesAreCutInTheReport) {
  auto definition = mock("long");
  const std::string expected = repeat("é", 130);
  definition.matcher.body = types::BodyMatcher{types::BodyMatcher::Json{json::Value(expected)}};
  registry.add_mock(definition);
  const std::string body = repeat("x", 500);
  const CriterionOutcome outcome = outcome_of(explain("POST", "/", {}, {}, body), Criterion::Body{});
  // The 120 characters are counted inside the quotes, and the closing quote comes after the
  // ellipsis.
  EXPECT_EQ(outcome.actual, "\"" + repeat("x", 120) + "…\"");
  // Here the cut falls on the JSON text, whose opening quote uses one of the 120 characters, so
  // 119 of the 130 é remain and the closing quote is lost.
  EXPECT_EQ(outcome.expected, "json equals \"" + repeat("é", 119) + "…");
}

TEST_F(MatchExplanationTest, EveryCriterionIsJudgedInTheFixedOrder) {
  auto definition = mock("all", {"/a"}, 100, {"POST"});
  // x-b goes in before x-a, which shows that headers are reported in the order they were added and
  // not sorted.
  definition.matcher.headers.push_back(testing::header_is("x-b", "1"));
  definition.matcher.headers.push_back(testing::header_is("x-a", "1"));
  definition.matcher.query.push_back({"q", {HeaderMatchPattern::Present{}}});
  definition.matcher.body = types::BodyMatcher{types::BodyMatcher::Contains{{"x"}}};
  definition.matcher.graphql.emplace().any = true;
  registry.add_mock(definition);
  // GET /b without query, headers or body misses every criterion, and all of them are still
  // listed: judging does not stop at the first failure. Body also comes after graphql although it
  // was set first.
  const MatchReport report = explain("GET", "/b");
  ASSERT_EQ(report.attempts.size(), 1u);
  std::vector<Criterion> criteria;
  for (const CriterionOutcome& outcome : report.attempts[0].outcomes) {
    criteria.push_back(outcome.criterion);
    EXPECT_FALSE(outcome.matched);
  }
  EXPECT_EQ(criteria, (std::vector<Criterion>{Criterion::Method{}, Criterion::Url{}, Criterion::Header{"x-b"},
                                              Criterion::Header{"x-a"}, Criterion::Query{"q"}, Criterion::Graphql{},
                                              Criterion::Body{}}));
}

TEST_F(MatchExplanationTest, DisabledMocksAreJudgedAfterTheEnabledOnes) {
  registry.add_mock(mock("low", {"/a"}, 10));
  registry.add_mock(mock("off-mid", {"/a"}, 200));
  registry.add_mock(mock("off-high", {"/a"}, 900));
  registry.add_mock(mock("high", {"/a"}, 500));
  registry.add_mock(mock("off-mid-later", {"/a"}, 200));
  for (const char* id : {"off-mid", "off-high", "off-mid-later"}) ASSERT_TRUE(registry.disable_mock(id));

  const MatchReport report = explain("GET", "/a");
  std::vector<std::string> order;
  for (const auto& attempt : report.attempts) {
    order.push_back(attempt.mock_id);
    EXPECT_EQ(attempt.enabled, !attempt.mock_id.starts_with("off"));
    // A disabled mock is judged on its criteria alone; being disabled is not counted as a failure.
    EXPECT_EQ(attempt.failed_count(), 0u);
  }
  // Priorities run 500, 10 among the enabled and 900, 200, 200 among the disabled, so off-high
  // trails low in spite of its higher priority. The two at 200 keep the order in which they were
  // added.
  EXPECT_THAT(order, ::testing::ElementsAre("high", "low", "off-high", "off-mid", "off-mid-later"));
}

TEST_F(MatchExplanationTest, ExplainingCountsAndConsumesNothing) {
  auto once = mock("once", {"/a"});
  once.once = true;
  registry.add_mock(once);
  EXPECT_EQ(explain("GET", "/a").attempts.at(0).failed_count(), 0u);
  EXPECT_EQ(registry.match_count("once"), 0u);
  // The once mock can still be found after being explained; this call has to follow the explain
  // above to prove that.
  const auto match = matcher.find_match_excluding({types::Method::get(), "/a", {}, {}, {}});
  ASSERT_TRUE(match);
  EXPECT_EQ(match->mock->id.view(), "once");
}

TEST(DiagnosticsQuote, CutsAfter120Characters) {
  // The limit applies to characters: 120 é, or 240 bytes, stay whole, and 😀 with its four bytes
  // counts as one. Quotes, backslashes and line breaks inside the text are passed on unescaped.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {repeat("a", 120), "\"" + repeat("a", 120) + "\""},
      {repeat("a", 121), "\"" + repeat("a", 120) + "…\""},
      {repeat("é", 120), "\"" + repeat("é", 120) + "\""},
      {repeat("é", 121), "\"" + repeat("é", 120) + "…\""},
      {repeat("😀", 125), "\"" + repeat("😀", 120) + "…\""},
      {"say \"hi\"\\\n", "\"say \"hi\"\\\n\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(diagnostics::quote(text), quoted);
}

TEST(DiagnosticsSharedPathSegments, CountsEqualLeadingSegmentsAsWritten) {
  // Segments are compared as text and the best pattern counts: ":id" does not equal "7", so
  // /api/users/:id gives 2 for /api/users/7. A closing slash adds an empty segment, which makes
  // /api/users/ three long. The regex pattern gives 0, and so does an empty list.
  const std::tuple<std::vector<std::string_view>, std::string_view, std::size_t> cases[] = {
      {{"/"}, "/", 1},
      {{"/api/users"}, "/api/orders", 1},
      {{"/api/users?x=1"}, "/api/users", 2},
      {{"regex:^/api/users"}, "/api/users", 0},
      {{"suffix:/users"}, "/users/1", 1},
      {{"//api/users/"}, "/api/users/", 3},
      {{"/api/users/"}, "/api/users", 2},
      {{"/other", "/api/*", "/api/users/x", "/api/users/:id"}, "/api/users/7", 2},
      {{}, "/api", 0},
  };
  for (const auto& [texts, path, count] : cases) {
    std::vector<types::UrlPattern> patterns;
    for (const std::string_view text : texts) patterns.push_back(testing::url(text));
    EXPECT_EQ(diagnostics::shared_path_segments(path, patterns), count) << path;
  }
}

}  // namespace
}  // namespace tarnwhisk::engine
