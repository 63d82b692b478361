/*
 * Pins the hashes and draws behind generated data, so that a change to the mixing fails here
 * instead of quietly changing every value. Text is hashed into a scope, and seed, ordinal and
 * scope are mixed into a draw. The last two tests cover turning a draw into a fraction and
 * splitting items among owners.
 */
#include "core/world/scope.h"
#include "support/hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

TEST(WorldScope, HashesAreTheFixedOnes) {
  EXPECT_EQ(support::fnv1a64(""), 0xcbf29ce484222325u);
  EXPECT_EQ(support::fnv1a64("#"), 0xaf639e4c86018332u);
  EXPECT_EQ(support::fnv1a64("#place"), 0x887324a3eeb0f4ddu);
  EXPECT_EQ(support::splitmix64(0), kTypeLevel);
  EXPECT_EQ(scope_hash(7, "User#place", 0), support::splitmix64(7 ^ support::fnv1a64("User#place") ^ kTypeLevel));
  EXPECT_NE(scope_hash(7, "User#place", 0), scope_hash(7, "user#place", 0));
}

TEST(WorldScope, ValueScopesHashAsOneText) {
  EXPECT_EQ(value_scope_hash("User", "age"), support::fnv1a64("User#age"));
  // The second argument is the hash so far, here that of "#", so an empty type still hashes as
  // "#age".
  EXPECT_EQ(value_scope_hash("", "age"), support::fnv1a64("age", 0xaf639e4c86018332));
  EXPECT_EQ(value_scope_hash("User", "age", "#flag#field"), support::fnv1a64("User#age#flag#field"));
  const std::uint64_t scope = value_scope_hash("User", "age");
  EXPECT_EQ(record_draw(42, 3, scope), support::splitmix64(42 ^ support::splitmix64(3) ^ scope));
  // A field's draw equals that of ordinal 0 in the same scope, so a choice made per field needs a
  // scope of its own to differ from record 0.
  EXPECT_EQ(field_draw(42, scope), record_draw(42, 0, scope));
}

TEST(WorldScope, UnitStaysBelowOne) {
  EXPECT_EQ(unit(0), 0.0);
  // The low eleven bits are dropped, which leaves 53, as many as a double holds exactly; otherwise
  // the largest draw would round up to 1.0.
  EXPECT_EQ(unit(0x7ff), 0.0);
  EXPECT_LT(unit(~0ull), 1.0);
  EXPECT_GT(unit(0x800), 0.0);
}

TEST(WorldScope, PartitionsCoverEveryItemOnce) {
  // Owner i takes the items from bounds[i] up to bounds[i + 1], so there is one bound more than
  // there are owners, and no owners leaves just the 0.
  EXPECT_EQ(Partition::of(1, "Order", "User", "user", 10, 0).bounds, std::vector<std::uint32_t>{0});
  EXPECT_EQ(Partition::of(1, "Order", "User", "user", 10, 1).bounds, (std::vector<std::uint32_t>{0, 10}));
  EXPECT_EQ(Partition::of(1, "Order", "User", "user", 0, 3).bounds, (std::vector<std::uint32_t>{0, 0, 0, 0}));

  const Partition split = Partition::of(42, "Order", "User", "user", 120, 40);
  ASSERT_EQ(split.bounds.size(), 41u);
  EXPECT_EQ(split.bounds.back(), 120u);
  EXPECT_TRUE(std::ranges::is_sorted(split.bounds));
  // Uneven: some owners get far more than the mean of three.
  std::uint32_t largest = 0;
  for (std::size_t i = 0; i + 1 < split.bounds.size(); ++i) {
    largest = std::max(largest, split.bounds[i + 1] - split.bounds[i]);
  }
  EXPECT_GT(largest, 6u);
  EXPECT_EQ(Partition::of(42, "Order", "User", "user", 120, 40).bounds, split.bounds);
  EXPECT_NE(Partition::of(43, "Order", "User", "user", 120, 40).bounds, split.bounds);
}

}  // namespace
}  // namespace tarnwhisk::core::world
