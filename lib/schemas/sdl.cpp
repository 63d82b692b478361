#include "schemas/sdl.h"

#include <algorithm>
#include <ranges>

#include "graphql/printer.h"
#include "graphql/sdl_rules.h"
#include "support/string_map.h"

namespace tarnwhisk::schemas::sdl {

namespace {

// Appends the items of `more` whose names `into` does not hold yet: of repeated names the first wins.
template <typename Item>
void append_new(std::vector<Item>& into, std::vector<Item> more) {
  support::StringSet names;
  for (const auto& item : into) names.insert(item.name);
  for (auto& item : more) {
    if (names.insert(item.name).second) into.push_back(std::move(item));
  }
}

template <typename Item, typename Source, typename Convert>
std::vector<Item> first_of_each_name(const std::vector<Source>& sources, Convert convert) {
  std::vector<Item> items;
  items.reserve(sources.size());
  support::StringSet names;
  for (const auto& source : sources) {
    if (names.insert(source.name).second) items.push_back(convert(source));
  }
  return items;
}

std::vector<TypeRef> named_refs(const std::vector<std::string>& names) {
  std::vector<TypeRef> refs;
  refs.reserve(names.size());
  for (const auto& name : names) refs.push_back(TypeRef::named(name));
  return refs;
}

bool is_deprecated(const std::vector<graphql::Directive>& directives) {
  return std::ranges::any_of(directives, [](const auto& directive) { return directive.name == "deprecated"; });
}

EnumValueDefinition enum_value(const graphql::EnumValueDefinition& definition) {
  return {definition.name, definition.description, deprecation_reason(definition.directives),
          is_deprecated(definition.directives)};
}

TypeDefinition type_definition(const graphql::TypeDefinition& definition) {
  TypeDefinition type{.name = definition.name, .kind = definition.kind, .description = definition.description};
  switch (definition.kind) {
    case TypeKind::Object:
    case TypeKind::Interface:
      type.fields = first_of_each_name<FieldDefinition>(definition.fields, field);
      type.interfaces = named_refs(definition.interfaces);
      break;
    case TypeKind::Union: type.possible_types = named_refs(definition.members); break;
    case TypeKind::Enum:
      type.enum_values.reserve(definition.values.size());
      for (const auto& value : definition.values) type.enum_values.push_back(enum_value(value));
      break;
    case TypeKind::InputObject:
      type.input_fields = first_of_each_name<InputValueDefinition>(definition.input_fields, input_value);
      break;
    case TypeKind::Scalar: break;
  }
  return type;
}

void extend(TypeDefinition& type, TypeDefinition extension) {
  append_new(type.fields, std::move(extension.fields));
  append_new(type.input_fields, std::move(extension.input_fields));
  std::ranges::move(extension.interfaces, std::back_inserter(type.interfaces));
  std::ranges::move(extension.enum_values, std::back_inserter(type.enum_values));
  std::ranges::move(extension.possible_types, std::back_inserter(type.possible_types));
}

DirectiveDefinition directive_definition(const graphql::DirectiveDefinition& definition) {
  return {definition.name, definition.description, definition.locations,
          first_of_each_name<InputValueDefinition>(definition.arguments, input_value), definition.repeatable};
}

void set_roots(ParsedSchema& schema, const graphql::SchemaDefinition& definition) {
  for (const auto& [operation, name] : definition.roots) {
    switch (operation) {
      case graphql::OperationType::Query: schema.query_type = name; break;
      case graphql::OperationType::Mutation: schema.mutation_type = name; break;
      case graphql::OperationType::Subscription: schema.subscription_type = name; break;
    }
  }
}

void default_root(const ParsedSchema& schema, std::optional<std::string>& root, std::string_view name) {
  if (!root && schema.types.contains(name)) root = std::string(name);
}

}  // namespace

ParsedSchema from_document(const graphql::SchemaDocument& document) {
  ParsedSchema schema;
  std::vector<const graphql::TypeDefinition*> extensions;
  for (const auto& definition : document.definitions) {
    if (const auto* type = std::get_if<graphql::TypeDefinition>(&definition)) {
      if (type->extension) {
        extensions.push_back(type);
      } else {
        schema.types.insert_or_assign(type->name, type_definition(*type));
      }
    } else if (const auto* roots = std::get_if<graphql::SchemaDefinition>(&definition)) {
      set_roots(schema, *roots);
    } else {
      schema.directives.push_back(directive_definition(std::get<graphql::DirectiveDefinition>(definition)));
    }
  }
  // Extensions wait for every definition, so that one written above its type is not lost when the type arrives.
  for (const auto* extension : extensions) {
    if (auto* stored = support::lookup(schema.types, extension->name)) {
      extend(*stored, type_definition(*extension));
    } else {
      schema.types.emplace(extension->name, type_definition(*extension));
    }
  }
  default_root(schema, schema.query_type, "Query");
  default_root(schema, schema.mutation_type, "Mutation");
  default_root(schema, schema.subscription_type, "Subscription");
  if (auto checked = graphql::check_schema_document(document); !checked) schema.fault = checked.error().text();
  return schema;
}

FieldDefinition field(const graphql::FieldDefinition& definition) {
  return {definition.name,
          definition.description,
          first_of_each_name<InputValueDefinition>(definition.arguments, input_value),
          type_ref(definition.type),
          deprecation_reason(definition.directives),
          is_deprecated(definition.directives)};
}

InputValueDefinition input_value(const graphql::InputValueDefinition& definition) {
  std::optional<std::string> default_value;
  if (definition.default_value) default_value = graphql::print_value(*definition.default_value);
  return {definition.name, definition.description, type_ref(definition.type), std::move(default_value)};
}

TypeRef type_ref(const graphql::TypeRef& type) {
  TypeRef reference = TypeRef::named(type.name);
  for (const auto wrapper : type.wrappers) {
    reference = wrapper == graphql::TypeRef::Wrapper::List ? TypeRef::list(std::move(reference))
                                                           : TypeRef::non_null(std::move(reference));
  }
  return reference;
}

std::optional<std::string> deprecation_reason(const std::vector<graphql::Directive>& directives) {
  const auto deprecated = std::ranges::find(directives, "deprecated", &graphql::Directive::name);
  if (deprecated == directives.end()) return std::nullopt;
  const auto reason = std::ranges::find(deprecated->arguments, "reason", &graphql::Argument::name);
  if (reason == deprecated->arguments.end()) return std::nullopt;
  if (reason->value.kind == graphql::Value::Kind::String) return reason->value.text;
  return graphql::print_value(reason->value);
}

}  // namespace tarnwhisk::schemas::sdl
