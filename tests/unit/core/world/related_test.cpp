/*
 * Checks that relations read the same from both ends after records are created, changed and
 * deleted. Each test generates a small store from a graph and a fixed seed, takes links or lists
 * from it, applies mutations and compares again. A to-one link is read from the child with
 * link_key, a list from the parent with related, and the two must describe the same pairs.
 * Expected values come from the generated data itself and are not written out, so tests that need
 * a certain shape first search or assert for it.
 */
#include "core/world/query.h"
#include "core/world/store.h"
#include "tests/unit/core/world/graphs.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

using testing::entity;
using testing::relation;
using testing::scalar;
using testing::scanned_dependents;

// Takes the types by value and moves each into the graph, which is shared as const from then on.
std::shared_ptr<const EntityGraph> graph_of(std::vector<EntityType> types) {
  auto graph = std::make_shared<EntityGraph>();
  for (EntityType& type : types) graph->insert(std::move(type));
  return graph;
}

// Users own orders through `Order.user`; users and tags are grouped with each other.
std::shared_ptr<const EntityGraph> shop() {
  // Order declares no userId field here, only the link carried by that name, and the tests set the
  // link by writing userId. Tags and users list each other without a carrier on either side.
  return graph_of({
      entity("User", {scalar("id", {ScalarKind::Integer{}}), relation("orders", {.target = "Order", .many = true}),
                      scalar("orderCount", {ScalarKind::Integer{}}), relation("tags", {.target = "Tag", .many = true}),
                      scalar("tagCount", {ScalarKind::Integer{}})}),
      entity("Order", {scalar("id", {ScalarKind::Integer{}}), scalar("total", {ScalarKind::Integer{}}),
                       relation("user", {.target = "User", .carrier = {Carrier::KeyField{"userId"}}})}),
      entity("Tag", {scalar("id", {ScalarKind::Integer{}}), relation("users", {.target = "User", .many = true})}),
  });
}

json::Value body(std::string_view text) { return unwrap(json::parse(text)); }

// Keeps the order of the page, which some callers compare exactly.
std::vector<EntityKey> keys_of(const PageResult& page) {
  std::vector<EntityKey> keys;
  for (const Record& record : page.records) keys.push_back(record.key);
  return keys;
}

// Unwraps the result, so it suits only lookups that must succeed; refusals are tested on
// store.related itself.
std::vector<EntityKey> related_keys(const EntityStore& store, std::string_view type, const EntityKey& key,
                                    std::string_view field, const Selection& selection = {}) {
  return keys_of(unwrap(store.related(type, key, field, selection)));
}

// Only for graphs from shop(), since Order and its user field are dereferenced without a check.
// Empty when the order is gone, unlinked or linked to a missing user.
std::optional<std::pair<std::string, EntityKey>> order_owner(const EntityStore& store, const EntityKey& order) {
  const FieldDef& link = *store.graph().find("Order")->field("user");
  return store.link_key("Order", order, link, *link.spec.relation());
}

// Every owner, generated or created, lists exactly the live orders that link to it, once each and in key order, and
// counts them and its tags.
void expect_both_ends_agree(const EntityStore& store) {
  // Built from the child side alone, so that it is independent of the lists it is compared with.
  // The owner's key is enough as an index because Order.user can name only a User.
  std::map<EntityKey, std::vector<EntityKey>> children;
  for (const EntityKey& order : store.keys("Order")) {
    if (const auto owner = order_owner(store, order)) children[owner->second].push_back(order);
  }
  for (const EntityKey& user : store.keys("User")) {
    std::vector<EntityKey> listed = related_keys(store, "User", user, "orders");
    // Indexing adds an empty list for a user without orders, whose own list must then be empty
    // too.
    std::vector<EntityKey> expected = children[user];
    // Generated children come in key order, then written ones; compare as sets and check nothing repeats.
    std::ranges::sort(listed);
    std::ranges::sort(expected);
    EXPECT_EQ(listed, expected) << user.text();
    // Sorting put equal keys side by side, so a repeated order shows up as an adjacent pair.
    EXPECT_EQ(std::ranges::adjacent_find(listed), listed.end()) << user.text();
    // The counts are fields of the user record and must follow each write, just as the lists do.
    EXPECT_EQ(store.get("User", user)->fields.at("orderCount"), json::Value(expected.size())) << user.text();
    EXPECT_EQ(store.get("User", user)->fields.at("tagCount"),
              json::Value(related_keys(store, "User", user, "tags").size()))
        << user.text();
    // Compared without sorting, so the order of the scan, by type, field and key, is part of the
    // check.
    EXPECT_EQ(store.dependents_of("User", user), scanned_dependents(store, "User", user)) << user.text();
  }
}

