/*
 * Checks the rules that tie the names in an API description to entity types. Words from paths are
 * made singular and flattened, then matched to entity names; schemas are followed to the entity
 * they stand for; and paths are matched to the key parts and relations of known types. Results are
 * mostly compared as short strings. Several expectations pin down odd but harmless outcomes,
 * because the rules work on spelling and know no vocabulary.
 */
#include "schemas/naming.h"

#include <gtest/gtest.h>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas {
namespace {

using core::world::EntityType;

SchemaBook book_of(std::string_view yaml) { return unwrap(parse_openapi(yaml)).table.schemas; }

SchemaRef named(std::string name) { return {SchemaRef::Named{std::move(name)}}; }

// Flattens a target into one line: the name, each candidate after a bar, the property it was
// reached through, and whether it is a list. A list of users under `data` reads "User via data
// many".
std::string target_text(const std::optional<Target>& target) {
  if (!target) return "none";
  std::string text = target->name;
  for (const std::string& candidate : target->candidates) text += " |" + candidate;
  if (target->via) text += " via " + *target->via;
  if (target->many) text += " many";
  return text;
}

TEST(Naming, MakesPathWordsSingular) {
  // The rules look at lower-case endings: "ies" becomes "y", "es" goes after endings such as "ss",
  // "x" and "ch", and otherwise a final "s" goes unless it follows another "s" or is the whole
  // word. Hence "status" loses its "s", "quizzes" keeps both letters z, and "USERS" is left alone.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"categories", "category"},
      {"addresses", "address"},
      {"boxes", "box"},
      {"branches", "branch"},
      {"users", "user"},
      {"address", "address"},
      {"s", "s"},
      {"status", "statu"},
      {"quizzes", "quizz"},
      {"Users", "User"},
      {"USERS", "USERS"},
      {"ies", "y"},
      {"ches", "ch"},
      {"ss", "ss"},
      {"as", "a"},
      {"", ""},
  };
  for (const auto& [word, singular] : cases) EXPECT_EQ(singular_of(word), singular) << word;
}

TEST(Naming, MatchesWordsToEntityNames) {
  // Flattening keeps ASCII letters and digits, in lower case. Hyphen, underscore and the accented
  // letter drop out, and a word made of separators alone becomes empty.
  EXPECT_EQ(flatten("user-Profile_2é"), "userprofile2");
  EXPECT_EQ(flatten("__"), "");
  const std::set<std::string, std::less<>> names = {"BlogPost", "User"};
  // Names are compared flattened, also in the singular, so "blog_posts" reaches `BlogPost`. A
  // compound word may match by its last part: "owner_user" finds `User`, whereas "owner" finds
  // nothing.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"user", "User"},           {"users", "User"},        {"USER", "User"},       {"Users", "User"},
      {"blog_posts", "BlogPost"}, {"blogPost", "BlogPost"}, {"owner_user", "User"}, {"owner", ""},
  };
  for (const auto& [word, name] : cases) EXPECT_EQ(matching_entity(names, word).value_or(""), name) << word;
  // Both "_" and "-" flatten to nothing and therefore count as equal.
  EXPECT_EQ(matching_entity({"_", "A"}, "-").value_or("none"), "_");
}

