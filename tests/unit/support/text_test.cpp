/*
 * Checks trimming, splitting, replacing and affix tests on string views, with the empty and
 * overlapping inputs where such helpers tend to differ.
 */
#include "support/text.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

using Views = std::vector<std::string_view>;

TEST(Text, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim(" \t\u00a0a b\u3000\n"), "a b");
  EXPECT_EQ(trim_start("\u2028x "), "x ");
  EXPECT_EQ(trim_end(" x\u0085"), " x");
  // A byte that is not UTF-8 is no white space and ends the trimming.
  EXPECT_EQ(trim_end("x\xff"), "x\xff");
  EXPECT_EQ(trim("\u200b"), "\u200b");  // A zero-width space is no white space.
  EXPECT_EQ(trim("  "), "");
  EXPECT_EQ(trim_start("///a//", "/"), "a//");
  // A given affix is removed as a whole and repeatedly: once here, twice from "a....".
  EXPECT_EQ(trim_end("a.b..", ".."), "a.b");
  EXPECT_EQ(trim_end("a....", ".."), "a");
}

TEST(Text, SplitsKeepEmptyPieces) {
  EXPECT_EQ(split("a,,b,", ","), (Views{"a", "", "b", ""}));
  // An empty text still has one empty piece, whereas split_whitespace finds none in blank text.
  EXPECT_EQ(split("", ","), Views{""});
  EXPECT_EQ(split("a::b", "::"), (Views{"a", "b"}));
  EXPECT_EQ(split_whitespace("  a\u00a0 b\tc  "), (Views{"a", "b", "c"}));
  EXPECT_EQ(split_whitespace(" \n "), Views{});
  // A final line break ends its line and does not start an empty one.
  EXPECT_EQ(split_lines("a\r\nb\n\nc\r\n"), (Views{"a", "b", "", "c"}));
  EXPECT_EQ(split_lines("a\rb"), Views{"a\rb"});
  EXPECT_EQ(split_once("k=v=w", "="), Halves("k", "v=w"));
  EXPECT_EQ(rsplit_once("k=v=w", "="), Halves("k=v", "w"));
  EXPECT_EQ(split_once("kv", "="), std::nullopt);
}

TEST(Text, ReplacesAndTestsAffixes) {
  EXPECT_EQ(replace_all("a.b.c", ".", "::"), "a::b::c");
  // The scan goes left to right without overlap: the first two letters become "b" and the third is
  // left.
  EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
  // An empty pattern changes nothing, though it could be found at every position.
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");
  EXPECT_EQ(strip_prefix("v1.2", "v"), "1.2");
  EXPECT_EQ(strip_suffix("a.json", ".yaml"), std::nullopt);
  EXPECT_EQ(join(Views{"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(join(Views{}, ", "), "");
  EXPECT_TRUE(is_one_of("put", {"get", "put"}));
  EXPECT_TRUE(contains_any("application/json; charset", {"xml", "json"}));
  EXPECT_FALSE(starts_with_any("text", {"json", "xml"}));
  EXPECT_TRUE(ends_with_any("a.yml", {".yaml", ".yml"}));
}

}  // namespace
}  // namespace tarnwhisk::support
