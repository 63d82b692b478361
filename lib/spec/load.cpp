#include "spec/load.h"

#include <memory>
#include <utility>

#include "runtime/blocking.h"
#include "spec/graphql_entities.h"
#include "spec/graphql_source.h"
#include "support/unicode.h"

namespace tarnwhisk::spec::source {

namespace {

enum class SchemaSyntax : std::uint8_t { GraphQl, OpenApi };

// The reader a file's extension names, compared exactly: "api.Yaml" is refused rather than guessed at.
Result<SchemaSyntax> syntax_of(const support::Path& path) {
  const support::Path name = path.filename();
  const std::string extension = name.has_extension() ? name.extension().string().substr(1) : std::string();
  if (!name.has_extension() || name == "." || name == ".." || !support::is_valid_utf8(extension)) {
    return fail("{}: a schema file needs an extension saying what it is", path.string());
  }
  if (extension == "graphql" || extension == "gql") return SchemaSyntax::GraphQl;
  if (extension == "yaml" || extension == "yml" || extension == "json") return SchemaSyntax::OpenApi;
  return fail("{}: `.{}` is not a schema this reads; `.graphql`/`.gql` are GraphQL, `.yaml`/`.yml`/`.json` are OpenAPI",
              path.string(), extension);
}

Result<SchemaLoad> load_openapi(std::string_view text, const support::Path& path, core::world::World& world) {
  auto parsed = parse_openapi(text);
  if (!parsed) return fail("{}: {}", path.string(), parsed.error().display());
  InferredGraph inferred = to_entity_graph_with(parsed->table);
  SchemaLoad load;
  load.warnings = std::move(parsed->defects);
  load.skipped = std::move(inferred.skipped);
  load.entity_count = inferred.graph.types.size();
  auto table = std::make_shared<const OperationTable>(std::move(parsed->table));
  load.conflicts =
      TRY(world.add_schema(path, {core::world::Binding::Rest{std::move(table)}}, std::move(inferred.graph)));
  return load;
}

Result<SchemaLoad> load_graphql(std::string_view text, const support::Path& path, core::world::World& world,
                                bool lenient) {
  GraphqlRead read = TRY(read_graphql(text, lenient));
  core::world::EntityGraph graph = entities::to_entity_graph(read.schema);
  SchemaLoad load;
  load.repaired = std::move(read.repaired);
  load.entity_count = graph.types.size();
  auto schema = std::make_shared<const ParsedSchema>(std::move(read.schema));
  load.conflicts = TRY(world.add_schema(path, {core::world::Binding::GraphQl{std::move(schema)}}, std::move(graph)));
  return load;
}

}  // namespace

Result<SchemaLoad> load_schema_with(std::string_view text, const support::Path& path, core::world::World& world,
                                    bool lenient) {
  switch (TRY(syntax_of(path))) {
    case SchemaSyntax::GraphQl: return load_graphql(text, path, world, lenient);
    case SchemaSyntax::OpenApi: return load_openapi(text, path, world);
  }
  std::unreachable();
}

runtime::Task<Result<SchemaLoad>> load_schema_file(support::Path path, core::world::World& world, bool lenient) {
  auto text = co_await runtime::run_blocking([path] { return support::read_text_file(path); });
  if (!text) co_return fail("Could not read {}: {}", path.string(), text.error().display());
  co_return load_schema_with(*text, path, world, lenient);
}

}  // namespace tarnwhisk::spec::source
