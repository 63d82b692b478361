/*
 * Answers introspection queries by treating a schema as data: an SDL text describes the
 * introspection types, and resolvers attached to them read the schema. The text is parsed once;
 * `introspection_types` copies its types for a schema and gives each object type one resolver that
 * picks the answer by field name. Parents travel between resolvers in a `std::any`, as a
 * `TypeView` for types and as a `const` pointer for fields, arguments, enum values and directives,
 * so maker and reader must agree on the exact type. The resolvers hold the schema by address, so
 * it must outlive them and stay in place.
 */
#include "graphql/introspection.h"

#include "graphql/parser.h"
#include "graphql/printer.h"

namespace tarnwhisk::graphql {
namespace {

// The type names are matched by `introspection_types` and the field names by the resolvers. A
// field added here without a branch in its resolver answers null, which is a field error if its
// type is non-null.
constexpr std::string_view kIntrospectionSdl = R"(
type __Schema {
  description: String
  types: [__Type!]!
  queryType: __Type!
  mutationType: __Type
  subscriptionType: __Type
  directives: [__Directive!]!
}
type __Type {
  kind: __TypeKind!
  name: String
  description: String
  specifiedByURL: String
  fields(includeDeprecated: Boolean = false): [__Field!]
  interfaces: [__Type!]
  possibleTypes: [__Type!]
  enumValues(includeDeprecated: Boolean = false): [__EnumValue!]
  inputFields(includeDeprecated: Boolean = false): [__InputValue!]
  ofType: __Type
  isOneOf: Boolean
}
type __Field {
  name: String!
  description: String
  args(includeDeprecated: Boolean = false): [__InputValue!]!
  type: __Type!
  isDeprecated: Boolean!
  deprecationReason: String
}
type __InputValue {
  name: String!
  description: String
  type: __Type!
  defaultValue: String
  isDeprecated: Boolean!
  deprecationReason: String
}
type __EnumValue {
  name: String!
  description: String
  isDeprecated: Boolean!
  deprecationReason: String
}
type __Directive {
  name: String!
  description: String
  isRepeatable: Boolean!
  locations: [__DirectiveLocation!]!
  args(includeDeprecated: Boolean = false): [__InputValue!]!
}
enum __TypeKind { SCALAR OBJECT INTERFACE UNION ENUM INPUT_OBJECT LIST NON_NULL }
enum __DirectiveLocation {
  QUERY MUTATION SUBSCRIPTION FIELD FRAGMENT_DEFINITION FRAGMENT_SPREAD INLINE_FRAGMENT VARIABLE_DEFINITION
  SCHEMA SCALAR OBJECT FIELD_DEFINITION ARGUMENT_DEFINITION INTERFACE UNION ENUM ENUM_VALUE INPUT_OBJECT
  INPUT_FIELD_DEFINITION
}
directive @skip(if: Boolean!) on FIELD | FRAGMENT_SPREAD | INLINE_FRAGMENT
directive @include(if: Boolean!) on FIELD | FRAGMENT_SPREAD | INLINE_FRAGMENT
directive @deprecated(reason: String = "No longer supported") on FIELD_DEFINITION | ARGUMENT_DEFINITION | INPUT_FIELD_DEFINITION | ENUM_VALUE
directive @specifiedBy(url: String!) on SCALAR
)";

// The model of the text above, read once.
const SchemaModel& introspection_model() {
  // A static local is initialised once, even when several threads arrive together. The parse
  // result is used without a test, so an edit of the text must leave it parseable.
  static const SchemaModel model = [] {
    auto document = parse_schema(kIntrospectionSdl);
    return model_of_checked_document(*document);
  }();
  return model;
}

// A type as introspection sees it: a named type inside the wrappers of a reference.
struct TypeView {
  // The type at the core, set even when `ref` has wrappers. It is null if the schema does not know
  // the name, which `resolve_type` turns into an error.
  const Type* named;
  TypeRef ref;
};

json::Value text_or_null(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value(nullptr);
}

Resolved view_of(const Schema& schema, const TypeRef& ref) {
  return Resolved::of_object(TypeView{schema.type(ref.name), ref});
}

// An absent type becomes null, as for a schema without a mutation type; a present one gets a
// reference without wrappers, so the view shows the type itself.
Resolved named_view(const Type* type) {
  if (!type) return Resolved::null();
  TypeRef ref;
  ref.name = type->name;
  return Resolved::of_object(TypeView{type, ref});
}

bool include_deprecated(const ResolveContext& context) {
  const Value* flag = context.argument("includeDeprecated");
  return flag && flag->kind == Value::Kind::Boolean && flag->boolean;
}

// An entry carries the address of an item, not a copy, so `items` has to be storage that lives on,
// such as the schema's, rather than a temporary. The address is a `const` pointer, the form that
// `parent_as` asks for.
template <typename Items>
Resolved list_of(const Items& items, bool all) {
  std::vector<Resolved> list;
  for (const auto& item : items) {
    if (all || !item.deprecation.deprecated) list.push_back(Resolved::of_object(&item));
  }
  return Resolved::of_list(std::move(list));
}

template <typename Items>
Resolved plain_list_of(const Items& items) {
  std::vector<Resolved> list;
  for (const auto& item : items) list.push_back(Resolved::of_object(&item));
  return Resolved::of_list(std::move(list));
}

Result<Resolved> resolve_schema(const Schema& schema, const ResolveContext& context) {
  const std::string& name = context.field.name;
  if (name == "description") return Resolved::of_json(text_or_null(schema.description()));
  if (name == "types") {
    std::vector<Resolved> types;
    for (const Type& type : schema.types()) types.push_back(named_view(&type));
    return Resolved::of_list(std::move(types));
  }
  if (name == "queryType") return named_view(schema.query_type());
  if (name == "mutationType") return named_view(schema.mutation_type());
  if (name == "subscriptionType") return named_view(schema.subscription_type());
  if (name == "directives") return plain_list_of(schema.directives());
  return Resolved::null();
}

// The outermost wrapper wins: `[Int!]` is LIST, its inner type is NON_NULL, and only below that
// does the named type's own kind show.
std::string_view kind_name(const TypeView& view) {
  if (!view.ref.wrappers.empty()) return view.ref.is_list() ? "LIST" : "NON_NULL";
  return graphql::kind_name(view.named->kind);
}

// The order of the tests matters. `kind` and `ofType` apply to wrappers as well and come first; a
// view with wrappers then answers null to the rest, so everything below can read the named type.
// Following `ofType` from `[Int!]` gives NON_NULL and then the scalar `Int`, whose own `ofType` is
// null.
Result<Resolved> resolve_type(const Schema& schema, const ResolveContext& context) {
  const auto* view = std::any_cast<TypeView>(&context.parent);
  if (!view || !view->named) return fail("Introspection reached a value it cannot read");
  const std::string& name = context.field.name;
  if (name == "kind") return Resolved::of_json(json::Value(kind_name(*view)));
  if (name == "ofType") return view->ref.wrappers.empty() ? Resolved::null() : view_of(schema, view->ref.inner());
  if (!view->ref.wrappers.empty()) return Resolved::null();
  const Type& type = *view->named;
  const bool fielded = type.kind == TypeKind::Object || type.kind == TypeKind::Interface;
  if (name == "name") return Resolved::of_json(json::Value(type.name));
  if (name == "description") return Resolved::of_json(text_or_null(type.description));
  if (name == "specifiedByURL") return Resolved::of_json(text_or_null(type.specified_by_url));
  // Null says that this kind of type has no fields at all, while an empty list would say that none
  // is left once the deprecated ones are hidden.
  if (name == "fields") return fielded ? list_of(type.fields, include_deprecated(context)) : Resolved::null();
  if (name == "interfaces") {
    if (!fielded) return Resolved::null();
    std::vector<Resolved> interfaces;
    for (const std::string& interface : type.interfaces) interfaces.push_back(named_view(schema.type(interface)));
    return Resolved::of_list(std::move(interfaces));
  }
  if (name == "possibleTypes") {
    if (!type.is_abstract()) return Resolved::null();
    std::vector<Resolved> possible;
    for (const Type* object : schema.possible_types(type)) possible.push_back(named_view(object));
    return Resolved::of_list(std::move(possible));
  }
  if (name == "enumValues") {
    return type.kind == TypeKind::Enum ? list_of(type.values, include_deprecated(context)) : Resolved::null();
  }
  if (name == "inputFields") {
    return type.kind == TypeKind::InputObject ? list_of(type.input_fields, include_deprecated(context))
                                              : Resolved::null();
  }
  if (name == "isOneOf") return type.kind == TypeKind::InputObject ? Resolved::of_json(false) : Resolved::null();
  return Resolved::null();
}

template <typename Item>
Result<const Item*> parent_as(const ResolveContext& context) {
  // The match is exact: a stored `const Field*` is not found as a `Field*` or a `const
  // InputValue*`. The pointer form of `any_cast` lets a mismatch become an error result instead of
  // an exception.
  const auto* item = std::any_cast<const Item*>(&context.parent);
  if (!item) return fail("Introspection reached a value it cannot read");
  return *item;
}

// The fields that every described thing shares.
template <typename Item>
std::optional<Resolved> common(const Item& item, std::string_view name) {
  if (name == "name") return Resolved::of_json(json::Value(item.name));
  if (name == "description") return Resolved::of_json(text_or_null(item.description));
  // Checked at compile time, so item types without `deprecation` still compile and leave those two
  // names to the caller.
  if constexpr (requires { item.deprecation; }) {
    if (name == "isDeprecated") return Resolved::of_json(item.deprecation.deprecated);
    if (name == "deprecationReason") {
      return Resolved::of_json(item.deprecation.deprecated ? text_or_null(item.deprecation.reason)
                                                           : json::Value(nullptr));
    }
  }
  // None means that the name is not a shared one and the caller goes on; an answer of null is a
  // filled optional and ends the search.
  return std::nullopt;
}

Result<Resolved> resolve_field(const Schema& schema, const ResolveContext& context) {
  const Field& field = *TRY(parent_as<Field>(context));
  if (auto answer = common(field, context.field.name)) return *std::move(answer);
  if (context.field.name == "args") return list_of(field.arguments, include_deprecated(context));
  if (context.field.name == "type") return view_of(schema, field.type);
  return Resolved::null();
}

Result<Resolved> resolve_input_value(const Schema& schema, const ResolveContext& context) {
  const InputValue& input = *TRY(parent_as<InputValue>(context));
  if (auto answer = common(input, context.field.name)) return *std::move(answer);
  if (context.field.name == "type") return view_of(schema, input.type);
  if (context.field.name == "defaultValue") {
    // The field is declared as a String, so the default is printed as GraphQL text: a default of
    // `false` is sent as a string, not as a JSON Boolean. An input without a default gives null.
    return Resolved::of_json(input.default_value ? json::Value(print_value(*input.default_value))
                                                 : json::Value(nullptr));
  }
  return Resolved::null();
}

Result<Resolved> resolve_enum_value(const ResolveContext& context) {
  const EnumValue& value = *TRY(parent_as<EnumValue>(context));
  if (auto answer = common(value, context.field.name)) return *std::move(answer);
  return Resolved::null();
}

Result<Resolved> resolve_directive(const ResolveContext& context) {
  const DirectiveType& directive = *TRY(parent_as<DirectiveType>(context));
  if (auto answer = common(directive, context.field.name)) return *std::move(answer);
  if (context.field.name == "isRepeatable") return Resolved::of_json(directive.repeatable);
  if (context.field.name == "args") return list_of(directive.arguments, include_deprecated(context));
  if (context.field.name == "locations") {
    std::vector<Resolved> locations;
    for (const std::string& location : directive.locations)
      locations.push_back(Resolved::of_json(json::Value(location)));
    return Resolved::of_list(std::move(locations));
  }
  return Resolved::null();
}

}  // namespace

