/*
 * Checks how OpenAPI component schemas become value specifications: relations, lists, objects,
 * enumerations and scalars. Each fixture test loads a YAML fragment with a set of entity names,
 * then has one component's fields rendered as a compact string, so a whole nested result is
 * compared in one assertion. The describe functions call each other to follow the nesting. Several
 * tests feed in recursive or very large schemas to pin where expansion ends.
 */
#include "schemas/value_spec.h"

#include <gtest/gtest.h>

#include "schemas/operation_table.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::openapi {
namespace {

using core::world::FieldDef;
using core::world::Relation;
using core::world::Scalar;
using core::world::ValueSpec;

// A value specification as a short text: "rel(Person via Pet.owner)", "list(any)", "obj{a:string b:obj{}}".
std::string describe(const ValueSpec& spec);

// Gives the kind's name, followed by "/" and the semantic type if there is one, as in
// "string/Email". A named kind supplies its own text, which is how "any" appears. Bounds and shape
// are left out, so tests of those must look at the Scalar itself. A kind added to the variant
// needs a branch here, since no return follows the last one.
std::string describe_scalar(const Scalar& scalar) {
  std::string text = std::visit(
      []<typename Kind>(const Kind& kind) -> std::string {
        using core::world::ScalarKind;
        if constexpr (std::is_same_v<Kind, ScalarKind::String>) return "string";
        if constexpr (std::is_same_v<Kind, ScalarKind::Integer>) return "integer";
        if constexpr (std::is_same_v<Kind, ScalarKind::Number>) return "number";
        if constexpr (std::is_same_v<Kind, ScalarKind::Boolean>) return "boolean";
        if constexpr (std::is_same_v<Kind, ScalarKind::Id>) return "id";
        if constexpr (std::is_same_v<Kind, ScalarKind::Named>) return kind.name;
      },
      scalar.kind.form);
  if (scalar.semantic) text += "/" + std::string(scalar.semantic->variant_name());
  return text;
}

// Joins the fields in their given order with single spaces, so a change of field order fails a
// test. A nullable field has "?" before its colon, as in "owner?:". Recursing through describe
// makes each rendered field add one colon, which the budget test counts.
std::string describe_fields(const std::vector<FieldDef>& fields) {
  std::string text = "obj{";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    text += (i ? " " : "") + fields[i].name + (fields[i].nullable ? "?" : "") + ":" + describe(fields[i].spec);
  }
  return text + "}";
}

// Tries the forms in turn and recurses into list elements and object fields. Whatever matches none
// of them is rendered as "template".
std::string describe(const ValueSpec& spec) {
  if (const auto* scalar = std::get_if<Scalar>(&spec.form)) return describe_scalar(*scalar);
  if (const auto* values = std::get_if<ValueSpec::Enum>(&spec.form)) {
    std::string text = "enum(";
    for (std::size_t i = 0; i < values->values.size(); ++i) text += (i ? "," : "") + values->values[i];
    return text + ")";
  }
  if (const auto* list = std::get_if<ValueSpec::List>(&spec.form)) return "list(" + describe(*list->element) + ")";
  if (const auto* object = std::get_if<ValueSpec::Object>(&spec.form)) return describe_fields(object->fields);
  // The relation sits in a Box, so the lookup names the Box type and each access dereferences both
  // the pointer and the box.
  if (const auto* relation = std::get_if<core::world::Box<Relation>>(&spec.form)) {
    std::string text = "rel(" + (*relation)->target;
    // The members follow the target and may repeat it: a choice of Cat and Dog has the target Cat
    // and reads "rel(Cat|Cat|Dog".
    for (const std::string& member : (*relation)->members) text += "|" + member;
    return text + " via " + (*relation)->evidence + ((*relation)->many ? " many" : "") + ")";
  }
  return "template";
}

// Holds the parsed schemas and the entity names between the two steps of a test. load has to run
// before fields_of, which looks the component up in the table that load filled.
class ValueSpecTest : public ::testing::Test {
 protected:
  // The fragment is appended below "schemas:", so component names must be indented by four spaces.
  // The entity names decide which references become relations; a reference to any other component
  // is expanded in place.
  void load(std::string_view schemas, std::set<std::string, std::less<>> entities) {
    table_ = unwrap(parse_openapi("openapi: '3.0'\ncomponents:\n  schemas:\n" + std::string(schemas))).table;
    entities_ = std::move(entities);
  }

