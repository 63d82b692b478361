/*
 * Resolves a body schema to its entity by giving `target_of` a test that accepts just the names
 * the graph contains.
 */
#include "schemas/bind/rest/classify.h"

namespace tarnwhisk::schemas::bind::rest {

std::optional<Target> body_envelope(const SchemaBook& book, const SchemaRef& schema,
                                    const core::world::EntityGraph& graph) {
  return target_of(book, schema, [&graph](std::string_view name) { return graph.contains(name); });
}

}  // namespace tarnwhisk::schemas::bind::rest
