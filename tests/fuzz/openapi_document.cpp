// Any text is either refused with one of the reader's messages or read into an operation table, whatever its
// references, cycles and compositions; the table's entity graph lists its types in byte order, each keyed by fields
// it has, and every relation points at a type of the graph.

#include <algorithm>

#include "schemas/entity_inference.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

bool is_refusal(std::string_view text) {
  for (std::string_view start : {"not a readable OpenAPI document: ", "an OpenAPI document is a mapping; ",
                                 "this is a Swagger ", "no `openapi:` version in this document", "OpenAPI "}) {
    if (text.starts_with(start)) return true;
  }
  return false;
}

void check_relations(const core::world::EntityGraph& graph, const std::vector<core::world::FieldDef>& fields) {
  for (const core::world::FieldDef& field : fields) {
    if (const core::world::Relation* relation = field.spec.relation()) fuzz::require(graph.contains(relation->target));
    if (const auto* object = std::get_if<core::world::ValueSpec::Object>(&field.spec.innermost().form)) {
      check_relations(graph, object->fields);
    }
  }
}

}  // namespace

FUZZ_TARGET(input) {
  const auto parsed = schemas::parse_openapi(input);
  if (!parsed) {
    fuzz::require(is_refusal(parsed.error().text()));
    return;
  }
  const schemas::InferredGraph inferred = schemas::to_entity_graph_with(parsed->table);
  const auto& types = inferred.graph.types;
  fuzz::require(std::ranges::is_sorted(types, {}, &core::world::EntityType::name));
  for (const core::world::EntityType& type : types) {
    fuzz::require(!type.key.empty());
    for (const core::world::KeyPart& part : type.key) fuzz::require(type.field(part.field) != nullptr);
    check_relations(inferred.graph, type.fields);
  }
}
