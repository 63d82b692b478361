/*
 * Renders templates that call the entity functions against a small world of users and orders, and
 * compares the output with direct calls on the same world. `shop` rebuilds the process-wide world
 * for each test, so no test sees another's writes. Changes cross in both directions: what a
 * template creates is read through the world object, and what the world object updates is read by
 * a template. Refused calls are compared by their error message.
 */
#include "core/world/world.h"
#include "json/writer.h"
#include "tests/unit/template/render.h"

namespace tarnwhisk::templates {
namespace {

using namespace core::world;

// Every field is built as required, so the tests' types have no optional ones.
FieldDef field(std::string name, ValueSpec spec) {
  return {.spec = std::move(spec), .name = std::move(name), .required = true};
}

// Each type is keyed by its own `id` field. Templates pass that key as a string, so the record
// with id 2 is asked for with `key="2"`.
EntityType entity(std::string name, std::vector<FieldDef> fields) {
  EntityType type{.fields = std::move(fields), .name = std::move(name)};
  type.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  return type;
}

// Users own orders; a user's `blurb` is a template that reads the world again.
World& shop() {
  // Installed before any record is read, since the `blurb` field can only be produced by rendering
  // its template.
  install_world_template_renderer();
  EntityGraph graph;
  const ValueSpec integer{Scalar{.kind = {ScalarKind::Integer{}}}};
  graph.insert(
      entity("User", {field("id", integer), field("orders", {Box<Relation>(Relation{.target = "Order", .many = true})}),
                      field("blurb", {ValueSpec::Template{"{{ entity_count(type=\"Order\") }} orders"}})}));
  // The order carries the link in `userId`, while the user's `orders` is the many side of it. That
  // is why a created order names its owner by `userId`.
  graph.insert(entity(
      "Order", {field("id", integer), field("total", integer),
                field("user", {Box<Relation>(Relation{.target = "User", .carrier = {Carrier::KeyField{"userId"}}})})}));
  World& world = *global_world();
  // Drops the records, settings and writes an earlier test left in the shared world.
  world.reset();
  unwrap(world.configure({.seed = 4, .counts = {{"User", 3}, {"Order", 9}}}, "shop.yaml"));
  unwrap(world.add_schema("shop.graphql", Binding{Binding::Rest{}}, std::move(graph)));
  return world;
}

// Types are listed in the order in which the graph received them. An unknown type counts as 0 and
// an unknown key reads as none, so neither is an error here.
TEST(WorldFunctions, ReadTheWorldsRecords) {
  World& world = shop();
  EXPECT_EQ(render(R"({% for t in entity_types() %}{{ t }},{% endfor %} {{ entity_count(type="Order") }})"),
            "User,Order, 9");
  EXPECT_EQ(render(R"({% set u = entity_get(type="User", key="2") %}{{ u.id }})"), "2");
  EXPECT_EQ(render(R"({{ entity_get(type="User", key="77") is none }} {{ entity_count(type="Nobody") }})"), "true 0");
  // A template field reads the world inside the render that asked for its record.
  EXPECT_EQ(render(R"({% set u = entity_get(type="User", key="1") %}{{ u.blurb }})"), "9 orders");

  // The sort text is split at commas, with blanks trimmed and empty parts dropped, so it means
  // `-total`, then `id`. Skipping 1 and taking 2 of 9 leaves records on both sides, hence two
  // times true. The final 4 is the number of members in the page object itself.
  const std::string page =
      render(R"({% set p = entity_list(type="Order", sort=" -total, , id ", skip=1, limit=2.0) %})"
             R"({{ p.records | length }} {{ p.total }} {{ p.hasNext }} {{ p.hasPrevious }} {{ p | length }})");
  EXPECT_EQ(page, "2 9 true true 4");
  // The same query goes straight to the world, because the generated totals, and so the first id,
  // are not written down here.
  const auto sorted = unwrap(world.list("Order", {.sort = {"-total", "id"}, .skip = 1, .limit = 1}));
  EXPECT_EQ(
      render(R"({% set p = entity_list(type="Order", sort="-total,id", skip=1, limit=1) %}{{ p.records[0].id }})"),
      json::to_string(sorted.records.at(0).as_object().at("id")));

  // How many orders a user owns depends on the generated links, so the expected total is asked of
  // the world.
  const auto owned = unwrap(world.related("User", "1", "orders", {}));
  EXPECT_EQ(render(R"({% set p = entity_related(type="User", key="1", field="orders") %}{{ p.total }})"),
            std::to_string(owned.total));
  EXPECT_EQ(render(R"({% set p = entity_list(type="Order", filter={"id": 3}) %}{{ p.records[0].id }})"), "3");
}

TEST(WorldFunctions, WritesAreTheWorlds) {
  World& world = shop();
  EXPECT_EQ(
      render(R"({% set o = entity_create(type="Order", values={"id": 50, "total": 7, "userId": 2}) %}{{ o.total }})"),
      "7");
  EXPECT_EQ(world.get("Order", "50")->as_object().at("total"), json::Value(7));
  // Changed behind the template's back: the next update passes no values, alters nothing and
  // returns the record with its total of 8.
  unwrap(world.update("Order", "50", json::Value(json::Object{{"total", 8}})));
  EXPECT_EQ(render(R"({% set o = entity_update(type="Order", key="50") %}{{ o.total }})"), "8");
  EXPECT_EQ(render(R"({% set o = entity_update(type="Order", key="50", values={"total": 9}) %}{{ o.total }})"), "9");
  // Deleting prints nothing; the brackets make the empty output visible.
  EXPECT_EQ(render(R"([{{ entity_delete(type="Order", key="50") }}])"), "[]");
  EXPECT_FALSE(world.get("Order", "50"));
  // Without values the world fills in the record, key included. The id is 11, not 10, although
  // nine orders are left after the deletion.
  EXPECT_EQ(render(R"({% set o = entity_create(type="Order") %}{{ o.id }})"), "11");
}

TEST(WorldFunctions, RefuseBadArgumentsBeforeTheWorld) {
  World& world = shop();
  // Pairs a template with the whole message it must fail with.
  struct Case {
    std::string_view text, message;
  };
  // The engine's argument errors name the call's place; the functions' own messages stand as they are worded.
  for (const Case& c : {
           Case{R"({{ entity_get(type="User", key=1) }})",
                "Invalid type for the value, expected `string` but got `integer` at line 1 column 4"},
           Case{R"({{ entity_count() }})", "Missing keyword argument `type` at line 1 column 4"},
           Case{R"({{ entity_related(type="User", key="1") }})", "Missing keyword argument `field` at line 1 column 4"},
           Case{R"({{ entity_list(type="Order", filter=[1]) }})",
                "`filter` has to be an object of field to value, got [1]"},
           Case{R"({{ entity_list(type="Order", filter=none) }})",
                "`filter` has to be an object of field to value, got null"},
           Case{R"({{ entity_list(type="Order", sort=["id"]) }})",
                "Invalid type for the value, expected `string` but got `array` at line 1 column 4"},
           Case{R"({{ entity_list(type="Order", skip=-1) }})",
                "Value `-1` is out of range for `u64` at line 1 column 4"},
           Case{R"({{ entity_list(type="Order", limit=2.5) }})",
                "Invalid type for the value, expected `whole number` but got `float` at line 1 column 4"},
           Case{R"({{ entity_create(type="Order", values=3) }})", "`values` has to be an object, got 3"},
           Case{R"({{ entity_list(type="Nobody") }})", "entity_list: Unknown entity `Nobody`"},
           Case{R"({{ entity_related(type="User", key="1", field="blurb") }})",
                "entity_related: `User.blurb` is not a relation"},
           Case{R"({{ entity_update(type="Order", key="99") }})", "entity_update: `Order` with key `99` not found"},
           Case{R"({{ entity_create(type="Order", values={"id": 2}) }})",
                "entity_create: `Order` with key `2` already exists"},
       }) {
    EXPECT_EQ(message_of(c.text), c.message) << c.text;
  }
  // Neither the calls with bad arguments nor those the world itself refused have left a write
  // behind.
  EXPECT_EQ(world.pending_writes(), 0u);

  // With cascading off, deleting a user who still has orders has to fail instead of taking the
  // orders along.
  unwrap(world.configure({.cascade_delete = false}, "strict.yaml"));
  // Going from an order to its user finds someone who surely owns at least one order, whatever the
  // seed linked.
  const auto owner = unwrap(world.related("Order", "1", "user", {}));
  ASSERT_EQ(owner.records.size(), 1u);
  const std::string id = json::to_string(owner.records[0].as_object().at("id"));
  // Only the start is compared, as the rest depends on the generated links.
  EXPECT_THAT(message_of(R"({{ entity_delete(type="User", key=")" + id + R"(") }})"),
              testing::StartsWith("entity_delete: conflict: `User` `" + id + "` still has"));
}

}  // namespace
}  // namespace tarnwhisk::templates
