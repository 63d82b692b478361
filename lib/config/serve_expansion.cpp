#include "config/serve_expansion.h"

#include <string>
#include <utility>

#include "config/graphql_serve.h"
#include "core/world/world.h"
#include "schemas/bind/rest/backend.h"
#include "schemas/emit/rest.h"

namespace tarnwhisk::config::serve {
namespace {

schemas::bind::rest::Behaviour behaviour_of(const ServeConfig& serve) {
  const auto* explicit_form = std::get_if<ServeExplicit>(&serve.form);
  if (!explicit_form) return {};
  const Behaviour& given = explicit_form->behaviour;
  return {.conditional = given.conditional,
          .soft_delete = given.soft_delete,
          .problem_json = given.problem_json,
          .replica_lag = given.replica_lag,
          .idempotency = given.idempotency};
}

std::optional<std::string_view> schema_of(const ServeConfig& serve) {
  const auto* explicit_form = std::get_if<ServeExplicit>(&serve.form);
  if (!explicit_form || !explicit_form->schema) return std::nullopt;
  return explicit_form->schema;
}

}  // namespace

Result<> check(const types::MockDefinition& definition, const ServeConfig& serve) {
  const std::string_view protocol = serve.protocol();
  if (protocol == "graphql") return {};
  if (protocol != "rest" && protocol != "openapi") {
    return fail("mock `{}`: `{}` is not a protocol `serve:` understands (known: graphql, rest)", definition.id,
                protocol);
  }
  if (!definition.matcher.methods.empty()) {
    return fail(
        "mock `{}`: `serve: rest` mounts every operation at its own method, so `match` must not name one. Write "
        "`url:` rather than `{}:`.",
        definition.id, definition.matcher.methods.front().name());
  }
  return {};
}

Result<std::vector<types::MockDefinition>> expand(types::MockDefinition definition, const ServeConfig& serve,
                                                  const std::shared_ptr<core::world::World>& world) {
  TRY(check(definition, serve));
  if (serve.protocol() == "graphql") {
    std::vector<types::MockDefinition> endpoint;
    endpoint.push_back(TRY(expand_graphql(std::move(definition), schema_of(serve), world)));
    return endpoint;
  }
  const core::world::LoadedSchema schema = TRY(world->resolve_schema("rest", schema_of(serve), definition.id.view()));
  const auto* table = std::get_if<core::world::Binding::Rest>(&schema.binding.form);
  if (!table) return fail("mock `{}`: `serve: rest` needs an OpenAPI document", definition.id);
  const auto backend = schemas::bind::rest::RestBackend::build_with(*table->table, world, behaviour_of(serve));
  return schemas::emit::rest::bind_rest(definition, backend.operations);
}

}  // namespace tarnwhisk::config::serve
