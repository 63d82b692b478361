/*
 * Checks a parsed SDL document against rules that need more than its grammar, and stops at the
 * first broken one with a message and its position. A first pass over the definitions gathers the
 * types, the directives and the one-of input types, and refuses duplicates and repeated roots. A
 * second pass walks the definitions again and checks names, arguments and uses of directives
 * against what was gathered. Sets keyed by type name persist through the second pass, so a
 * definition and its extensions are judged as one type.
 */
#include "graphql/sdl_rules.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "graphql/contains.h"
#include "graphql/introspection.h"
#include "graphql/printer.h"
#include "support/string_map.h"
#include "support/unicode.h"

namespace tarnwhisk::graphql {
namespace {

// The operation's numeric value is the index, so the order of the words must follow the order of
// the enumerators.
std::string_view operation_word(OperationType operation) {
  constexpr std::array<std::string_view, 3> kWords{"query", "mutation", "subscription"};
  return kWords[static_cast<std::size_t>(operation)];
}

// What a use of a directive is checked against: where it may stand, whether it may repeat, what it takes.
struct KnownDirective {
  // Borrows the name and the type from the definition of the directive, which must outlive this
  // entry.
  struct Parameter {
    std::string_view name;
    const TypeRef* type;
    bool has_default;
  };
  const std::vector<std::string>* locations;
  bool repeatable = false;
  std::vector<Parameter> parameters;
  // The values given to a built-in directive are read by the schema itself, so they must be of their types.
  bool builtin = false;
};

// Built once and kept for the life of the process, because the entries made by `known` point into
// these directives; a vector returned by value would leave them dangling.
const std::vector<DirectiveType>& builtins() {
  static const std::vector<DirectiveType> kBuiltins = [] {
    std::vector<DirectiveType> directives = builtin_directives();
    // Known, so that a document may mark its input types with it; such a type is served as a plain input type.
    directives.push_back({.name = "oneOf", .locations = {"INPUT_OBJECT"}});
    return directives;
  }();
  return kBuiltins;
}

// Whether a literal reads as a value of a built-in directive's argument type; only those of the built-in
// directives' arguments are told apart.
bool reads_as(const Value& value, const TypeRef& type) {
  // Null is settled before the type's name is looked at: it fits a nullable type of whatever name,
  // and no non-null one.
  if (value.kind == Value::Kind::Null) return !type.is_non_null();
  if (type.name == "String") return value.kind == Value::Kind::String;
  if (type.name == "Boolean") return value.kind == Value::Kind::Boolean;
  return true;
}

bool is_deprecated(const std::vector<Directive>& directives) {
  return contains(directives, "deprecated", &Directive::name);
}

// A place where directives stand: its location, and its name as a message writes it ("argument Query.a(x:)").
struct Place {
  // Compared as text with the locations that a directive lists, so it must be spelled as they are,
  // such as "FIELD_DEFINITION".
  std::string_view location;
  std::string name;
};

class DocumentRules {
 public:
  // Keeps a reference to the document and later pointers into it, so the document must outlive
  // this object.
  explicit DocumentRules(const SchemaDocument& document) : document_(document) {}

  // Runs once for each object: the sets it fills are not cleared, so a second run would report the
  // first type definition as a duplicate. Collecting comes first so that an extension may stand
  // before the type it extends, and a directive may be used before it is defined.
  Result<void> check() {
    TRY(collect_definitions());
    for (const auto& definition : document_.definitions) {
      if (const auto* type = std::get_if<TypeDefinition>(&definition)) {
        TRY(check_type(*type));
      } else if (const auto* schema = std::get_if<SchemaDefinition>(&definition)) {
        TRY(check_directives(schema->directives, {"SCHEMA", "the schema"}, used_on_schema_));
      } else {
        // `std::get` throws on another alternative, so a new kind of definition needs its own
        // branch here and in `collect_definitions`.
        TRY(check_directive_definition(std::get<DirectiveDefinition>(definition)));
      }
    }
    return {};
  }