std::vector<DirectiveType> builtin_directives() { return introspection_model().directives; }

std::vector<Type> introspection_types(const Schema& schema) {
  // Copied, because the resolvers set below are bound to one schema while the model is shared.
  std::vector<Type> types = introspection_model().types;
  // Only the address is taken, and nothing is read through it before a resolver runs, so a schema
  // can pass itself while it is still being built.
  const Schema* owner = &schema;
  for (Type& type : types) {
    FieldResolver resolve;
    if (type.name == "__Schema") {
      resolve = [owner](const ResolveContext& context) { return resolve_schema(*owner, context); };
    } else if (type.name == "__Type") {
      resolve = [owner](const ResolveContext& context) { return resolve_type(*owner, context); };
    } else if (type.name == "__Field") {
      resolve = [owner](const ResolveContext& context) { return resolve_field(*owner, context); };
    } else if (type.name == "__InputValue") {
      resolve = [owner](const ResolveContext& context) { return resolve_input_value(*owner, context); };
    } else if (type.name == "__EnumValue") {
      resolve = resolve_enum_value;
    } else if (type.name == "__Directive") {
      resolve = resolve_directive;
    }
    // The fields of one type get the same resolver, which tells them apart by
    // `context.field.name`. The two enums match no branch and have no fields, so nothing is set
    // for them.
    for (Field& field : type.fields) field.resolve = resolve;
  }
  return types;
}

