/*
 * Pins how one pattern string is turned into an exact, prefix, suffix, glob or regex matcher, and
 * what the result then matches. An explicit prefix such as `glob:` decides the kind at once;
 * otherwise the text's own syntax does, with parameters like `:id` converted to named regex
 * groups. The first test compares debug texts to fix the choice and the generated regex, the next
 * runs the patterns on paths, and the last two cover error messages and the small helper
 * predicates.
 */
#include "config/url_pattern_language.h"

#include "support/match.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

using types::UrlPattern;

TEST(ParseUrlPattern, ChoosesTheKindByTheFirstRuleThatApplies) {
  struct Case {
    std::string_view text;
    std::string_view debug;  // The pattern's debug text, or its prefix for globs.
  };
  const Case cases[] = {
      {"", R"(Exact(""))"},
      {"exact:", R"(Exact(""))"},
      {"prefix:", R"(Prefix(""))"},
      {"suffix:.json", R"(Suffix(".json"))"},
      {"exact:/users/:id", R"(Exact("/users/:id"))"},
      {"prefix:/api/*", R"(Prefix("/api/*"))"},
      {"EXACT:/x", R"(Exact("EXACT:/x"))"},
      {"/users/:id", R"(Regex(Regex("^/users/(?P<id>[^/]+)$")))"},
      {"/users/:id?", R"(Regex(Regex("^/users(/(?P<id>[^/]+))?$")))"},
      {"/users/:id/posts/:post_id", R"(Regex(Regex("^/users/(?P<id>[^/]+)/posts/(?P<post_id>[^/]+)$")))"},
      {"/files/{name}.json", R"(Regex(Regex("^/files/(?P<name>[^/]+)\\.json$")))"},
      {"/a/:x/*", R"(Regex(Regex("^/a/(?P<x>[^/]+)/[^/]*$")))"},
      {"/a/:x/**", R"(Regex(Regex("^/a/(?P<x>[^/]+)/.*$")))"},
      {"/a.b/:id", R"(Regex(Regex("^/a\\.b/(?P<id>[^/]+)$")))"},
      {"/a/{}", R"(Regex(Regex("^/a/$")))"},
      {"/api/{a,b}", R"(Regex(Regex("^/api/(?P<a>[^/]+),b\\}$")))"},
      {"/api/*", "Glob("},
      {"^/api/**", "Glob("},
      {"^/api/.*", R"(Regex(Regex("^/api/.*")))"},
      {"/api/v[12]/x", R"(Regex(Regex("/api/v[12]/x")))"},
      {"/search?tags=[a]", R"(Exact("/search?tags=[a]"))"},
      {"/search?q=1", R"(Exact("/search?q=1"))"},
      {"/file.json", R"(Exact("/file.json"))"},
      {"/a\\.b", R"(Regex(Regex("/a\\.b")))"},
      {"/x$", R"(Regex(Regex("/x$")))"},
      {"/x|/y", R"(Regex(Regex("/x|/y")))"},
  };
  // Only the start is compared, because the glob rows give no more than `Glob(`.
  for (const Case& c : cases)
    EXPECT_TRUE(unwrap(parse_url_pattern(c.text)).debug_text().starts_with(c.debug)) << c.text;
}

TEST(ParseUrlPattern, ConvertedPatternsMatchAsWritten) {
  const UrlPattern user = unwrap(parse_url_pattern("/users/:id"));
  EXPECT_EQ(user.extract_captures("/users/42")->at("id"), "42");
  EXPECT_FALSE(user.matches("/users/42/posts"));
  EXPECT_FALSE(user.matches("/users/"));
  const UrlPattern optional = unwrap(parse_url_pattern("/users/:id?"));
  EXPECT_TRUE(optional.matches("/users") && optional.matches("/users/7"));
  // The optional group includes its slash and needs at least one character after it, so a bare
  // trailing slash does not match.
  EXPECT_FALSE(optional.matches("/users/"));
  // In a glob a single star also crosses slashes.
  EXPECT_TRUE(unwrap(parse_url_pattern("/api/*")).matches("/api/x/y"));
  // A glob takes `^` as an ordinary character, so the path would have to begin with it.
  EXPECT_FALSE(unwrap(parse_url_pattern("^/api/**")).matches("/api/x"));
  EXPECT_TRUE(unwrap(parse_url_pattern("glob:")).matches(""));
  EXPECT_TRUE(unwrap(parse_url_pattern("glob:/api/{a,b}")).matches("/api/b"));
  // A parameter's "?" is no literal "?": such a pattern is never tried on the path and query together.
  EXPECT_TRUE(unwrap(parse_url_pattern("/users/:id?")).as<UrlPattern::Regex>()->path_only);
  // The escaped `\?` is a literal question mark, which can only occur where the query is included.
  EXPECT_FALSE(unwrap(parse_url_pattern("/users/:id\\?x")).as<UrlPattern::Regex>()->path_only);
}

TEST(ParseUrlPattern, ReportsBadPatterns) {
  // A colon without a name fails during conversion, and the message quotes the pattern as the user
  // wrote it.
  EXPECT_TRUE(
      error_of(parse_url_pattern("/a/:")).starts_with("Failed to convert Express-style pattern '/a/:' to regex: "));
  EXPECT_TRUE(error_of(parse_url_pattern("regex:[")).starts_with("Invalid regex pattern '[': "));
  EXPECT_EQ(error_of(parse_url_pattern("glob:[")),
            "Invalid glob pattern '[': error parsing glob '[': unclosed character class; missing ']'");
  // An unprefixed text can be taken for a regex too, and then fails with the regex message.
  EXPECT_TRUE(error_of(parse_url_pattern("/a/(")).starts_with("Invalid regex pattern '/a/(': "));
  // Plain messages: an `InvalidPattern` error would show "invalid pattern: " before them.
  for (const std::string_view text : {"/a/:", "regex:[", "glob:[", "/a/("}) {
    EXPECT_EQ(parse_url_pattern(text).error().kind(), ErrorKind::Message) << text;
  }
}

TEST(UrlPatternLanguage, EscapesAndMethodWords) {
  // The C++ literal holds one backslash followed by `d`. A backslash before `q`, or at the end of
  // the text, does not count as an escape.
  EXPECT_TRUE(contains_regex_escape("/a\\d"));
  EXPECT_TRUE(contains_regex_escape("\\/"));
  EXPECT_FALSE(contains_regex_escape("/a\\q"));
  EXPECT_FALSE(contains_regex_escape("/a\\"));
  // Case does not matter, but the word must match whole: the leading space in " GET" is not
  // trimmed.
  for (const std::string_view method : {"patch", "OPTIONS", "Get"}) EXPECT_TRUE(is_valid_http_method(method)) << method;
  for (const std::string_view text : {"QUERY", "", " GET", "PURGE"}) EXPECT_FALSE(is_valid_http_method(text)) << text;
}

}  // namespace
}  // namespace tarnwhisk::config
