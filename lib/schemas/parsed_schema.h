// The GraphQL schema of a loaded SDL file, as the world keeps it and as entity inference and the served API read it.
//
// The model is plain owned data, built once by `sdl::from_document` and immutable afterwards, so that any number of
// threads may read one schema. Lists keep document order; `types` has no order of its own, so a reader that needs
// one sorts.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "graphql/ast.h"
#include "support/string_map.h"

namespace tarnwhisk::schemas {

// Scalar, Object, Interface, Union, Enum, InputObject: the introspection kinds, numbered 0 to 5.
using TypeKind = graphql::TypeKind;

// A type reference: a name inside any number of list and non-null wrappers. A `NonNull` never wraps a `NonNull`
// directly. Each wrapper owns its inner reference, so a reference is moved, and copied only by `clone`.
class TypeRef {
 public:
  struct Named {
    std::string name;
  };
  struct NonNull {
    std::unique_ptr<TypeRef> inner;
  };
  struct List {
    std::unique_ptr<TypeRef> inner;
  };

  static TypeRef named(std::string name);
  static TypeRef non_null(TypeRef inner);
  static TypeRef list(TypeRef inner);

  const std::variant<Named, NonNull, List>& form() const { return form_; }
  bool is_non_null() const { return std::holds_alternative<NonNull>(form_); }
  bool is_list() const { return std::holds_alternative<List>(form_); }
  // The reference inside the outermost wrapper; null for a `Named` reference.
  const TypeRef* inner() const;
  // The name of the innermost `Named` reference.
  const std::string& name() const;
  // How many lists the reference nests, whatever stands non-null between them: `[[Float!]!]` holds two.
  std::size_t list_depth() const;
  TypeRef clone() const;

 private:
  explicit TypeRef(std::variant<Named, NonNull, List> form) : form_(std::move(form)) {}
  std::variant<Named, NonNull, List> form_;
};

// An argument, or a field of an input object type.
struct InputValueDefinition {
  std::string name;
  std::optional<std::string> description;
  TypeRef type;
  // The default written back as a GraphQL literal: "10", "\"text\"", "RED", "[1, 2]", "{a: 1}".
  std::optional<std::string> default_value;
};

struct FieldDefinition {
  std::string name;
  std::optional<std::string> description;
  std::vector<InputValueDefinition> args;
  TypeRef type;
  std::optional<std::string> deprecation_reason;
  bool is_deprecated = false;
};

struct EnumValueDefinition {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> deprecation_reason;
  bool is_deprecated = false;
};

// One named type. The lists that do not apply to the kind are empty: `fields` and `interfaces` belong to objects
// and interfaces, `input_fields` to input objects, `enum_values` to enums and `possible_types` to unions.
struct TypeDefinition {
  std::string name;
  TypeKind kind = TypeKind::Scalar;
  std::optional<std::string> description;
  std::vector<FieldDefinition> fields;
  std::vector<InputValueDefinition> input_fields;
  std::vector<TypeRef> interfaces;
  std::vector<EnumValueDefinition> enum_values;
  std::vector<TypeRef> possible_types;

  // The first field of that name, or null.
  const FieldDefinition* field(std::string_view field_name) const;
};

struct DirectiveDefinition {
  std::string name;
  std::optional<std::string> description;
  // Location names as GraphQL spells them: "FIELD_DEFINITION", "OBJECT", …
  std::vector<std::string> locations;
  std::vector<InputValueDefinition> args;
  bool repeatable = false;
};

struct ParsedSchema {
  std::optional<std::string> query_type;
  std::optional<std::string> mutation_type;
  std::optional<std::string> subscription_type;
  support::StringMap<TypeDefinition> types;
  std::vector<DirectiveDefinition> directives;
  // The first rule of the schema language that the document breaks (a name defined twice, a directive that is
  // unknown or out of its place), which GraphQL clients refuse it for. The world reads its types all the same; a
  // schema with a fault is not served.
  std::optional<std::string> fault;

  const TypeDefinition* type(std::string_view name) const;
};

// A one-line description that holds an unescaped double quote: the line, trimmed, and its number from 1.
struct SdlDefect {
  std::string text;
  std::uint64_t line = 0;
  friend bool operator==(const SdlDefect&, const SdlDefect&) = default;
};

}  // namespace tarnwhisk::schemas
