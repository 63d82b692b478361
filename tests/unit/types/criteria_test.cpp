/*
 * Checks how request criteria for headers, query parameters and bodies decide whether they match.
 * A query is first parsed into a map, while headers are matched from the header map directly. Body
 * criteria read the text, or use an already parsed value when the caller supplies one. JSON path
 * criteria rest on a lookup whose lenient handling of odd paths is listed case by case at the end.
 */
#include "types/criteria.h"

#include "json/reader.h"
#include "json/writer.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::types {
namespace {

HeaderMatchPattern exact(std::string_view text) { return {HeaderMatchPattern::Exact{std::string(text)}}; }
HeaderMatchPattern regex(std::string_view source) {
  return {HeaderMatchPattern::Regex{unwrap(support::Regex::compile(source))}};
}

TEST(HeaderMatcher, TestsTheFirstValueAsText) {
  // X-Tag occurs twice to show that only its first value is tested. X-Text ends in a two-byte
  // UTF-8 letter, while the lone byte E9 in X-Bin is not valid UTF-8.
  const HeaderMap headers{{"X-Mode", "abc"},         {"X-Tag", "a"},       {"X-Tag", "b"},
                          {"X-Text", "caf\xC3\xA9"}, {"X-Bin", "caf\xE9"}, {"X-Ctl", "a\nb"}};
  EXPECT_TRUE((HeaderMatcher{"x-mode", exact("abc")}.matches(headers)));
  // Header names ignore case, but exact values do not.
  EXPECT_FALSE((HeaderMatcher{"x-mode", exact("ABC")}.matches(headers)));
  EXPECT_TRUE((HeaderMatcher{"x-tag", exact("a")}.matches(headers)));
  EXPECT_FALSE((HeaderMatcher{"x-tag", exact("b")}.matches(headers)));
  EXPECT_TRUE((HeaderMatcher{"x-text", exact("caf\xC3\xA9")}.matches(headers)));
  // The dot has to take both bytes of the last letter, so patterns work on characters and not on
  // bytes.
  EXPECT_TRUE((HeaderMatcher{"x-text", regex("^caf.$")}.matches(headers)));
  // Bytes that are no text, or controls, as only a caller other than the wire can give, match no value.
  EXPECT_FALSE((HeaderMatcher{"x-bin", regex("caf")}.matches(headers)));
  EXPECT_FALSE((HeaderMatcher{"x-ctl", regex("a")}.matches(headers)));
  // Presence asks only whether the header is there, so a value that is no text still satisfies it.
  EXPECT_TRUE((HeaderMatcher{"x-bin", {HeaderMatchPattern::Present{}}}.matches(headers)));
  EXPECT_TRUE((HeaderMatcher{"x-none", {HeaderMatchPattern::Absent{}}}.matches(headers)));
  EXPECT_FALSE((HeaderMatcher{"x-tag", {HeaderMatchPattern::Absent{}}}.matches(headers)));

  const HeaderMatcher upgrade = unwrap(HeaderMatcher::regex("upgrade", "(?i)^websocket$"));
  EXPECT_TRUE(upgrade.matches(HeaderMap{{"Upgrade", "WebSocket"}}));
  EXPECT_FALSE(upgrade.matches(HeaderMap{{"Upgrade", "h2c"}}));
}

TEST(QueryMatcher, ParsesDecodedWithTheLastValueWinning) {
  struct Case {
    std::string_view query;
    ParsedQuery parsed;
  };
  // A part without "=" is dropped, and only the first "=" splits, so "k=a=b" gives "a=b". A plus
  // sign is not turned into a space. A percent sign without two digits stays as written, while %FF
  // decodes to invalid UTF-8 and leaves an empty value.
  const Case cases[] = {
      {"a=1&b=2&a=3", {{"a", "3"}, {"b", "2"}}},
      {"flag&x=1", {{"x", "1"}}},
      {"=v", {{"", "v"}}},
      {"k=a=b", {{"k", "a=b"}}},
      {"q=hello+world", {{"q", "hello+world"}}},
      {"q=hello%20world", {{"q", "hello world"}}},
      {"q=100%", {{"q", "100%"}}},
      {"q=%FF", {{"q", ""}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryMatcher::parse_query(c.query), c.parsed) << c.query;
  EXPECT_TRUE(QueryMatcher::parse_query(std::nullopt).empty());

  const ParsedQuery query = QueryMatcher::parse_query("flag&empty=&q=a1");
  // The parser has dropped "flag", so not even a presence test can find it; "empty=" is kept with
  // an empty value.
  EXPECT_FALSE((QueryMatcher{"flag", {HeaderMatchPattern::Present{}}}.matches(query)));
  EXPECT_TRUE((QueryMatcher{"empty", {HeaderMatchPattern::Present{}}}.matches(query)));
  // A pattern may match anywhere in the value, here the 1 in "a1". Parameter names, unlike header
  // names, are compared with their case.
  EXPECT_TRUE((QueryMatcher{"q", regex("\\d")}.matches(query)));
  EXPECT_FALSE((QueryMatcher{"Q", exact("a1")}.matches(query)));
}

TEST(BodyMatcher, ContainsAndRegexNeedUtf8) {
  // The empty text is contained in every string, so only the demand for valid UTF-8 can make this
  // matcher refuse a body.
  const BodyMatcher empty{BodyMatcher::Contains{{""}}};
  EXPECT_TRUE(empty.matches("", nullptr));
  EXPECT_FALSE(empty.matches("\xFF", nullptr));
  // All listed texts must occur, in whatever order.
  const BodyMatcher all{BodyMatcher::Contains{{"alpha", "beta"}}};
  EXPECT_TRUE(all.matches("beta and alpha", nullptr));
  EXPECT_FALSE(all.matches("alpha only", nullptr));
  EXPECT_TRUE((BodyMatcher{BodyMatcher::Regex{unwrap(support::Regex::compile("^a+$"))}}.matches("aaa", nullptr)));
}

TEST(BodyMatcher, JsonCriteriaCompareKindAndValue) {
  const auto path = [](std::string_view text, json::Value expected) {
    return BodyMatcher{BodyMatcher::JsonPath{std::string(text), std::move(expected)}};
  };
  // The kind of number counts: an expected 7 equals neither 7.0 nor the string "7".
  EXPECT_TRUE(path("$.items[0].id", 7).matches(R"({"items":[{"id":7}]})", nullptr));
  EXPECT_FALSE(path("$.items[0].id", 7).matches(R"({"items":[{"id":7.0}]})", nullptr));
  EXPECT_FALSE(path("$.items[0].id", 7).matches(R"({"items":[{"id":"7"}]})", nullptr));
  EXPECT_FALSE(path("$.a", 1).matches("not json", nullptr));
  // The order of members does not matter when whole bodies are compared.
  EXPECT_TRUE((BodyMatcher{BodyMatcher::Json{R"({"a":1,"b":2})"_json}}.matches(R"({"b":2,"a":1})", nullptr)));
  EXPECT_FALSE((BodyMatcher{BodyMatcher::Json{R"({"a":1})"_json}}.matches("{", nullptr)));
  // A parsed body handed in is used instead of the text.
  const json::Value parsed = R"({"a":1})"_json;
  EXPECT_TRUE(path("a", 1).matches("ignored", &parsed));
}

TEST(JsonPath, StepsThroughMembersAndIndices) {
  // The "$top", "top" and empty keys are there to tell a stripped "$" or a skipped empty step from
  // a real member lookup.
  const json::Value body = R"({"items":[{"id":7}],"a":[1],"$top":5,"top":6,"":{"x":1}})"_json;
  struct Case {
    std::string_view path;
    std::optional<std::string> found;  // Compact JSON of the value found.
  };
  // One leading "$" is stripped, so "$top" finds 6 and "$.$top" finds 5. Empty steps are skipped,
  // hence "a..[0]" finds 1. An index that is no plain number, such as [-1] or [*], is ignored and
  // leaves the array itself. An index past the end, or a member step into an array, finds nothing.
  const Case cases[] = {
      {"$", json::to_string(body)},  // Whole body.
      {"", json::to_string(body)},
      {"$.", json::to_string(body)},
      {"$.items[0].id", "7"},
      {"items[+0].id", "7"},
      {"$.items[-1]", R"([{"id":7}])"},
      {"$.items[*]", R"([{"id":7}])"},
      {"$['items']", json::to_string(body)},
      {"$.a.0", std::nullopt},
      {"$.a[0]", "1"},
      {"$.a[1]", std::nullopt},
      {"a..[0]", "1"},
      {"$.$top", "5"},
      {"$top", "6"},
      {"$.missing", std::nullopt},
  };
  for (const Case& c : cases) {
    const json::Value* found = json_path_lookup(body, c.path);
    if (!c.found) {
      EXPECT_EQ(found, nullptr) << c.path;
    } else {
      // The assertion ends the test before a null pointer is dereferenced below.
      ASSERT_NE(found, nullptr) << c.path;
      EXPECT_EQ(json::to_string(*found), *c.found) << c.path;
    }
  }
}

}  // namespace
}  // namespace tarnwhisk::types
