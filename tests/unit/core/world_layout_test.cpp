/*
 * Builds ownership and membership layouts from fixed seeds and checks the rules that tie their
 * tables together. An ownership scatters the children over positions and gives an owner a run of
 * those positions, so the way from owner to children and the way from child to owner must agree. A
 * membership links choosers to several targets and is followed from the choice back to the
 * chooser. The last test covers which relation fields count as a membership and how one of several
 * member types is picked.
 */
#include <numeric>
#include <set>

#include "core/world/layout.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

// Every child has the owner whose range holds its layout position.
void expect_consistent(const Ownership& ownership, std::uint32_t owners) {
  // Indexed by child, not by position, so a child that falls into two owners' ranges shows up as a
  // count of 2.
  std::vector<int> owned(ownership.order.size(), 0);
  for (std::uint32_t owner = 0; owner < owners; ++owner) {
    const auto [start, end] = ownership.positions_of(owner);
    // The second bound keeps the read inside `order` if a range ends past the last child.
    for (std::uint32_t p = start; p < end && p < ownership.order.size(); ++p) {
      ++owned[ownership.order[p]];
      EXPECT_EQ(ownership.owner_of(ownership.order[p]), owner);
    }
  }
  for (std::uint32_t child = 0; child < owned.size(); ++child) {
    // A child in no range must report no owner; the root of a self-owning type is such a child.
    if (owned[child] == 0) EXPECT_EQ(ownership.owner_of(child), std::nullopt);
    EXPECT_LE(owned[child], 1);
  }
}

TEST(WorldLayout, OwnersHoldRunsOfScatteredChildren) {
  const Ownership ownership = Ownership::build(42, "Order", "User", "user", 120, 40);
  std::vector<std::uint32_t> sorted = ownership.order;
  std::ranges::sort(sorted);
  std::vector<std::uint32_t> all(120);
  std::iota(all.begin(), all.end(), 0u);
  EXPECT_EQ(sorted, all);
  // The unshuffled order would pass the permutation check above, so the scattering is checked on
  // its own.
  EXPECT_NE(ownership.order, all);
  for (std::uint32_t c = 0; c < 120; ++c) EXPECT_EQ(ownership.order[ownership.inverse[c]], c);
  expect_consistent(ownership, 40);
  // `expect_consistent` accepts children without an owner, so full coverage needs its own check.
  for (std::uint32_t child = 0; child < 120; ++child) EXPECT_TRUE(ownership.owner_of(child));
}

TEST(WorldLayout, EmptySidesOwnNothing) {
  const Ownership no_children = Ownership::build(42, "Order", "User", "user", 0, 5);
  EXPECT_TRUE(no_children.order.empty());
  EXPECT_EQ(no_children.positions_of(3), (std::pair<std::uint32_t, std::uint32_t>{0, 0}));
  const Ownership no_owners = Ownership::build(42, "Order", "User", "user", 5, 0);
  for (std::uint32_t child = 0; child < 5; ++child) EXPECT_EQ(no_owners.owner_of(child), std::nullopt);
}

