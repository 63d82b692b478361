/*
 * Pins down the text rules of the REST binding: the hash of a written JSON text, the entity tag
 * made from it, the decoding of query text, sort pieces and error bodies. The expected values are
 * exact, so a change to the hash shows in the tag as well.
 */
#include "schemas/bind/rest/protocol.h"
#include "schemas/bind/text_hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::bind {
namespace {

TEST(TextHash, WorkedValuesRepeatBitForBit) {
  const std::pair<std::string_view, std::uint64_t> cases[] = {
      {R"("abc")", 0x8bdd299c3b902b96},
      {R"({"id":"1"})", 0x0d45045834e75d48},
      {"[]", 0xe82da635e4be566e},
      // 17 bytes: one block and the tail.
      {R"({"id":"abcdefgh"})", 0x9be05c687e0c05b3},
  };
  for (const auto& [text, hash] : cases) EXPECT_EQ(text_hash(text), hash) << text;
}

TEST(TextHash, EndMarksKeepWrittenTextsApart) {
  // Both hashers get the bytes `abc` and differ only in where each write ends, so those places
  // must count in the hash.
  TextHash split;
  split.write("ab");
  split.write("c");
  TextHash joined;
  joined.write("a");
  joined.write("bc");
  EXPECT_NE(split.finish(), joined.finish());
  // Every length class takes its own road; none may read outside the text.
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string text(length, 'x');
    EXPECT_NE(text_hash(text), text_hash(text + "y")) << length;
  }
}

TEST(EntityTag, IsTheHashBetweenQuotesAndMatchesListsAndWeakForms) {
  // The value is hashed as written JSON, quotes included, which gives the digits of the first row
  // in the hash test.
  const std::string tag = rest::etag_of(json::Value("abc"));
  EXPECT_EQ(tag, "\"8bdd299c3b902b96\"");
  // A leading `W/` is passed over, even twice, but a lower-case `w/` is not.
  const std::pair<std::string, bool> cases[] = {
      {tag, true},          {"*", true},         {"W/" + tag, true}, {"W/W/" + tag, true}, {"\"other\", " + tag, true},
      {"\"other\"", false}, {"w/" + tag, false}, {"", false},
  };
  for (const auto& [header, expected] : cases) EXPECT_EQ(rest::matches_tag(header, tag), expected) << header;
}

TEST(QueryText, DecodesPlusAndPercentOnlyIntoUtf8) {
  EXPECT_EQ(rest::decoded("a+b%20c"), "a b c");
  EXPECT_EQ(rest::decoded("100%"), "100%");
  // `%C3` alone would be the first byte of a two-byte UTF-8 sequence, so the text stays as
  // written.
  EXPECT_EQ(rest::decoded("%C3"), "%C3");
  EXPECT_EQ(rest::decoded("price%5Bgte%5D"), "price[gte]");
}

TEST(QueryText, SortPieces) {
  // `Desc` in mixed case does not sort downwards, and `a:b:desc` keeps just the text before its
  // first colon.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"name:desc", "-name"}, {"name:DESC", "-name"}, {"name:asc", "name"}, {"name:Desc", "name"},
      {"a:b:desc", "a"},      {"-name", "-name"},     {"name", "name"},     {"", ""},
  };
  for (const auto& [piece, key] : cases) EXPECT_EQ(rest::sort_key(piece), key) << piece;
}

TEST(ErrorAnswer, ProblemDocumentOrPlainObject) {
  const types::DynamicResponse problem = rest::failure(true, 409, "taken");
  EXPECT_EQ(problem.status, 409);
  EXPECT_EQ(*problem.body, R"({"type":"about:blank","title":"Conflict","status":409,"detail":"taken"})");
  ASSERT_TRUE(problem.headers);
  EXPECT_EQ(*problem.headers, (types::ResponseHeaders{{"content-type", "application/problem+json"}}));

  const types::DynamicResponse plain = rest::failure(false, 409, "taken");
  EXPECT_EQ(*plain.body, R"({"error":{"status":409,"message":"taken"}})");
  EXPECT_FALSE(plain.headers);

  // 299 has no standard reason phrase, so the title falls back to `Error`.
  EXPECT_EQ(*rest::failure(true, 299, "x").body, R"({"type":"about:blank","title":"Error","status":299,"detail":"x"})");
}

}  // namespace
}  // namespace tarnwhisk::schemas::bind
