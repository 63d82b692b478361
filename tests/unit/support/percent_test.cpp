/*
 * Checks percent-encoding and form encoding in both directions, including malformed escapes and
 * the order of parsed pairs.
 */
#include "support/percent.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(Percent, EncodesAllButTheUnreservedMarks) {
  EXPECT_EQ(percent_encode("aZ09-._~ /?%+\xc3\xa9"), "aZ09-._~%20%2F%3F%25%2B%C3%A9");
  std::string out = "x";
  // The last argument names further characters to escape; controls and non-ASCII bytes are escaped
  // without being listed.
  append_percent_encoded(out, "a b\x7f\x01\xc3\xa9/", " /");
  EXPECT_EQ(out, "xa%20b%7F%01%C3%A9%2F");
}

TEST(Percent, DecodesOnlyWholeEscapes) {
  // In "%%41" the first percent has no two hex digits after it and stays, and decoding resumes at
  // the second.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a%20b", "a b"}, {"%41%6a%6A", "Ajj"}, {"+", "+"},     {"%", "%"},
      {"%4", "%4"},     {"%zz%", "%zz%"},     {"%%41", "%A"}, {"%c3%a9%ff", "\xc3\xa9\xff"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(percent_decode(text), bytes) << text;
}

TEST(Form, EncodesSpacesAsPlusAndDecodesBack) {
  EXPECT_EQ(form_encode("a b&c=d*-._~\xc3\xa9"), "a+b%26c%3Dd*-._%7E%C3%A9");
  EXPECT_EQ(form_decode("a+b%2B%20%ff"), "a b+ \ufffd");
  // Empty pieces are skipped, repeated names stay in order, and the first "=" splits name from
  // value.
  EXPECT_EQ(parse_form("a=1&&b=x+y&c&=v&a=%3D&d=1=2"),
            (Pairs{{"a", "1"}, {"b", "x y"}, {"c", ""}, {"", "v"}, {"a", "="}, {"d", "1=2"}}));
  EXPECT_EQ(parse_form(""), Pairs{});
}

}  // namespace
}  // namespace tarnwhisk::support