TEST(Naming, FindsTheEntityASchemaStandsFor) {
  const SchemaBook book = book_of(R"(
openapi: '3.0'
components:
  schemas:
    User: {type: object}
    Team: {type: object}
    Users: {type: array, items: {$ref: '#/components/schemas/User'}}
    Either: {oneOf: [{$ref: '#/components/schemas/User'}, {$ref: '#/components/schemas/Team'}]}
    Mixed: {oneOf: [{$ref: '#/components/schemas/User'}, {type: string}]}
    Page:
      properties:
        data: {type: array, items: {$ref: '#/components/schemas/User'}}
        total: {type: number}
    Two:
      properties:
        a: {$ref: '#/components/schemas/User'}
        b: {$ref: '#/components/schemas/Team'}
    Deep:
      properties:
        outer: {properties: {user: {$ref: '#/components/schemas/User'}}}
    Wrapped: {type: array, properties: {data: {$ref: '#/components/schemas/User'}}}
)");
  // Only these two names count as entities, so wrappers such as `Page` must be looked through
  // rather than taken as targets themselves.
  const NamePredicate is_entity = [](std::string_view name) { return name == "User" || name == "Team"; };
  // Alternatives work when all of them are entities; the first becomes the target and all are
  // candidates, while one string among them spoils `Mixed`. A wrapper needs exactly one property
  // leading to an entity, found one level down: `Two` is ambiguous and `Deep` nests too far.
  // `Wrapped` says it is an array but has no items, so its property does not help.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"User", "User"},
      {"Users", "User many"},
      {"Either", "User |User |Team"},
      {"Mixed", "none"},
      {"Page", "User via data many"},
      {"Two", "none"},
      {"Deep", "none"},
      {"Wrapped", "none"},
      {"Absent", "none"},
  };
  for (const auto& [schema, target] : cases) {
    EXPECT_EQ(target_text(target_of(book, named(std::string(schema)), is_entity)), target) << schema;
  }
}

EntityType keyed(std::string name, std::vector<core::world::KeyPart> key) {
  EntityType type;
  type.name = std::move(name);
  type.key = std::move(key);
  return type;
}

TEST(Naming, FindsTypesByItemPathAndParentsByNestedPath) {
  using core::world::KeySource;
  // `Team` has a key of two parts, and its first parameter is the one `Org` uses. `Me` is keyed by
  // a field rather than a path parameter.
  std::vector<EntityType> types;
  types.push_back(keyed("Org", {{KeySource{KeySource::Param{"orgId"}}, "id"}}));
  types.push_back(keyed("Me", {{KeySource{KeySource::Field{"me"}}, "me"}}));
  types.push_back(
      keyed("Team", {{KeySource{KeySource::Param{"orgId"}}, "org"}, {KeySource{KeySource::Param{"teamId"}}, "id"}}));

  std::vector<std::string> found;
  for (const EntityType& type : entity_at_item_path(types, Segment{Segment::Param{"orgId"}}))
    found.push_back(type.name);
  // One matching key part is enough, so `Team` is found by `orgId` as well, and results keep the
  // order of the types.
  EXPECT_EQ(found, (std::vector<std::string>{"Org", "Team"}));
  // A literal segment matches a key part that is a field of that name.
  EXPECT_EQ(std::ranges::distance(entity_at_item_path(types, Segment{Segment::Literal{"me"}})), 1);

  core::world::Relation members;
  members.target = "Member";
  members.carrier = {core::world::Carrier::Linked{"orgId"}};
  // Gives `Org` a list field whose items are relations to `Member`, linked by `orgId`. The parent
  // lookup below needs all three: the target, the linking parameter and the field.
  types[0].fields.push_back({core::world::ValueSpec{core::world::ValueSpec::List{
                                 core::world::ValueSpec{core::world::Box<core::world::Relation>(members)}}},
                             "members", true, true});
  const std::vector<Segment> nested = {
      {Segment::Literal{"orgs"}}, {Segment::Param{"orgId"}}, {Segment::Literal{"members"}}};
  const auto parent = subresource_parent(types, nested, "Member");
  ASSERT_TRUE(parent.has_value());
  EXPECT_EQ(parent->parent->name, "Org");
  EXPECT_EQ(parent->param, "orgId");
  EXPECT_EQ(parent->field, "members");

  // Each refusal breaks one condition of the match: the relation's target, the name of the
  // parameter, the literal at the end of the path, and the parameter before it, which is cut off
  // by keeping just the last segment.
  EXPECT_FALSE(subresource_parent(types, nested, "Team").has_value());
  const std::vector<Segment> other_param = {{Segment::Param{"id"}}, {Segment::Literal{"members"}}};
  EXPECT_FALSE(subresource_parent(types, other_param, "Member").has_value());
  const std::vector<Segment> ends_in_param = {{Segment::Literal{"members"}}, {Segment::Param{"orgId"}}};
  EXPECT_FALSE(subresource_parent(types, ends_in_param, "Member").has_value());
  EXPECT_FALSE(subresource_parent(types, std::span(nested).last(1), "Member").has_value());
}

}  // namespace
}  // namespace tarnwhisk::schemas