TEST(WorldRelated, BothEndsAgreeThroughRandomWrites) {
  EntityStore store(shop(), {.count = 15, .seed = 21, .cascade = true});
  expect_both_ends_agree(store);
  // A fixed start makes each run apply the same 60 writes, so a failure can be repeated.
  std::uint64_t draw = 17;
  for (int step = 0; step < 60; ++step) {
    // A linear congruential step that wraps modulo 2^64. Its low bits repeat after short periods,
    // so the choices below are cut from high bits.
    draw = draw * 6364136223846793005ull + 1442695040888963407ull;
    // Keys run a little past the 15 generated records, to 16 for users and 18 for orders, so some
    // writes name records that may not exist.
    const std::string user = std::to_string(1 + (draw >> 33) % 16);
    const std::string order = std::to_string(1 + (draw >> 45) % 18);
    switch ((draw >> 59) % 7) {
      case 0:
        // Results are ignored on purpose: a write may be refused, and both ends must agree either
        // way.
        std::ignore = store.apply("Order", {Mutation::Update{EntityKey{{order}}, body(R"({"userId": )" + user + "}")}});
        break;
      case 1: std::ignore = store.apply("Order", {Mutation::Create{body(R"({"userId": )" + user + "}")}}); break;
      case 2:
        std::ignore = store.apply("Order", {Mutation::Update{EntityKey{{order}}, body(R"({"userId": null})")}});
        break;
      case 3:
        std::ignore = store.apply("Order", {Mutation::Update{EntityKey{{order}}, body(R"({"total": 1})")}});
        break;
      // The id may already be taken, may belong to a deleted order or may be new.
      case 4: std::ignore = store.apply("Order", {Mutation::Create{body(R"({"id": )" + order + "}")}}); break;
      case 5: std::ignore = store.apply("User", {Mutation::Create{body("{}")}}); break;
      // The key drawn for orders serves for users as well, so a delete can hit an owner, not just
      // a child.
      default: std::ignore = store.apply((draw & 1) ? "Order" : "User", {Mutation::Delete{EntityKey{{order}}}}); break;
    }
    expect_both_ends_agree(store);
  }
}

TEST(WorldRelated, AWrittenLinkAloneDecides) {
  EntityStore store(shop(), {.count = 6, .seed = 3, .cascade = true});
  const EntityKey order{{"2"}};
  const auto owner = order_owner(store, order);
  ASSERT_TRUE(owner);
  // The target record and the link key are two ways to the same user and must agree.
  EXPECT_EQ(store
                .relation_target("Order", order, *store.graph().find("Order")->field("user"),
                                 *store.graph().find("Order")->field("user")->spec.relation())
                ->key,
            owner->second);

  // Unlinked, or linked to no record: no owner, and deleting the former owner leaves the order alone.
  for (const std::string_view patch : {R"({"userId": null})", R"({"userId": 999})"}) {
    // Only six users exist, so 999 names none. It is accepted as a value but counts as no owner,
    // just like null.
    unwrap(store.apply("Order", {Mutation::Update{order, body(patch)}}));
    EXPECT_FALSE(order_owner(store, order)) << patch;
    EXPECT_EQ(std::ranges::count(related_keys(store, "User", owner->second, "orders"), order), 0) << patch;
  }
  // The former owner was kept from before the patches. Were the old link still in force, this
  // cascading delete would take the order with it.
  unwrap(store.apply("User", {Mutation::Delete{owner->second}}));
  EXPECT_TRUE(store.get("Order", order));
}

TEST(WorldRelated, AUnionLinkKeepsItsChosenMember) {
  const auto graph = graph_of({
      entity("Tag", {scalar("id", {ScalarKind::Integer{}})}),
      entity("User", {scalar("id", {ScalarKind::Integer{}})}),
      entity("Note", {scalar("id", {ScalarKind::Integer{}}), scalar("text", {ScalarKind::String{}}),
                      relation("about", {.members = {"Tag", "User"}, .target = "Subject"})}),
  });
  EntityStore store(graph, {.count = 40, .seed = 8});
  const FieldDef& about = *graph->find("Note")->field("about");
  const Census& notes = *store.census("Note");
  int checked = 0;
  for (const EntityKey& note : notes.keys) {
    // Taken before the edit, as the pair of member type and key that must survive it.
    const auto before = store.link_key("Note", note, about, *about.spec.relation());
    if (!before) continue;
    // Both types hold the key, so only the chosen member keeps the link where it was.
    unwrap(store.apply("Note", {Mutation::Update{note, body(R"({"text": "edited"})")}}));
    EXPECT_EQ(store.link_key("Note", note, about, *about.spec.relation()), before) << note.text();
    // Only links to User, the second member, tell a kept choice from a fallback to the first one.
    checked += before->first == "User";
  }
  // Without at least one such note the loop would have proved nothing.
  EXPECT_GT(checked, 0);
}

TEST(WorldRelated, RefusesWhatIsNoRelation) {
  const EntityStore store(shop(), {.count = 3});
  const EntityKey one{{"1"}};
  // The type is checked first, then the field, then whether the field is a relation; the wording
  // is part of the check.
  EXPECT_EQ(error_of(store.related("Nobody", one, "orders", {})), "Unknown entity `Nobody`");
  EXPECT_EQ(error_of(store.related("User", one, "friends", {})), "`User` has no field `friends`");
  EXPECT_EQ(error_of(store.related("User", one, "orderCount", {})), "`User.orderCount` is not a relation");
  // A key that names no record is no error.
  EXPECT_TRUE(related_keys(store, "User", EntityKey{{"77"}}, "orders").empty());
  EXPECT_TRUE(related_keys(store, "Order", EntityKey{{"77"}}, "user").empty());
}

