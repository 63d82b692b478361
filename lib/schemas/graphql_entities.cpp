/*
 * Turns a parsed GraphQL schema into a graph of entity types with their keys, fields and
 * relations. `SchemaFacts::of` first finds the pagination wrappers and the object types that can
 * be identified; `to_entity_graph` then builds one entity per such type. Each field goes through
 * `Walk::value`, which yields a relation when the field reaches an entity and otherwise a leaf or
 * an embedded object. `value` and `embedded` call each other down the schema, sharing a stack of
 * the type names being expanded. Whole-schema runs also share a `SchemaWalk`, while the standalone
 * `value_spec` and `embedded_spec` run without one.
 */
#include "schemas/graphql_entities.h"

#include <algorithm>
#include <array>
#include <ranges>

#include "graphql/contains.h"
#include "schemas/scalar_spec.h"

namespace tarnwhisk::schemas {

namespace world = core::world;

namespace {

constexpr float kConfidence = 0.9F;
// Counts the type names on the `visiting` stack. Starting from an empty stack, A holding B holding
// C holding D is expanded in full, and an E inside D comes out as an object without fields.
constexpr std::size_t kEmbeddingDepth = 4;
// The fields that one value spec may embed in all. Each embedded object is expanded afresh, so a few wide
// non-entity types nested four deep could otherwise ask for billions of fields; beyond this, objects come out empty.
constexpr std::size_t kEmbeddedFields = 20000;
// The embedded fields of all entity types together: without it, many fields reaching such objects would still ask
// for billions. A real schema of two thousand types embeds about a thousand.
constexpr std::size_t kInferredEmbeddedFields = 1000000;

// Arguments that page or order a result. A non-relation field that takes any other argument is
// left out of its entity.
constexpr std::array<std::string_view, 8> kPaginationArguments = {"first", "last",   "before", "after",
                                                                  "limit", "offset", "sort",   "orderBy"};
constexpr std::array<std::string_view, 4> kPageInfoFields = {"hasNextPage", "hasPreviousPage", "startCursor",
                                                             "endCursor"};

// A list, or a non-null list; a list inside a list is still one list.
bool is_list_shape(const TypeRef& type) {
  // Only the outermost non-null wrapper is peeled off, so `[T]`, `[T!]` and `[T!]!` count as lists
  // and `T!` does not.
  const TypeRef* outer = type.is_non_null() ? type.inner() : &type;
  return outer->is_list();
}

world::ValueSpec list_of(world::ValueSpec element) { return {world::ValueSpec::List{std::move(element)}}; }

// A value of `type`: one list around the element for each list the reference nests.
world::ValueSpec nested_in_lists(const TypeRef& type, world::ValueSpec element) {
  // `[[Int]]` has depth 2, so the loop wraps the element twice and gives a list of lists.
  for (std::size_t depth = type.list_depth(); depth > 0; --depth) element = list_of(std::move(element));
  return element;
}

world::ValueSpec plain_string() { return {world::Scalar{.kind = {world::ScalarKind::String{}}}}; }

world::ValueSpec relation(std::vector<std::string> members, std::string evidence, std::uint8_t evidence_kind,
                          std::string target, world::Carrier carrier, bool many) {
  return {world::Box<world::Relation>(world::Relation{.members = std::move(members),
                                                      .evidence = std::move(evidence),
                                                      .evidence_kind = evidence_kind,
                                                      .target = std::move(target),
                                                      .carrier = std::move(carrier),
                                                      .confidence = kConfidence,
                                                      .many = many})};
}

// The result points into `text`, so the optional passed in must outlive it.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

// Null both when `type` has no such field and when the schema does not define the field's type.
const TypeDefinition* type_of_field(const ParsedSchema& parsed, const TypeDefinition& type, std::string_view name) {
  const FieldDefinition* field = type.field(name);
  return field ? parsed.type(field->type.name()) : nullptr;
}

// Recognises a connection by its shape, whatever its name: a list field `edges` whose type has
// `cursor` and `node`, plus a `pageInfo` whose type has all four page fields. Whether the node is
// an entity is not checked here; `Walk::value` decides that later.
std::optional<DetectedConnection> connection_of(const ParsedSchema& parsed, const TypeDefinition& type) {
  const FieldDefinition* edges = type.field("edges");
  if (!edges || !is_list_shape(edges->type)) return std::nullopt;
  const TypeDefinition* edge = parsed.type(edges->type.name());
  if (!edge || !edge->field("cursor")) return std::nullopt;
  const FieldDefinition* node = edge->field("node");
  if (!node) return std::nullopt;
  const TypeDefinition* page_info = type_of_field(parsed, type, "pageInfo");
  if (!page_info) return std::nullopt;
  for (const auto name : kPageInfoFields) {
    if (!page_info->field(name)) return std::nullopt;
  }
  return DetectedConnection{type.name, edge->name, node->type.name(), page_info->name};
}

// One sign is enough: implementing `Node`, a field called `id`, or a field whose type is `ID`.
bool identifies(const TypeDefinition& type) {
  const bool implements_node =
      std::ranges::any_of(type.interfaces, [](const TypeRef& interface) { return interface.name() == "Node"; });
  return implements_node || type.field("id") ||
         std::ranges::any_of(type.fields, [](const FieldDefinition& field) { return field.type.name() == "ID"; });
}

// A list cannot serve as a key, so list fields are passed over. With `tags: [ID!]` and `code: ID!`
// and no `id`, the key is `code`; when nothing fits, the name `id` is used.
std::string key_field(const TypeDefinition& type) {
  const FieldDefinition* id = type.field("id");
  if (id && !is_list_shape(id->type)) return id->name;
  const auto by_id_type = std::ranges::find_if(type.fields, [](const FieldDefinition& field) {
    return !is_list_shape(field.type) && field.type.name() == "ID";
  });
  return by_id_type == type.fields.end() ? "id" : by_id_type->name;
}

// True for a field without arguments as well, so plain fields pass.
bool only_pagination_arguments(const FieldDefinition& field) {
  return std::ranges::all_of(field.args, [](const InputValueDefinition& argument) {
    return graphql::contains(kPaginationArguments, argument.name);
  });
}

world::FieldDef field_def(const FieldDefinition& field, world::ValueSpec spec) {
  return {std::move(spec), field.name, true, !field.type.is_non_null()};
}

// The concrete members of the abstract types met so far, for a walk over a whole schema: finding an interface's
// implementers reads every entity type.
using MembersMemo = support::StringMap<std::vector<std::string>>;

// What the walks of one whole schema share: the members found, and the embedded fields they may still make.
struct SchemaWalk {
  // Keyed by type name alone, so one `SchemaWalk` may serve only one schema and one set of entity
  // names.
  MembersMemo members;
  std::size_t embedded_budget = kInferredEmbeddedFields;
};

// One walk over the schema for one value spec: what `value_spec` and `embedded_spec` share down the recursion.
class Walk {
 public:
  // Keeps references to its arguments, which must outlive the walk. A null `whole` means no memo
  // and no budget beyond this walk's own.
  Walk(const ParsedSchema& parsed, const NameSet& objects, const Connections& connections,
       std::vector<std::string>& visiting, SchemaWalk* whole = nullptr)
      : parsed_(parsed), objects_(objects), connections_(connections), visiting_(visiting), whole_(whole) {}

