// Entity types, keys, relations and value specs inferred from GraphQL schemas.

#include "schemas/graphql_entities.h"

#include <gtest/gtest.h>

#include "graphql/parser.h"
#include "schemas/scalar_spec.h"
#include "schemas/sdl.h"

namespace tarnwhisk::schemas {
namespace {

namespace world = core::world;

// The error text is streamed only when the expectation fails, so `document.error()` is not called
// on a schema that parsed.
ParsedSchema read(std::string_view sdl) {
  auto document = graphql::parse_schema(sdl);
  EXPECT_TRUE(document.has_value()) << document.error().text();
  return sdl::from_document(*document);
}

std::string describe(const world::ValueSpec& spec);

// Custom scalars print under their own name, so `DateTime` stays "DateTime". Each alternative
// needs its own branch, because no fallback follows the last one.
std::string describe(const world::ScalarKind& kind) {
  return std::visit(
      []<typename Kind>(const Kind& form) -> std::string {
        if constexpr (std::is_same_v<Kind, world::ScalarKind::String>) return "String";
        if constexpr (std::is_same_v<Kind, world::ScalarKind::Integer>) return "Integer";
        if constexpr (std::is_same_v<Kind, world::ScalarKind::Number>) return "Number";
        if constexpr (std::is_same_v<Kind, world::ScalarKind::Boolean>) return "Boolean";
        if constexpr (std::is_same_v<Kind, world::ScalarKind::Id>) return "Id";
        if constexpr (std::is_same_v<Kind, world::ScalarKind::Named>) return form.name;
      },
      kind.form);
}

// A spec in a few characters: "Integer", "[->Post*]", "{a:String b:{}}", "enum(A,B)", "=>Post(Connection/Edge/Info)".
std::string describe(const world::ValueSpec& spec) {
  // Lists and objects call `describe` again on their inner specs, so one string shows the whole
  // nesting. Nullability, evidence and text shape are not printed; the tests that care about them
  // read the fields directly.
  return std::visit(
      []<typename Form>(const Form& form) -> std::string {
        if constexpr (std::is_same_v<Form, world::Scalar>) {
          std::string text = describe(form.kind);
          // The semantic type follows a colon, so an ID recognised as a UUID prints "Id:Uuid", and
          // a scalar without one prints the bare kind.
          if (form.semantic) text += ":" + std::string(form.semantic->variant_name());
          return text;
        } else if constexpr (std::is_same_v<Form, world::ValueSpec::Enum>) {
          return fmt::format("enum({})", fmt::join(form.values, ","));
        } else if constexpr (std::is_same_v<Form, world::ValueSpec::List>) {
          return "[" + describe(*form.element) + "]";
        } else if constexpr (std::is_same_v<Form, world::ValueSpec::Object>) {
          std::vector<std::string> fields;
          for (const auto& field : form.fields) fields.push_back(field.name + ":" + describe(field.spec));
          // The doubled braces print literal ones around the placeholder. An object without fields
          // therefore prints "{}", which is how the tests recognise where embedding was cut off.
          return fmt::format("{{{}}}", fmt::join(fields, " "));
        } else if constexpr (std::is_same_v<Form, world::Box<world::Relation>>) {
          const world::Relation& relation = *form;
          std::string text = "->" + relation.target;
          // A connection replaces the plain arrow text and keeps the names of its three types, so
          // a paged relation cannot be mistaken for an inline one to the same target.
          if (const auto* connection = std::get_if<world::Carrier::Connection>(&relation.carrier.form)) {
            text = fmt::format("=>{}({}/{}/{})", relation.target, connection->shape.connection, connection->shape.edge,
                               connection->shape.page_info);
          }
          if (!relation.members.empty()) text += fmt::format("<{}>", fmt::join(relation.members, ","));
          // The star comes from the relation's own `many` flag, not from a list around it:
          // `[User!]!` prints "[->User*]", while a connection prints a star without brackets.
          return relation.many ? text + "*" : text;
        } else {
          return "template";
        }
      },
      spec.form);
}

// Keeps the order of `graph.types`, so comparing with a literal vector checks the sorting as well
// as the contents.
std::vector<std::string> names(const world::EntityGraph& graph) {
  std::vector<std::string> result;
  for (const auto& type : graph.types) result.push_back(type.name);
  return result;
}

// Two tests share this schema and compare complete results, so adding a type or a field here can
// change both. `Address` refers to itself through `home`, and `Address`, `Geo`, `Place`, `Area`,
// `Region` form a chain one type longer than embedding follows.
constexpr std::string_view kBlog = R"(
  type Query { user(id: ID!): User posts(first: Int, after: String): PostConnection! node(id: ID!): Node }
  type Mutation { addPost(title: String!): Post }
  interface Node { id: ID! }
  type User implements Node {
    id: ID!
    name: String
    posts(first: Int, after: String, orderBy: String): PostConnection!
    friends: [User!]!
    best: User
    pinned: Content
    avatar(size: Int): String
    stats(first: Int): Stats
    address: Address
    tags: [String]
    role: Role!
    version: Int
  }
  type Post { uuid: ID! title: String author: User! }
  type Photo implements Node { url: String }
  type Note { ids: [ID] text: String }
  type __Hidden { id: ID }
  type PostConnection { edges: [PostEdge] pageInfo: PageInfo }
  type PostEdge { node: Post! cursor: String! }
  type PageInfo { hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }
  union Content = Post | Photo
  type Stats { views: Int }
  type Address { street: String home: Address owner: User geo: Geo }
  type Geo { lat: Float place: Place }
  type Place { name: String area: Area }
  type Area { code: String region: Region }
  type Region { name: String }
  enum Role { ADMIN MEMBER @deprecated }
)";

TEST(GraphqlEntitiesTest, EntityTypesAndKeys) {
  const auto graph = entities::to_entity_graph(read(kBlog));
  // In byte order; roots, connection types, "__" types and types without identity stay out.
  EXPECT_EQ(names(graph), (std::vector<std::string>{"Note", "Photo", "Post", "User"}));
  // Expects a key of exactly one part whose source is a field of the same name. `find` is
  // dereferenced unchecked, so pass only names that the graph holds.
  const auto key_of = [&](std::string_view name) {
    const auto& key = graph.find(name)->key;
    EXPECT_EQ(key.size(), 1U);
    EXPECT_EQ(std::get<world::KeySource::Field>(key[0].source.form).name, key[0].field);
    return key[0].field;
  };
  EXPECT_EQ(key_of("User"), "id");
  // `Post` has no field called `id`; its single field of type `ID` becomes the key.
  EXPECT_EQ(key_of("Post"), "uuid");
  EXPECT_EQ(key_of("Photo"), "id");  // Through the Node interface, without a field of its own.
  EXPECT_EQ(key_of("Note"), "id");   // A list of IDs identifies the type but cannot be its key.
  const auto& user = *graph.find("User");
  EXPECT_EQ(user.key_origin, "User");
  EXPECT_EQ(user.key_origin_kind, 0);
  EXPECT_EQ(user.source_name, "User");
  EXPECT_FALSE(user.count);
}

TEST(GraphqlEntitiesTest, FieldSpecsOfAnEntity) {
  const auto graph = entities::to_entity_graph(read(kBlog));
  const auto& user = *graph.find("User");
  // Pairs in a vector rather than a map, so the comparison also catches a changed field order and
  // a field that should have been dropped, such as `avatar`.
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& field : user.fields) fields.emplace_back(field.name, describe(field.spec));
  // In `address`, `home` is empty because `Address` is already being expanded, and `region` is
  // empty because four objects are already open around it. `owner` stays a relation, as `User` is
  // an entity. The members of `Content` come out sorted although the union names `Post` first.
  // `name` is a Name in `User` but a Sentence in `Place`, so the field name alone does not settle
  // the semantic type.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"id", "Id:Uuid"},
      {"name", "String:Name"},
      {"posts", "=>Post(PostConnection/PostEdge/PageInfo)*"},
      {"friends", "[->User*]"},
      {"best", "->User"},
      {"pinned", "->Content<Photo,Post>"},
      // `avatar` takes an argument that is not for paging; `stats` is kept.
      {"stats", "{views:Integer}"},
      {"address",
       "{street:String home:{} owner:->User geo:{lat:Number place:{name:String:Sentence area:{code:String "
       "region:{}}}}}"},
      {"tags", "[String]"},
      {"role", "enum(ADMIN,MEMBER)"},
      {"version", "Integer"},
  };
  EXPECT_EQ(fields, expected);

  const auto* friends = user.field("friends");
  // The outer `!` of `[User!]!` makes the field required and not nullable; `best: User` has none
  // and is nullable.
  EXPECT_TRUE(friends->required);
  EXPECT_FALSE(friends->nullable);
  EXPECT_TRUE(user.field("best")->nullable);
  const world::Relation& posts = *user.field("posts")->spec.relation();
  EXPECT_EQ(posts.evidence, "User.posts");
  EXPECT_EQ(posts.evidence_kind, 1);
  EXPECT_FLOAT_EQ(posts.confidence, 0.9F);
  const world::Relation& best = *user.field("best")->spec.relation();
  EXPECT_EQ(best.evidence, "User.best");
  EXPECT_EQ(best.evidence_kind, 0);
  EXPECT_TRUE(std::holds_alternative<world::Carrier::Inline>(best.carrier.form));

  // A relation inside an embedded object names the embedded type as its owner.
  const auto& address = std::get<world::ValueSpec::Object>(user.field("address")->spec.form);
  // Embedded fields keep their declaration order: `street` is 0, `home` 1 and `owner` 2. Inserting
  // a field before `owner` in the schema shifts this index.
  EXPECT_EQ(address.fields[2].spec.relation()->evidence, "Address.owner");
}

