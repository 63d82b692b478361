// An executable GraphQL schema: the types, their fields and resolvers, and the directives.
//
// A `SchemaModel` is plain data, filled from SDL (`build_schema`) or by a program. `Schema::make` adds the built-in
// scalars, directives and introspection types, checks that the whole is well formed, and freezes it: a `Schema` is
// immutable, and shared read-only by every request that runs on it.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "graphql/ast.h"
#include "graphql/resolver.h"
#include "support/string_map.h"

namespace tarnwhisk::graphql {

struct Deprecation {
  bool deprecated = false;
  std::optional<std::string> reason;
};

struct InputValue {
  std::string name;
  std::optional<std::string> description;
  TypeRef type;
  std::optional<Value> default_value;
  Deprecation deprecation;
};

struct Field {
  std::string name;
  std::optional<std::string> description;
  std::vector<InputValue> arguments;
  TypeRef type;
  Deprecation deprecation;
  // None: the member of the field's name, read from a JSON parent.
  FieldResolver resolve;

  const InputValue* argument(std::string_view name) const;
};

struct EnumValue {
  std::string name;
  std::optional<std::string> description;
  Deprecation deprecation;
};

struct Type {
  TypeKind kind = TypeKind::Scalar;
  std::string name;
  std::optional<std::string> description;
  std::vector<Field> fields;
  std::vector<std::string> interfaces;
  std::vector<std::string> members;
  std::vector<EnumValue> values;
  std::vector<InputValue> input_fields;
  std::optional<std::string> specified_by_url;

  const Field* field(std::string_view name) const;
  const InputValue* input_field(std::string_view name) const;
  const EnumValue* value(std::string_view name) const;
  bool is_composite() const {
    return kind == TypeKind::Object || kind == TypeKind::Interface || kind == TypeKind::Union;
  }
  bool is_abstract() const { return kind == TypeKind::Interface || kind == TypeKind::Union; }
  bool is_leaf() const { return kind == TypeKind::Scalar || kind == TypeKind::Enum; }
  bool is_input() const { return kind == TypeKind::Scalar || kind == TypeKind::Enum || kind == TypeKind::InputObject; }

 private:
  friend class Schema;
  support::StringMap<std::size_t> field_index_;
};

struct DirectiveType {
  std::string name;
  std::optional<std::string> description;
  std::vector<InputValue> arguments;
  std::vector<std::string> locations;
  bool repeatable = false;

  const InputValue* argument(std::string_view name) const;
};

struct SchemaModel {
  std::optional<std::string> description;
  std::optional<std::string> query_type;
  std::optional<std::string> mutation_type;
  std::optional<std::string> subscription_type;
  std::vector<Type> types;
  std::vector<DirectiveType> directives;
};

class Schema {
 public:
  static Result<std::shared_ptr<const Schema>> make(SchemaModel model);

  const std::optional<std::string>& description() const { return model_.description; }
  const Type* query_type() const { return root(model_.query_type); }
  const Type* mutation_type() const { return root(model_.mutation_type); }
  const Type* subscription_type() const { return root(model_.subscription_type); }
  const std::vector<Type>& types() const { return model_.types; }
  const std::vector<DirectiveType>& directives() const { return model_.directives; }

  const Type* type(std::string_view name) const;
  const DirectiveType* directive(std::string_view name) const;
  // The field `name` of a composite type, meta-fields included: `__typename` everywhere, `__schema` and `__type`
  // on the query root.
  const Field* field(const Type& type, std::string_view name) const;
  // The object types that `type` stands for: itself, an interface's implementers, a union's members.
  const std::vector<const Type*>& possible_types(const Type& type) const;
  bool is_possible(const Type& abstract, const Type& object) const;
  // Unique among the schemas that this process ever made, so that what is kept of one never passes for another.
  std::uint64_t id() const { return id_; }

  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

 private:
  explicit Schema(SchemaModel model);
  const Type* root(const std::optional<std::string>& name) const { return name ? type(*name) : nullptr; }
  Result<void> check() const;
  Result<void> check_content(const Type& type) const;
  Result<void> check_input_cycles() const;
  struct DefaultWalk {
    struct Step {
      const Type* owner;
      const InputValue* field;
    };
    std::vector<Step> expanding;
    std::set<const InputValue*> finished;
  };
  Result<void> check_default_cycles() const;
  Result<void> expand_default(const Type& owner, const InputValue& field, DefaultWalk& walk) const;
  Result<void> expand_literal(const Value& literal, const TypeRef& type, DefaultWalk& walk) const;
  Result<void> check_implementation(const Type& type, const Type& interface) const;
  Result<void> check_implementation_arguments(const Type& type, const Field& field, const Type& interface,
                                              const Field& wanted) const;
  bool is_output_subtype(const TypeRef& sub, const TypeRef& super) const;
  void index();

  SchemaModel model_;
  std::uint64_t id_;
  support::StringMap<std::size_t> type_index_;
  support::StringMap<std::vector<const Type*>> possible_;
  Field typename_field_;
  Field schema_field_;
  Field type_field_;
};

// The model that an SDL document describes, once it keeps the rules of the schema language (`sdl_rules.h`).
// Extensions apply in document order after every definition, wherever they stand.
Result<SchemaModel> model_from_document(const SchemaDocument& document);
// The same, of a document known to keep those rules.
SchemaModel model_of_checked_document(const SchemaDocument& document);

// "scalar", "object type", "interface", "union", "enum", "input type": a kind as messages name it.
std::string_view kind_word(TypeKind kind);
// "SCALAR", "OBJECT", "INTERFACE", "UNION", "ENUM", "INPUT_OBJECT": a kind as introspection and directive locations
// name it.
std::string_view kind_name(TypeKind kind);

// Parses, builds and checks.
Result<std::shared_ptr<const Schema>> build_schema(std::string_view sdl);

}  // namespace tarnwhisk::graphql
