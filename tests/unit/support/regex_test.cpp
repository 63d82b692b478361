#include "support/regex.h"

#include <thread>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

using ::testing::ElementsAre;

TEST(Regex, SearchesAnywhereUnlessAnchored) {
  auto users = unwrap(Regex::compile("users"));
  EXPECT_TRUE(users.is_match("/api/users/1"));
  auto anchored = unwrap(Regex::compile("^/users$"));
  EXPECT_FALSE(anchored.is_match("/api/users/1"));
  EXPECT_TRUE(anchored.is_match("/users"));
  EXPECT_FALSE(anchored.is_match("/users\n"));
  EXPECT_TRUE(unwrap(Regex::compile("(?i)^websocket$")).is_match("WebSocket"));
}

TEST(Regex, CapturesNamedGroupsInOrder) {
  auto regex = unwrap(Regex::compile(R"(^/users/(?P<id>[^/]+)(/(?P<rest>.*))?(x)?(?P<tail>y)?$)"));
  EXPECT_THAT(regex.group_names(), ElementsAre("id", "rest", "tail"));
  auto captures = regex.captures("/users/42/posts");
  ASSERT_TRUE(captures);
  ASSERT_EQ(captures->size(), 3U);
  EXPECT_EQ((*captures)[0].name, "id");
  EXPECT_EQ((*captures)[0].text, "42");
  EXPECT_EQ((*captures)[1].text, "posts");
  EXPECT_EQ((*captures)[2].text, std::nullopt);
  EXPECT_FALSE(regex.captures("/other"));

  auto empty = unwrap(Regex::compile("(?P<e>a*)b")).captures("xb");
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)[0].text, "");
}

TEST(Regex, CapturesTheLeftmostMatch) {
  auto regex = unwrap(Regex::compile("(?P<n>[0-9]+)"));
  EXPECT_EQ((*regex.captures("a12b345"))[0].text, "12");
}

TEST(Regex, ReportsBadPatterns) {
  EXPECT_NE(error_of(Regex::compile("(")), "(no error)");
  EXPECT_NE(error_of(Regex::compile("[")), "(no error)");
}

TEST(Regex, BytePatternsMatchSingleBytes) {
  auto regex = unwrap(Regex::compile_bytes("^.$"));
  EXPECT_TRUE(regex.is_match("\xff"));
  EXPECT_FALSE(regex.is_match("\xc3\xa9"));
  EXPECT_TRUE(unwrap(Regex::compile("^.$")).is_match("\xc3\xa9"));
}

TEST(Regex, EscapedLiteralsMatchOnlyThemselves) {
  std::string literal = R"(a.b*c+d?(e)[f]{g}|h^i$j\k#l&m-n~o é)";
  auto regex = unwrap(Regex::compile("^" + regex_escape(literal) + "$"));
  EXPECT_TRUE(regex.is_match(literal));
  EXPECT_FALSE(regex.is_match("aXb*c+d?(e)[f]{g}|h^i$j\\k#l&m-n~o é"));
}

TEST(Regex, DebugTextQuotesTheSource) {
  auto regex = unwrap(Regex::compile(R"(a"b\d)"));
  EXPECT_EQ(regex.source(), R"(a"b\d)");
  EXPECT_EQ(regex.debug_text(), R"(Regex("a\"b\\d"))");
  EXPECT_EQ(debug_quote("\n\r\t\x01\x7f\xc3\xa9\xff"), R"("\n\r\t\u{1}\u{7f}é\xff")");
  EXPECT_EQ(debug_quote(std::string_view("\0", 1)), R"("\0")");
}

TEST(Regex, CopiesMatchFromManyThreads) {
  auto regex = unwrap(Regex::compile(R"(^/items/(?P<id>\d+)$)"));
  std::vector<std::thread> threads;
  std::atomic<int> matched = 0;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([copy = regex, &matched] {
      for (int n = 0; n < 1000; ++n) {
        if (copy.is_match("/items/" + std::to_string(n))) ++matched;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(matched, 4000);
}

}  // namespace
}  // namespace tarnwhisk::support
