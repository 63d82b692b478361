/*
 * Writes random texts from regular expressions and checks them against the pattern, the preferred
 * characters, the length limits and the spread over alternatives. `written` seeds the random
 * stream and walks the pattern's syntax tree, so one seed gives one text. The last test covers
 * patterns that do not parse and compilations shared between threads.
 */
#include <map>
#include <thread>

#include "core/world/pattern.h"
#include "fake_data/rng.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world::pattern {
namespace {

std::string written(std::string_view regex, std::uint64_t seed, std::uint32_t cap = 4) {
  // Kept in a named variable so that it lives through the draws in `write_hir`.
  const auto stream = fake_data::SeedScope::install(seed);
  std::string out;
  // Needs a pattern that parses, since a broken one has no tree to follow.
  write_hir(compiled(regex)->tree->root, out, cap);
  return out;
}

TEST(WorldPattern, WrittenTextsMatchTheirPattern) {
  // The anchors make the whole text count, so stray characters at either end cannot slip through.
  for (const std::string_view regex : {"^[A-Z]{3}-\\d{4}$", "^(ab|cd)+x?$", "^\\w+@\\w+\\.com$", "^.{2,5}$"}) {
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
      const std::string text = written(regex, seed);
      EXPECT_TRUE(matches(regex, text)) << regex << " gave " << text;
    }
  }
  EXPECT_EQ(written("^[A-Z]{3}-\\d{4}$", 9), written("^[A-Z]{3}-\\d{4}$", 9));
}

TEST(WorldPattern, ClassesPreferPrintableAscii) {
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    const std::string digit = written("\\d", seed);
    // A digit outside ASCII takes at least two bytes in UTF-8, so a size of 1 already excludes it.
    ASSERT_EQ(digit.size(), 1u);
    EXPECT_TRUE(digit[0] >= '0' && digit[0] <= '9');
    const std::string any = written(".", seed);
    ASSERT_EQ(any.size(), 1u);
    EXPECT_TRUE(any[0] >= 33 && any[0] <= 126);
  }
  // The space lies outside the preferred range of 33 to 126 but must still be written when the
  // pattern allows nothing else.
  EXPECT_EQ(written(" ", 1), " ");
  EXPECT_EQ(written("[ ]", 1), " ");
}

TEST(WorldPattern, RepetitionsAreCapped) {
  struct Case {
    std::string_view regex;
    std::size_t least, most;
  };
  // The cap of 4 counts repeats beyond the minimum: `a{2,100}` gives 2 to 6. An exact count such
  // as `a{3}` is unaffected. Both ends must turn up within 200 seeds.
  for (const Case& c : {Case{"a+", 1, 5}, Case{"a*", 0, 4}, Case{"a{2,100}", 2, 6}, Case{"a{3}", 3, 3}}) {
    std::size_t low = 100, high = 0;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
      const std::size_t length = written(c.regex, seed).size();
      low = std::min(low, length);
      high = std::max(high, length);
    }
    EXPECT_EQ(low, c.least) << c.regex;
    EXPECT_EQ(high, c.most) << c.regex;
  }
  // The cap does not shorten an exact count, so here the byte limit ends the text, with fewer than
  // 16 bytes of overshoot.
  const std::string huge = written("a{1000000}", 1);
  EXPECT_GT(huge.size(), kMostBytes);
  EXPECT_LT(huge.size(), kMostBytes + 16);
}

TEST(WorldPattern, AlternativesAreEven) {
  std::map<std::string, int> seen;
  for (std::uint64_t seed = 0; seed < 3000; ++seed) ++seen[written("red|green|blue", seed)];
  ASSERT_EQ(seen.size(), 3u);
  // For 3000 even draws the standard deviation is about 26, so a tolerance of 120 is more than
  // four of them.
  for (const auto& [word, times] : seen) EXPECT_NEAR(times, 1000, 120) << word;
}

TEST(WorldPattern, BrokenPatternsAndSharedCompilations) {
  EXPECT_FALSE(compiled("(")->tree);
  // A pattern that cannot be parsed accepts any text instead of rejecting it.
  EXPECT_TRUE(matches("(", "anything"));
  std::vector<std::shared_ptr<const Compiled>> seen(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { seen[i] = compiled("^new-[0-9]+$"); });
  for (std::thread& thread : threads) thread.join();
  for (const auto& one : seen) EXPECT_TRUE(one && one->matcher && one->matcher->is_match("new-12"));
  // Compares pointers: both calls must return the same compilation.
  EXPECT_EQ(compiled("^new-[0-9]+$"), compiled("^new-[0-9]+$"));
}

}  // namespace
}  // namespace tarnwhisk::core::world::pattern
