/*
 * Checks the small types from which mock responses are built. A response generator derives from
 * its body source which request parts it needs and whether the body describes the full response.
 * The fallthrough response and the parsing of methods and header names are checked on their own.
 */
#include "types/mock_definition.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::types {
namespace {

ResponseGenerator for_template(std::string_view text) {
  return ResponseGenerator::create(200, {BodySource::Template{std::string(text), 0}});
}

TEST(ResponseGenerator, DerivesTheFlagsFromTheBody) {
  struct Case {
    std::string_view text;
    bool full_response, needs_headers, needs_body;
  };
  // The flags come from searching the text, not from understanding it: "somebody" contains "body"
  // and so asks for the body. An unquoted "status: 200" does not make a full response, while
  // quoted member names in an object do.
  const Case cases[] = {
      {"somebody", false, false, true},
      {"{{ request.headers }}", false, true, false},
      {R"({"headers": {}})", true, true, false},
      {"status: 200", false, false, false},
      {R"({"status": 201, "body": 1})", true, false, true},
  };
  for (const Case& c : cases) {
    const ResponseGenerator generator = for_template(c.text);
    EXPECT_EQ(generator.full_response, c.full_response) << c.text;
    EXPECT_EQ(generator.needs_headers, c.needs_headers) << c.text;
    EXPECT_EQ(generator.needs_body, c.needs_body) << c.text;
  }

  const ResponseGenerator fixed = ResponseGenerator::create(201, {BodySource::Bytes{make_bytes("x")}});
  EXPECT_EQ(fixed.status, 201);
  // Plain bytes are no template to search, so both request parts are marked as needed.
  EXPECT_TRUE(fixed.needs_headers && fixed.needs_body && !fixed.full_response);
  EXPECT_TRUE(std::holds_alternative<ResponseMode::Full>(fixed.mode.mode));

  // A handler states its own needs, which are taken over unchanged.
  const ResponseGenerator handler =
      ResponseGenerator::create(200, {BodySource::Handler{.needs_headers = false, .needs_body = true}});
  EXPECT_TRUE(handler.full_response && !handler.needs_headers && handler.needs_body);
}

TEST(DynamicResponse, FallthroughCarriesOneHeader) {
  const DynamicResponse response = DynamicResponse::fallthrough();
  // Zero is no HTTP status, so this cannot be mistaken for a real answer; the header carries the
  // signal.
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.headers, (ResponseHeaders{{"x-tarnwhisk-fallthrough", "1"}}));
  EXPECT_TRUE(response.body->empty());
}

TEST(Method, StandardOnlyInUpperCase) {
  EXPECT_EQ(unwrap(Method::parse("GET")), Method::get());
  // Methods are case-sensitive: "get" is accepted as a custom method with its spelling kept, and
  // it differs from GET.
  const Method lower = unwrap(Method::parse("get"));
  EXPECT_NE(lower, Method::get());
  EXPECT_EQ(lower.name(), "get");
  EXPECT_EQ(unwrap(Method::parse("QUERY")).standard(), Method::Standard::Query);
  EXPECT_EQ(unwrap(Method::parse("PURGE")), unwrap(Method::parse("PURGE")));
  EXPECT_EQ(error_of(Method::parse("")), "invalid HTTP method");
  EXPECT_EQ(error_of(Method::parse("GE T")), "invalid HTTP method");
  // Header names, in contrast, are turned into lower case.
  EXPECT_EQ(unwrap(parse_header_name("X-Version")), "x-version");
  EXPECT_EQ(error_of(parse_header_name("x version")), "invalid HTTP header name");
  EXPECT_EQ(error_of(parse_header_name(std::string(65536, 'a'))), "invalid HTTP header name");
}

}  // namespace
}  // namespace tarnwhisk::types
