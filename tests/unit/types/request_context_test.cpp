/*
 * Checks how a request context is built from method, URI, query, headers and body, and how
 * captured path segments become parameters. The two booleans that end each builder call switch on
 * the copying of headers and the reading of the body, in that order, so a test turns on just the
 * one it is about. The last test stands apart: it hands captures straight to path_params.
 */
#include "types/request_context.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::types {
namespace {

TEST(RequestContext, KeepsTheQueryRaw) {
  const HeaderMap none;
  const auto context =
      RequestContext::from_request_selective("GET", "/a/b?x=1&y", "x=1&y", none, std::nullopt, false, false);
  EXPECT_EQ(context.path, "/a/b");
  EXPECT_EQ(context.uri, "/a/b?x=1&y");
  EXPECT_EQ(context.query, (support::SortedMap<std::string>{{"x", "1"}, {"y", ""}}));
  // Of a repeated key the last value stays, so a=1&a=2 gives 2. Neither %41 nor + is decoded.
  EXPECT_EQ(RequestContext::from_request_selective("GET", "/", "a=1&a=2&q=%41+b", none, {}, false, false).query,
            (support::SortedMap<std::string>{{"a", "2"}, {"q", "%41+b"}}));
}

TEST(RequestContext, CopiesHeadersOnlyWhenNeeded) {
  const HeaderMap headers{{"X-A", "1"}, {"X-A", "2"}, {"X-Text", "\xC3\xA9"}, {"X-Bin", "\xE9"}, {"X-Ctl", "\x01"}};
  EXPECT_TRUE(RequestContext::from_request_selective("GET", "/", {}, headers, {}, false, false).headers.empty());
  const auto context = RequestContext::from_request_selective("GET", "/", {}, headers, {}, true, false);
  // Names are lowercased and the later X-A wins. A lone 0xE9 is not UTF-8 and 0x01 is a control
  // character, so both of those headers are left out.
  EXPECT_EQ(context.headers, (support::SortedMap<std::string>{{"x-a", "2"}, {"x-text", "\xC3\xA9"}}));
}

TEST(RequestContext, ReadsTheBodyForTemplatesAndHandlers) {
  const HeaderMap none;
  const auto for_template = RequestContext::from_request_selective("POST", "/", {}, none, "[1,2]", false, true);
  ASSERT_TRUE(for_template.body_json);
  EXPECT_EQ(for_template.body_json->as_array().size(), 2u);
  const auto for_handler =
      RequestContext::from_request_for_handler_selective("POST", "/", {}, none, "[1,2]", false, true);
  EXPECT_EQ(for_handler.body, "[1,2]");
  // The handler form keeps the text but leaves it unparsed, unlike the template form above.
  EXPECT_FALSE(for_handler.body_json);

  const auto binary = RequestContext::from_request_selective("POST", "/", {}, none, "\xFF\xFE", false, true);
  // Bytes that are not UTF-8 give neither text nor JSON and are kept in raw_body alone.
  EXPECT_FALSE(binary.body);
  EXPECT_FALSE(binary.body_json);
  ASSERT_TRUE(binary.raw_body);
  EXPECT_EQ(**binary.raw_body, "\xFF\xFE");

  const auto empty = RequestContext::from_request_selective("POST", "/", {}, none, "", false, true);
  // An empty body is a present, empty text, unlike the absent body when the flag is off.
  EXPECT_EQ(empty.body, "");
  EXPECT_FALSE(empty.body_json);
  EXPECT_FALSE(RequestContext::from_request_selective("POST", "/", {}, none, "[1]", false, false).body);
}

TEST(PathParams, DecodesAndSplitsRepeatables) {
  const Captures captures{{"__rpfiles", "a/b%20c"}, {"id", "%E2%82%AC"}, {"raw", "%FF"}, {"__rp", "x"}};
  auto params = path_params(captures);
  // Sorted by name, so that the indexes below do not depend on the order of the result.
  std::ranges::sort(params, {}, &std::pair<std::string, PathParamValue>::first);
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0], (std::pair<std::string, PathParamValue>{"__rp", std::string("x")}));
  // The __rp prefix goes, and the value is split at slashes and percent-decoded: a/b%20c gives "a"
  // and "b c". A bare __rp stays a plain string.
  EXPECT_EQ(params[1], (std::pair<std::string, PathParamValue>{"files", std::vector<std::string>{"a", "b c"}}));
  EXPECT_EQ(params[2], (std::pair<std::string, PathParamValue>{"id", std::string("\xE2\x82\xAC")}));
  // %FF would decode to a byte that is not UTF-8, so the text stays as written.
  EXPECT_EQ(params[3], (std::pair<std::string, PathParamValue>{"raw", std::string("%FF")}));
}

}  // namespace
}  // namespace tarnwhisk::types