TEST(WorldRelated, ToOnePagesHoldTheTargetUntilItsSourceIsDeleted) {
  EntityStore store(shop(), {.count = 6, .seed = 5, .cascade = true});
  const EntityKey order{{"4"}};
  const auto owner = order_owner(store, order);
  ASSERT_TRUE(owner);
  EXPECT_EQ(related_keys(store, "Order", order, "user"), std::vector{owner->second});
  // Offset 1 skips the only target, so the page is empty while the total still counts it.
  const PageResult page = unwrap(store.related("Order", order, "user", {.page = {Page::Offset{1, 5}}}));
  EXPECT_TRUE(page.records.empty());
  EXPECT_EQ(page.total, 1u);
  // No user has id -1, so a selection filters a to-one target just as it does a list.
  const Selection none = EntityQuery{.filter = body(R"({"id": -1})").as_object()}.to_selection();
  EXPECT_TRUE(related_keys(store, "Order", order, "user", none).empty());

  unwrap(store.apply("Order", {Mutation::Delete{order}}));
  // A deleted source gives an empty page and not an error, which the unwrap in related_keys relies
  // on.
  EXPECT_TRUE(related_keys(store, "Order", order, "user").empty());
}

TEST(WorldRelated, MembershipsListEachRecordOnce) {
  EntityStore store(shop(), {.count = 20, .seed = 6, .cascade = true});
  const Census& users = *store.census("User");
  EntityKey user;
  std::vector<EntityKey> tags;
  // Stops at the first user with tags and leaves that user and its tags in the variables above.
  for (const EntityKey& candidate : users.keys) {
    tags = related_keys(store, "User", candidate, "tags");
    user = candidate;
    if (!tags.empty()) break;
  }
  // Guards front() and back() below, which need at least one tag.
  ASSERT_FALSE(tags.empty());
  for (const EntityKey& tag : tags) {
    EXPECT_EQ(std::ranges::count(related_keys(store, "Tag", tag, "users"), user), 1) << tag.text();
  }

  // A tag deleted and made again under its key is listed once; a deleted user's memberships are empty.
  unwrap(store.apply("Tag", {Mutation::Delete{tags.front()}}));
  EXPECT_EQ(std::ranges::count(related_keys(store, "User", user, "tags"), tags.front()), 0);
  // The key text goes into the JSON without quotes, which makes it the integer that id expects.
  unwrap(store.apply("Tag", {Mutation::Create{body(R"({"id": )" + tags.front().text() + "}")}}));
  EXPECT_EQ(std::ranges::count(related_keys(store, "User", user, "tags"), tags.front()), 1);
  unwrap(store.apply("User", {Mutation::Delete{user}}));
  EXPECT_TRUE(related_keys(store, "User", user, "tags").empty());

  // Sorted and paged like any list.
  const Selection sorted = EntityQuery{.sort = {"-id"}, .limit = 2}.to_selection();
  // The deleted user no longer counts here, so the page may hold fewer than two records, and then
  // the loop compares nothing.
  const auto page = unwrap(store.related("Tag", tags.back(), "users", sorted));
  EXPECT_LE(page.records.size(), 2u);
  for (std::size_t i = 1; i < page.records.size(); ++i) {
    // Strictly falling ids prove the descending order and also that no record appears twice.
    EXPECT_GT(page.records[i - 1].fields.at("id").as_int64(), page.records[i].fields.at("id").as_int64());
  }
}

TEST(WorldRelated, WithoutABackFieldOnlyDeletionMovesAChild) {
  // Player has no field that names its team, so nothing written to a player can move it to another
  // one.
  const auto graph = graph_of({
      entity("Team", {scalar("id", {ScalarKind::Integer{}}), relation("players", {.target = "Player", .many = true}),
                      scalar("playerCount", {ScalarKind::Integer{}})}),
      entity("Player", {scalar("id", {ScalarKind::Integer{}}), scalar("name", {ScalarKind::String{}})}),
  });
  EntityStore store(graph, {.count = 10, .seed = 4});
  const Census& teams = *store.census("Team");
  for (const EntityKey& team : teams.keys) {
    const std::vector<EntityKey> players = related_keys(store, "Team", team, "players");
    // One player is renamed and another deleted, so a team needs two.
    if (players.size() < 2) continue;
    unwrap(store.apply("Player", {Mutation::Update{players[0], body(R"({"name": "Renamed"})")}}));
    unwrap(store.apply("Player", {Mutation::Delete{players[1]}}));
    std::vector<EntityKey> expected = players;
    // The rest must keep its order: players 3, 5 and 8 become 3 and 8.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(related_keys(store, "Team", team, "players"), expected);
    EXPECT_EQ(store.get("Team", team)->fields.at("playerCount"), json::Value(expected.size()));
    // One fitting team is enough; the failure below is reached only if the seed deals no team two
    // players.
    return;
  }
  FAIL() << "no team with two players";
}

}  // namespace
}  // namespace tarnwhisk::core::world
