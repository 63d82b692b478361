/*
 * Checks how an entity store links generated records: the keys written into a child, the layouts
 * behind them and the clean-up of links in incoming bodies. The tests build a small graph of
 * types, hand it to a store and compare answers reached by different routes, such as the key in a
 * child's fields, `owner_key` and the owner's range in the layout. Positions returned by the store
 * index the `keys` of the matching census, which is what lets the routes be compared. The last
 * test reads one layout from several threads at once.
 */
#include <thread>

#include "core/world/store.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

FieldDef scalar(std::string name, ScalarKind kind) {
  return {.spec = {Scalar{.kind = std::move(kind)}}, .name = std::move(name), .required = true};
}

FieldDef relation(std::string name, Relation to, bool nullable = false) {
  return {.spec = {Box<Relation>(std::move(to))}, .name = std::move(name), .nullable = nullable};
}

// The key comes from a field named `id` even when `fields` declares none, as in `entity("User",
// {})`. The key part names its source by text and needs no such field here.
EntityType entity(std::string name, std::vector<FieldDef> fields) {
  EntityType type{.fields = std::move(fields), .name = std::move(name)};
  type.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  return type;
}

std::shared_ptr<const EntityGraph> graph_of(std::vector<EntityType> types) {
  auto graph = std::make_shared<EntityGraph>();
  // Inserting a second type of the same name replaces the first, so the names in one list must
  // differ.
  for (EntityType& type : types) graph->insert(std::move(type));
  return graph;
}

json::Object object_of(std::string_view text) { return unwrap(json::parse(text)).as_object(); }

TEST(WorldLinks, KeyTextsSplitByTheTypesKey) {
  EntityType pair = entity("Pair", {});
  // Gives the type a second key part, taken from a parameter, so its key text has to be split in
  // two.
  pair.key.push_back({.source = {KeySource::Param{"b"}}, .field = "b"});
  const auto graph = graph_of({pair, entity("User", {})});
  // The split follows the number of key parts, not the number of slashes: with two parts, "a/b/c"
  // gives "a" and the rest, "b/c". A text with too few pieces gives a shorter key, and one-part or
  // unknown types keep the text whole.
  EXPECT_EQ(entity_key_of(*graph, "Pair", "a/b/c"), (EntityKey{{"a", "b/c"}}));
  EXPECT_EQ(entity_key_of(*graph, "Pair", "a"), (EntityKey{{"a"}}));
  EXPECT_EQ(entity_key_of(*graph, "User", "a/b"), (EntityKey{{"a/b"}}));
  EXPECT_EQ(entity_key_of(*graph, "Nobody", "a/b"), (EntityKey{{"a/b"}}));
}

TEST(WorldLinks, GeneratedChildrenLinkTheirOwners) {
  const auto graph = graph_of({
      entity("User", {scalar("id", {ScalarKind::Integer{}})}),
      entity("Order", {scalar("id", {ScalarKind::Integer{}}),
                       relation("user", {.target = "User", .carrier = {Carrier::KeyField{"userId"}}})}),
  });
  const EntityStore store(graph, {.seed = 3});
  const EntityType& order = *graph->find("Order");
  const Census& orders = *store.census("Order");
  std::map<std::string, int> children;
  for (const EntityKey& key : orders.keys) {
    const Slot& slot = *orders.slot(key);
    // Starts empty for each order, so what it holds afterwards was put there by `write_links`
    // alone.
    json::Object fields;
    store.write_links(order, slot.ordinal, true, slot.position, fields);
    ASSERT_TRUE(fields.contains("userId"));
    // The link takes the type of the owner's `id`, an integer, although entity keys hold text. The
    // number is turned back into text below to compare the two.
    ASSERT_TRUE(fields["userId"].is_int64());
    const auto owner = store.owner_key("Order", slot.position, "user", "User");
    ASSERT_TRUE(owner);
    EXPECT_EQ(std::to_string(fields["userId"].as_int64()), owner->text());
    ++children[owner->text()];
  }
  // Each owner's range holds exactly the children that name it.
  const auto layout = store.ownership("Order", "User", "user");
  // These compare the returned handles, not the contents: asking again gives the same layout
  // object, and another relation name does not.
  EXPECT_EQ(layout, store.ownership("Order", "User", "user"));
  EXPECT_NE(layout, store.ownership("Order", "User", "buyer"));
  const Census& users = *store.census("User");
  for (std::uint32_t u = 0; u < users.keys.size(); ++u) {
    const auto [start, end] = layout->positions_of(u);
    // `operator[]` yields 0 for a user that no order named, which must then match an empty range.
    EXPECT_EQ(static_cast<int>(end - start), children[users.keys[u].text()]);
  }
}

