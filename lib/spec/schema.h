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
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/world/model.h"
#include "json/value.h"

namespace tarnwhisk::spec {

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
  std::unordered_map<std::string, std::shared_ptr<const SchemaNode>> nodes;
};

}  // namespace tarnwhisk::spec