  // The order of the tests matters. A connection is tried first, so a field returning a wrapper
  // becomes a relation to the node's type instead of an embedded object with edges and page info.
  // An entity, or an abstract type with entity members, comes next. A connection whose node is no
  // entity falls through and is treated like an ordinary type.
  world::ValueSpec value(const TypeRef& type, std::string_view field_name, std::optional<std::string_view> description,
                         std::string_view owner) {
    const std::string& name = type.name();
    const bool many = is_list_shape(type);
    if (const DetectedConnection* connection = connections_.find(name)) {
      auto members = members_of(connection->node);
      if (objects_.contains(connection->node) || !members.empty()) {
        return relation(std::move(members), fmt::format("{}.{}", owner, field_name), 1, connection->node,
                        {world::Carrier::Connection{{connection->connection, connection->edge, connection->page_info}}},
                        true);
      }
    }
    auto members = members_of(name);
    if (objects_.contains(name) || !members.empty()) {
      // For an interface or union, `members` holds the concrete entities and the target stays the
      // abstract name; for an object type `members` is empty.
      auto reference = relation(std::move(members), fmt::format("{}.{}", owner, field_name), 0, name,
                                {world::Carrier::Inline{}}, many);
      return many ? list_of(std::move(reference)) : reference;
    }
    // A list of lists of leaves or embedded objects holds lists of lists; a relation holds one list of records.
    return nested_in_lists(type, by_kind(name, field_name, description, owner));
  }