 private:
  // The types, directives and roots that the document defines, each once.
  Result<void> collect_definitions() {
    // The built-in directives go in first, so a definition in the document that has the same name
    // replaces the built-in entry. That is no duplicate, since `directives` holds only names that
    // the document defines.
    for (const DirectiveType& directive : builtins()) known_.insert_or_assign(directive.name, known(directive));
    support::StringSet directives;
    bool has_schema = false;
    // One flag for each operation, shared by the schema definition and its extensions: `schema {
    // query: A }` followed by `extend schema { query: B }` fails at the extension.
    std::array<bool, 3> roots{};
    for (const auto& definition : document_.definitions) {
      if (const auto* type = std::get_if<TypeDefinition>(&definition)) {
        // Extensions skip the insertion, so `types_` maps a name to its definition and never to an
        // extension.
        if (!type->extension && !types_.emplace(type->name, type).second)
          return error_at(type->location, fmt::format("Type \"{}\" is defined more than once", type->name));
        // An extension counts too: `extend input A @oneOf` marks A before any of its fields are
        // checked, even those of a definition that stands earlier.
        if (type->kind == TypeKind::InputObject && contains(type->directives, "oneOf", &Directive::name))
          one_of_.insert(type->name);
      } else if (const auto* schema = std::get_if<SchemaDefinition>(&definition)) {
        // `std::exchange` gives the old flag while setting it: false for the first definition,
        // true for the second, which is refused.
        if (!schema->extension && std::exchange(has_schema, true))
          return error_at(schema->location, "The schema is defined more than once");
        for (const auto& [operation, name] : schema->roots) {
          if (std::exchange(roots[static_cast<std::size_t>(operation)], true)) {
            return error_at(schema->location,
                            fmt::format("The schema names its {} root more than once", operation_word(operation)));
          }
        }
      } else {
        const auto& directive = std::get<DirectiveDefinition>(definition);
        if (!directives.insert(directive.name).second) {
          return error_at(directive.location,
                          fmt::format("Directive \"@{}\" is defined more than once", directive.name));
        }
        known_.insert_or_assign(directive.name, known(directive));
      }
    }
    return {};
  }

  // The entry points into `directive`, so the argument must be a lasting object and not a
  // temporary.
  static KnownDirective known(const DirectiveType& directive) {
    KnownDirective known{.locations = &directive.locations, .repeatable = directive.repeatable, .builtin = true};
    for (const InputValue& argument : directive.arguments)
      known.parameters.push_back({argument.name, &argument.type, argument.default_value.has_value()});
    return known;
  }

  // `builtin` stays false here, so the values given to a directive that the document defines are
  // not compared with their types in `check_directive_arguments`.
  static KnownDirective known(const DirectiveDefinition& directive) {
    KnownDirective known{.locations = &directive.locations, .repeatable = directive.repeatable};
    for (const InputValueDefinition& argument : directive.arguments)
      known.parameters.push_back({argument.name, &argument.type, argument.default_value.has_value()});
    return known;
  }