TEST(WorldLayout, SelfOwnershipIsAForest) {
  const Ownership one = Ownership::build(42, "Node", "Node", "parent", 1, 1);
  EXPECT_EQ(std::get<Cut::Levels>(one.cut.form).levels, (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(one.owner_of(0), std::nullopt);

  const Ownership two = Ownership::build(42, "Node", "Node", "parent", 2, 2);
  // Position 0 holds the root, whichever node number the shuffle put there.
  const std::uint32_t root = two.order[0];
  EXPECT_EQ(two.owner_of(root), std::nullopt);
  EXPECT_EQ(two.owner_of(two.order[1]), root);

  const Ownership ten = Ownership::build(7, "Node", "Node", "parent", 10, 10);
  const auto& levels = std::get<Cut::Levels>(ten.cut.form).levels;
  // The entries are level bounds: the first level ends at 1, which leaves room for one root, and
  // the last ends at the node count, 10.
  EXPECT_EQ(levels[1], 1u);
  EXPECT_EQ(levels.back(), 10u);
  expect_consistent(ten, 10);
  // Following owners always ends at the one root, never in a cycle.
  for (std::uint32_t node = 0; node < 10; ++node) {
    std::optional<std::uint32_t> at = node;
    int steps = 0;
    while (const auto up = ten.owner_of(*at)) {
      at = up;
      // A path without a cycle through 10 nodes has at most 9 steps. A tenth step fails the
      // assertion, which leaves the test instead of looping forever.
      ASSERT_LT(++steps, 10);
    }
    EXPECT_EQ(*at, ten.order[0]);
  }
}

TEST(WorldLayout, MembershipsAgreeBothWays) {
  std::vector<std::uint64_t> ordinals(60);
  std::iota(ordinals.begin(), ordinals.end(), 0u);
  const Membership membership = Membership::build(42, "Tag", "User", 30, ordinals);
  ASSERT_EQ(membership.choices.size(), 60u);
  std::size_t links = 0;
  for (std::uint32_t chooser = 0; chooser < 60; ++chooser) {
    const auto& picked = membership.choices[chooser];
    EXPECT_TRUE(std::ranges::is_sorted(picked));
    // The picks stay at 24 or fewer although 30 tags are on offer.
    EXPECT_LE(picked.size(), 24u);
    for (const std::uint32_t tag : picked) {
      // Must stop the test on failure, because `tag` is the index into `chosen_by` on the next
      // line.
      ASSERT_LT(tag, 30u);
      EXPECT_NE(std::ranges::find(membership.chosen_by[tag], chooser), membership.chosen_by[tag].end());
    }
    links += picked.size();
  }
  EXPECT_GT(links, 30u);
  EXPECT_EQ(Membership::build(42, "Tag", "User", 0, ordinals).choices[5], std::vector<std::uint32_t>{});
  // With one target a chooser picks nothing or target 0 once. Looping over the member of the
  // returned object keeps that whole object alive until the loop ends.
  for (const auto& picked : Membership::build(42, "Tag", "User", 1, ordinals).choices) {
    EXPECT_TRUE(picked.empty() || picked == std::vector<std::uint32_t>{0});
  }
}

TEST(WorldLayout, MembershipAndMemberChoice) {
  const auto to_one = [](std::string name, std::string target) {
    return FieldDef{.spec = {Box<Relation>(Relation{.target = std::move(target)})}, .name = std::move(name)};
  };
  const auto to_many = [](std::string name, std::string target) {
    return FieldDef{.spec = {Box<Relation>(Relation{.target = std::move(target), .many = true})},
                    .name = std::move(name)};
  };
  EXPECT_TRUE(is_membership({to_many("tags", "Tag")}, "Tag"));
  // A to-one field beside the list, aimed at the same target, is enough to rule out a membership.
  EXPECT_FALSE(is_membership({to_many("tags", "Tag"), to_one("main", "Tag")}, "Tag"));
  EXPECT_FALSE(is_membership({to_one("user", "User")}, "User"));
  EXPECT_FALSE(is_membership({}, "Tag"));

  const Relation single{.members = {"User"}, .target = "Owner"};
  EXPECT_EQ(chosen_member(1, "Doc", 5, "owner", single), "User");
  const Relation three{.members = {"User", "Team", "Bot"}, .target = "Owner"};
  std::set<std::string_view> seen;
  // Sixty ordinals must reach all three members between them, while repeating a call with the same
  // arguments must give the same member.
  for (std::uint64_t ordinal = 0; ordinal < 60; ++ordinal) {
    seen.insert(chosen_member(1, "Doc", ordinal, "owner", three));
    EXPECT_EQ(chosen_member(1, "Doc", ordinal, "owner", three), chosen_member(1, "Doc", ordinal, "owner", three));
  }
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
}  // namespace tarnwhisk::core::world
