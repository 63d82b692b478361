/*
 * Turns schema text into an entity graph and adds it to a world, together with a binding that
 * holds the parsed schema. The path's extension alone picks the reader; the text is not inspected
 * for that. Both readers parse, derive the graph, note its size and only then call
 * `world.add_schema`, so a text that fails to parse leaves the world as it was. Loading from disk
 * puts an asynchronous read in front of the same path.
 */
#include "spec/load.h"

#include <memory>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/world/generate.h"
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
  // `substr(1)` drops the dot, and would throw on an empty string, hence the test first. An
  // extension that is not valid UTF-8 is refused like a missing one.
  const std::string extension = name.has_extension() ? name.extension().string().substr(1) : std::string();
  if (!name.has_extension() || name == "." || name == ".." || !support::is_valid_utf8(extension)) {
    return fail("{}: a schema file needs an extension saying what it is", path.string());
  }
  if (extension == "graphql" || extension == "gql") return SchemaSyntax::GraphQl;
  if (extension == "yaml" || extension == "yml" || extension == "json") return SchemaSyntax::OpenApi;
  return fail("{}: `.{}` is not a schema this reads; `.graphql`/`.gql` are GraphQL, `.yaml`/`.yml`/`.json` are OpenAPI",
              path.string(), extension);
}

// Walks a document's schemas for a minimum length that no generated text may reach: component schemas under their
// names, and schemas written in place in a response under the operation's id. A node shared by several places is
// read once.
class LengthCheck {
 public:
  Result<void> check(const OperationTable& table) {
    for (const std::string& name : table.schemas.names) {
      // A name without a node is passed over.
      if (const auto node = table.schemas.get(name)) TRY(visit(*node, name));
    }
    for (const Operation& operation : table.operations) {
      for (const ResponseSpec& response : operation.responses) {
        if (response.schema) TRY(visit(*response.schema, operation.operation_id));
      }
    }
    return {};
  }

 private:
  // A reference by name is not followed: the component is visited under its own name by `check`.
  // This also ends the walk on components that refer to each other in a cycle.
  Result<void> visit(const SchemaRef& schema, const std::string& owner) {
    const auto* given = std::get_if<SchemaRef::Inline>(&schema.form);
    if (!given || !given->node) return {};
    return visit(*given->node, owner);
  }

  Result<void> visit(const SchemaNode& node, const std::string& owner) {
    // Nodes are told apart by address, which holds because the table keeps them alive during the
    // walk. A shared node is reported under the first owner that reaches it.
    if (!seen_.insert(&node).second) return {};
    TRY(core::world::values::check_min_length(node.constraints, owner));
    for (const Property& property : node.properties) {
      // The owner grows into a path for the error text: an inline `address` in component `User`
      // with a property `zip` is checked as `User.address.zip`. Array items and combined members
      // keep the owner they were reached from.
      TRY(visit(property.schema, fmt::format("{}.{}", owner, property.name)));
    }
    if (node.items) TRY(visit(*node.items, owner));
    for (const SchemaRef& member : node.all_of) TRY(visit(member, owner));
    for (const SchemaRef& member : node.alternatives) TRY(visit(member, owner));
    return {};
  }

  std::unordered_set<const SchemaNode*> seen_;
};

Result<SchemaLoad> load_openapi(std::string_view text, const support::Path& path, core::world::World& world) {
  auto parsed = parse_openapi(text);
  if (!parsed) return fail("{}: {}", path.string(), parsed.error().display());
  // Checked before the graph is built and the world touched, so a refused document adds nothing.
  if (auto checked = LengthCheck().check(parsed->table); !checked) {
    return fail("{}: {}", path.string(), checked.error().display());
  }
  InferredGraph inferred = to_entity_graph_with(parsed->table);
  SchemaLoad load;
  load.warnings = std::move(parsed->defects);
  load.skipped = std::move(inferred.skipped);
  // Counted here because the graph is moved into the world below. The table likewise moves into
  // shared ownership only after the graph has been derived from it.
  load.entity_count = inferred.graph.types.size();
  auto table = std::make_shared<const OperationTable>(std::move(parsed->table));
  load.conflicts =
      TRY(world.add_schema(path, {core::world::Binding::Rest{std::move(table)}}, std::move(inferred.graph)));
  return load;
}

Result<SchemaLoad> load_graphql(std::string_view text, const support::Path& path, core::world::World& world,
                                bool lenient) {
  // `lenient` matters to this reader alone; what it mended comes back in `repaired`.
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

// `path` is taken by value so that it lives in the coroutine's frame across the wait, and the job
// gets its own copy. `world` is a reference: the caller must keep it alive until the task is done.
// Only the read runs as a blocking job; parsing follows after the wait.
runtime::Task<Result<SchemaLoad>> load_schema_file(support::Path path, core::world::World& world, bool lenient) {
  auto text = co_await runtime::run_blocking([path] { return support::read_text_file(path); });
  if (!text) co_return fail("Could not read {}: {}", path.string(), text.error().display());
  co_return load_schema_with(*text, path, world, lenient);
}

}  // namespace tarnwhisk::spec::source