  Result<void> check_type(const TypeDefinition& type) {
    if (type.extension) {
      // The map's values are pointers themselves, hence the double pointer; null means that the
      // document defines no type of that name. The built-in scalars are not in the map unless the
      // document defines them, so they count as undefined here.
      const TypeDefinition* const* extended = support::lookup(types_, type.name);
      if (!extended)
        return error_at(type.location, fmt::format("Cannot extend type \"{}\": it is not defined", type.name));
      if ((*extended)->kind != type.kind) {
        return error_at(type.location, fmt::format("Cannot extend {} \"{}\" by the extension of {}",
                                                   kind_word((*extended)->kind), type.name, kind_word(type.kind)));
      }
    }
    // The set is looked up by type name, so `type A @d` and `extend type A @d` meet in it, and the
    // second use fails if `@d` is not repeatable.
    TRY(check_directives(type.directives, {kind_name(type.kind), fmt::format("type {}", type.name)},
                         used_on_types_[type.name]));
    support::StringSet& listed = listed_[type.name];
    for (const std::string& interface : type.interfaces) {
      if (!listed.insert(interface).second) {
        return error_at(type.location,
                        fmt::format("Type \"{}\" names the interface \"{}\" more than once", type.name, interface));
      }
    }
    for (const std::string& member : type.members) {
      if (!listed.insert(member).second)
        return error_at(type.location, fmt::format("Union \"{}\" names \"{}\" more than once", type.name, member));
    }
    // Whichever declaration comes later in the document gets the error: with `extend type A { x:
    // Int }` above `type A { x: Int }`, it is reported at the field of the definition.
    support::StringSet& members = members_[type.name];
    for (const FieldDefinition& field : type.fields) {
      const std::string name = fmt::format("{}.{}", type.name, field.name);
      if (!members.insert(field.name).second)
        return error_at(field.location, fmt::format("Field {} is defined more than once", name));
      TRY(check_directives(field.directives, {"FIELD_DEFINITION", "field " + name}));
      TRY(check_arguments(field.arguments, name));
    }
    for (const EnumValueDefinition& value : type.values) {
      const std::string name = fmt::format("{}.{}", type.name, value.name);
      if (!members.insert(value.name).second)
        return error_at(value.location, fmt::format("Value {} is defined more than once", name));
      TRY(check_directives(value.directives, {"ENUM_VALUE", "value " + name}));
    }
    for (const InputValueDefinition& input : type.input_fields) {
      const Place place{"INPUT_FIELD_DEFINITION", fmt::format("input field {}.{}", type.name, input.name)};
      if (!members.insert(input.name).second)
        return error_at(input.location, fmt::format("{} is defined more than once", support::upper_first(place.name)));
      TRY(check_input_value(input, place));
      // In a one-of type, `a: Int` passes, while `a: Int!` and `a: Int = 1` are both refused.
      if (one_of_.contains(type.name) && (input.type.is_non_null() || input.default_value)) {
        return error_at(input.location, fmt::format("{} of the one-of input type \"{}\" must be nullable, without a "
                                                    "default, as a request gives only one of its fields",
                                                    support::upper_first(place.name), type.name));
      }
    }
    return {};
  }

  // `owner` is "Type.field", or "@directive".
  Result<void> check_arguments(const std::vector<InputValueDefinition>& arguments, std::string_view owner) {
    // Fresh on each call, since argument names need to be unique only within one field or
    // directive.
    support::StringSet names;
    for (const InputValueDefinition& argument : arguments) {
      const Place place{"ARGUMENT_DEFINITION", fmt::format("argument {}({}:)", owner, argument.name)};
      if (!names.insert(argument.name).second)
        return error_at(argument.location,
                        fmt::format("{} is defined more than once", support::upper_first(place.name)));
      TRY(check_input_value(argument, place));
    }
    return {};
  }

  Result<void> check_input_value(const InputValueDefinition& value, const Place& place) {
    TRY(check_directives(value.directives, place));
    // A caller cannot leave out a required input, so it cannot be told to stop using it. `x: Int!
    // @deprecated` is refused, while `x: Int @deprecated` and `x: Int! = 1 @deprecated` pass.
    if (value.type.is_non_null() && !value.default_value && is_deprecated(value.directives))
      return error_at(value.location,
                      fmt::format("{} is required and cannot be deprecated", support::upper_first(place.name)));
    return {};
  }

  Result<void> check_directive_definition(const DirectiveDefinition& directive) {
    return check_arguments(directive.arguments, "@" + directive.name);
  }

  // For places that no extension can add directives to, such as fields, arguments and enum values:
  // the set lasts for this one list.
  Result<void> check_directives(const std::vector<Directive>& directives, const Place& place) {
    support::StringSet used;
    return check_directives(directives, place, used);
  }