  // The fields of a component, described as `owner` would have them.
  std::string fields_of(std::string_view component, std::string_view owner = "Owner") const {
    const SpecContext context{table_.schemas, entities_, profile_};
    // Starts empty on each call, so one description does not affect the depth or the repeats seen
    // by the next.
    std::vector<std::string> path;
    const auto node = table_.schemas.effective(SchemaRef{SchemaRef::Named{std::string(component)}});
    return describe_fields(object_fields(node->properties, context, owner, path));
  }

 private:
  OperationTable table_;
  std::set<std::string, std::less<>> entities_;
  profile::DefaultProfile profile_;
};

TEST_F(ValueSpecTest, MakesRelationsForEntityReferences) {
  // Cat and Dog exist only as entity names, which is enough for a relation. Person is also
  // defined, and its nullable flag is what puts "?" on owner. An array of references gives a list
  // whose relation is marked many. In mixed, the plain string alternative is taken over the
  // entity. An unknown reference and an array without items both end in "any".
  load(R"(
    Pet:
      properties:
        owner: {$ref: '#/components/schemas/Person'}
        friends: {type: array, items: {$ref: '#/components/schemas/Person'}}
        pet: {oneOf: [{$ref: '#/components/schemas/Cat'}, {$ref: '#/components/schemas/Dog'}]}
        mixed: {oneOf: [{type: string, format: email}, {$ref: '#/components/schemas/Cat'}]}
        lost: {$ref: '#/components/schemas/Nowhere'}
        bag: {type: array}
    Person: {nullable: true}
)",
       {"Cat", "Dog", "Person"});
  EXPECT_EQ(fields_of("Pet", "Pet"),
            "obj{owner?:rel(Person via Pet.owner) friends:list(rel(Person via Pet.friends many)) "
            "pet:rel(Cat|Cat|Dog via Pet.pet) mixed:string/Email lost:any bag:list(any)}");
}

TEST_F(ValueSpecTest, BoundsObjectExpansion) {
  // With no entities, references expand as objects. Node inside Node comes out empty, which ends
  // the recursion. The deep field shows the depth limit: deep, a, b, c and d are opened, and d is
  // left empty although it has a field e. The inner data, whose name repeats the one above it, is
  // emptied at the second level, long before that limit.
  load(R"(
    Holder:
      properties:
        node: {$ref: '#/components/schemas/Node'}
        deep: {properties: {a: {properties: {b: {properties: {c: {properties: {d: {properties: {e: {type: string}}}}}}}}}}}
        data: {properties: {data: {properties: {x: {type: string}}}}}
    Node:
      properties:
        parent: {$ref: '#/components/schemas/Node'}
)",
       {});
  EXPECT_EQ(fields_of("Holder", "Feed"),
            "obj{node:obj{parent:obj{}} deep:obj{a:obj{b:obj{c:obj{d:obj{}}}}} data:obj{data:obj{}}}");
}

TEST_F(ValueSpecTest, EndsComponentsThatReachThemselvesWithoutAnObjectBetween) {
  // Tree and Choice come back to themselves without passing through an object, so limits on
  // objects alone would not stop them; the repeat becomes "any". Nested does pass through an
  // object on each round, so it unrolls until its third object, which is left empty.
  load(R"(
    Holder:
      properties:
        tree: {$ref: '#/components/schemas/Tree'}
        choice: {$ref: '#/components/schemas/Choice'}
        nested: {$ref: '#/components/schemas/Nested'}
    Tree: {type: array, items: {$ref: '#/components/schemas/Tree'}}
    Choice: {oneOf: [{$ref: '#/components/schemas/Other'}, {type: string}]}
    Other: {anyOf: [{$ref: '#/components/schemas/Choice'}]}
    Nested:
      type: array
      items: {properties: {children: {$ref: '#/components/schemas/Nested'}}}
)",
       {});
  EXPECT_EQ(fields_of("Holder"),
            "obj{tree:list(any) choice:any nested:list(obj{children:list(obj{children:list(obj{})})})}");
}

