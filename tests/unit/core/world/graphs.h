// Small entity graphs for the world's tests, and a plain scan to check the store's own lookups against.

#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/world/model.h"
#include "core/world/store.h"

namespace tarnwhisk::core::world::testing {

// Builds a required field, a string unless another kind is given. The format goes into the
// constraints of the scalar.
inline FieldDef scalar(std::string name, ScalarKind kind = {ScalarKind::String{}},
                       std::optional<std::string> format = std::nullopt) {
  Scalar spec{.kind = std::move(kind)};
  spec.constraints.format = std::move(format);
  return {.spec = {spec}, .name = std::move(name), .required = true};
}

// The field is always required, so to-one links made here are among those scanned_dependents
// counts.
inline FieldDef relation(std::string name, Relation to) {
  return {.spec = {Box<Relation>(std::move(to))}, .name = std::move(name), .required = true};
}

// The key is always taken from a field named id, so callers include one in the list. Without a
// count, the number of records is left to the store.
inline EntityType entity(std::string name, std::vector<FieldDef> fields, std::optional<std::uint64_t> count = {}) {
  EntityType type{.count = count, .fields = std::move(fields), .name = std::move(name)};
  type.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  return type;
}

// Users with orders, each order naming its user in `userId`.
inline EntityGraph shop(std::optional<std::uint64_t> users = {}, std::optional<std::uint64_t> orders = {}) {
  EntityGraph graph;
  graph.insert(entity("User",
                      {scalar("id", {ScalarKind::Integer{}}), scalar("email"), scalar("title"),
                       relation("orders", {.target = "Order", .many = true})},
                      users));
  // The link to the user is carried by userId, which is also declared as an ordinary integer
  // field. User.orders names no carrier of its own.
  graph.insert(entity("Order",
                      {scalar("id", {ScalarKind::Integer{}}), scalar("note"),
                       relation("user", {.target = "User", .carrier = {Carrier::KeyField{"userId"}}}),
                       scalar("userId", {ScalarKind::Integer{}})},
                      orders));
  return graph;
}

// The records whose required single link names (type, key), found by reading every live record of every type that may
// link there.
inline std::vector<std::pair<std::string, EntityKey>> scanned_dependents(const EntityStore& store,
                                                                         std::string_view type, const EntityKey& key) {
  std::vector<std::pair<std::string, EntityKey>> found;
  for (const EntityType& other : store.graph().types) {
    for (const FieldDef& field : other.fields) {
      const Relation* relation = field.spec.relation();
      // Lists and links that may be missing or null do not count, as their records can exist
      // without the target.
      if (!relation || relation->many || !field.required || field.nullable) continue;
      // A union relation can lead to several types, so the type asked for may be one of many.
      const auto candidates = relation->candidates();
      if (std::ranges::find(candidates, type) == candidates.end()) continue;
      for (const EntityKey& child : store.keys(other.name)) {
        const auto link = store.link_key(other.name, child, field, *relation);
        // Type and key must both match, since records of different union members can share a key.
        if (link && link->first == type && link->second == key) found.emplace_back(other.name, child);
      }
    }
  }
  // Ordered by type, then field, then child key; a child with two such links to the record appears
  // twice.
  return found;
}

}  // namespace tarnwhisk::core::world::testing
