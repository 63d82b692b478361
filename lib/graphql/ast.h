// The syntax trees of GraphQL documents: requests (operations and fragments) and schemas (type-system definitions).
//
// A tree owns all of its text and is a plain value. Every node carries the place where it starts, in characters
// from 1, so that errors can point at it. Lists keep document order.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwhisk::graphql {

// Line and column of a character, both from 1.
struct Location {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// A value: a literal of a document, or an input value after coercion. Numbers keep their literal text; coercion
// fills `integer` or `number` beside it. `Enum` holds a bare name, so that an enum value stays distinct from a
// string.
struct ObjectField;

struct Value {
  enum class Kind : std::uint8_t { Null, Int, Float, String, Boolean, Enum, List, Object, Variable };

  Kind kind = Kind::Null;
  // Int and Float: the literal; String: the content; Enum and Variable: the name.
  std::string text;
  bool boolean = false;
  std::int64_t integer = 0;
  double number = 0;
  std::vector<Value> items;
  std::vector<ObjectField> fields;
  // Where each of `fields` starts, when it comes from a document.
  std::vector<Location> field_locations;
  Location location;
};

struct ObjectField {
  std::string name;
  Value value;
};

// A type reference: a name inside wrappers. `wrappers` is read from the inside out, so `[T!]!` is T with
// NonNull, List, NonNull.
struct TypeRef {
  enum class Wrapper : std::uint8_t { List, NonNull };
  std::string name;
  std::vector<Wrapper> wrappers;
  Location location;

  bool is_non_null() const { return !wrappers.empty() && wrappers.back() == Wrapper::NonNull; }
  bool is_list() const { return !wrappers.empty() && wrappers.back() == Wrapper::List; }
  bool is_named() const { return wrappers.empty(); }
  // The reference without its outermost wrapper; the reference itself when it has none.
  TypeRef inner() const {
    TypeRef copy = *this;
    if (!copy.wrappers.empty()) copy.wrappers.pop_back();
    return copy;
  }
  bool operator==(const TypeRef& other) const { return name == other.name && wrappers == other.wrappers; }
};

struct Argument {
  std::string name;
  Value value;
  Location location;
};

struct Directive {
  std::string name;
  std::vector<Argument> arguments;
  Location location;
};

enum class OperationType : std::uint8_t { Query, Mutation, Subscription };

struct Selection;
using SelectionSet = std::vector<Selection>;

struct FieldNode {
  std::optional<std::string> alias;
  std::string name;
  std::vector<Argument> arguments;
  std::vector<Directive> directives;
  SelectionSet selections;
  Location location;

  const std::string& response_name() const { return alias ? *alias : name; }
};

struct FragmentSpread {
  std::string name;
  std::vector<Directive> directives;
  Location location;
};

struct InlineFragment {
  std::optional<std::string> type_condition;
  std::vector<Directive> directives;
  SelectionSet selections;
  Location location;
};

struct Selection {
  std::variant<FieldNode, FragmentSpread, InlineFragment> node;
};

struct VariableDefinition {
  std::string name;
  TypeRef type;
  std::optional<Value> default_value;
  std::vector<Directive> directives;
  Location location;
};

struct OperationDefinition {
  OperationType type = OperationType::Query;
  std::optional<std::string> name;
  std::vector<VariableDefinition> variables;
  std::vector<Directive> directives;
  SelectionSet selections;
  Location location;
};

struct FragmentDefinition {
  std::string name;
  std::string type_condition;
  std::vector<Directive> directives;
  SelectionSet selections;
  Location location;
};

struct RequestDocument {
  std::vector<OperationDefinition> operations;
  std::vector<FragmentDefinition> fragments;
};

// Type-system definitions.

struct InputValueDefinition {
  std::optional<std::string> description;
  std::string name;
  TypeRef type;
  std::optional<Value> default_value;
  std::vector<Directive> directives;
  Location location;
};

struct FieldDefinition {
  std::optional<std::string> description;
  std::string name;
  std::vector<InputValueDefinition> arguments;
  TypeRef type;
  std::vector<Directive> directives;
  Location location;
};

struct EnumValueDefinition {
  std::optional<std::string> description;
  std::string name;
  std::vector<Directive> directives;
  Location location;
};

enum class TypeKind : std::uint8_t { Scalar, Object, Interface, Union, Enum, InputObject };

struct TypeDefinition {
  bool extension = false;
  TypeKind kind = TypeKind::Scalar;
  std::optional<std::string> description;
  std::string name;
  std::vector<std::string> interfaces;
  std::vector<Directive> directives;
  std::vector<FieldDefinition> fields;
  std::vector<std::string> members;
  std::vector<EnumValueDefinition> values;
  std::vector<InputValueDefinition> input_fields;
  Location location;
};

struct SchemaDefinition {
  bool extension = false;
  std::optional<std::string> description;
  std::vector<Directive> directives;
  std::vector<std::pair<OperationType, std::string>> roots;
  Location location;
};

struct DirectiveDefinition {
  std::optional<std::string> description;
  std::string name;
  std::vector<InputValueDefinition> arguments;
  bool repeatable = false;
  // Location names as written, each one of the nineteen.
  std::vector<std::string> locations;
  Location location;
};

struct SchemaDocument {
  std::vector<std::variant<SchemaDefinition, TypeDefinition, DirectiveDefinition>> definitions;
};

}  // namespace tarnwhisk::graphql
