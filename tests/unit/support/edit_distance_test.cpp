/*
 * Checks the edit distance against known pairs, in both directions, and on long strings.
 */
#include "support/edit_distance.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

TEST(LevenshteinDistance, CountsCharactersNotBytes) {
  struct Case {
    std::string_view a;
    std::string_view b;
    std::size_t distance;
  };
  // An accented letter takes two bytes but costs one edit. Swapped neighbours cost two, as in "ab"
  // and "ba".
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 3},
      {"saturday", "sunday", 3},
      {"Email", "email", 1},
      {"\u00e9", "e", 1},
      {"caf\u00e9", "cafe", 1},
      {"\U0001F600x", "x", 1},
      {"ab", "ba", 2},
      {"kitten", "sitting", 3},
      {"fake_nmae", "fake_name", 2},
      {"same", "same", 0},
  };
  for (const auto& [a, b, distance] : cases) {
    EXPECT_EQ(levenshtein_distance(a, b), distance) << a << " / " << b;
    EXPECT_EQ(levenshtein_distance(b, a), distance) << b << " / " << a;
  }
}

TEST(LevenshteinDistance, HasNoCutOff) {
  // 300 replacements and 200 insertions make 500.
  EXPECT_EQ(levenshtein_distance(std::string(300, 'a'), std::string(500, 'b')), 500);
}

}  // namespace
}  // namespace tarnwhisk::support
