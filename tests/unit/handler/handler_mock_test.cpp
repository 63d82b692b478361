/*
 * Checks the mock definitions built around a handler function, without sending a request or
 * running the handler. The http builders turn a method and a path or URL into an id, a method
 * list, URL patterns and, for an absolute URL, a host header; the graphql builders fill in an
 * operation matcher instead of patterns. Path translation is tested on its own through
 * handler_path_patterns, first by the patterns' debug text and then by what they match. Ids come
 * from one counter shared by the process, so tests compare them with each other and not with fixed
 * numbers.
 */
#include "handler/handler_mock.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::handler {
namespace {

using types::UrlPattern;

// A handler that answers with a default response. The lambda is a coroutine and captures nothing,
// so its frame depends on no closure object that might be gone when it resumes.
types::HandlerFn nothing() {
  return std::make_shared<const std::function<runtime::Task<Result<types::DynamicResponse>>(types::RequestContext)>>(
      [](types::RequestContext) -> runtime::Task<Result<types::DynamicResponse>> {
        co_return types::DynamicResponse{};
      });
}

// Joins the debug texts with no separator. An empty result means there is no pattern at all, which
// is what "*" gives.
std::string patterns_of(std::string_view path) {
  std::string shown;
  for (const UrlPattern& pattern : handler_path_patterns(path)) shown += pattern.debug_text();
  return shown;
}

// Ids count on across every test of this process: only their shape and order are checked.
std::uint64_t number_of(const types::MockDefinition& mock) {
  // Reads the digits after the last colon, so "handler:GET:12" gives 12. An id that does not end
  // in a number would make stoull throw.
  return std::stoull(std::string(mock.id.view().substr(mock.id.view().rfind(':') + 1)));
}

TEST(HandlerMock, IdsShareOneCounter) {
  const auto get = http::get("/a", nothing());
  const auto post = http::post("/a", nothing());
  EXPECT_TRUE(get.id.view().starts_with("handler:GET:"));
  EXPECT_TRUE(post.id.view().starts_with("handler:POST:"));
  // The difference is exactly 1 just because no other mock is built between these two; keep them
  // adjacent.
  EXPECT_EQ(number_of(post), number_of(get) + 1);
  const auto all = http::all("/a", nothing());
  EXPECT_TRUE(all.id.view().starts_with("handler:ALL:"));
  // ALL is expressed by an empty method list, not by a list of the known methods.
  EXPECT_TRUE(all.matcher.methods.empty());
  EXPECT_EQ(http::delete_("/a", nothing()).matcher.methods, std::vector{unwrap(types::Method::parse("DELETE"))});
}

TEST(HandlerMock, PathsBecomePatterns) {
  struct Case {
    std::string_view path, patterns;
  };
  // A parameter becomes a named group that stops at a slash. A trailing * parameter makes the
  // slash and the rest optional, while + demands at least one character. Bare wildcards are
  // numbered from left to right, __wc0 then __wc1. A colon without a name, a parameter name used
  // twice and a query string leave the path as literal text.
  const Case cases[] = {
      {"/users", R"(Exact("/users"))"},
      {"*", ""},
      {"/users/:id", R"(Regex(Regex("^/users/(?P<id>[^/]+)$")))"},
      {"/files/:path*", R"(Regex(Regex("^/files(?:/(?P<__rppath>.*))?$")))"},
      {"/files/:path+", R"(Regex(Regex("^/files/(?P<__rppath>.+)$")))"},
      {"/api/*/x/*", R"(Regex(Regex("^/api/(?P<__wc0>.*)/x/(?P<__wc1>.*)$")))"},
      {":id", R"(Regex(Regex("^(?P<id>[^/]+)$")))"},
      {"/a/:", R"(Exact("/a/:"))"},
      {"/a/:id/b/:id", R"(Exact("/a/:id/b/:id"))"},
      {"/search?q=1", R"(Exact("/search?q=1"))"},
  };
  for (const Case& c : cases) EXPECT_EQ(patterns_of(c.path), c.patterns) << c.path;
}

TEST(HandlerMock, PatternsMatchAsTheSyntaxSays) {
  struct Case {
    std::string_view path, text;
    bool matches;
  };
  const Case cases[] = {
      {"/files/:path*", "/files", true},
      {"/files/:path*", "/files/", true},
      {"/files/:path*", "/files/a/b", true},
      {"/files/:path+", "/files/a/b", true},
      {"/files/:path+", "/files", false},
      {"/files/:path+", "/files/", false},
      {"/api/*", "/api/", true},
      {"/api/*", "/api/a/b", true},
      {"/api/*", "/api", false},
      {"/users/:id", "/users/7", true},
      {"/users/:id", "/users/7/", false},
      {"/users/:id", "/users/7/posts", false},
      {"/v1/items:batch", "/v1/items:batch", true},
      {"/v1/items:batch", "/v1/itemsXbatch", false},
  };
  for (const Case& c : cases) {
    const auto patterns = handler_path_patterns(c.path);
    // An assertion, not an expectation, because the next line indexes the first pattern.
    ASSERT_EQ(patterns.size(), 1u) << c.path;
    EXPECT_EQ(patterns[0].matches(c.text), c.matches) << c.path << " " << c.text;
  }
  // The path matches, as the first row shows, but through the branch that skips the optional
  // group, so there is nothing to capture.
  const auto captures = handler_path_patterns("/files/:path*")[0].extract_captures("/files");
  EXPECT_FALSE(captures);
}

TEST(HandlerMock, AbsoluteUrlsRequireTheirHost) {
  const auto mock = http::get("http://127.0.0.1:8080/users/:id", nothing());
  ASSERT_EQ(mock.matcher.headers.size(), 1u);
  EXPECT_EQ(mock.matcher.headers[0].name, "host");
  // The port stays part of the host text. std::get throws if the header test is of another kind,
  // so this line checks the kind as well.
  EXPECT_EQ(std::get<types::HeaderMatchPattern::Exact>(mock.matcher.headers[0].pattern.test).text, "127.0.0.1:8080");
  EXPECT_EQ(mock.matcher.url_patterns[0].debug_text(), R"(Regex(Regex("^/users/(?P<id>[^/]+)$")))");
  // A URL with no path is matched as the root path.
  EXPECT_EQ(http::get("https://127.0.0.1", nothing()).matcher.url_patterns[0].debug_text(), R"(Exact("/"))");
  EXPECT_EQ(http::get("http://127.0.0.1:8080/users", nothing()).matcher.url_patterns[0].debug_text(),
            R"(Exact("/users"))");
}

TEST(HandlerMock, AnswersThroughTheHandler) {
  const auto mock = http::put("/x", nothing());
  EXPECT_EQ(mock.priority, 100u);
  EXPECT_TRUE(mock.enabled && !mock.once);
  // These values are read from the definition alone, before a request exists.
  EXPECT_EQ(mock.response.status, 200);
  EXPECT_TRUE(mock.response.full_response && mock.response.needs_headers && mock.response.needs_body);
  EXPECT_TRUE(std::holds_alternative<types::BodySource::Handler>(mock.response.body.source));
}

TEST(GraphQLHandlerMock, PostsToEveryUrl) {
  const auto mock = graphql::build_graphql_mock(types::GraphQLOperationType::Query, "GetUser", nothing(), "GQL_QUERY");
  // The last argument of the builder becomes the middle part of the id.
  EXPECT_TRUE(mock.id.view().starts_with("handler:GQL_QUERY:"));
  EXPECT_TRUE(mock.matcher.url_patterns.empty());
  EXPECT_EQ(mock.matcher.methods, std::vector{types::Method::post()});
  ASSERT_TRUE(mock.matcher.graphql);
  EXPECT_TRUE(mock.matcher.graphql->matches(R"({"query":"query GetUser { u }"})", nullptr));
  // The operation name is the same as above, so the refusal comes from the operation type.
  EXPECT_FALSE(mock.matcher.graphql->matches(R"({"query":"mutation GetUser { u }"})", nullptr));

  // The regex is searched for, not matched whole: ^Add accepts AddUser. The fixed operation name
  // then stays unset.
  const auto pattern = graphql::build_graphql_regex_mock(
      types::GraphQLOperationType::Mutation, unwrap(support::Regex::compile("^Add")), nothing(), "GQL_MUTATION");
  EXPECT_TRUE(pattern.matcher.graphql->matches(R"({"query":"mutation AddUser { u }"})", nullptr));
  EXPECT_FALSE(pattern.matcher.graphql->operation_name);
}

}  // namespace
}  // namespace tarnwhisk::handler
