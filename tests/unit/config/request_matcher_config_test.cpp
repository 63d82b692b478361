/*
 * Checks how a match configuration becomes the criteria that a request is tested against. The
 * request tests convert a MatchConfig to a request configuration and compile that into a matcher,
 * while the body and GraphQL tests call their own compilers directly. Most assertions look at the
 * compiled criteria, but the body tests also run the matcher on sample text. The last test covers
 * the debug texts, which must differ wherever two configurations differ in meaning.
 */
#include "config/request_matcher_config.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

using types::HeaderMatchPattern;

// The configuration is taken by value because into_request_config consumes it. Both helpers follow
// the same path, so a test that expects success and one that expects an error differ in the input
// alone.
types::RequestMatcher compile(MatchConfig config) {
  return unwrap(into_request_matcher(std::move(config).into_request_config()));
}
std::string compile_error(MatchConfig config) {
  return error_of(into_request_matcher(std::move(config).into_request_config()));
}

// Keeps the matcher's order, so that comparing the result also checks the order of the methods.
std::vector<std::string> method_names(const types::RequestMatcher& matcher) {
  std::vector<std::string> names;
  for (const auto& method : matcher.methods) names.emplace_back(method.name());
  return names;
}

// The single `method` and `url` are appended to their lists, giving GET before POST and /first
// before /last, although the single values are set first here.
TEST(RequestMatcherConfig, SingleValuesGoAfterTheirLists) {
  const auto matcher = compile({.method = "POST", .methods = {"GET"}, .url = "/last", .urls = {"/first"}});
  EXPECT_EQ(method_names(matcher), (std::vector<std::string>{"GET", "POST"}));
  ASSERT_EQ(matcher.url_patterns.size(), 2u);
  EXPECT_EQ(matcher.url_patterns[0].debug_text(), R"(Exact("/first"))");
  EXPECT_EQ(matcher.url_patterns[1].debug_text(), R"(Exact("/last"))");
  EXPECT_FALSE(compile({.body = {}}).body);
}

// `get` and `Post` are recognised in any case, but QUERY must be in capitals: `query` becomes an
// extension method and so differs from the standard one. Other well-formed words, such as PURGE,
// are extensions too. An empty word or one with a space is refused.
TEST(RequestMatcherConfig, MethodWordsStandForTheirMethods) {
  const auto matcher = compile({.methods = {"get", "Post", "QUERY", "query", "PURGE"}});
  ASSERT_EQ(matcher.methods.size(), 5u);
  EXPECT_EQ(matcher.methods[0], types::Method::get());
  EXPECT_EQ(matcher.methods[1], types::Method::post());
  EXPECT_EQ(matcher.methods[2].standard(), types::Method::Standard::Query);
  EXPECT_EQ(matcher.methods[3].standard(), types::Method::Standard::Extension);
  EXPECT_EQ(matcher.methods[4].name(), "PURGE");
  EXPECT_EQ(compile_error({.methods = {""}}), "Invalid method '': invalid HTTP method");
  EXPECT_EQ(compile_error({.methods = {"GE T"}}), "Invalid method 'GE T': invalid HTTP method");
}

TEST(RequestMatcherConfig, AbsoluteUrlsGiveAHostCriterion) {
  // An absolute URL is split in two: host and port become an exact `host` header, and the path
  // remains as the URL pattern.
  const auto one = compile({.urls = {"http://api.test:8080/users"}});
  ASSERT_EQ(one.headers.size(), 1u);
  EXPECT_EQ(one.headers[0].name, "host");
  EXPECT_EQ(std::get<HeaderMatchPattern::Exact>(one.headers[0].pattern.test).text, "api.test:8080");
  EXPECT_EQ(one.url_patterns[0].debug_text(), R"(Exact("/users"))");
  // A URL that ends after the host stands for the root path.
  EXPECT_EQ(compile({.urls = {"https://h"}}).url_patterns[0].debug_text(), R"(Exact("/"))");
  // An empty host is no error: it still yields a criterion, which requires an empty host value.
  EXPECT_EQ(std::get<HeaderMatchPattern::Exact>(compile({.urls = {"http:///x"}}).headers[0].pattern.test).text, "");
  // With two absolute URLs no host criterion is added, even though both name the same host. The
  // `exact:` prefix also prevents the split.
  EXPECT_TRUE(compile({.urls = {"http://h/a", "http://h/b"}}).headers.empty());
  EXPECT_TRUE(compile({.urls = {"exact:http://h/a"}}).headers.empty());

  // A configured host header takes precedence, and its name is compared without regard to case, so
  // `Host` suppresses the one derived from the URL.
  const auto configured = compile({.urls = {"http://h/a"}, .headers = {{"Host", {"other"}}}});
  ASSERT_EQ(configured.headers.size(), 1u);
  EXPECT_EQ(std::get<HeaderMatchPattern::Exact>(configured.headers[0].pattern.test).text, "other");
}

