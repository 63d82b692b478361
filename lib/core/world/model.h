// The vocabulary of the simulated world: the entity graph composed from the loaded schemas, the value specifications
// that say how each field of a generated record is made, and the key of a record.
//
// The model is plain data. Loaders build it, the world composes it, and everything else only reads it; every type
// here copies deeply.

#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/machine.h"
#include "types/field_type.h"

namespace tarnwhisk::core::world {

// A value owned through a pointer that copies what it points at, for the recursive forms of `ValueSpec`.
template <typename T>
class Box {
 public:
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return value_.get(); }
  T* operator->() { return value_.get(); }

 private:
  std::unique_ptr<T> value_;
};

struct Constraints {
  std::optional<double> minimum;
  std::optional<double> maximum;
  std::optional<std::uint64_t> min_length;  // In characters.
  std::optional<std::uint64_t> max_length;
  std::optional<std::string> pattern;
  std::optional<std::string> format;
};

struct ScalarKind {
  struct String {};
  struct Integer {};
  struct Number {};
  struct Boolean {};
  struct Id {};
  // A scalar of a schema's own; "any" for a schema without a usable type.
  struct Named {
    std::string name;
  };
  std::variant<String, Integer, Number, Boolean, Id, Named> form;

  bool is_integer() const { return std::holds_alternative<Integer>(form); }
  bool is_number() const { return std::holds_alternative<Number>(form); }
};

// How free text is written for a text scalar.
enum class TextShape : std::uint8_t { Prose = 0, Token = 1, Slug = 2 };

struct Scalar {
  Constraints constraints;
  std::optional<types::FieldType> semantic;
  ScalarKind kind;
  std::uint8_t shape = 0;  // A `TextShape`.

  Scalar with_semantic(std::optional<types::FieldType> replacement) const;
};

// The three types of a cursor connection.
struct ConnectionShape {
  std::string connection;
  std::string edge;
  std::string page_info;
};

// Where a record keeps a relation's link.
struct Carrier {
  // Under the relation field's own name.
  struct Inline {};
  // In the record field of this name.
  struct KeyField {
    std::string field;
    // The field is declared as text: it holds the target's key as text, whatever the type of that key.
    bool text = false;
  };
  // Declared by a response link; kept under the relation field's own name.
  struct Linked {
    std::string link;
  };
  struct Connection {
    ConnectionShape shape;
  };
  std::variant<Inline, KeyField, Linked, Connection> form;
};

struct Relation {
  // The concrete entity types of a union or interface target; empty otherwise.
  std::vector<std::string> members;
  std::string evidence;
  std::uint8_t evidence_kind = 0;
  std::string target;
  Carrier carrier;
  float confidence = 0;
  bool many = false;

  // `members` when there are any, else `target` alone.
  std::vector<std::string_view> candidates() const;
};

struct FieldDef;
struct ValueSpec;

struct ValueSpec {
  struct Enum {
    std::vector<std::string> values;
  };
  // The state of a lifecycle: writes to the field are checked against the machine's moves.
  using Lifecycle = std::shared_ptr<const Machine>;
  struct List {
    Box<ValueSpec> element;
  };
  struct Object {
    std::vector<FieldDef> fields;
  };
  // A response template rendered to make the value.
  struct Template {
    std::string text;
  };
  std::variant<Scalar, Enum, Lifecycle, List, Object, Box<Relation>, Template> form;

  // The spec with every `List` layer taken off.
  const ValueSpec& innermost() const;
  // The relation of a relation field, looked through list layers; null for any other field.
  const Relation* relation() const;
  // The machine of a lifecycle field (not looked through lists); null for any other field.
  const Machine* machine() const;
};

struct FieldDef {
  ValueSpec spec;
  std::string name;
  bool required = false;
  bool nullable = false;
};

// Where a request names a key part: a record field, or a path parameter.
struct KeySource {
  struct Field {
    std::string name;
    friend bool operator==(const Field&, const Field&) = default;
  };
  struct Param {
    std::string name;
    friend bool operator==(const Param&, const Param&) = default;
  };
  std::variant<Field, Param> form;
  friend bool operator==(const KeySource&, const KeySource&) = default;
};

struct KeyPart {
  KeySource source;
  std::string field;  // The record field that holds the part.
};

using CompositeKey = std::vector<KeyPart>;

struct EntityType {
  std::optional<std::uint64_t> count;
  std::vector<FieldDef> fields;
  std::string key_origin;
  std::uint8_t key_origin_kind = 0;
  std::string name;
  std::optional<std::string> source_name;
  CompositeKey key;

  const FieldDef* field(std::string_view field_name) const;

  // Merges a type of the same name from a later schema: new fields are appended, and a relation replaces a plain
  // field of its name. Name, key and key origin stay.
  void absorb(const EntityType& other);
};

struct EntityGraph {
  std::vector<EntityType> types;
  std::unordered_map<std::string, std::size_t> index;

  // Replaces the type of the same name in place, or appends it.
  void insert(EntityType type);
  bool contains(std::string_view name) const;
  const EntityType* find(std::string_view name) const;
};

// Whether records of some type may link to a record of `type` through a to-one relation: then deleting such a record
// has dependents to look for, and under cascade to delete with it.
bool may_have_dependents(const EntityGraph& graph, std::string_view type);

// The key of one record: one or more text parts, shown joined with "/".
struct EntityKey {
  std::vector<std::string> parts;

  std::string text() const;
  friend bool operator==(const EntityKey&, const EntityKey&) = default;
  friend auto operator<=>(const EntityKey&, const EntityKey&) = default;
};

struct EntityKeyHash {
  std::size_t operator()(const EntityKey& key) const;
};

}  // namespace tarnwhisk::core::world
