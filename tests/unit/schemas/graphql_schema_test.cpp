/*
 * Builds a GraphQL backend from SDL text and checks the executable schema, the coverage report and
 * the answers it gives. The `load` helper parses the text and registers the result in a fresh
 * world, and each test then hands both to `GraphQLBackend::build`. Coverage sorts root fields into
 * those served from entities and those answered with generated values, and lists what was dropped
 * on the way. The tests that run queries check that generated answers are counted and stay
 * consistent. The last test pins the messages for schemas that load but cannot be built.
 */
#include "core/world/world.h"
#include "graphql/execution.h"
#include "graphql/parser.h"
#include "json/writer.h"
#include "schemas/bind/graphql/schema.h"
#include "schemas/graphql_entities.h"
#include "schemas/sdl.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

// Keeps the parsed schema and the world together, since a build needs both and they must describe
// the same document.
struct Served {
  std::shared_ptr<const ParsedSchema> schema;
  std::shared_ptr<core::world::World> world;
};

// Parses the SDL, derives the entity graph from it and adds both to a new world. The binding in
// the world shares ownership of the very schema that is returned, so the two cannot drift apart.
Served load(std::string_view sdl) {
  auto document = tarnwhisk::graphql::parse_schema(sdl);
  EXPECT_TRUE(document) << document.error().text();
  auto schema = std::make_shared<const ParsedSchema>(sdl::from_document(*document));
  auto world = std::make_shared<core::world::World>();
  auto added =
      world->add_schema("schema.graphql", {core::world::Binding::GraphQl{schema}}, entities::to_entity_graph(*schema));
  EXPECT_TRUE(added) << added.error().text();
  return {std::move(schema), std::move(world)};
}

TEST(GraphqlSchemaBuild, RecordsWhatItServesDeclaresAndLeavesOut) {
  // The document mixes what can be served with what cannot: fields of scalar type, a subscription
  // root, an interface that `User` does not satisfy and one that is not defined. It also declares
  // `scalar ID`, a name GraphQL already has built in.
  const Served served = load(R"(
    type Query { users: [User!]! user(id: ID!): User count: Int }
    type Mutation { createUser(name: String): User ping: Boolean }
    type Subscription { userAdded: User }
    interface Named { name: String }
    interface Keyed { id: ID! }
    type User implements Named & Keyed & Missing { id: ID name: String! }
    scalar DateTime
    scalar ID
  )");
  auto backend = GraphQLBackend::build(*served.schema, served.world);
  ASSERT_TRUE(backend) << backend.error().text();
  const Coverage& coverage = *backend->coverage;
  // Roots in byte order of their names, then fields in declared order.
  EXPECT_EQ(coverage.served, (std::vector<std::string>{"Mutation.createUser", "Query.users", "Query.user"}));
  // `ping` and `count` return plain scalars, so no entity stands behind them and they are declared
  // rather than served.
  EXPECT_EQ(coverage.declared, (std::vector<std::string>{"Mutation.ping", "Query.count"}));
  EXPECT_EQ(coverage.unserved, (std::vector<std::string>{"Subscription (subscriptions are not served)"}));
  // `id: ID` cannot stand for `id: ID!`; `Missing` is not defined.
  EXPECT_EQ(coverage.dropped_implements,
            (std::vector<std::string>{"User implements Keyed", "User implements Missing"}));
  // Building alone answers nothing; the counter moves when a query runs.
  EXPECT_EQ(coverage.declared_answers, 0U);

  const auto& schema = *backend->schema;
  // Dropping an interface takes away the claim to implement it, not the fields: `User` still has
  // both of its own.
  EXPECT_EQ(schema.type("User")->interfaces, (std::vector<std::string>{"Named"}));
  EXPECT_EQ(schema.type("User")->fields.size(), 2U);
  // The subscription root is removed from the executable schema altogether, not just left without
  // a role.
  EXPECT_EQ(schema.type("Subscription"), nullptr);
  EXPECT_EQ(schema.subscription_type(), nullptr);
  EXPECT_NE(schema.type("DateTime"), nullptr);
  // The document's own `scalar ID` must not add a second type beside the built-in one.
  EXPECT_EQ(std::ranges::count(schema.types(), std::string("ID"), &tarnwhisk::graphql::Type::name), 1);
}

TEST(GraphqlSchemaBuild, KeepsFieldsOfNarrowerTypesAndDropsWhatLeansOnADroppedImplementation) {
  // `Book` narrows the fields of `Item`: `Book` stands for `Item`, and `[Book!]!` for `[Item!]!`,
  // which GraphQL allows an implementing type to do. `X` and `Y` lean on each other through
  // `next`, so whether `X` may stay depends on what becomes of `Y`.
  const Served served = load(R"(
    type Query { a: [A!]! items: [Item!]! }
    interface Item { id: ID! parent: Item kin: [Item!]! }
    type Book implements Item { id: ID! parent: Book kin: [Book!]! }
    interface A { next: A name: String }
    type X implements A { id: ID! next: Y name: String }
    type Y implements A { id: ID! next: X }
  )");
  auto backend = GraphQLBackend::build(*served.schema, served.world);
  ASSERT_TRUE(backend) << backend.error().text();
  // Y lacks `name` and leaves A; X is judged first, and its `next: Y` no longer stands for `next: A` once Y has left.
  EXPECT_EQ(backend->coverage->dropped_implements, (std::vector<std::string>{"X implements A", "Y implements A"}));
  EXPECT_EQ(backend->schema->type("Book")->interfaces, (std::vector<std::string>{"Item"}));
}

