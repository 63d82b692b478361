// Reading the `match` section: the text form, the map with method shortcuts, and the one message of a map that fits
// no form.

#include "config/match_reading.h"

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Both helpers go through the YAML reader, so its quoting rules apply before the match text is
// split: an unquoted value loses its outer spaces, a quoted one keeps them.
MatchConfig read(std::string_view yaml) { return unwrap(record::read_yaml<MatchConfig>(yaml)); }
std::string error(std::string_view yaml) { return error_of(record::read_yaml<MatchConfig>(yaml)); }

TEST(MatchReading, TextForm) {
  struct Case {
    std::string_view text;
    std::optional<std::string> method;
    std::optional<std::string> url;
  };
  // A run of spaces separates the two words, and the method keeps the case it was written in. The
  // quoted 'GET ' still contains a separator, so it yields an empty URL and not a format error.
  for (const Case& c : {Case{"GET /users", "GET", "/users"}, Case{"get   /users  ", "get", "/users"},
                        Case{"'GET /a b'", "GET", "/a b"}, Case{"'GET '", "GET", ""}}) {
    const MatchConfig match = read(c.text);
    EXPECT_EQ(match.method, c.method) << c.text;
    EXPECT_EQ(match.url, c.url) << c.text;
  }
  EXPECT_EQ(error("/users"), "Invalid match string '/users'. Expected format: 'METHOD /url'");
  // A tab does not separate the words, so this counts as one word, just like the text with no
  // space.
  EXPECT_EQ(error("\"GET\\t/a\""), "Invalid match string 'GET\t/a'. Expected format: 'METHOD /url'");
  EXPECT_EQ(error("FETCH /users"), "Invalid HTTP method: FETCH");
  // With a leading space the method word before it is empty, so the method check fails and not the
  // format check.
  EXPECT_EQ(error("' /users'"), "Invalid HTTP method: ");
}

TEST(MatchReading, MapFormAndShortcuts) {
  // The GET shortcut appends to both lists after their own entries. QUERY is no shortcut and
  // `header` is no field, so both are skipped, and `method` stays apart from `methods`.
  const MatchConfig match = read("{methods: [PUT], urls: [/x], GET: /y, QUERY: /z, header: {a: b}, method: POST}");
  EXPECT_EQ(match.methods, (std::vector<std::string>{"PUT", "GET"}));
  EXPECT_EQ(match.urls, (std::vector<std::string>{"/x", "/y"}));
  EXPECT_EQ(match.method, "POST");

  const MatchConfig graphql = read("{graphql: {operation: GetUser, operationName: X, introspection: true}}");
  const auto& structured = std::get<GraphQLStructuredConfig>(graphql.graphql->form);
  EXPECT_EQ(structured.operation, "GetUser");
  EXPECT_EQ(std::get<bool>(structured.introspection->value), true);
  EXPECT_FALSE(read("{url: null}").url);

  // A shortcut with a value that is not a string has its own message, which quotes the value.
  EXPECT_EQ(error("{GET: 5}"), "Method shortcut value must be a string URL pattern, got: Number(5)");
  EXPECT_EQ(error("{GET: [/a, /b]}"),
            "Method shortcut value must be a string URL pattern, got: Array [String(\"/a\"), String(\"/b\")]");
  EXPECT_EQ(error("{GET: }"), "Method shortcut value must be a string URL pattern, got: Null");
  // The other misfits share one message. A null `url` alone reads as absent, so in the third map
  // it is the null `urls` that fails.
  for (const std::string_view value :
       {"{urls: /x}", "{headers: {x-version: 2}}", "{url: null, urls: null}", "{url: /a, url: /b}", "5", "true",
        "[GET /a]", "{graphql: 3}", "{1: GET /a}", "{query: {1: a}}", "{body: {true: 1}}"}) {
    EXPECT_EQ(error(value), "data did not match any variant of untagged enum Helper") << value;
  }
}

TEST(MatchReading, WrittenAsTheMapAndReadBackAlike) {
  const MatchConfig match = read("{GET: /a, headers: {x: ~v}, graphql: {query: q, variables: {b: 1}}}");
  EXPECT_EQ(record::to_value(read("GET /users")), R"({"method": "GET", "url": "/users"})"_json);
  const json::Value written = record::to_value(match);
  EXPECT_EQ(written, R"({"methods": ["GET"], "urls": ["/a"], "headers": {"x": "~v"},
                         "graphql": {"query": "q", "variables": {"b": 1}}})"_json);
  const MatchConfig again = unwrap(record::read_value<MatchConfig>(written));
  EXPECT_EQ(record::to_value(again), written);
  // Column 10 is the closing brace of the ten-character text: the position marks the end of the
  // map, not the value 5.
  EXPECT_EQ(error_of(record::read_json<MatchConfig>(R"({"GET": 5})")),
            "Method shortcut value must be a string URL pattern, got: Number(5) at line 1 column 10");
}

}  // namespace
}  // namespace tarnwhisk::config
