// What each root field of a served GraphQL schema does with the world: list records, read one by key, read the
// viewer's, create, update or delete one, or answer from its declared type alone.
//
// The decision rests on the field's return type (an entity type, an interface or union of entity types, a cursor
// connection of them, or a payload object holding one), its arguments (which carries the key, which the input) and,
// for a mutation, the verb its name begins with, which also names the entity when the type does not. It is made
// once per field while the schema is built; nothing here keeps state.

#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/world/model.h"
#include "schemas/bind/root_plan.h"
#include "schemas/graphql_entities.h"
#include "schemas/parsed_schema.h"

namespace tarnwhisk::schemas::bind::graphql {

// What a root field binds to.
struct Target {
  // The entity type; for an interface or union, its own name, with its entity members in `variants`.
  std::string entity;
  std::vector<std::string> variants;
  std::optional<core::world::ConnectionShape> connection;
  // The field of a payload object that holds the entity.
  std::optional<std::string> wrapper;
  bool is_list = false;
};

// The names an argument may carry a key of the target's entity under: its single key field (else "id"), "id", and
// the entity's name with a lower-case initial followed by "Id".
using KeyNames = std::array<std::string, 3>;

RootPlan classify_root_field(const FieldDefinition& field, bool on_mutation_root, const ParsedSchema& schema,
                             const core::world::EntityGraph& graph, const NameSet& entity_names);

// The target of a root field, or none.
std::optional<Target> target_of(const FieldDefinition& field, bool on_mutation_root, const ParsedSchema& schema,
                                const core::world::EntityGraph& graph, const NameSet& entity_names);

KeyNames key_names(std::string_view entity, const core::world::EntityGraph& graph);

// The names a key of `entity` may also go by where a mutation's name says whose key it is: "{}Id" of each tail of
// the name that begins at a capital, with a lower-case initial, so `cardId` and `listId` for ProjectCard and UserList.
std::vector<std::string> shortened_key_names(std::string_view entity);

// Whether a mutation of this name deletes a record.
bool deletes(std::string_view field_name);

// Whether `name` is one of `names`, ignoring ASCII case.
bool is_key_name(std::span<const std::string> names, std::string_view name);

// The argument that carries the record's key: one named by a key name (ignoring ASCII case, the names tried in
// order for each argument), else one whose input object type has a field so named.
std::optional<std::string> key_argument(const std::vector<InputValueDefinition>& arguments,
                                        std::span<const std::string> names, const ParsedSchema& schema);

// The first input field of the input object type `type_name` that a key name names, ignoring ASCII case.
std::optional<std::string> nested_key_field(const ParsedSchema& schema, std::string_view type_name,
                                            std::span<const std::string> names);

// The arguments that page and sort a list, never read as a record's values.
bool is_list_argument(std::string_view name);

}  // namespace tarnwhisk::schemas::bind::graphql