TEST(GraphqlEntitiesTest, ConnectionsNeedEveryPartOfTheirShape) {
  // Builds a schema from a fixed entity, a complete page info type and the types under test, then
  // returns each detected connection as "connection>edge>node>page info".
  const auto facts_of = [](std::string_view extra) {
    // Braces of the fixed part are doubled because `fmt::format` reads single ones as
    // placeholders. `extra` is an argument and is not scanned, so callers write ordinary braces.
    const auto parsed = read(fmt::format(R"(
      type Item {{ id: ID }}
      type Info {{ hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }}
      {}
    )",
                                         extra));
    std::vector<std::string> found;
    for (const auto& connection : SchemaFacts::of(parsed).connections.detected) {
      found.push_back(connection.connection + ">" + connection.edge + ">" + connection.node + ">" +
                      connection.page_info);
    }
    return found;
  };
  using Found = std::vector<std::string>;
  // Non-null marks are ignored here, the node may itself be a list, and a cursor of type `ID`
  // counts.
  EXPECT_EQ(facts_of("type C { edges: [E!]! pageInfo: Info } type E { node: [Item] cursor: ID }"),
            (Found{"C>E>Item>Info"}));
  // The cases that find nothing each break one part: `edges` is no list, the edge has no `cursor`,
  // `pageInfo` is absent, the page info type lacks `endCursor`, or the edge type is not declared.
  EXPECT_EQ(facts_of("type C { edges: E pageInfo: Info! } type E { node: Item cursor: ID }"), Found{});
  EXPECT_EQ(facts_of("type C { edges: [E] pageInfo: Info } type E { node: Item }"), Found{});
  EXPECT_EQ(facts_of("type C { edges: [E] } type E { node: Item cursor: ID }"), Found{});
  EXPECT_EQ(facts_of("type C { edges: [E] pageInfo: P } type E { node: Item cursor: ID } type P { hasNextPage: "
                     "Boolean hasPreviousPage: Boolean startCursor: String }"),
            Found{});
  EXPECT_EQ(facts_of("type C { edges: [Missing] pageInfo: Info }"), Found{});
  // `Other` has no identity, yet both connections are found: detection does not ask whether the
  // node is an entity. A list of lists of edges also counts, and the result is sorted, since `B`
  // is declared before `A`.
  EXPECT_EQ(facts_of("type B { edges: [E] pageInfo: Info } type A { edges: [[E]] pageInfo: Info } "
                     "type E { node: Other cursor: ID } type Other { x: Int }"),
            (Found{"A>E>Other>Info", "B>E>Other>Info"}));
}