  // `used` holds the directives already standing at the place, which a type shares with its extensions.
  Result<void> check_directives(const std::vector<Directive>& directives, const Place& place,
                                support::StringSet& used) {
    for (const Directive& directive : directives) {
      const KnownDirective* known = support::lookup(known_, directive.name);
      if (!known) {
        return error_at(directive.location,
                        fmt::format("Directive \"@{}\" on {} is not defined", directive.name, place.name));
      }
      if (!contains(*known->locations, place.location)) {
        std::string allowed;
        // Joins the locations for the message: OBJECT and then FIELD_DEFINITION become "OBJECT,
        // FIELD_DEFINITION".
        for (const std::string& location : *known->locations) allowed += (allowed.empty() ? "" : ", ") + location;
        return error_at(directive.location,
                        fmt::format("Directive \"@{}\" cannot stand on {} ({}): it is defined for {}", directive.name,
                                    place.name, place.location, allowed));
      }
      // A repeatable directive is never put in `used`, as the first condition already ends the
      // test.
      if (!known->repeatable && !used.insert(directive.name).second) {
        return error_at(directive.location, fmt::format("Directive \"@{}\" is not repeatable, and stands on {} more "
                                                        "than once",
                                                        directive.name, place.name));
      }
      TRY(check_directive_arguments(directive, *known));
    }
    return {};
  }

  static Result<void> check_directive_arguments(const Directive& directive, const KnownDirective& known) {
    support::StringSet given;
    for (const Argument& argument : directive.arguments) {
      if (!given.insert(argument.name).second) {
        return error_at(argument.location, fmt::format("Directive \"@{}\" is given the argument \"{}\" more than once",
                                                       directive.name, argument.name));
      }
      // The end test below must come before `parameter` is dereferenced for its type.
      const auto parameter = std::ranges::find(known.parameters, argument.name, &KnownDirective::Parameter::name);
      if (parameter == known.parameters.end()) {
        return error_at(argument.location,
                        fmt::format("Directive \"@{}\" takes no argument \"{}\"", directive.name, argument.name));
      }
      if (known.builtin && !reads_as(argument.value, *parameter->type)) {
        return error_at(
            argument.location,
            fmt::format("Argument \"{}\" of directive \"@{}\" must be of type \"{}\", not {}", argument.name,
                        directive.name, print_type(*parameter->type), print_value(argument.value)));
      }
    }
    // The loop above sees only arguments that were written; this one finds those left out. A
    // parameter of type `Int!` must be given, while `Int` and `Int! = 3` may be omitted.
    for (const KnownDirective::Parameter& parameter : known.parameters) {
      if (parameter.type->is_non_null() && !parameter.has_default && !given.contains(parameter.name)) {
        return error_at(directive.location, fmt::format("Directive \"@{}\" needs its argument \"{}\" of type \"{}\"",
                                                        directive.name, parameter.name, print_type(*parameter.type)));
      }
    }
    return {};
  }

  static Failure error_at(Location location, std::string_view message) {
    return fail("{} (line {}, column {})", message, location.line, location.column);
  }

  const SchemaDocument& document_;
  support::StringMap<const TypeDefinition*> types_;
  support::StringMap<KnownDirective> known_;
  // Filled completely by `collect_definitions`, and only read while the input fields are checked.
  support::StringSet one_of_;
  // The names of the fields, values or input fields of each type, over its definition and extensions.
  support::StringMap<support::StringSet> members_;
  // The interfaces each type implements, or the members of each union, over its definition and extensions.
  support::StringMap<support::StringSet> listed_;
  support::StringMap<support::StringSet> used_on_types_;
  // One set for the schema definition and all its extensions, as they share a single place.
  support::StringSet used_on_schema_;
};

}  // namespace

Result<void> check_schema_document(const SchemaDocument& document) { return DocumentRules(document).check(); }

}  // namespace tarnwhisk::graphql