TEST(RequestMatcherConfig, ExpectationSyntax) {
  // `?` asks for presence and a lone `!` for absence, but `!x` is literal text because more
  // follows the mark. A lone `~` is a regex with an empty pattern, and an empty string asks for an
  // empty value.
  const auto matcher = compile({.headers = {{"X-A", {"?"}}, {"X-B", {"!x"}}, {"X-C", {"~"}}, {"X-D", {""}}},
                                .query = {{"", {"!"}}, {"q", {"~^a"}}}});
  ASSERT_EQ(matcher.headers.size(), 4u);
  EXPECT_EQ(matcher.headers[0].name, "x-a");
  EXPECT_TRUE(std::holds_alternative<HeaderMatchPattern::Present>(matcher.headers[0].pattern.test));
  EXPECT_EQ(std::get<HeaderMatchPattern::Exact>(matcher.headers[1].pattern.test).text, "!x");
  EXPECT_TRUE(std::holds_alternative<HeaderMatchPattern::Regex>(matcher.headers[2].pattern.test));
  EXPECT_EQ(std::get<HeaderMatchPattern::Exact>(matcher.headers[3].pattern.test).text, "");
  // An empty name is accepted for a query parameter, whereas a header name must be valid and is
  // stored in lower case.
  EXPECT_EQ(matcher.query[0].name, "");
  EXPECT_TRUE(std::holds_alternative<HeaderMatchPattern::Absent>(matcher.query[0].pattern.test));

  EXPECT_EQ(compile_error({.headers = {{"bad name", {"1"}}}}),
            "Invalid header name 'bad name': invalid HTTP header name");
  // The text after the prefix describes the pattern's syntax error, so the tests pin just the
  // prefix, which tells headers from query parameters.
  EXPECT_TRUE(compile_error({.headers = {{"x", {"~("}}}}).starts_with("Invalid header regex: "));
  EXPECT_TRUE(compile_error({.query = {{"x", "~("}}}).starts_with("Invalid query regex: "));
}