TEST(GraphqlSchemaBuild, CountsDeclaredAnswers) {
  const Served served = load("type Query { count: Int! users: [User] } type User { id: ID! }");
  auto backend = GraphQLBackend::build(*served.schema, served.world);
  ASSERT_TRUE(backend) << backend.error().text();
  // The two aliases of `count` are two generated answers and are counted separately, while `users`
  // comes from the world and adds none. That makes 2.
  const auto response = tarnwhisk::graphql::execute(*backend->schema, {.query = "{ a: count b: count users { id } }"});
  EXPECT_TRUE(response.errors.empty());
  EXPECT_EQ(backend->coverage->declared_answers, 2U);
}

TEST(GraphqlSchemaBuild, DeclaredAnswersIgnoreAliasesAndStandInForAbstractTypes) {
  const Served served = load(R"(
    type Query { count: Int! pet: Pet animal: Animal! }
    union Pet = Dog | Cat
    interface Animal { name: String }
    type Dog implements Animal { name: String }
    type Cat implements Animal { name: String legs: Int }
  )");
  auto backend = GraphQLBackend::build(*served.schema, served.world);
  ASSERT_TRUE(backend) << backend.error().text();
  // Runs a query and returns its data, or a JSON null if there is none. The text streamed after
  // the check is evaluated just when the check fails, so `errors.front()` is not reached with an
  // empty list.
  const auto run = [&](std::string_view query) {
    const auto response = tarnwhisk::graphql::execute(*backend->schema, {.query = query});
    EXPECT_TRUE(response.errors.empty()) << query << ": " << response.errors.front().message;
    return response.data.value_or(json::Value(nullptr));
  };
  // A generated value hangs on the field, not on the name it is answered under.
  const json::Value plain = run("{ count }");
  const json::Value aliased = run("{ a: count b: count }");
  // Both places in the expected text use argument 0, the value from the unaliased query. If it
  // were 5, the text would be {"a":5,"b":5}.
  EXPECT_EQ(json::to_string(aliased),
            fmt::format(R"({{"a":{0},"b":{0}}})", json::to_string(*json::find(plain, "count"))));
  // A generated object under a union is its first member, under an interface its first implementer by name.
  EXPECT_EQ(json::to_string(run("{ pet { __typename } animal { __typename } }")),
            R"({"pet":{"__typename":"Dog"},"animal":{"__typename":"Cat"}})");
}

TEST(GraphqlSchemaBuild, RefusesWhatCannotBeServed) {
  // Each document gets through `load`, so the refusal comes from the build. The subscription case
  // follows from the removal of that root: once it is gone, `Query.tick` points at a type that no
  // longer exists. In the last case `A` needs a `B` and `B` needs an `A`, both non-null, so a
  // value would never end.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"type Subscription { tick: Int }", "Schema has no query root"},
      {"type Query { hit: Hit } union Hit = Query | Scalar scalar Scalar",
       "Could not build an executable schema: Union \"Hit\" can only hold object types, and \"Scalar\" is scalar"},
      {"type Query { feed: Feed } type Feed implements Hit { a: Int } union Hit = Feed",
       "Could not build an executable schema: Type \"Feed\" can only implement interfaces, and \"Hit\" is union"},
      {"type Query { tick: Subscription } type Subscription { tick: Int }",
       "Could not build an executable schema: Field Query.tick refers to an unknown type \"Subscription\""},
      // What a client would refuse of the served introspection is refused here.
      {"type Query { a: Int } type Mutation",
       "Could not build an executable schema: Type \"Mutation\" must define one or more fields"},
      {"type Query { __a: Int }",
       "Could not build an executable schema: Field Query.__a must not begin with \"__\", which is kept for "
       "introspection"},
      {"type Query { a(i: A): Int } input A { b: B! } input B { a: A! }",
       "Could not build an executable schema: Input type \"A\" holds itself through the non-null fields \"b.a\", so "
       "no value of it can be written"},
  };
  for (const auto& [sdl, message] : cases) {
    const Served served = load(sdl);
    auto backend = GraphQLBackend::build(*served.schema, served.world);
    // Must stop the test when the build succeeds, because the next line reads the error, which
    // exists only after a failure.
    ASSERT_FALSE(backend) << sdl;
    EXPECT_EQ(backend.error().text(), message) << sdl;
  }
}

}  // namespace
}  // namespace tarnwhisk::schemas::bind::graphql