Field schema_meta_field(const Schema& schema) {
  Field field;
  field.name = "__schema";
  field.type = {"__Schema", {TypeRef::Wrapper::NonNull}, {}};
  const Schema* owner = &schema;
  field.resolve = [owner](const ResolveContext&) -> Result<Resolved> { return Resolved::of_object(owner); };
  return field;
}

Field type_meta_field(const Schema& schema) {
  Field field;
  field.name = "__type";
  field.type = {"__Type", {}, {}};
  field.arguments.push_back({"name", std::nullopt, {"String", {TypeRef::Wrapper::NonNull}, {}}, std::nullopt, {}});
  const Schema* owner = &schema;
  field.resolve = [owner](const ResolveContext& context) -> Result<Resolved> {
    const Value* name = context.argument("name");
    if (!name || name->kind != Value::Kind::String) return Resolved::null();
    // An unknown name gives null through `named_view`, and the field's type is nullable, so asking
    // for a missing type is not an error.
    return named_view(owner->type(name->text));
  };
  return field;
}

// Needs no schema, since the context holds the type on which the field is executed. Below an
// interface or union the executor passes the concrete object type, so that name is sent and not
// the abstract one.
Field typename_meta_field() {
  Field field;
  field.name = "__typename";
  field.type = {"String", {TypeRef::Wrapper::NonNull}, {}};
  field.resolve = [](const ResolveContext& context) -> Result<Resolved> {
    return Resolved::of_json(json::Value(context.parent_type.name));
  };
  return field;
}

}  // namespace tarnwhisk::graphql
