/*
 * Each test parses a small YAML document into a SchemaBook and asks for the effective form of a
 * named schema, which is the node with its allOf members folded in. The smaller documents fix what
 * wins when the node and its members disagree, and in which order properties arrive. The generated
 * ones fix how far and how often references are followed when compositions are deep, wide or
 * repetitive.
 */
#include <gtest/gtest.h>

#include "schemas/operation_table.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas {
namespace {

SchemaBook book_of(std::string_view yaml) { return unwrap(parse_openapi(yaml)).table.schemas; }

// Keeps the order of the node, so comparisons check the order of folding as well as which
// properties arrived.
std::vector<std::string> property_names(const SchemaNode& node) {
  std::vector<std::string> names;
  for (const Property& property : node.properties) names.push_back(property.name);
  return names;
}

std::shared_ptr<const SchemaNode> effective(const SchemaBook& book, std::string name) {
  return book.effective(SchemaRef{SchemaRef::Named{std::move(name)}});
}

TEST(SchemaBook, LooksUpAndHandsOutNodesWithoutComposition) {
  const SchemaBook book = book_of(R"(
openapi: '3.0'
components:
  schemas:
    Pick: {oneOf: [{type: string}]}
)");
  // Pick has a oneOf but no allOf, so nothing is folded. Equal shared pointers mean that the book
  // hands out its stored node, not a copy that looks the same.
  EXPECT_EQ(effective(book, "Pick"), book.get("Pick"));
  EXPECT_EQ(effective(book, "Nope"), nullptr);
  EXPECT_EQ(SchemaBook{}.get("Pick"), nullptr);
}

TEST(SchemaBook, FoldsCompositionsWithTheNodeWinning) {
  const SchemaBook book = book_of(R"(
openapi: '3.0'
components:
  schemas:
    Pet:
      allOf: [{$ref: '#/components/schemas/Pet'}]
      properties: {name: {type: string}}
    A:
      allOf: [{$ref: '#/components/schemas/B'}]
      properties: {a: {type: string}, shared: {type: string}}
    B:
      allOf: [{$ref: '#/components/schemas/A'}]
      properties: {b: {type: string}, shared: {type: integer}}
    Own:
      title: Own
      minLength: 1
      properties: {id: {type: string}}
      allOf:
        - title: Base
          description: from base
          format: uuid
          nullable: true
          minLength: 3
          maxLength: 9
          required: [id, extra]
          properties: {id: {type: integer}, extra: {type: string}}
          x-a: 1
          allOf: [{properties: {nested: {type: string}}, x-a: 2, x-b: 3}]
        - {properties: {later: {type: string}}, description: second}
)");
  // Pet lists itself as a member. The fold must end, give "name" once and leave no allOf in the
  // result that a caller might fold again.
  const auto pet = effective(book, "Pet");
  EXPECT_EQ(property_names(*pet), (std::vector<std::string>{"name"}));
  EXPECT_TRUE(pet->all_of.empty());

  // A and B include each other. A's own properties come first, B adds only "b" because "shared" is
  // already there, and the way back to A adds nothing.
  EXPECT_EQ(property_names(*effective(book, "A")), (std::vector<std::string>{"a", "shared", "b"}));

  const auto own = effective(book, "Own");
  EXPECT_EQ(own->title, "Own");
  // Own has no description, so the first member that offers one fills the gap: "from base" stays
  // and "second" comes too late.
  EXPECT_EQ(own->description, "from base");
  EXPECT_EQ(own->format, "uuid");
  EXPECT_TRUE(own->nullable);
  // Constraints are not merged one by one. Own sets minLength 1, so Base's maxLength 9 stays out,
  // and its format reaches the node but not the constraints.
  EXPECT_EQ(own->constraints.min_length, 1U);
  EXPECT_FALSE(own->constraints.max_length.has_value());
  EXPECT_FALSE(own->constraints.format.has_value());
  // Members fold depth first: Own's properties, Base's, those nested in Base, then those of the
  // second member.
  EXPECT_EQ(property_names(*own), (std::vector<std::string>{"id", "extra", "nested", "later"}));
  // Base's required list counts for the property Base contributes, "extra", but does not make
  // Own's "id" required.
  EXPECT_FALSE(own->properties[0].required);
  EXPECT_TRUE(own->properties[1].required);
  // Base's x-a of 1 is met before the nested 2 and stays; x-b is new and is added.
  ASSERT_EQ(own->extensions.size(), 2U);
  EXPECT_EQ(own->extensions[0].second, json::Value(1));
  EXPECT_EQ(own->extensions[1].first, "x-b");
}

TEST(SchemaBook, ExpandsAtMostEightNamedMembersDeep) {
  std::string yaml = "openapi: '3.0'\ncomponents:\n  schemas:\n";
  for (int i = 1; i <= 10; ++i) {
    yaml += "    C" + std::to_string(i) + ":\n      properties: {p" + std::to_string(i) + ": {type: string}}\n";
    if (i < 10) yaml += "      allOf: [{$ref: '#/components/schemas/C" + std::to_string(i + 1) + "'}]\n";
  }
  const auto first = effective(book_of(yaml), "C1");
  // C1 is the start and eight references are followed from it, C2 to C9, so p10 is missing.
  EXPECT_EQ(property_names(*first), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"}));
}

TEST(SchemaBook, BoundsTheWorkOfWideCompositions) {
  // Nine levels of components, each folding the next forty times over: the folds would grow with the eighth power.
  std::string yaml = "openapi: '3.0'\ncomponents:\n  schemas:\n";
  for (int i = 1; i <= 9; ++i) {
    yaml += "    C" + std::to_string(i) + ":\n      properties: {p" + std::to_string(i) + ": {type: string}}\n";
    yaml += "      allOf: [";
    for (int j = 0; j < 40; ++j)
      yaml += std::string(j ? ", " : "") + "{$ref: '#/components/schemas/C" + std::to_string(i + 1) + "'}";
    yaml += "]\n";
  }
  const auto first = effective(book_of(yaml), "C1");
  // The bound on work must not cost a level: p1 to p9 all arrive. C9 refers to a C10 that is not
  // defined, which adds nothing.
  EXPECT_EQ(first->properties.size(), 9U);
}

TEST(SchemaBook, FoldsAMemberListedThousandsOfTimesInLinearWork) {
  std::string yaml = "openapi: '3.0'\ncomponents:\n  schemas:\n    B:\n      x-b: 1\n      properties: {";
  for (int i = 0; i < 2000; ++i) yaml += (i ? ", p" : "p") + std::to_string(i) + ": {type: string}";
  yaml += "}\n    A:\n      properties: {p7: {type: integer}}\n      allOf: [";
  for (int j = 0; j < 3000; ++j) yaml += std::string(j ? ", " : "") + "{$ref: '#/components/schemas/B'}";
  yaml += "]\n";
  const auto a = effective(book_of(yaml), "A");
  // A's own p7 takes the first place and B's p7 is skipped, so 1 + 1999 properties remain, however
  // often B is listed.
  ASSERT_EQ(a->properties.size(), 2000U);
  EXPECT_EQ(a->properties[0].name, "p7");
  EXPECT_EQ(a->properties[0].schema.form.index(), 0U);
  EXPECT_EQ(a->properties[1].name, "p0");
  EXPECT_EQ(a->properties.back().name, "p1999");
  EXPECT_EQ(a->extensions.size(), 1U);
}

}  // namespace
}  // namespace tarnwhisk::schemas
