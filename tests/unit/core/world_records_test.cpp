/*
 * Checks that generated records agree with one another: a record with its key, an order with the
 * user it names, a user's counts with the orders and tags linked to it. The helpers build one
 * small entity graph, and each test fills its own EntityStore from it with a fixed count and seed.
 * Records are reached in two steps, keys() for a type and then get() for one key, so the tests
 * compare fields across types without spelling out generated values.
 */
#include "core/world/store.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

using types::FieldType;

FieldDef scalar(std::string name, ScalarKind kind, std::optional<FieldType> semantic = std::nullopt) {
  return {.spec = {Scalar{.semantic = std::move(semantic), .kind = std::move(kind)}},
          .name = std::move(name),
          .required = true};
}

FieldDef relation(std::string name, Relation to) {
  return {.spec = {Box<Relation>(std::move(to))}, .name = std::move(name), .required = true};
}

EntityType entity(std::string name, const std::string& key, std::vector<FieldDef> fields) {
  EntityType type{.fields = std::move(fields), .name = std::move(name)};
  // The key part reads the field of the same name, so key should be one of the names in fields.
  type.key.push_back({.source = {KeySource::Field{key}}, .field = key});
  return type;
}

// Users with orders (each order names its user) and tags (many to many).
std::shared_ptr<const EntityGraph> shop() {
  auto graph = std::make_shared<EntityGraph>();
  // orders_count and tagCount are plain Integer scalars, yet the store must tie them to the orders
  // and tags relations, whichever way the name is spelled.
  graph->insert(
      entity("User", "username",
             {scalar("username", {ScalarKind::String{}}), scalar("first_name", {ScalarKind::String{}}),
              scalar("last_name", {ScalarKind::String{}}), scalar("name", {ScalarKind::String{}}),
              scalar("country", {ScalarKind::String{}}, FieldType(FieldType::CountryCode{})),
              relation("orders", {.target = "Order", .many = true}), scalar("orders_count", {ScalarKind::Integer{}}),
              relation("tags", {.target = "Tag", .many = true}), scalar("tagCount", {ScalarKind::Integer{}})}));
  // The user relation is carried by the field userId, which is how an order's record comes to hold
  // its owner's key.
  graph->insert(entity("Order", "id",
                       {scalar("id", {ScalarKind::Integer{}}),
                        relation("user", {.target = "User", .carrier = {Carrier::KeyField{"userId"}}}),
                        scalar("country", {ScalarKind::String{}}, FieldType(FieldType::CountryCode{}))}));
  graph->insert(entity("Tag", "id",
                       {scalar("id", {ScalarKind::Integer{}}), relation("users", {.target = "User", .many = true})}));
  return graph;
}

TEST(WorldRecords, RecordsShowTheirKeysAndAreStable) {
  const EntityStore store(shop(), {.count = 20, .seed = 42});
  const std::vector<EntityKey> users = store.keys("User");
  ASSERT_EQ(users.size(), 20u);
  for (const EntityKey& key : users) {
    const auto record = store.get("User", key);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->entity, "User");
    // Wiring derives user names from names, but never the key field.
    EXPECT_EQ(record->fields.at("username"), json::Value(key.parts[0]));
    EXPECT_EQ(record->fields.at("name").as_string(), std::string(record->fields.at("first_name").as_string()) + " " +
                                                         std::string(record->fields.at("last_name").as_string()));
    EXPECT_EQ(record->fields, store.get("User", key)->fields);
  }
  // An unknown key gives an empty result, and so does a type name in the wrong case.
  EXPECT_FALSE(store.get("User", EntityKey{{"nobody"}}));
  EXPECT_FALSE(store.get("user", users[0]));
  // Key parts are text, but id has the Integer kind, so "3" shows up as the JSON number 3.
  EXPECT_EQ(store.get("Order", EntityKey{{"3"}})->fields.at("id"), json::Value(3));
}

TEST(WorldRecords, CountsAndLinksAgree) {
  const EntityStore store(shop(), {.count = 30, .seed = 7});
  std::map<std::string, std::uint64_t> orders_of;
  std::map<std::string, std::string> country_of_user;
  for (const EntityKey& key : store.keys("User")) {
    country_of_user[key.text()] = store.get("User", key)->fields.at("country").as_string();
  }
  for (const EntityKey& key : store.keys("Order")) {
    const auto order = store.get("Order", key);
    const std::string owner(order->fields.at("userId").as_string());
    ++orders_of[owner];
    // A child lives where its owner lives.
    EXPECT_EQ(order->fields.at("country").as_string(), country_of_user.at(owner));
  }
  std::uint64_t total = 0;
  for (const EntityKey& key : store.keys("User")) {
    const auto user = store.get("User", key);
    // The map gives 0 for a user that no order names, so such a user must show an orders_count of
    // 0.
    EXPECT_EQ(user->fields.at("orders_count").to_number<std::uint64_t>(), orders_of[key.text()]) << key.text();
    const auto tags = store.membership_positions("User", key, "Tag");
    EXPECT_EQ(user->fields.at("tagCount").to_number<std::uint64_t>(), tags.size());
    total += orders_of[key.text()];
  }
  // The sum runs over the listed users only, so reaching 30 means that no order is left without
  // one.
  EXPECT_EQ(total, 30u);
}

}  // namespace
}  // namespace tarnwhisk::core::world