TEST(GraphqlEntitiesTest, ConnectionOfNonEntitiesIsEmbedded) {
  const auto graph = entities::to_entity_graph(read(R"(
    type Shop { id: ID! reviews: ReviewConnection }
    type ReviewConnection { edges: [ReviewEdge] pageInfo: PageInfo! }
    type ReviewEdge { node: Review cursor: String }
    type Review { stars: Int }
    type PageInfo { hasNextPage: Boolean hasPreviousPage: Boolean startCursor: String endCursor: String }
  )"));
  EXPECT_EQ(names(graph), std::vector<std::string>{"Shop"});
  // `Review` has no identity, so there is no entity to relate to, and the connection is spelled
  // out as an ordinary object, with its edges and page info included.
  EXPECT_EQ(describe(graph.find("Shop")->field("reviews")->spec),
            "{edges:[{node:{stars:Integer} cursor:String}] pageInfo:{hasNextPage:Boolean hasPreviousPage:Boolean "
            "startCursor:String endCursor:String}}");
}

TEST(GraphqlEntitiesTest, AbstractTypes) {
  const auto parsed = read(R"(
    interface Animal { name: String }
    type Dog implements Animal { id: ID! name: String }
    type Cat implements Animal & Pet { id: ID! name: String }
    type Rock implements Animal { name: String }
    interface Pet { name: String }
    union Thing = Rock | Shape
    union Odd = Cat | Cat | Dog
    type Shape { sides: Int }
    union Nothing
    type Zoo { id: ID animals: [Animal!] thing: Thing odd: Odd nothing: Nothing }
  )");
  const SchemaFacts facts = SchemaFacts::of(parsed);
  // `Rock` implements `Animal` too but has no identity, so it is left out.
  EXPECT_EQ(entities::concrete_members(parsed, facts.objects, "Animal"), (std::vector<std::string>{"Cat", "Dog"}));
  // `Cat` appears twice in the union and once in the result.
  EXPECT_EQ(entities::concrete_members(parsed, facts.objects, "Odd"), (std::vector<std::string>{"Cat", "Dog"}));
  EXPECT_EQ(entities::concrete_members(parsed, facts.objects, "Thing"), std::vector<std::string>{});
  // A concrete type has no members, not even itself.
  EXPECT_EQ(entities::concrete_members(parsed, facts.objects, "Dog"), std::vector<std::string>{});
  const auto graph = entities::to_entity_graph(parsed);
  const auto& zoo = *graph.find("Zoo");
  EXPECT_EQ(describe(zoo.field("animals")->spec), "[->Animal<Cat,Dog>*]");
  EXPECT_EQ(describe(zoo.field("thing")->spec),
            "{name:String:Sentence}");  // A union of non-entities is its first member.
  // A union without members has no first one to embed, so the spec falls back to a scalar named
  // after the type.
  EXPECT_EQ(describe(zoo.field("nothing")->spec), "Nothing");
}

TEST(GraphqlEntitiesTest, EmbeddingStopsAtCyclesAndDepth) {
  const auto parsed = read(R"(
    type A { b: B n: Int } type B { a: A }
    type D1 { d: D2 } type D2 { d: D3 } type D3 { d: D4 } type D4 { d: D5 } type D5 { x: Int }
  )");
  const SchemaFacts facts = SchemaFacts::of(parsed);
  // Holds the types being expanded. The calls below share it, so each must remove what it added; a
  // leftover `A` would make a later expansion of `A` stop at once.
  std::vector<std::string> visiting;
  // `A` opens and lists `b`; `B` opens and lists `a`, which is already being expanded and ends as
  // "{}". Back in `A`, `n` is still listed.
  EXPECT_EQ(describe(entities::embedded_spec(parsed, "A", facts.objects, facts.connections, visiting)),
            "{b:{a:{}} n:Integer}");
  // `D1` to `D4` are listed and `D5` is cut to an empty object, so its field `x` does not appear.
  EXPECT_EQ(describe(entities::embedded_spec(parsed, "D1", facts.objects, facts.connections, visiting)),
            "{d:{d:{d:{d:{}}}}}");
  EXPECT_TRUE(visiting.empty());
  // A name that is not declared, or one that is not an enum as in the next check, yields a plain
  // string spec.
  EXPECT_EQ(describe(entities::embedded_spec(parsed, "Missing", facts.objects, facts.connections, visiting)), "String");
  EXPECT_EQ(describe(entities::enum_spec(parsed, "A")), "String");
}

// A root with `fields` fields of the first of ten types of forty fields each, every field of the next type: a full
// expansion would need 40^4 fields a field.
std::string wide_schema(int fields) {
  // The `id` makes `Root` an entity that the graph holds. The `T` types have none, so they are
  // embedded rather than related.
  std::string sdl = "type Root { id: ID! ";
  for (int field = 0; field < fields; ++field) sdl += fmt::format("f{}: T0 ", field);
  sdl += "}\n";
  for (int type = 0; type < 10; ++type) {
    sdl += fmt::format("type T{} {{ ", type);
    // The last type names `T10`, which is not declared; the depth limit ends each expansion at
    // `T4`, well before that.
    for (int field = 0; field < 40; ++field) sdl += fmt::format("f{}: T{} ", field, type + 1);
    sdl += "}\n";
  }
  return sdl;
}

// Counts the fields inside embedded objects at every depth, but not the entity's own. Lists and
// relations are not entered; `wide_schema` makes neither.
std::size_t embedded_fields(const world::EntityType& type) {
  std::size_t total = 0;
  // The lambda receives itself as `self` because it cannot name itself, and the stated `void`
  // return type lets it call itself before a type could be deduced.
  const auto count = [&](const auto& self, const world::ValueSpec& spec) -> void {
    if (const auto* object = std::get_if<world::ValueSpec::Object>(&spec.form)) {
      for (const auto& field : object->fields) {
        ++total;
        self(self, field.spec);
      }
    }
  };
  for (const auto& field : type.fields) count(count, field.spec);
  return total;
}

TEST(GraphqlEntitiesTest, WideEmbeddingsAreBounded) {
  // Past the budget the objects still being listed end their lists with empty objects.
  std::size_t total = embedded_fields(*entities::to_entity_graph(read(wide_schema(3))).find("Root"));
  EXPECT_GT(total, 3U * 20000U);
  // Each of the three fields may spend 20000, and up to four nested objects may then finish their
  // lists of 40: at most 3 * 20160 = 60480.
  EXPECT_LE(total, 3U * (20000U + 4U * 40U));

  // Many fields that each reach such objects share one budget for the whole schema.
  total = embedded_fields(*entities::to_entity_graph(read(wide_schema(80))).find("Root"));
  // At 20000 each, 80 fields would reach 1600000, so the shared limit of 1000000 must cut in. The
  // lower bound allows a shortfall of one field's share.
  EXPECT_GT(total, 1000000U - 20000U);
  EXPECT_LE(total, 1000000U + 4U * 40U);
}

TEST(GraphqlEntitiesTest, ScalarsFollowTheirNames) {
  const auto parsed = read(R"(
    scalar DateTime
    type Thing { id: ID! count: Int ratio: Float ok: Boolean at: DateTime filter: In }
    input In { a: Int }
  )");
  const auto graph = entities::to_entity_graph(parsed);
  std::vector<std::string> specs;
  for (const auto& field : graph.find("Thing")->fields) specs.push_back(describe(field.spec));
  // A field typed with an input object is not embedded; it becomes a scalar with the name `In`.
  EXPECT_EQ(specs, (std::vector<std::string>{"Id:Uuid", "Integer", "Number", "Boolean", "DateTime:Timestamp", "In"}));
}

TEST(GraphqlEntitiesTest, ListsOfListsNestOneListALevel) {
  const auto parsed = read(R"(
    type Thing { id: ID! grid: [[Float!]!] cells: [[[Int]]]! boxes: [[Box]] peers: [[Thing!]!]! }
    type Box { width: Int }
  )");
  const auto graph = entities::to_entity_graph(parsed);
  std::vector<std::string> specs;
  for (const auto& field : graph.find("Thing")->fields) specs.push_back(describe(field.spec));
  // A relation holds one list of records, whatever the lists around it.
  EXPECT_EQ(specs,
            (std::vector<std::string>{"Id:Uuid", "[[Number]]", "[[[Integer]]]", "[[{width:Integer}]]", "[->Thing*]"}));
}

TEST(GraphqlEntitiesTest, SemanticTypesMustSuitTheScalar) {
  struct Case {
    std::string_view scalar;
    std::string_view field;
    std::optional<std::string_view> description;
    std::string_view expected;
  };
  // A name or description adds meaning only where the scalar can hold it: 'beta' leaves an `Int`
  // unchanged while '5' makes it a constant. `Boolean` stays plain even for "true, false", and a
  // custom scalar keeps its own name.
  const std::vector<Case> cases = {
      {"String", "email", std::nullopt, "String:Email"},
      {"Int", "email", "The e-mail address of the owner.", "Integer"},
      {"Boolean", "email", std::nullopt, "Boolean"},
      {"CustomMail", "email", std::nullopt, "CustomMail:Email"},
      {"String", "contact", "The e-mail address to write to.", "String:Email"},
      // What the world makes for a scalar is a value of it: a constant or values that it cannot hold say nothing.
      {"String", "plan", "The plan is always 'beta'.", "String:Constant"},
      {"Int", "plan", "The plan is always 'beta'.", "Integer"},
      {"Int", "plan", "The plan is always '5'.", "Integer:Constant"},
      {"Boolean", "plan", "The plan is always 'beta'.", "Boolean"},
      {"String", "size", "One of: small, medium, large.", "enum(small,medium,large)"},
      {"Int", "size", "One of: small, medium, large.", "Integer"},
      {"Int", "size", "One of: 1, 2, 3.", "enum(1,2,3)"},
      {"Boolean", "size", "One of: true, false.", "Boolean"},
  };
  for (const auto& [scalar, field, description, expected] : cases) {
    EXPECT_EQ(describe(scalar_spec(scalar, field, description, "Owner")), expected) << scalar << " " << field;
  }
  const auto token = std::get<world::Scalar>(scalar_spec("String", "status", std::nullopt, "Owner").form);
  // `describe` does not print the shape, so it is read from the scalar itself, where it is
  // compared as a number.
  EXPECT_EQ(token.shape, static_cast<std::uint8_t>(world::TextShape::Token));
}

}  // namespace
}  // namespace tarnwhisk::schemas
