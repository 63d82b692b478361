// Reading SDL into the schema model, and finding and repairing one-line descriptions with unescaped quotes.

#include "schemas/sdl.h"

#include <gtest/gtest.h>

#include "graphql/parser.h"
#include "schemas/graphql_source.h"

namespace tarnwhisk::schemas {
namespace {

// Goes from the parser straight to the model without read_graphql, so the repair of descriptions
// plays no part in the tests that use it.
ParsedSchema read(std::string_view sdl) {
  auto document = graphql::parse_schema(sdl);
  EXPECT_TRUE(document.has_value()) << document.error().text();
  return sdl::from_document(*document);
}

std::vector<std::string> field_names(const TypeDefinition& type) {
  std::vector<std::string> names;
  for (const auto& field : type.fields) names.push_back(field.name);
  return names;
}

// "[T!]!" and the like, written back from the model.
std::string spelled(const TypeRef& type) {
  // Unwraps from the outside in, so "[T!]!" passes through non-null, list, non-null and name. The
  // wrappers must be tested first: name() looks through them, and "[Post!]!" would otherwise come
  // out as "Post".
  if (type.is_non_null()) return spelled(*type.inner()) + "!";
  if (type.is_list()) return "[" + spelled(*type.inner()) + "]";
  return type.name();
}

TEST(SdlTest, ExtensionsApplyAfterEveryDefinitionInOrder) {
  const auto schema = read(R"(
    extend type User { email: String }
    type User { id: ID! name: String }
    extend type User implements Node { age: Int name: Int }
    interface Node { id: ID! }
    extend type Ghost { seen: Boolean }
    extend union Pet = Dog
    union Pet = Cat
    type Cat { id: ID } type Dog { id: ID }
    extend enum Color { BLUE }
    enum Color { RED }
  )");
  const auto& user = *schema.type("User");
  // The extension with "email" stands before the definition in the text, yet its field follows
  // "id" and "name". Among the extensions the order of the text holds, so "age" comes last.
  EXPECT_EQ(field_names(user), (std::vector<std::string>{"id", "name", "email", "age"}));
  EXPECT_EQ(user.fields[1].type.name(), "String");  // Of repeated fields the first wins.
  ASSERT_EQ(user.interfaces.size(), 1U);
  EXPECT_EQ(user.interfaces[0].name(), "Node");
  EXPECT_EQ(schema.type("Ghost")->kind, TypeKind::Object);  // An extension alone defines its type.
  EXPECT_EQ(field_names(*schema.type("Ghost")), (std::vector<std::string>{"seen"}));
  // Dog is written first, but in an extension, so it comes second after the Cat of the definition.
  ASSERT_EQ(schema.type("Pet")->possible_types.size(), 2U);
  EXPECT_EQ(schema.type("Pet")->possible_types[1].name(), "Dog");
  EXPECT_EQ(schema.type("Color")->enum_values.back().name, "BLUE");
}

TEST(SdlTest, LaterPlainDefinitionReplacesEarlierAndExtensionKeepsKind) {
  const auto schema = read(R"(
    "first" type Item { a: Int }
    "second" type Item { b: Int }
    extend interface Item { c: Int }
  )");
  // The second definition replaces the first completely, so "a" is gone. The extension still adds
  // "c", although it says interface and the type stays an object.
  const auto& item = *schema.type("Item");
  EXPECT_EQ(item.description, "second");
  EXPECT_EQ(item.kind, TypeKind::Object);
  EXPECT_EQ(field_names(item), (std::vector<std::string>{"b", "c"}));
}

TEST(SdlTest, RootsComeFromSchemaDefinitionsElseFromTypeNames) {
  auto schema = read("type Query { a: Int } type Mutation { b: Int }");
  EXPECT_EQ(schema.query_type, "Query");
  EXPECT_EQ(schema.mutation_type, "Mutation");
  // Without a schema definition a root exists only if a type bears its default name.
  EXPECT_FALSE(schema.subscription_type);

  schema = read(R"(
    schema { query: Root mutation: Nope }
    schema { mutation: Change }
    type Root { a: Int } type Query { a: Int } type Mutation { b: Int } enum Subscription { X }
  )");
  // Each root is settled on its own. The later block's mutation replaces Nope, and Change is
  // accepted though no type has that name. No block names a subscription, so that root still falls
  // back to the type name.
  EXPECT_EQ(schema.query_type, "Root");
  EXPECT_EQ(schema.mutation_type, "Change");
  EXPECT_EQ(schema.subscription_type, "Subscription");  // A type of any kind gives the default.
}

TEST(SdlTest, FieldsArgumentsDefaultsAndDeprecation) {
  const auto schema = read(R"(
    type Query {
      "Lists posts." posts(first: Int = 10, tag: String = "new", tag: Int, where: Filter = {a: [1, RED]}): [Post!]!
      old: Int @deprecated
      said: Int @deprecated(reason: "use new") @deprecated(reason: "ignored")
      odd: Int @deprecated(reason: 3)
      plain: Post
    }
    enum Color { RED @deprecated(reason: "no") GREEN }
    input Filter { a: [Int] b: Int = 1 a: String }
    type Post { id: ID }
    directive @cached(ttl: Int = 60) repeatable on FIELD_DEFINITION | OBJECT
  )");
  const auto& query = *schema.type("Query");
  const auto& posts = query.fields[0];
  EXPECT_EQ(posts.description, "Lists posts.");
  EXPECT_EQ(spelled(posts.type), "[Post!]!");
  // The second "tag" is dropped, which leaves first, tag and where; the String type and the
  // default checked below belong to the first "tag".
  ASSERT_EQ(posts.args.size(), 3U);
  // Defaults are kept as SDL text, not as values: the number becomes "10", the string keeps its
  // quotes and the object is written out with its enum value bare.
  EXPECT_EQ(posts.args[0].default_value, "10");
  EXPECT_EQ(posts.args[1].default_value, "\"new\"");
  EXPECT_EQ(spelled(posts.args[1].type), "String");
  EXPECT_EQ(posts.args[2].default_value, "{a: [1, RED]}");

  EXPECT_TRUE(query.field("old")->is_deprecated);
  // A bare @deprecated marks the field but leaves the reason empty. If the directive is repeated
  // the first reason counts, and a reason that is not a string is kept as its text, here "3".
  EXPECT_FALSE(query.field("old")->deprecation_reason);
  EXPECT_EQ(query.field("said")->deprecation_reason, "use new");
  EXPECT_EQ(query.field("odd")->deprecation_reason, "3");
  EXPECT_FALSE(query.field("plain")->is_deprecated);

  const auto& color = *schema.type("Color");
  EXPECT_TRUE(color.enum_values[0].is_deprecated);
  EXPECT_EQ(color.enum_values[0].deprecation_reason, "no");
  EXPECT_FALSE(color.enum_values[1].is_deprecated);

  const auto& filter = *schema.type("Filter");
  // Fields of an input type go to input_fields and leave fields empty. The repeated "a" is
  // dropped, so the first one's "[Int]" stays beside "b".
  ASSERT_EQ(filter.input_fields.size(), 2U);
  EXPECT_EQ(spelled(filter.input_fields[0].type), "[Int]");
  EXPECT_TRUE(filter.fields.empty());

  ASSERT_EQ(schema.directives.size(), 1U);
  EXPECT_EQ(schema.directives[0].locations, (std::vector<std::string>{"FIELD_DEFINITION", "OBJECT"}));
  EXPECT_EQ(schema.directives[0].args[0].default_value, "60");
}

TEST(SdlTest, TypeRefCloneIsDeep) {
  const auto schema = read("type Query { a: [[Post!]]! }");
  const TypeRef& original = schema.type("Query")->fields[0].type;
  const TypeRef copy = original.clone();
  EXPECT_EQ(spelled(copy), "[[Post!]]!");
  EXPECT_EQ(copy.name(), "Post");
  // Equal spelling alone would not show a deep copy. The differing addresses do: the clone has its
  // own inner type and shares none with the original.
  EXPECT_NE(copy.inner(), original.inner());
  EXPECT_TRUE(TypeRef::non_null(TypeRef::non_null(TypeRef::named("A"))).inner()->form().index() == 0);
}

// A text to scan, the text expected back, and the defects expected, each with the faulty line's
// trimmed content and its number counted from one.
struct ScanCase {
  std::string_view text;
  std::string_view repaired;
  std::vector<SdlDefect> defects;
};

TEST(SdlDefectsTest, RepairsOnlyWholeLineDescriptions) {
  const std::vector<ScanCase> cases = {
      {"type A {\n  \"the \"best\" one\"  \n  a: Int\n}\n",
       "type A {\n  \"the \\\"best\\\" one\"\n  a: Int\n}\n",
       {{R"("the "best" one")", 2}}},
      {R"("already \"escaped\"")", R"("already \"escaped\"")", {}},
      {R"("ends in an escaped backslash \\")", R"("ends in an escaped backslash \\")", {}},
      {R"("a \\"b")", R"("a \\\"b")", {{R"("a \\"b")", 1}}},
      {"\"\"\"\nblock \"with\" quotes\n\"\"\"\n\"x\"y\"",
       "\"\"\"\nblock \"with\" quotes\n\"\"\"\n\"x\\\"y\"",
       {{R"("x"y")", 4}}},
      {"\"\"\" one \"line\" block \"\"\"", "\"\"\" one \"line\" block \"\"\"", {}},
      {"type A { \"shares \"a\" line\" a: Int }", "type A { \"shares \"a\" line\" a: Int }", {}},
      {"\r\n\"x\"y\"\r\n", "\n\"x\\\"y\"\n", {{R"("x"y")", 2}}},
      {"\na: Int", "\n\na: Int", {}},
      {"a: Int", "a: Int", {}},
      {"", "", {}},
      {"\n", "\n", {}},
  };
  for (const auto& [text, repaired, defects] : cases) {
    const auto scan = defects::scan(text);
    EXPECT_EQ(scan.repaired, repaired) << text;
    EXPECT_EQ(scan.defects, defects) << text;
  }
}

std::string with_bad_descriptions(int count) {
  std::string sdl = "type Query {\n";
  for (int index = 0; index < count; ++index) sdl += fmt::format("  \"say \"{}\" twice\"\n  f{}: Int\n", index, index);
  return sdl + "}\n";
}

TEST(GraphqlSourceTest, StrictReadingNamesFiveFaultyDescriptions) {
  auto read_error = [](std::string_view text) { return read_graphql(text, false).error().display(); };
  const std::string seven = read_error(with_bad_descriptions(7));
  EXPECT_TRUE(
      seven.starts_with("Invalid GraphQL SDL: 7 malformed description(s)\n  line 2: description contains "
                        "unescaped quotes \u2014 escape them as \\\" or use a \"\"\"block string\"\"\"\n"
                        "    \"say \"0\" twice\"\n  line 4: "))
      << seven;
  EXPECT_NE(seven.find("line 10:"), std::string::npos);
  EXPECT_EQ(seven.find("line 12:"), std::string::npos);
  EXPECT_TRUE(seven.ends_with("\"say \"4\" twice\"\n  ...and 2 more")) << seven;

  // Exactly five faults fit the limit, so the message ends with the fifth and has no closing
  // count.
  const std::string five = read_error(with_bad_descriptions(5));
  EXPECT_TRUE(five.ends_with("\"say \"4\" twice\"")) << five;

  // No description is at fault here, so the parser's own syntax error is reported instead.
  const std::string syntax = read_error("type Query { a: }");
  EXPECT_TRUE(syntax.starts_with("Invalid GraphQL SDL: Syntax error at line 1")) << syntax;
}

TEST(GraphqlSourceTest, LenientReadingRepairsAndReportsEveryLine) {
  auto repaired = read_graphql(with_bad_descriptions(7), true);
  ASSERT_TRUE(repaired.has_value()) << repaired.error().display();
  ASSERT_EQ(repaired->repaired.size(), 7U);
  EXPECT_EQ(repaired->repaired[6], (SdlDefect{"\"say \"6\" twice\"", 14}));
  // The escapes added by the repair are undone by parsing, so the model holds the description with
  // plain quotes.
  EXPECT_EQ(repaired->schema.type("Query")->fields[0].description, "say \"0\" twice");

  auto valid = read_graphql("type Query { a: Int }", true);
  ASSERT_TRUE(valid.has_value());
  EXPECT_TRUE(valid->repaired.empty());

  // Repair reaches only descriptions. A missing type still fails, and the message says "beyond
  // repair", which tells it from the strict reading's.
  const auto beyond = read_graphql("type Query { a: }", true);
  ASSERT_FALSE(beyond.has_value());
  EXPECT_TRUE(beyond.error().display().starts_with("Invalid GraphQL SDL, beyond repair: Syntax error at line 1"))
      << beyond.error().display();
}

}  // namespace
}  // namespace tarnwhisk::schemas
