/*
 * Pins down how the entity model behaves as plain data: replacing and merging types, copying
 * nested specs, and showing, comparing and hashing keys. Types are found by exact name and keep
 * their place when replaced, whereas `absorb` merges field by field and lets a relation win over
 * plain text. The small builders at the top make the types and fields that the tests combine.
 */
#include "core/world/model.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

FieldDef text_field(std::string name) {
  return {.spec = {Scalar{.kind = {ScalarKind::String{}}}}, .name = std::move(name)};
}

FieldDef relation_field(std::string name, std::string target, bool listed) {
  ValueSpec spec{Box<Relation>(Relation{.target = std::move(target)})};
  // The old spec is moved into the new list before the assignment replaces it, so wrapping a spec
  // in itself is sound here.
  if (listed) spec = ValueSpec{ValueSpec::List{Box<ValueSpec>(std::move(spec))}};
  return {.spec = std::move(spec), .name = std::move(name)};
}

EntityType type_of(std::string name, std::vector<FieldDef> fields) {
  return {.fields = std::move(fields), .name = std::move(name)};
}

std::vector<std::string> field_names(const EntityType& type) {
  std::vector<std::string> names;
  for (const FieldDef& field : type.fields) names.push_back(field.name);
  return names;
}

TEST(WorldModel, InsertReplacesInPlace) {
  EntityGraph graph;
  graph.insert(type_of("User", {text_field("name")}));
  graph.insert(type_of("Order", {}));
  graph.insert(type_of("User", {text_field("email")}));
  ASSERT_EQ(graph.types.size(), 2u);
  EXPECT_EQ(graph.types[0].name, "User");
  // `insert` swaps the whole type and merges nothing: `name` is gone and `email` is the first
  // field, while `User` keeps index 0.
  EXPECT_EQ(graph.find("User")->fields[0].name, "email");
  EXPECT_TRUE(graph.contains("Order"));
  EXPECT_FALSE(graph.contains("user"));
  EXPECT_EQ(graph.find("user"), nullptr);
}

TEST(WorldModel, AbsorbKeepsRelationsAndAppendsNewFields) {
  EntityType first = type_of("Order", {text_field("owner"), text_field("total")});
  // The incoming relation takes over the plain `owner` in place at index 0, `total` survives
  // although the other type lacks it, and `note` goes to the end.
  first.absorb(type_of("Order", {relation_field("owner", "User", true), text_field("note")}));
  EXPECT_EQ(field_names(first), (std::vector<std::string>{"owner", "total", "note"}));
  // `relation()` looks through the list wrapper, since this `owner` is a list of relations.
  ASSERT_NE(first.fields[0].spec.relation(), nullptr);
  EXPECT_EQ(first.fields[0].spec.relation()->target, "User");

  EntityType relation_first = type_of("Order", {relation_field("owner", "User", false)});
  relation_first.absorb(type_of("Order", {text_field("owner")}));
  // The other way round, plain text arriving later does not displace a relation.
  EXPECT_NE(relation_first.fields[0].spec.relation(), nullptr);

  EntityType counted = type_of("Order", {});
  EntityType later = type_of("Order", {});
  // `counted` has neither value set, so it takes both from the type it absorbs.
  later.count = 5;
  later.source_name = "Order";
  counted.absorb(later);
  EXPECT_EQ(counted.count, 5u);
  EXPECT_EQ(counted.source_name, "Order");
}

TEST(WorldModel, CopiesAreDeep) {
  const FieldDef listed = relation_field("tags", "Tag", true);
  FieldDef copy = listed;
  // Writes through the copy's nested boxes; if copies shared what a box holds, the original would
  // read "Label" as well.
  std::get<Box<Relation>>(std::get<ValueSpec::List>(copy.spec.form).element->form)->target = "Label";
  EXPECT_EQ(listed.spec.relation()->target, "Tag");
  EXPECT_EQ(copy.spec.relation()->target, "Label");
}

TEST(WorldModel, KeysShowTheirPartsJoined) {
  EXPECT_EQ((EntityKey{{"a", "b"}}).text(), "a/b");
  EXPECT_EQ((EntityKey{{"a/b"}}).text(), "a/b");
  EXPECT_EQ(EntityKey{}.text(), "");
  // Two keys can show the same text and still differ, so the text alone does not identify a key.
  EXPECT_NE((EntityKey{{"a", "b"}}), (EntityKey{{"a/b"}}));
  // The hash must mark where parts end, as hashing the joined letters would give both keys the
  // value for "ab".
  EXPECT_NE(EntityKeyHash{}(EntityKey{{"a", "b"}}), EntityKeyHash{}(EntityKey{{"ab"}}));
}

TEST(WorldModel, CandidatesAreMembersOrTheTarget) {
  // Without members the target is the one candidate; once members are listed, the target drops out
  // and their order is kept.
  Relation single{.target = "User"};
  EXPECT_EQ(single.candidates(), std::vector<std::string_view>{"User"});
  Relation either{.members = {"User", "Tag"}, .target = "Owner"};
  EXPECT_EQ(either.candidates(), (std::vector<std::string_view>{"User", "Tag"}));
}

}  // namespace
}  // namespace tarnwhisk::core::world
