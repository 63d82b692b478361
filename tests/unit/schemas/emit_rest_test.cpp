/*
 * Checks the URL patterns made from a path prefix and an OpenAPI path template.
 */
#include "schemas/emit/rest.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::emit {
namespace {

TEST(OperationPattern, LiteralTextMatchesLiterallyAndBracesCaptureUnderDocumentNames) {
  const auto plain = unwrap(rest::operation_pattern("/api", "/users"));
  EXPECT_TRUE(plain.as<types::UrlPattern::Exact>());

  const auto dashed = unwrap(rest::operation_pattern("/api", "/users/{user-id}:cancel"));
  // A capture stays within one path segment and is handed back undecoded, `%20` included; the text
  // after the brace has to match as written.
  EXPECT_TRUE(dashed.matches("/api/users/a%20b:cancel"));
  EXPECT_FALSE(dashed.matches("/api/users/a:other"));
  EXPECT_FALSE(dashed.matches("/api/users/a/b:cancel"));
  const auto captures = dashed.extract_captures("/api/users/a%20b:cancel");
  ASSERT_TRUE(captures);
  ASSERT_EQ(captures->size(), 1U);
  EXPECT_EQ(captures->begin()->second, "a%20b");

  const auto dotted = unwrap(rest::operation_pattern("", "/files/{name}.json"));
  EXPECT_TRUE(dotted.matches("/files/a.json"));
  // The dot is a plain dot here, not the wildcard of a regular expression.
  EXPECT_FALSE(dotted.matches("/files/axjson"));
  EXPECT_EQ(dotted.extract_captures("/files/a.json")->at("name"), "a");

  // When a name occurs twice the first value stands: `/a/1/go/2` gives `1` for `id`.
  const auto twice = unwrap(rest::operation_pattern("", "/a/{id}/{action}/{id}"));
  EXPECT_EQ(twice.extract_captures("/a/1/go/2")->at("id"), "1");
}

}  // namespace
}  // namespace tarnwhisk::schemas::emit