TEST_F(ValueSpecTest, StopsALongChainOfListsOfComponents) {
  std::string schemas = "    Holder: {properties: {first: {$ref: '#/components/schemas/L0'}}}\n";
  // Each list component refers to the next, so none repeats and a check for cycles finds nothing.
  // Only a limit on the depth of the chain keeps 5000 levels from being followed.
  for (int i = 0; i < 5000; ++i) {
    schemas += fmt::format("    L{}: {{type: array, items: {{$ref: '#/components/schemas/L{}'}}}}\n", i, i + 1);
  }
  load(schemas, {});
  std::string expected = "obj{first:";
  // Expects exactly 64 lists around "any", with as many closing brackets.
  for (int i = 0; i < 64; ++i) expected += "list(";
  expected += "any" + std::string(64, ')') + "}";
  EXPECT_EQ(fields_of("Holder"), expected);
}

TEST_F(ValueSpecTest, StopsMakingFieldsPastItsBudget) {
  // Both components are flat, so no depth limit applies. The size comes from width: 400 references
  // to a component of 400 fields would make 160,000 leaf fields.
  std::string wide = "    Wide: {properties: {";
  std::string leaf = "    Leaf: {properties: {";
  for (int i = 0; i < 400; ++i) {
    wide += fmt::format("{}w{}: {{$ref: '#/components/schemas/Leaf'}}", i ? ", " : "", i);
    leaf += fmt::format("{}l{}: {{type: string}}", i ? ", " : "", i);
  }
  load(wide + "}}\n" + leaf + "}}\n", {});
  const std::string fields = fields_of("Wide");
  // Each field gives one colon. The 400 fields of Wide plus 250 complete leaves of 400 fields make
  // 100,400.
  EXPECT_EQ(std::ranges::count(fields, ':'), 400 + 250 * 400);
  // Once the budget is spent, the remaining fields of Wide are still listed, but their objects are
  // empty. Only the tail is printed on failure, as the full text is huge.
  EXPECT_TRUE(fields.ends_with("w398:obj{} w399:obj{}}")) << fields.substr(fields.size() - 40);
}

TEST_F(ValueSpecTest, MakesScalarsAndEnumerations) {
  load(R"(
    Thing:
      properties:
        size: {type: integer, enum: [1, 2]}
        tier: {type: string, description: 'Possible values are small, medium or large.'}
        stage: {type: integer, description: "The value is always 'beta'", minimum: 3}
        key: {type: string, format: uuid, title: Email}
        email: {}
        emailVerified: {type: boolean}
        responseTime: {type: integer}
        count: {type: integer, format: int64, description: A timestamp in ISO 8601}
        createdAt: {type: string, description: A uri}
        updated: {type: string, description: An ISO 8601 instant}
)",
       {});
  // An enum or a list of values in the description replaces the scalar: size and tier become
  // enumerations. The constant 'beta' cannot be an integer, so stage turns into a string. For key
  // the format uuid beats the title Email. A semantic type that does not suit the kind is dropped:
  // emailVerified stays a plain boolean, and count a plain integer despite its description. For
  // createdAt the name beats the "uri" in its description.
  EXPECT_EQ(fields_of("Thing"),
            "obj{size:enum(1,2) tier:enum(small,medium,large) stage:string/Constant key:string/Uuid email:any/Email "
            "emailVerified:boolean responseTime:integer count:integer createdAt:string/Timestamp "
            "updated:string/Timestamp}");
}

TEST_F(ValueSpecTest, KeepsBoundsAndShapes) {
  load(R"(
    Thing:
      properties:
        status: {type: string, minLength: 2, maxLength: 8, pattern: '^[a-z]+$'}
)",
       {});
  const OperationTable& table =
      unwrap(parse_openapi("openapi: '3.0'\ncomponents: {schemas: {T: {type: integer, minimum: 1, "
                           "maximum: 5}}}"))
          .table;
  const profile::DefaultProfile profile;
  // Calls the scalar step directly, because the rendered text shows neither bounds nor shape. The
  // field name is passed separately from the schema T.
  const ValueSpec spec = scalar_spec(profile, *table.schemas.get("T"), SchemaKind::Integer, "order_status", "T");
  const Scalar& scalar = std::get<Scalar>(spec.form);
  EXPECT_EQ(scalar.constraints.minimum, 1.0);
  EXPECT_EQ(scalar.constraints.maximum, 5.0);
  // The shape is stored as a plain byte, hence the cast. It follows from the last word of
  // order_status, and is set even though the kind is an integer.
  EXPECT_EQ(scalar.shape, static_cast<std::uint8_t>(core::world::TextShape::Token));
  EXPECT_FALSE(scalar.semantic.has_value());
}

}  // namespace
}  // namespace tarnwhisk::schemas::openapi
