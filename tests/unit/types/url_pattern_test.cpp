/*
 * Checks URL patterns on plain texts: whether each kind matches, which named captures a regex
 * gives, how an absolute URL splits into host and rest, and how a pattern prints for debugging.
 * The regex and glob helpers unwrap the result of compiling, which can fail, while the exact,
 * prefix and suffix forms are built without one.
 */
#include "types/url_pattern.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::types {
namespace {

UrlPattern regex(std::string_view source) { return unwrap(UrlPattern::regex(source)); }
UrlPattern glob(std::string_view text) { return unwrap(UrlPattern::glob(text)); }

TEST(UrlPattern, TestsEachKindOnItsText) {
  struct Case {
    UrlPattern pattern;
    std::string_view text;
    bool matches;
  };
  const Case cases[] = {
      {UrlPattern::exact("/users"), "/users", true},
      {UrlPattern::exact("/users"), "/users/", false},
      {UrlPattern::exact("/users"), "/Users", false},
      {UrlPattern::exact("/users"), "/users?x=1", false},
      {UrlPattern::exact(""), "", true},
      {UrlPattern::exact(""), "/", false},
      {UrlPattern::prefix(""), "/anything", true},
      {UrlPattern::suffix(""), "/anything", true},
      {UrlPattern::prefix("/api"), "/api/x", true},
      {UrlPattern::suffix(".json"), "/a.json", true},
      {UrlPattern::suffix(".json"), "/a.jsonx", false},
      {regex("users"), "/api/users/1", true},
      {regex("^/users$"), "/api/users/1", false},
      {glob("/api/*"), "/api/a/b/c", true},
      {glob("/api/**"), "/api/", true},
      {glob("/api/**"), "/api/a/b", true},
      {glob("/api/**"), "/api", false},
      {glob("/a/[bc]"), "/a/b", true},
      {glob("/a/[bc]"), "/a/d", false},
      {glob("/f/{x,y}.json"), "/f/y.json", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.pattern.matches(c.text), c.matches) << c.pattern.debug_text() << " " << c.text;
}

TEST(UrlPattern, ExtractsNamedCapturesOfRegexOnly) {
  const auto captures = regex("^/users/(?P<id>[^/]+)$").extract_captures("/users/7");
  ASSERT_TRUE(captures);
  EXPECT_EQ(captures->at("id"), "7");

  // The pattern matches, but a group without a name yields no captures at all.
  EXPECT_FALSE(regex("^/users/([^/]+)$").extract_captures("/users/7"));
  // Here /a matches while the optional group takes no part, which leaves nothing to return.
  EXPECT_FALSE(regex("^/a(?P<x>b)?$").extract_captures("/a"));
  EXPECT_FALSE(regex("^/a$").extract_captures("/b"));
  // An HrefRegex matches like a regex but extracts nothing, even with a named group.
  const UrlPattern href(UrlPattern::HrefRegex{unwrap(support::Regex::compile("(?P<id>\\d+)"))});
  EXPECT_TRUE(href.matches("/7"));
  EXPECT_FALSE(href.extract_captures("/7"));
}

TEST(UrlPattern, RenamesWildcardsAndDropsEmptyRepeatables) {
  // After the first slash, the rest of the pattern needs all of "/ab/cd/ef", so both leading
  // groups match empty text.
  const auto captures = regex("^/(?P<__rpitems>.*)(?P<__rp>.*)/(?P<__wc12>[a-z]*)/(?P<__wcx>[a-z]*)/(?P<__wc>[a-z]*)$")
                            .extract_captures("//ab/cd/ef");
  ASSERT_TRUE(captures);
  // An empty capture with a name after __rp is dropped, while the bare __rp is kept empty. The
  // __wc prefix is removed only before digits: __wc12 becomes 12, but __wcx and __wc keep their
  // names.
  EXPECT_FALSE(captures->contains("__rpitems"));
  EXPECT_EQ(captures->at("__rp"), "");
  EXPECT_EQ(captures->at("12"), "ab");
  EXPECT_EQ(captures->at("__wcx"), "cd");
  EXPECT_EQ(captures->at("__wc"), "ef");
}

TEST(UrlPattern, SplitsAbsoluteUrls) {
  using Split = std::optional<std::pair<std::string_view, std::string_view>>;
  // The port stays with the host, and a missing path becomes "/".
  EXPECT_EQ(UrlPattern::split_absolute_url("https://host:8080"), Split({"host:8080", "/"}));
  EXPECT_EQ(UrlPattern::split_absolute_url("http://host/a?x=1"), Split({"host", "/a?x=1"}));
  // An empty host is accepted. The scheme must be http or https in lowercase, as the refused texts
  // below show.
  EXPECT_EQ(UrlPattern::split_absolute_url("http:///x"), Split({"", "/x"}));
  for (const std::string_view text : {"HTTP://host/x", "ws://host/x", "/x"}) {
    EXPECT_FALSE(UrlPattern::split_absolute_url(text)) << text;
  }
}

TEST(UrlPattern, DebugTextQuotesTheHeldText) {
  EXPECT_EQ(UrlPattern::exact("/users").debug_text(), R"(Exact("/users"))");
  EXPECT_EQ(UrlPattern::suffix("a\"b\\\n").debug_text(), R"(Suffix("a\"b\\\n"))");
  // The list service hands these texts on as UTF-8: a stray byte is written as an escape.
  EXPECT_EQ(UrlPattern::prefix("/\x01\xff").debug_text(), R"(Prefix("/\u{1}\xff"))");
  EXPECT_EQ(regex("^/a").debug_text(), R"(Regex(Regex("^/a")))");
  EXPECT_TRUE(glob("/a/*").debug_text().starts_with("Glob("));
}

}  // namespace
}  // namespace tarnwhisk::types
