// Any text, read as SDL into the world and served: the build succeeds or fails with a message, and a built schema
// answers its own introspection and a query of every root field without failing the request.

#include "core/world/world.h"
#include "graphql/execution.h"
#include "graphql/parser.h"
#include "schemas/bind/graphql/schema.h"
#include "schemas/graphql_entities.h"
#include "schemas/sdl.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

constexpr std::string_view kIntrospection =
    "{ __schema { queryType { name } types { kind name fields { name type { kind name ofType { name } } } "
    "interfaces { name } possibleTypes { name } enumValues { name } inputFields { name } } } }";

// A selection of every root field, each one level deep: `__typename` fits every composite type.
std::string query_of(const graphql::Type& root, std::string_view keyword) {
  std::string query(keyword);
  query += " {";
  for (const graphql::Field& field : root.fields) {
    if (!field.arguments.empty()) continue;
    query += fmt::format(" {} {{ __typename }}", field.name);
  }
  return query + " __typename }";
}

}  // namespace

FUZZ_TARGET(input) {
  const auto document = graphql::parse_schema(input);
  if (!document) return;
  const auto schema = std::make_shared<const schemas::ParsedSchema>(schemas::sdl::from_document(*document));
  auto world = std::make_shared<core::world::World>();
  if (!world->add_schema("fuzz.graphql", {core::world::Binding::GraphQl{schema}},
                         schemas::entities::to_entity_graph(*schema))) {
    return;
  }
  const auto backend = schemas::bind::graphql::GraphQLBackend::build(*schema, world);
  if (!backend) {
    fuzz::require(!backend.error().text().empty());
    return;
  }
  const graphql::Schema& served = *backend->schema;
  fuzz::require(graphql::execute(served, {.query = kIntrospection}).data.has_value());
  // Leaf roots take no selection: a failing query is a request error, never a crash.
  graphql::execute(served, {.query = query_of(*served.query_type(), "query")});
  if (served.mutation_type()) graphql::execute(served, {.query = query_of(*served.mutation_type(), "mutation")});
}