TEST(WorldLinks, UnderivedLinksFollowTheCarrier) {
  const auto graph = graph_of({
      entity("User", {}),
      entity("Order", {relation("inline", {.target = "User"}),
                       relation("keyed", {.target = "User", .carrier = {Carrier::KeyField{"keyedId"}}}),
                       relation("linked", {.target = "User", .carrier = {Carrier::Linked{"x"}}}),
                       relation("maybe", {.target = "User", .carrier = {Carrier::Linked{"x"}}}, true)}),
  });
  // With no users there is no owner to link to, so the outcome rests on the carrier and on whether
  // the field may be null.
  const EntityStore store(graph, {.counts = {{"User", 0}}});
  json::Object fields;
  store.write_links(*graph->find("Order"), 0, true, 0, fields);
  // The inline relation becomes null though it is not nullable, while the key field and the linked
  // relation are left out. The nullable linked relation is written as null.
  EXPECT_EQ(fields, object_of(R"({"inline": null, "maybe": null})"));
}

TEST(WorldLinks, IncomingBodiesAreNormalised) {
  // `sellerId` is a declared field of its own beside the relation `seller`, so it must not be
  // taken for another spelling of that link.
  const auto graph = graph_of({
      entity("User", {scalar("id", {ScalarKind::Integer{}})}),
      entity("Order", {relation("user", {.target = "User"}),
                       relation("buyer", {.target = "User", .carrier = {Carrier::KeyField{"buyerRef"}}}),
                       relation("seller", {.target = "User"}), scalar("sellerId", {ScalarKind::String{}})}),
  });
  const EntityStore store(graph, {});
  const EntityType& order = *graph->find("Order");
  struct Case {
    std::string_view body, expected;
  };
  // An embedded object shrinks to its key, and "7" becomes 7 because the user's `id` is an
  // integer. `user_id` moves to `user`, and `buyer` or `buyerId` to the carrier's `buyerRef`. A
  // body that already has `buyerRef` keeps both entries, and an object without an id or a value
  // such as `true` stays as it came.
  for (const Case& c : {
           Case{R"({"user": {"id": 7, "name": "x"}})", R"({"user": 7})"},
           Case{R"({"note": 1, "user_id": "7", "last": 2})", R"({"note": 1, "last": 2, "user": 7})"},
           Case{R"({"buyer": {"id": "9"}})", R"({"buyerRef": 9})"},
           Case{R"({"buyerRef": 4, "buyer": {"id": 5}})", R"({"buyerRef": 4, "buyer": {"id": 5}})"},
           Case{R"({"buyer": {"name": "x"}, "buyerId": 3})", R"({"buyer": {"name": "x"}, "buyerRef": 3})"},
           Case{R"({"sellerId": "2"})", R"({"sellerId": "2"})"},
           Case{R"({"user": true})", R"({"user": true})"},
       }) {
    json::Object body = object_of(c.body);
    // Rewrites `body` in place, so each case needs a freshly parsed object.
    store.read_links(order, body);
    EXPECT_EQ(json::Value(body), unwrap(json::parse(c.expected))) << c.body;
  }
}

TEST(WorldLinks, MembershipsSeenFromBothSides) {
  const auto graph = graph_of({
      entity("Tag", {relation("users", {.target = "User", .many = true})}),
      entity("User", {relation("tags", {.target = "Tag", .many = true})}),
  });
  const EntityStore store(graph, {.count = 30, .seed = 5});
  const Census& users = *store.census("User");
  const Census& tags = *store.census("Tag");
  std::size_t links = 0;
  for (std::uint32_t u = 0; u < users.keys.size(); ++u) {
    // The results are positions in the tag census, not keys, hence the lookup in `tags.keys`.
    for (const std::uint32_t t : store.membership_positions("User", users.keys[u], "Tag")) {
      ++links;
      EXPECT_TRUE(store.shares_membership("Tag", tags.keys[t], "User", users.keys[u]));
      const auto back = store.membership_positions("Tag", tags.keys[t], "User");
      // A binary search needs ascending positions, so this relies on the order of the returned
      // list as well as on its contents.
      EXPECT_TRUE(std::ranges::binary_search(back, u));
    }
  }
  // Without a single link the loops above would pass without checking anything.
  EXPECT_GT(links, 0u);
  EXPECT_TRUE(store.membership_positions("User", EntityKey{{"nobody"}}, "Tag").empty());
}

TEST(WorldLinks, LayoutsBuildOnceUnderConcurrentReaders) {
  const auto graph = graph_of({entity("User", {}), entity("Order", {relation("user", {.target = "User"})})});
  const EntityStore store(graph, {.seed = 11});
  std::vector<std::thread> readers;
  // Sized before the threads start: each thread assigns its own element and nothing reallocates,
  // so the readers need no lock.
  std::vector<std::vector<std::uint32_t>> seen(4);
  for (int i = 0; i < 4; ++i) {
    // `i` is captured by value because the loop changes it while the threads run.
    readers.emplace_back([&, i] { seen[i] = store.ownership("Order", "User", "user")->order; });
  }
  for (std::thread& reader : readers) reader.join();
  for (const auto& order : seen) EXPECT_EQ(order, seen[0]);
}

}  // namespace
}  // namespace tarnwhisk::core::world