  world::ValueSpec embedded(std::string_view type_name) {
    const TypeDefinition* type = parsed_.type(type_name);
    if (!type) return plain_string();
    // The name check ends cycles: when A holds B and B holds A, the inner A is an empty object.
    // The limits are tested only on entry, so an object already begun still gets all its fields:
    // entering a ten-field type of leaves at 19,999 ends at 20,009.
    if (visiting_.size() >= kEmbeddingDepth || graphql::contains(visiting_, type_name) ||
        embedded_fields_ >= kEmbeddedFields || (whole_ && whole_->embedded_budget == 0)) {
      return {world::ValueSpec::Object{}};
    }
    visiting_.emplace_back(type_name);
    world::ValueSpec::Object object;
    for (const auto& field : type->fields) {
      // Unlike the fields of an entity, embedded ones are dropped for any argument, pagination
      // included.
      if (!field.args.empty()) continue;
      ++embedded_fields_;
      // The test for zero keeps the unsigned budget from wrapping around, since the loop may go on
      // after the budget has run out.
      if (whole_ && whole_->embedded_budget > 0) --whole_->embedded_budget;
      // The owner passed down is the embedded type, so a relation found here names that type in
      // its evidence, not the entity at the top.
      object.fields.push_back(field_def(field, value(field.type, field.name, view(field.description), type->name)));
    }
    visiting_.pop_back();
    return {std::move(object)};
  }

 private:
  std::vector<std::string> members_of(const std::string& name) {
    if (!whole_) return entities::concrete_members(parsed_, objects_, name);
    if (const auto* known = support::lookup(whole_->members, name)) return *known;
    // Empty results are stored too, so names without members are not searched for again.
    return whole_->members.emplace(name, entities::concrete_members(parsed_, objects_, name)).first->second;
  }

  world::ValueSpec by_kind(const std::string& name, std::string_view field_name,
                           std::optional<std::string_view> description, std::string_view owner) {
    const TypeDefinition* type = parsed_.type(name);
    // A name the schema does not define is handled as a scalar.
    switch (type ? type->kind : TypeKind::Scalar) {
      case TypeKind::Object:
      case TypeKind::Interface: return embedded(name);
      case TypeKind::Union:
        if (type->possible_types.empty()) break;
        // `value` has already turned unions with entity members into relations, so no member here
        // is an entity. The first declared one stands for the union, and an empty union falls
        // through to the scalar case.
        return embedded(type->possible_types.front().name());
      case TypeKind::Enum: return entities::enum_spec(parsed_, name);
      case TypeKind::Scalar:
      case TypeKind::InputObject: break;
    }
    return scalar_spec(name, field_name, description, owner);
  }

