/*
 * Turns schema text into an entity graph and a shared, immutable document that the world can bind
 * to. The extension picks one of two readers, and each fills a `SchemaRead`: a report for the
 * caller and a source for the world. The file functions wait for the text and then run the same
 * code as the text functions. `hand_over` ends both loading routes and adds the world's conflicts
 * to the report.
 */
#include "schemas/load.h"

#include <memory>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "core/world/generate.h"
#include "runtime/blocking.h"
#include "schemas/graphql_entities.h"
#include "schemas/graphql_source.h"
#include "support/unicode.h"

namespace tarnwhisk::schemas::source {

namespace {

enum class SchemaSyntax : std::uint8_t { GraphQl, OpenApi };

// The reader a file's extension names, compared exactly: "api.Yaml" is refused rather than guessed at.
Result<SchemaSyntax> syntax_of(const support::Path& path) {
  const support::Path name = path.filename();
  // `substr(1)` drops the leading dot, so it may run only when there is an extension. The UTF-8
  // check below comes before the extension is quoted in the last message.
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
  // Stops at the first schema that fails. Parameters and request bodies are not walked, only
  // component and response schemas.
  Result<void> check(const OperationTable& table) {
    for (const std::string& name : table.schemas.names) {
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
  Result<void> visit(const SchemaRef& schema, const std::string& owner) {
    // A schema that is not written in place is not followed here: `check` visits the component
    // schemas by name, each under its own name in the message. This also keeps schemas that refer
    // to each other from recursing without end.
    const auto* given = std::get_if<SchemaRef::Inline>(&schema.form);
    if (!given || !given->node) return {};
    return visit(*given->node, owner);
  }

  Result<void> visit(const SchemaNode& node, const std::string& owner) {
    // Marked before its children are visited. A shared node is therefore reported under the first
    // owner that reaches it.
    if (!seen_.insert(&node).second) return {};
    TRY(core::world::values::check_min_length(node.constraints, owner));
    for (const Property& property : node.properties) {
      // The owner grows with each property, so a `city` inside the `address` of `User` is reported
      // as `User.address.city`. Items, `all_of` members and alternatives keep the owner's name as
      // it is.
      TRY(visit(property.schema, fmt::format("{}.{}", owner, property.name)));
    }
    if (node.items) TRY(visit(*node.items, owner));
    for (const SchemaRef& member : node.all_of) TRY(visit(member, owner));
    for (const SchemaRef& member : node.alternatives) TRY(visit(member, owner));
    return {};
  }

  // Keyed by address, not content, so the set is good for one table while its nodes live. Two
  // equal nodes are both checked.
  std::unordered_set<const SchemaNode*> seen_;
};

Result<SchemaRead> read_openapi_text(std::string_view text, const support::Path& path) {
  auto parsed = parse_openapi(text);
  if (!parsed) return fail("{}: {}", path.string(), parsed.error().display());
  if (auto checked = LengthCheck().check(parsed->table); !checked) {
    return fail("{}: {}", path.string(), checked.error().display());
  }
  // Inference reads the table by reference, so it has to come before the table is moved into the
  // shared pointer below. The entity count is likewise taken before the graph is moved.
  InferredGraph inferred = to_entity_graph_with(parsed->table);
  SchemaRead read;
  read.load.warnings = std::move(parsed->defects);
  read.load.skipped = std::move(inferred.skipped);
  read.load.entity_count = inferred.graph.types.size();
  auto table = std::make_shared<const OperationTable>(std::move(parsed->table));
  read.source = {path, {core::world::Binding::Rest{std::move(table)}}, std::move(inferred.graph)};
  return read;
}

Result<SchemaRead> read_graphql_text(std::string_view text, const support::Path& path, bool lenient) {
  GraphqlRead parsed = TRY(read_graphql(text, lenient));
  // The graph is built while `parsed.schema` is still whole; the schema is moved out only after
  // that.
  core::world::EntityGraph graph = entities::to_entity_graph(parsed.schema);
  SchemaRead read;
  read.load.repaired = std::move(parsed.repaired);
  read.load.entity_count = graph.types.size();
  auto schema = std::make_shared<const ParsedSchema>(std::move(parsed.schema));
  read.source = {path, {core::world::Binding::GraphQl{std::move(schema)}}, std::move(graph)};
  return read;
}

// If the world refuses the schema, its error is returned and the report is dropped with `read`.
Result<SchemaLoad> hand_over(SchemaRead read, core::world::World& world) {
  core::world::World::SchemaSource& source = read.source;
  read.load.conflicts = TRY(world.add_schema(source.path, std::move(source.binding), std::move(source.graph)));
  return std::move(read.load);
}

}  // namespace

Result<SchemaRead> read_schema_with(std::string_view text, const support::Path& path, bool lenient) {
  // `lenient` matters to GraphQL only. A new `SchemaSyntax` value needs its own case here, because
  // falling out of the switch is undefined behaviour.
  switch (TRY(syntax_of(path))) {
    case SchemaSyntax::GraphQl: return read_graphql_text(text, path, lenient);
    case SchemaSyntax::OpenApi: return read_openapi_text(text, path);
  }
  std::unreachable();
}

Result<SchemaLoad> load_schema_with(std::string_view text, const support::Path& path, core::world::World& world,
                                    bool lenient) {
  return hand_over(TRY(read_schema_with(text, path, lenient)), world);
}

runtime::Task<Result<SchemaRead>> read_schema_file(support::Path path, bool lenient) {
  // The lambda takes a copy of the path, since the coroutine still needs its own for messages and
  // for picking the reader. Only the file access runs in `run_blocking`; parsing and inference
  // follow once the coroutine resumes. The extension is looked at after the read, so an unreadable
  // file reports that first.
  auto text = co_await runtime::run_blocking([path] { return support::read_text_file(path); });
  if (!text) co_return fail("Could not read {}: {}", path.string(), text.error().display());
  co_return read_schema_with(*text, path, lenient);
}

// `world` is held by reference across the wait, so it must outlive the task.
runtime::Task<Result<SchemaLoad>> load_schema_file(support::Path path, core::world::World& world, bool lenient) {
  auto read = co_await read_schema_file(std::move(path), lenient);
  if (!read) co_return Failure(std::move(read).error());
  co_return hand_over(std::move(*read), world);
}

}  // namespace tarnwhisk::schemas::source
