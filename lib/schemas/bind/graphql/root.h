// The resolver of every field of the Query and Mutation roots of a served GraphQL schema: it follows the field's
// plan, reading or writing the world's records through one store snapshot a call, and hands the records it answers
// to the fields below as parents.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/world/model.h"
#include "graphql/resolver.h"
#include "schemas/bind/root_plan.h"

namespace tarnwhisk::core::world {
class World;
}

namespace tarnwhisk::schemas::bind::graphql {

namespace gql = tarnwhisk::graphql;

// Which root fields a schema answers from the world, and which from their declared types alone.
struct Coverage {
  // "{root}.{field}" of the root fields answered from their declared types, in the order of the build.
  std::vector<std::string> declared;
  // The same of those answered from the world.
  std::vector<std::string> served;
  // What the schema declares and no request reaches: its subscription root.
  std::vector<std::string> unserved;
  // "{object} implements {interface}" of each declaration left out because the object does not fit the interface.
  std::vector<std::string> dropped_implements;
  // Calls answered from a declared type.
  std::atomic<std::uint64_t> declared_answers = 0;
};

// What the resolver of one root field knows of it, fixed when the schema is built.
struct RootFieldData {
  RootPlan plan;
  // The field's type is an object type of the schema that is no entity type: a payload or a connection.
  bool payload = false;
  // How to make the field's value when it is answered from its declared type.
  std::shared_ptr<const core::world::ValueSpec> spec;
  bool list = false;
  // How many lists its type nests: records go in the innermost.
  std::size_t lists = 0;
  // Its type is a cursor connection of an entity type.
  bool connection = false;
  // Its type is an interface or a union.
  bool abstract = false;
  bool required = false;
  // Its type is a scalar or an enum, so a write answers what it did rather than the record.
  bool leaf = false;
  // Its type without list and non-null wrappers.
  std::string type_name;
  // The object type that stands for a generated value of an interface or a union.
  std::string fallback_type;
  // What the field answers as its error, where it cannot do what its name says: a delete that finds no record.
  std::string refusal;
};

gql::FieldResolver root_field(std::shared_ptr<core::world::World> world, std::shared_ptr<Coverage> coverage,
                              RootFieldData data);

}  // namespace tarnwhisk::schemas::bind::graphql