TEST(BodyMatcherConfig, OneEntryChoosesTheCriterion) {
  // With a list every text must occur in the body: `a only` has the first but not the second.
  const auto contains = unwrap(into_body_matcher({{"contains", json::Array{"a", "b"}}}));
  EXPECT_TRUE(contains.matches("b then a", nullptr));
  EXPECT_FALSE(contains.matches("a only", nullptr));
  // In the short forms the key itself carries the criterion after its mark. A bare `@` looks for
  // the empty text, which even an empty body contains.
  EXPECT_TRUE(unwrap(into_body_matcher({{"@", nullptr}})).matches("", nullptr));
  EXPECT_TRUE(unwrap(into_body_matcher({{"$.a", 1}})).matches(R"({"a":1})", nullptr));
  EXPECT_TRUE(unwrap(into_body_matcher({{"$", 1}})).matches("1", nullptr));
  // The long form takes the path without its `$`: `a.b` reaches the nested member just as `$.a.b`
  // would.
  EXPECT_TRUE(
      unwrap(into_body_matcher({{"json_path", json::Object{{"a.b", true}}}})).matches(R"({"a":{"b":true}})", nullptr));
  EXPECT_TRUE(unwrap(into_body_matcher({{"~^x", nullptr}})).matches("xy", nullptr));
  EXPECT_TRUE(unwrap(into_body_matcher({{"regex", "y$"}})).matches("xy", nullptr));

  struct Case {
    BodyMatcherConfig body;
    std::string_view message;
  };
  // The entry count is checked before the key is looked at. The word keys are case-sensitive, so
  // `Regex` is an unknown key and gets the same message as an empty one.
  const Case cases[] = {
      {{{"a", 1}, {"b", 2}}, "Body matcher requires exactly one key-value pair"},
      {{{"regex", 1}}, "regex value must be a string"},
      {{{"contains", 1}}, "contains value must be a string or array of strings"},
      {{{"contains", json::Array{"a", 1}}}, "contains array must contain strings"},
      {{{"contains", json::Array{}}}, "contains array cannot be empty"},
      {{{"json_path", "x"}}, "json_path value must be an object"},
      {{{"json_path", json::Object{}}}, "json_path object must have exactly one key-value pair"},
      {{{"Regex", "x"}},
       "Body matcher key 'Regex' must start with $, ~, or @ for JSONPath, regex, or contains matching"},
      {{{"", "x"}}, "Body matcher key '' must start with $, ~, or @ for JSONPath, regex, or contains matching"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(into_body_matcher(c.body)), c.message);
  EXPECT_TRUE(error_of(into_body_matcher({{"~(", nullptr}})).starts_with("Invalid regex pattern: "));
}

TEST(GraphQLMatchConfig, FormsFillTheCriterion) {
  const auto any = unwrap(into_graphql_matcher({"*"}));
  EXPECT_TRUE(any.any && !any.operation_name && !any.operation_type);
  // A lowercase operation word selects the type, while `Query` with a capital is taken as an
  // operation name.
  EXPECT_EQ(unwrap(into_graphql_matcher({"mutation"})).operation_type, types::GraphQLOperationType::Mutation);
  EXPECT_EQ(unwrap(into_graphql_matcher({"Query"})).operation_name, "Query");
  EXPECT_EQ(unwrap(into_graphql_matcher({true})).introspection, types::IntrospectionKind::Any);
  // `true` asks for any introspection, but `false` has no meaning as a criterion and is refused
  // with its own message.
  EXPECT_EQ(error_of(into_graphql_matcher({false})), "match.graphql = false is invalid");

  // Under a typed key `*` means any name, so the type is set and the name stays empty.
  const auto any_query = unwrap(into_graphql_matcher({GraphQLStructuredConfig{.query = "*"}}));
  EXPECT_EQ(any_query.operation_type, types::GraphQLOperationType::Query);
  EXPECT_FALSE(any_query.operation_name);
  // A typed key wins over the generic `operation`: the name is M, not X, and the type follows the
  // key.
  const auto mutation = unwrap(into_graphql_matcher({GraphQLStructuredConfig{.operation = "X", .mutation = "M"}}));
  EXPECT_EQ(mutation.operation_name, "M");
  EXPECT_EQ(mutation.operation_type, types::GraphQLOperationType::Mutation);
  // Here `*` is kept as the literal name, unlike in the plain text form and under a typed key.
  EXPECT_EQ(unwrap(into_graphql_matcher({GraphQLStructuredConfig{.operation = "*"}})).operation_name, "*");
  EXPECT_EQ(unwrap(into_graphql_matcher(
                       {GraphQLStructuredConfig{.introspection = IntrospectionMatchConfig{std::string("schema")}}}))
                .introspection,
            types::IntrospectionKind::Schema);
  EXPECT_EQ(unwrap(into_graphql_matcher({GraphQLStructuredConfig{.variables = {{"id", 1}}}})).variables.size(), 1u);

  constexpr std::string_view kNothing =
      "GraphQL matcher requires at least operation name, type, variables, or introspection";
  EXPECT_EQ(error_of(into_graphql_matcher({GraphQLStructuredConfig{}})), kNothing);
  // A false introspection adds no criterion, and neither does a word in the wrong case such as
  // `Schema`, so each of these records counts as empty.
  EXPECT_EQ(error_of(into_graphql_matcher({GraphQLStructuredConfig{.introspection = IntrospectionMatchConfig{false}}})),
            kNothing);
  EXPECT_EQ(error_of(into_graphql_matcher(
                {GraphQLStructuredConfig{.introspection = IntrospectionMatchConfig{std::string("Schema")}}})),
            kNothing);
}

TEST(MatchConfig, DebugTextsTellRecordsApart) {
  EXPECT_EQ(debug_text(HeaderMatchConfig{"a\"b"}), R"(Exact("a\"b"))");
  // The form's name is part of the text, so the string "true" and the boolean true cannot be
  // confused.
  EXPECT_EQ(debug_text(IntrospectionMatchConfig{std::string("true")}), R"(String("true"))");
  EXPECT_EQ(debug_text(IntrospectionMatchConfig{true}), "Bool(true)");
  EXPECT_EQ(debug_text(std::optional<GraphQLMatchConfig>()), "None");
  EXPECT_EQ(debug_text(std::optional(GraphQLMatchConfig{"GetUser"})), R"(Some(Simple("GetUser")))");
  EXPECT_EQ(debug_text(GraphQLMatchConfig{true}), "Boolean(true)");
  EXPECT_EQ(debug_text(GraphQLMatchConfig{GraphQLStructuredConfig{.query = "Q", .variables = {{"id", 1}}}}),
            R"(Structured { operation: None, query: Some("Q"), mutation: None, subscription: None, )"
            R"(introspection: None, variables: {"id": 1} })");
  // The same name under `operation` and `query` means different things, so the field names have to
  // appear in the text.
  EXPECT_NE(debug_text(GraphQLMatchConfig{GraphQLStructuredConfig{.operation = "Q"}}),
            debug_text(GraphQLMatchConfig{GraphQLStructuredConfig{.query = "Q"}}));
  // Variables that compare equal give one text, whatever order their members were written in; 1 and 1.0 differ.
  const auto with_variables = [](json::Value variables) {
    return debug_text(GraphQLMatchConfig{GraphQLStructuredConfig{.variables = {{"v", std::move(variables)}}}});
  };
  EXPECT_EQ(with_variables(R"({"a":[{"x":1,"y":2}],"b":null})"_json),
            with_variables(R"({"b":null,"a":[{"y":2,"x":1}]})"_json));
  EXPECT_NE(with_variables(R"({"a":1})"_json), with_variables(R"({"a":1.0})"_json));
}

}  // namespace
}  // namespace tarnwhisk::config
