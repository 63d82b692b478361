/*
 * Checks the functions that turn draws into field values: numbers, choices, flags, list lengths,
 * and keys as text or JSON. Most take a seed that differs per record, and some also take a draw
 * shared by the whole field, which fixes a trait such as the favoured candidate. The tests run
 * over many ordinals and check either hard bounds or the share of outcomes. Since the seed is
 * fixed at 42, the shares come out the same on each run.
 */
#include <map>

#include "core/world/scope.h"
#include "core/world/values.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world::values {
namespace {

// Gives the draw of one record for one field, as the hash of type#scope mixed with the ordinal.
std::uint64_t seed_of(std::string_view type, std::string_view scope, std::uint64_t ordinal) {
  return record_draw(42, ordinal, value_scope_hash(type, scope));
}

Constraints bounds(std::optional<double> minimum, std::optional<double> maximum) {
  return {.minimum = minimum, .maximum = maximum};
}

TEST(WorldValues, IntegerRangeGivesTheKnownAges) {
  // The suffix gives this draw a scope of its own; without it, it would equal the value draw of
  // ordinal 0.
  const std::uint64_t zeroes = field_draw(42, value_scope_hash("User", "age", "#zeroes#field"));
  std::vector<std::int64_t> ages;
  for (std::uint64_t ordinal = 0; ordinal < 3; ++ordinal) {
    ages.push_back(kind_integer(bounds(18, 90), zeroes, seed_of("User", "age", ordinal)));
  }
  EXPECT_EQ(ages, (std::vector<std::int64_t>{21, 66, 35}));
}

TEST(WorldValues, IntegerBoundsHold) {
  struct Case {
    std::optional<double> minimum, maximum;
    std::int64_t lo, hi;
  };
  // A missing maximum becomes 1000000. A missing minimum becomes 0, unless the maximum is
  // negative: with a maximum of -5, both ends are -5.
  for (const Case& c : {Case{-10, -5, -10, -5}, Case{std::nullopt, -5, -5, -5}, Case{std::nullopt, 7, 0, 7},
                        Case{5, std::nullopt, 5, 1000000}, Case{std::nullopt, std::nullopt, 0, 1000000}}) {
    for (std::uint64_t ordinal = 0; ordinal < 200; ++ordinal) {
      const std::int64_t value = kind_integer(bounds(c.minimum, c.maximum), 99, seed_of("T", "n", ordinal));
      EXPECT_GE(value, c.lo);
      EXPECT_LE(value, c.hi);
    }
  }
  // A reversed semantic range yields its lower end, held in range.
  EXPECT_EQ(semantic_integer(bounds(5, 3), std::nullopt, std::nullopt, seed_of("T", "n", 1)), 5);
  // Without bounds, a semantic integer runs from 1 to 1000, not from 0 to 1000000 as a plain one
  // does.
  const std::int64_t plain = semantic_integer({}, std::nullopt, std::nullopt, seed_of("T", "n", 1));
  EXPECT_GE(plain, 1);
  EXPECT_LE(plain, 1000);
}

TEST(WorldValues, OpenRangesHaveAShareOfZeroes) {
  int zeroes = 0;
  const std::uint64_t draw = field_draw(42, value_scope_hash("T", "n", "#zeroes#field"));
  for (std::uint64_t ordinal = 0; ordinal < 2000; ++ordinal)
    zeroes += kind_integer({}, draw, seed_of("T", "n", ordinal)) == 0;
  // The field's draw sets how common zeroes are, from none up to a fifth of the records; a draw
  // with unit 0.5 would give about 200 in 2000.
  EXPECT_NEAR(zeroes / 2000.0, 0.2 * unit(draw), 0.03);
}

TEST(WorldValues, DecimalsKeepCentsInRange) {
  for (std::uint64_t ordinal = 0; ordinal < 100; ++ordinal) {
    const auto value = semantic_decimal(bounds(1, 1000), std::nullopt, std::nullopt, seed_of("T", "price", ordinal));
    ASSERT_TRUE(value);
    EXPECT_GE(*value, 1.0);
    EXPECT_LE(*value, 1000.0);
    EXPECT_DOUBLE_EQ(*value, std::round(*value * 100) / 100);
  }
  // As with integers, a negative maximum without a minimum leaves only the maximum itself.
  const auto negative = kind_decimal(bounds(std::nullopt, -2), 0, seed_of("T", "x", 0));
  ASSERT_TRUE(negative);
  EXPECT_EQ(*negative, -2.0);
}

TEST(WorldValues, RankedChoiceFavoursOneCandidatePerField) {
  // With one candidate the index is 0 whatever the draws are.
  EXPECT_EQ(ranked_choice(1, 5, 6), 0u);
  const std::uint64_t ranking = field_draw(42, value_scope_hash("T", "status", "#ranking#field"));
  std::map<std::size_t, int> seen;
  for (std::uint64_t ordinal = 0; ordinal < 1000; ++ordinal)
    ++seen[ranked_choice(5, ranking, seed_of("T", "status", ordinal))];
  EXPECT_EQ(seen.size(), 5u);
  int most = 0;
  for (const auto& [index, times] : seen) most = std::max(most, times);
  // An even choice among five would give each about 200 of the 1000, so more than 300 shows a
  // clear favourite, while the size check above shows that none is shut out.
  EXPECT_GT(most, 300);
}

TEST(WorldValues, FlagsLeanToOneSide) {
  for (const std::uint64_t field : {1ull, 2ull, 3ull, 4ull}) {
    const std::uint64_t draw = field_draw(42, value_scope_hash("T", std::to_string(field), "#flag#field"));
    int truths = 0;
    for (std::uint64_t ordinal = 0; ordinal < 1000; ++ordinal) truths += flag(draw, seed_of("T", "b", ordinal));
    // The lean may go either way, so only the band around an even split is ruled out.
    EXPECT_TRUE(truths < 450 || truths > 550) << truths;
  }
}

TEST(WorldValues, WeightedChoiceSkipsNonPositiveWeights) {
  const std::vector<double> weights{0, -3, 2};
  for (std::uint64_t ordinal = 0; ordinal < 50; ++ordinal)
    EXPECT_EQ(weighted_choice(weights, seed_of("T", "s", ordinal)), 2u);
  const std::vector<double> none{0, 0};
  // When no weight is positive, the choice falls back to index 0, so a caller cannot tell this
  // from a real pick of the first entry.
  EXPECT_EQ(weighted_choice(none, 12345), 0u);
}

TEST(WorldValues, ListsStayShort) {
  for (std::uint64_t ordinal = 0; ordinal < 500; ++ordinal) {
    EXPECT_LE(list_length(false, seed_of("T", "tags", ordinal)), 12u);
  }
}

TEST(WorldValues, LifecycleRanks) {
  // Case and separators do not matter, and "createdOrDeleted" ranks by its first word. A name
  // without a lifecycle word gets no rank, which differs from rank 0.
  for (const auto& [name, rank] :
       std::vector<std::pair<std::string_view, std::optional<int>>>{{"created_at", 0},
                                                                    {"CreatedAt", 0},
                                                                    {"date-created", 0},
                                                                    {"expiresOn", 2},
                                                                    {"updatedAt", 1},
                                                                    {"createdOrDeleted", 0},
                                                                    {"title", std::nullopt}}) {
    EXPECT_EQ(lifecycle_rank(name), rank) << name;
  }
}

TEST(WorldValues, KeysBetweenTextAndJson) {
  const ScalarKind integer{ScalarKind::Integer{}};
  const ScalarKind number{ScalarKind::Number{}};
  const ScalarKind id{ScalarKind::Id{}};
  // Text that does not fit the kind stays a string. Leading zeroes are lost, so "007" becomes 7
  // and would turn back into "7".
  EXPECT_EQ(key_json(integer, "007"), json::Value(7));
  EXPECT_EQ(key_json(integer, "-3"), json::Value(-3));
  EXPECT_EQ(key_json(integer, "7.5"), json::Value("7.5"));
  EXPECT_EQ(key_json(integer, "+"), json::Value("+"));
  EXPECT_EQ(key_json(number, "7.5"), json::Value(7.5));
  EXPECT_EQ(key_json(number, "NaN"), json::Value("NaN"));
  EXPECT_EQ(key_json(id, "7"), json::Value("7"));
  EXPECT_EQ(key_text(json::Value(12)), "12");
  // A whole number in floating form gives the same text as the integer, so 12 and 12.0 name the
  // same key. A boolean has no key text at all.
  EXPECT_EQ(key_text(json::Value(12.0)), "12");
  EXPECT_EQ(key_text(json::Value("a")), "a");
  EXPECT_EQ(key_text(json::Value(true)), std::nullopt);
}

}  // namespace
}  // namespace tarnwhisk::core::world::values
