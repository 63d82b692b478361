// The entity types of an OpenAPI document, read out of its GET operations: a component schema becomes a type when a
// GET returns it and either an item path shows how one record is addressed or the schema has an "id". Keys come from
// the item path; fields from the schema; relations from schema references, identifier-suffixed names, collections
// nested under an item path, and response links.
//
// A pure function of the table: types stand in byte order of their names, and no hash order shows in the result.

#pragma once

#include <string>
#include <vector>

#include "core/world/model.h"
#include "schemas/operation_table.h"

namespace tarnwhisk::schemas {

// A component schema that entity inference did not turn into an entity type, and why.
struct Skipped {
  std::string name;
  std::string reason;
};

// The origin kinds of what inference writes.
inline constexpr std::uint8_t kOperationPathsOrigin = 2;
inline constexpr std::uint8_t kNestedPathOrigin = 3;
inline constexpr std::uint8_t kFieldNamingOrigin = 5;
inline constexpr std::uint8_t kResponseLinkOrigin = 6;

struct InferredGraph {
  core::world::EntityGraph graph;
  std::vector<Skipped> skipped;  // In byte order of the names.
};

InferredGraph to_entity_graph_with(const OperationTable& table);

// The response an operation answers with on success: the lowest exact 2xx code, else a 2XX range; null for none.
const ResponseSpec* success_response(const Operation& operation);

}  // namespace tarnwhisk::schemas
