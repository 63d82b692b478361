// The rules by which a schema stands for an entity type, path words name types, and nested paths find their parent.
// Entity inference and the REST binding both decide through these, so that a document is read alike by both.
//
// All pure functions of their arguments.

#pragma once

#include <functional>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/world/model.h"
#include "schemas/operation_table.h"
#include "schemas/schema.h"
#include "support/string_map.h"

namespace tarnwhisk::schemas {

// What a schema stands for.
struct Target {
  std::string name;
  // The alternatives' names of a union whose every member is an entity type, the first equal to `name`; else empty.
  std::vector<std::string> candidates;
  // The envelope property that holds the entity or the list.
  std::optional<std::string> via;
  bool many = false;
};

// Whether a name counts as an entity type.
using NamePredicate = std::function<bool(std::string_view)>;

// A plural path word made singular by its English ending: "categories" → "category", "boxes" → "box", "branches" →
// "branch", "users" → "user"; "address" stays, "status" loses its "s". Endings are compared in lower case only.
std::string singular_of(std::string_view word);

// The ASCII letters and digits, lowered: "user_profile", "UserProfile" and "user-profile" all give "userprofile".
std::string flatten(std::string_view text);

// A set of names by their flattened forms, for many lookups in one set.
class FlatNames {
 public:
  explicit FlatNames(const support::SortedSet& names);

  // Of the names that flatten to `flat`, the first in byte order; null for none.
  const std::string* find(const std::string& flat) const;

 private:
  std::unordered_map<std::string, const std::string*> by_flat_;
};

// The name that `word` (or its singular, or its part after the last "_" or "-") names, ignoring case and separators.
// Of several names that flatten alike, the first in byte order.
std::optional<std::string> matching_entity(const FlatNames& names, std::string_view word);
std::optional<std::string> matching_entity(const support::SortedSet& names, std::string_view word);

struct EntityRef {
  std::string name;
  std::vector<std::string> candidates;
};

// The entity a schema names, or a union of entities.
std::optional<EntityRef> entity_ref(const SchemaBook& book, const SchemaRef& schema, const NamePredicate& is_entity);

// The entity, or a list of it, that the schema itself is.
std::optional<Target> direct_target(const SchemaBook& book, const SchemaRef& schema, const NamePredicate& is_entity);

// The same, or found through exactly one property of an envelope object.
std::optional<Target> target_of(const SchemaBook& book, const SchemaRef& schema, const NamePredicate& is_entity);

// Whether a type's key has a part addressed by the segment: a path parameter of the same name, or a record field
// named like a literal segment.
bool addressed_by(const core::world::EntityType& type, const Segment& segment);

// The types a path's last segment addresses, in list order.
inline auto entity_at_item_path(std::span<const core::world::EntityType> types, const Segment& segment) {
  return types |
         std::views::filter([&segment](const core::world::EntityType& type) { return addressed_by(type, segment); });
}

struct Subresource {
  std::string param;
  const core::world::EntityType* parent;
  std::string field;
};

// The parent type of a nested collection path such as /users/{id}/posts: the first type whose field named like the
// last segment relates to `child` as a list, or through the parameter before it.
std::optional<Subresource> subresource_parent(std::span<const core::world::EntityType> types,
                                              std::span<const Segment> segments, std::string_view child);

}  // namespace tarnwhisk::schemas
