// The schema objects of an OpenAPI document: a node per schema object, references to component schemas kept as names,
// and the book of a document's component schemas.
//
// Nodes are immutable once read and shared by reference count, so any number of threads may read one book. A
// reference to a component stays its name while reading: reading ends on every document, cyclic ones included, and
// the book's lookups carry the guards against cycles.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/world/model.h"
#include "json/value.h"
#include "support/string_map.h"

namespace tarnwhisk::schemas {

enum class SchemaKind : std::uint8_t { Object, Array, String, Integer, Number, Boolean };

// The keys of an object that begin "x-", with their values, in document order.
using Extensions = std::vector<std::pair<std::string, json::Value>>;

struct SchemaNode;

// One schema given in place, or by the name of a component schema. The name is not checked while reading.
struct SchemaRef {
  struct Inline {
    std::shared_ptr<const SchemaNode> node;
  };
  struct Named {
    std::string name;
  };
  std::variant<Inline, Named> form;

  const std::string* name() const {
    const auto* named = std::get_if<Named>(&form);
    return named ? &named->name : nullptr;
  }
};

struct Property {
  std::string name;
  SchemaRef schema;
  bool required = false;
};

struct SchemaNode {
  core::world::Constraints constraints;
  std::vector<Property> properties;
  // Enumerated values as text: strings as they are, anything else as its compact JSON.
  std::vector<std::string> enum_values;
  std::vector<json::Value> examples;  // Never null.
  std::vector<SchemaRef> all_of;
  // The oneOf members, then the anyOf members.
  std::vector<SchemaRef> alternatives;
  Extensions extensions;
  std::optional<std::string> format;  // Also in `constraints`.
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<SchemaRef> items;
  bool nullable = false;
  std::optional<SchemaKind> kind;
};

// The component schemas of one document, filled once by the reader and never changed afterwards.
struct SchemaBook {
  std::vector<std::string> names;  // In declaration order.
  support::StringMap<std::shared_ptr<const SchemaNode>> nodes;

  std::shared_ptr<const SchemaNode> get(std::string_view name) const;

  // The node a reference stands for, its `allOf` folded in; null when it names a component the book lacks. A node
  // without `allOf` is handed out as it is, never copied.
  std::shared_ptr<const SchemaNode> effective(const SchemaRef& reference) const;

  // `node` with its `allOf` members folded in, depth first and in document order: the node's own fields win, then
  // the first member that has one. `stack` holds the named members being expanded; a member already on it, or met
  // with 8 names on it, is skipped. Members' constraints, titles and alternatives are dropped.
  SchemaNode merge_composition(const SchemaNode& node, std::vector<std::string>& stack) const;
};

// The kind a type word names: one of the six words, exactly and in lower case.
std::optional<SchemaKind> schema_kind(std::string_view word);

}  // namespace tarnwhisk::schemas
