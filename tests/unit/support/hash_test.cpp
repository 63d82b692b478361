#include "support/hash.h"

#include <string>

#include "support/lru_cache.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

// Seeded values are derived from these bits, so they must never move.
TEST(Hash, KeepsItsBits) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8c);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8);
  EXPECT_EQ(fnv1a64("bar", fnv1a64("foo")), fnv1a64("foobar"));
  EXPECT_EQ(splitmix64(0), 0xe220a8397b1dcdaf);
  EXPECT_EQ(splitmix64(kGoldenGamma), 0x6e789e6aa1b965f4);
}

TEST(LruCache, ForgetsTheEntryUsedLongestAgo) {
  LruCache<std::string, int> cache(2);
  cache.put("a", 1);
  cache.put("b", 2);
  ASSERT_NE(cache.get(std::string("a")), nullptr);  // Now "b" is the oldest.
  cache.put("c", 3);
  EXPECT_EQ(cache.get(std::string("b")), nullptr);
  EXPECT_EQ(*cache.get(std::string("a")), 1);
  EXPECT_EQ(cache.put("a", 10), 10);
  EXPECT_EQ(*cache.get(std::string("c")), 3);
  cache.clear();
  EXPECT_EQ(cache.get(std::string("a")), nullptr);
}

TEST(LruCache, ForgetsTheOldestEntriesUntilTheWeightsFitTheBudget) {
  LruCache<std::string, int> cache(10, 10);
  cache.put("a", 1, 4);
  cache.put("b", 2, 4);
  cache.put("c", 3, 6);  // "a" goes; "b" and "c" weigh 10.
  EXPECT_EQ(cache.get(std::string("a")), nullptr);
  ASSERT_NE(cache.get(std::string("b")), nullptr);
  cache.put("c", 30, 2);  // A replaced entry gives back its weight: "b" stays.
  EXPECT_EQ(*cache.get(std::string("b")), 2);
  cache.put("d", 4, 10);
  EXPECT_EQ(cache.get(std::string("b")), nullptr);
  EXPECT_EQ(cache.get(std::string("c")), nullptr);
  EXPECT_EQ(*cache.get(std::string("d")), 4);
}

}  // namespace
}  // namespace tarnwhisk::support