  const ParsedSchema& parsed_;
  const NameSet& objects_;
  const Connections& connections_;
  std::vector<std::string>& visiting_;
  SchemaWalk* whole_;
  // Starts at zero in each `Walk`, whereas the budget in `whole_` carries over from one walk to
  // the next.
  std::size_t embedded_fields_ = 0;
};

world::EntityType entity_type(const ParsedSchema& parsed, const SchemaFacts& facts, const TypeDefinition& type,
                              SchemaWalk& whole) {
  std::string key = key_field(type);
  world::EntityType entity{.key_origin = type.name,
                           .key_origin_kind = 0,
                           .name = type.name,
                           .source_name = type.name,
                           .key = {{{world::KeySource::Field{key}}, key}}};
  // Empty again after each field, because `embedded` pops what it pushes. The entity's own name
  // need not be on it: a reference back to an entity becomes a relation and is not expanded.
  std::vector<std::string> visiting;
  for (const auto& field : type.fields) {
    // A fresh `Walk` gives each field its own embedding limit, while `whole` keeps the total
    // across fields and types.
    auto spec = Walk(parsed, facts.objects, facts.connections, visiting, &whole)
                    .value(field.type, field.name, view(field.description), type.name);
    const bool is_relation = std::holds_alternative<world::Box<world::Relation>>(spec.innermost().form);
    // Relations stay whatever their arguments. `avatar(size: Int): String` is dropped, but
    // `posts(tag: String): [Post]` is kept when `Post` is an entity. `innermost` looks through the
    // list around such a relation.
    if (!is_relation && !only_pagination_arguments(field)) continue;
    entity.fields.push_back(field_def(field, std::move(spec)));
  }
  return entity;
}

}  // namespace

// A binary search, so `detected` must be sorted by connection name, as `SchemaFacts::of` leaves
// it. The pointer refers into `detected` and is null when nothing matches.
const DetectedConnection* Connections::find(std::string_view type_name) const {
  const auto found = std::ranges::lower_bound(detected, type_name, {}, &DetectedConnection::connection);
  return found != detected.end() && found->connection == type_name ? &*found : nullptr;
}

SchemaFacts SchemaFacts::of(const ParsedSchema& parsed) {
  SchemaFacts facts;
  for (const auto& [name, type] : parsed.types) {
    if (type.kind != TypeKind::Object) continue;
    auto connection = connection_of(parsed, type);
    if (!connection) continue;
    // The names are copied before the connection is moved from below.
    facts.connections.support_types.insert(connection->connection);
    facts.connections.support_types.insert(connection->edge);
    facts.connections.support_types.insert(connection->page_info);
    facts.connections.detected.push_back(*std::move(connection));
  }
  std::ranges::sort(facts.connections.detected, {}, &DetectedConnection::connection);

  const auto is_root = [&](const std::string& name) {
    return parsed.query_type == name || parsed.mutation_type == name || parsed.subscription_type == name;
  };
  // Needs the complete set of support types, hence a second pass: an edge type with an `id` field
  // would otherwise count as an entity. Root operation types and names starting with `__` are left
  // out too.
  for (const auto& [name, type] : parsed.types) {
    if (type.kind != TypeKind::Object || name.starts_with("__") || is_root(name) ||
        facts.connections.support_types.contains(name) || !identifies(type)) {
      continue;
    }
    facts.objects.insert(name);
  }
  return facts;
}

namespace entities {

world::EntityGraph to_entity_graph(const ParsedSchema& parsed) {
  const SchemaFacts facts = SchemaFacts::of(parsed);
  std::vector<const TypeDefinition*> types;
  types.reserve(facts.objects.size());
  for (const auto name : facts.objects) types.push_back(parsed.type(name));
  // Makes the result independent of the set's order, including which types draw on the shared
  // embedding budget first.
  std::ranges::sort(types, {}, &TypeDefinition::name);
  world::EntityGraph graph;
  SchemaWalk whole;
  for (const auto* type : types) graph.insert(entity_type(parsed, facts, *type, whole));
  return graph;
}

// `visiting` belongs to the caller; names already on it count towards the depth limit and are not
// expanded again.
world::ValueSpec value_spec(const TypeRef& type, std::string_view field_name,
                            std::optional<std::string_view> description, const ParsedSchema& parsed,
                            const NameSet& objects, const Connections& connections, std::string_view owner,
                            std::vector<std::string>& visiting) {
  return Walk(parsed, objects, connections, visiting).value(type, field_name, description, owner);
}

// The entity types an abstract type can stand for, sorted by name; empty for other kinds and for
// unknown names. Each name in `objects` must be defined in `parsed`, since the interface branch
// looks every one up and reads its interfaces.
std::vector<std::string> concrete_members(const ParsedSchema& parsed, const NameSet& objects,
                                          std::string_view type_name) {
  const TypeDefinition* type = parsed.type(type_name);
  std::vector<std::string> members;
  if (!type) return members;
  if (type->kind == TypeKind::Interface) {
    for (const auto name : objects) {
      const TypeDefinition* candidate = parsed.type(name);
      const bool implements = std::ranges::any_of(
          candidate->interfaces, [&](const TypeRef& interface) { return interface.name() == type_name; });
      if (implements) members.emplace_back(name);
    }
  } else if (type->kind == TypeKind::Union) {
    for (const auto& member : type->possible_types) {
      if (objects.contains(member.name())) members.push_back(member.name());
    }
  }
  std::ranges::sort(members);
  // A member named twice stands for one type.
  members.erase(std::ranges::unique(members).begin(), members.end());
  return members;
}

world::ValueSpec embedded_spec(const ParsedSchema& parsed, std::string_view type_name, const NameSet& objects,
                               const Connections& connections, std::vector<std::string>& visiting) {
  return Walk(parsed, objects, connections, visiting).embedded(type_name);
}

// Values keep their declared order. An unknown type or one without enum values gives a plain
// string.
world::ValueSpec enum_spec(const ParsedSchema& parsed, std::string_view type_name) {
  const TypeDefinition* type = parsed.type(type_name);
  if (!type || type->enum_values.empty()) return plain_string();
  world::ValueSpec::Enum values;
  values.values.reserve(type->enum_values.size());
  for (const auto& value : type->enum_values) values.values.push_back(value.name);
  return {std::move(values)};
}

}  // namespace entities

}  // namespace tarnwhisk::schemas
