#include "config/graphql_serve.h"

#include <utility>

#include "schemas/bind/graphql/schema.h"
#include "schemas/emit/live.h"

namespace tarnwhisk::config::serve {

Result<types::MockDefinition> expand_graphql(types::MockDefinition definition, std::optional<std::string_view> schema,
                                             const std::shared_ptr<core::world::World>& world) {
  const core::world::LoadedSchema loaded = TRY(world->resolve_schema("graphql", schema, definition.id.view()));
  const auto* binding = std::get_if<core::world::Binding::GraphQl>(&loaded.binding.form);
  if (!binding) return fail("mock `{}`: `serve: graphql` needs a GraphQL schema", definition.id);
  auto backend = schemas::bind::graphql::GraphQLBackend::build(*binding->schema, world);
  if (!backend) {
    return fail("mock `{}`: could not build an executable schema from {}: {}", definition.id, loaded.path.string(),
                backend.error());
  }
  schemas::emit::bind_graphql(definition,
                              std::make_shared<const schemas::bind::graphql::GraphQLBackend>(*std::move(backend)));
  return definition;
}

}  // namespace tarnwhisk::config::serve
