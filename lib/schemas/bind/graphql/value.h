// The values that travel between the resolvers of a served GraphQL schema, and the resolver of every field below
// the roots.
//
// A resolver hands the fields below it a `Parent`: a world record, an embedded JSON object, a page of records (with
// its edges and page information), one edge, or a payload object around any of these. Below the roots every field
// answers from its parent: a record's member or relation, a page's edges, nodes, counts and cursors, an edge's node
// and cursor, a payload's entity. A non-null field that finds nothing gets a generated value, the same for the same
// arguments under the same seed.

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/world/model.h"
#include "core/world/query.h"
#include "core/world/store.h"
#include "graphql/resolver.h"
#include "json/value.h"

namespace tarnwhisk::core::world {
class World;
}

namespace tarnwhisk::schemas::bind::graphql {

namespace gql = tarnwhisk::graphql;

struct Parent {
  struct Json {
    json::Value value;
  };
  // Shared by the connection, edge, node and page-information fields of one list.
  struct Page {
    std::shared_ptr<const core::world::PageResult> page;
  };
  struct Edge {
    core::world::Record record;
    std::string cursor;
  };
  // The inner value of a payload or wrapper object.
  struct Wrapped {
    core::world::Box<Parent> inner;
  };
  std::variant<core::world::Record, Json, Page, Edge, Wrapped> form;
  // For a record made up for a type without records, the draw its fields came from: it has no place among the
  // records of its type, so the records made up below it are drawn from this.
  std::optional<std::uint64_t> drawn;
};

// What the resolver of one field below the roots knows of it, fixed when the schema is built.
struct EntityFieldData {
  // The node entity type when the field's type is a cursor connection of one.
  std::optional<std::string> node;
  // The object type that holds the field.
  std::string parent;
  std::string field;
  // The field's type without its list and non-null wrappers.
  std::string type_name;
  // How to make a value when a non-null field finds none; none for a nullable field.
  std::shared_ptr<const core::world::ValueSpec> spec;
  bool entity = false;
  // The field is a relation of its entity type in the graph the schema was built against.
  bool relation = false;
  bool list = false;
  // How many lists the field's type nests: records of a relation go in the innermost.
  std::size_t lists = 0;
  // An interface or a union.
  bool abstract = false;
  // A scalar or an enum: a JSON object or array answers as it stands, as a scalar of the schema's own may hold it.
  bool leaf = false;
  // The object type that stands for an embedded JSON object under an interface or a union.
  std::string fallback_type;
  // The object types that an interface or a union stands for; a related record of any other type is not answered.
  std::shared_ptr<const std::vector<std::string>> possible;
  // The entity types of a connection's nodes, when the field's type is a cursor connection of records (of an entity
  // type, or of an interface or a union over entity types); none otherwise.
  std::shared_ptr<const std::vector<std::string>> nodes;
};

// The resolver of a field below the roots.
gql::FieldResolver entity_field(std::shared_ptr<core::world::World> world, EntityFieldData data);

// The records of `types` that pass the selection's filter, sorted and paged by it: a list of one type, or of several
// in the order of the types and then of their records. Fails as a list of an unknown type does, and with "the client
// has left" once `abandoned`, asked now and then while records are read, says so.
Result<core::world::PageResult> list_records(const core::world::EntityStore& store,
                                             const std::vector<std::string>& types,
                                             const core::world::Selection& selection,
                                             const std::function<bool()>* abandoned = nullptr);

// The answer of a record: the record as a parent, marked with its entity type under an interface or a union.
gql::Resolved entity_value(core::world::Record record, bool abstract);

// Records as the answer of a field whose type nests `lists` lists: a list of records, inside one list for each
// further level.
gql::Resolved records_in_lists(std::vector<gql::Resolved> records, std::size_t lists);

// A JSON value as an answer: objects become parents, arrays lists of answers, leaves themselves.
gql::Resolved json_field_value(json::Value value);

// The member `name` of a JSON object as an answer; none when it is missing or null.
std::optional<gql::Resolved> field_of_json(const json::Value& value, std::string_view name);

// Marks every object of `value` that names no concrete type with `type`: an embedded or generated object under an
// interface or a union has none of its own.
void stand_in(gql::Resolved& value, const std::string& type);

// Leaves out of `value` every object whose concrete type is none of `possible`; false when `value` itself is one.
bool keep_possible(gql::Resolved& value, const std::vector<std::string>& possible);

// `value` as the answer of a scalar: the JSON objects in it as they stand, not as parents.
void as_leaf(gql::Resolved& value);

// A parent as an answer.
gql::Resolved parent_value(Parent parent, std::string concrete_type = {});

// A record of `type` for a type that has none to answer, as the answer of a field (marked with its type under an
// interface or a union), the same at every read and in every process with the seed: under `key`, its fields drawn
// from the seed, the type and the key; else under a key drawn for `naming`, with fields drawn for `naming` too (a
// drawn key counts back from the moment the world was built, as generated keys do). None for a type the graph lacks.
std::optional<gql::Resolved> made_up_value(const core::world::EntityStore& store, std::string_view type,
                                           const std::optional<std::string>& key, std::uint64_t naming, bool abstract);

// The value generated for a field that has none to answer: seeded by the world seed, the scope (the root fields'
// "__root" or the others' "__declared") and the field's arguments.
json::Value generated_value(const core::world::ValueSpec& spec, std::string_view field_name, std::string_view scope,
                            const core::world::EntityStore& store, const gql::Arguments& arguments);

}  // namespace tarnwhisk::schemas::bind::graphql
