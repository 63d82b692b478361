// The world's model of a GraphQL schema: which object types are entity types, the key of each, how each field's
// value is made, and which fields are relations (single references, lists, or cursor connections with `edges`,
// `node`, `cursor` and `pageInfo`).
//
// The served API calls `SchemaFacts::of`, `value_spec` and `concrete_members` again on the same schema, so that it
// and the world agree on entities, relations and connections. Everything here is a pure function of its arguments.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "core/world/model.h"
#include "schemas/parsed_schema.h"
#include "support/string_map.h"

namespace tarnwhisk::schemas {

struct DetectedConnection {
  std::string connection;
  std::string edge;
  // The innermost named type of the edge's `node` field.
  std::string node;
  std::string page_info;
};

struct Connections {
  // In byte order of the connection type names.
  std::vector<DetectedConnection> detected;
  // Every connection, edge and page-info type name.
  support::StringSet support_types;

  // The connection whose type is named `type_name`, or null.
  const DetectedConnection* find(std::string_view type_name) const;
};

// Names borrowed from a `ParsedSchema`, which must outlive the set.
using NameSet = boost::unordered_flat_set<std::string_view>;

struct SchemaFacts {
  Connections connections;
  // The object types that become entity types.
  NameSet objects;

  static SchemaFacts of(const ParsedSchema& parsed);
};

namespace entities {

// The entity types of a schema, in byte order of their names.
core::world::EntityGraph to_entity_graph(const ParsedSchema& parsed);

// The spec of one field of `owner`. `visiting` is the chain of non-entity object types being embedded around the
// field, normally empty; it is left as it was found.
core::world::ValueSpec value_spec(const TypeRef& type, std::string_view field_name,
                                  std::optional<std::string_view> description, const ParsedSchema& parsed,
                                  const NameSet& objects, const Connections& connections, std::string_view owner,
                                  std::vector<std::string>& visiting);

// The entity types behind an interface (its implementers) or a union (its members), in byte order; empty for
// any other type.
std::vector<std::string> concrete_members(const ParsedSchema& parsed, const NameSet& objects,
                                          std::string_view type_name);

// A non-entity object embedded in its holder: its fields without arguments, four levels deep at most, and an empty
// object where a type recurs.
core::world::ValueSpec embedded_spec(const ParsedSchema& parsed, std::string_view type_name, const NameSet& objects,
                                     const Connections& connections, std::vector<std::string>& visiting);

core::world::ValueSpec enum_spec(const ParsedSchema& parsed, std::string_view type_name);

}  // namespace entities

}  // namespace tarnwhisk::schemas
