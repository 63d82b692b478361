/*
 * Turns a schema text into an indexed and checked schema, and answers lookups of types, fields and
 * possible object types on it. build_schema() runs the whole path: the text is parsed, the
 * document becomes a model, and Schema::make() completes the model with built-in and introspection
 * types, indexes it and checks it. The indexes hold positions in the type list and pointers into
 * it, so the list must be full before index() runs. The checks come last because they look types
 * up by name. A failure at any step comes back as a message instead of a schema.
 */
#include "graphql/schema.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>

#include "graphql/contains.h"
#include "graphql/introspection.h"
#include "graphql/parser.h"
#include "graphql/printer.h"
#include "graphql/sdl_rules.h"

namespace tarnwhisk::graphql {
namespace {

constexpr std::array<std::string_view, 5> kBuiltinScalars{"Int", "Float", "String", "Boolean", "ID"};

Deprecation deprecation_of(const std::vector<Directive>& directives) {
  const auto found = std::ranges::find(directives, "deprecated", &Directive::name);
  if (found == directives.end()) return {};
  // This text stands when the directive gives no reason. An explicit null clears it, so the
  // element is deprecated without a reason, and a literal of another kind is kept as its printed
  // text: `reason: RED` gives "RED".
  Deprecation deprecation{true, "No longer supported"};
  const auto reason = std::ranges::find(found->arguments, "reason", &Argument::name);
  if (reason != found->arguments.end()) {
    if (reason->value.kind == Value::Kind::String) {
      deprecation.reason = reason->value.text;
    } else if (reason->value.kind == Value::Kind::Null) {
      deprecation.reason.reset();
    } else {
      deprecation.reason = print_value(reason->value);
    }
  }
  return deprecation;
}

template <typename Into, typename Items, typename Convert>
void append_converted(Into& into, const Items& items, Convert convert) {
  std::ranges::transform(items, std::back_inserter(into), convert);
}

// Skips names already present, so an extension that repeats an interface or a union member adds
// nothing: [A] with A and B appended becomes [A, B]. Without this an object would be listed twice
// among the possible types of its interface.
template <typename Into, typename Items>
void append_names(Into& into, const Items& names) {
  for (const auto& name : names) {
    if (std::ranges::find(into, name) == into.end()) into.push_back(name);
  }
}

InputValue input_value(const InputValueDefinition& definition) {
  return {definition.name, definition.description, definition.type, definition.default_value,
          deprecation_of(definition.directives)};
}

std::vector<InputValue> input_values(const std::vector<InputValueDefinition>& definitions) {
  std::vector<InputValue> values;
  append_converted(values, definitions, input_value);
  return values;
}

Field field(const FieldDefinition& definition) {
  return {definition.name,
          definition.description,
          input_values(definition.arguments),
          definition.type,
          deprecation_of(definition.directives),
          {}};
}

EnumValue enum_value(const EnumValueDefinition& definition) {
  return {definition.name, definition.description, deprecation_of(definition.directives)};
}

// Serves a definition and its extensions alike: it appends to what the type already holds and
// never clears. A later `specifiedBy` with a string url replaces an earlier one.
void add_content(Type& type, const TypeDefinition& definition) {
  append_converted(type.fields, definition.fields, field);
  append_names(type.interfaces, definition.interfaces);
  append_names(type.members, definition.members);
  append_converted(type.values, definition.values, enum_value);
  append_converted(type.input_fields, definition.input_fields, input_value);
  const auto specified = std::ranges::find(definition.directives, "specifiedBy", &Directive::name);
  if (specified != definition.directives.end()) {
    const auto url = std::ranges::find(specified->arguments, "url", &Argument::name);
    if (url != specified->arguments.end() && url->value.kind == Value::Kind::String) {
      type.specified_by_url = url->value.text;
    }
  }
}

// A later call for the same operation overwrites the earlier name, so a schema extension wins over
// the definition.
void set_root(SchemaModel& model, OperationType operation, const std::string& name) {
  switch (operation) {
    case OperationType::Query: model.query_type = name; break;
    case OperationType::Mutation: model.mutation_type = name; break;
    case OperationType::Subscription: model.subscription_type = name; break;
  }
}

// The element of `items` named `wanted`, or null.
template <typename Items>
const typename Items::value_type* find_named(const Items& items, std::string_view wanted) {
  const auto found = std::ranges::find(items, wanted, &Items::value_type::name);
  return found == items.end() ? nullptr : &*found;
}

// A value that a request must give: non-null, with no default to stand in.
bool is_required(const InputValue& value) { return value.type.is_non_null() && !value.default_value; }

// Introspection keeps the names that begin with "__" for its own.
Result<void> check_name(std::string_view name, std::string_view what) {
  if (name.starts_with("__")) return fail("{} must not begin with \"__\", which is kept for introspection", what);
  return {};
}

// Relaxed order is enough, since the ids need only differ and guard no other data. Two schemas
// built from the same text still get different ids, which the cache of prepared requests relies on
// to keep them apart.
std::uint64_t next_schema_id() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// The kind's numeric value is the index, so the words must stand in the order of the enumerators
// of TypeKind. A new kind needs an entry here and in kind_name().
std::string_view kind_word(TypeKind kind) {
  constexpr std::array<std::string_view, 6> kWords{"scalar", "object type", "interface", "union", "enum", "input type"};
  return kWords[static_cast<std::size_t>(kind)];
}

std::string_view kind_name(TypeKind kind) {
  constexpr std::array<std::string_view, 6> kNames{"SCALAR", "OBJECT", "INTERFACE", "UNION", "ENUM", "INPUT_OBJECT"};
  return kNames[static_cast<std::size_t>(kind)];
}

const InputValue* Field::argument(std::string_view wanted) const { return find_named(arguments, wanted); }

const InputValue* DirectiveType::argument(std::string_view wanted) const { return find_named(arguments, wanted); }

// The index is empty until Schema::index() has filled it, and stays so for a type without fields.
// The linear search answers in both cases.
const Field* Type::field(std::string_view wanted) const {
  if (field_index_.empty()) return find_named(fields, wanted);
  const std::size_t* index = support::lookup(field_index_, wanted);
  return index ? &fields[*index] : nullptr;
}

const InputValue* Type::input_field(std::string_view wanted) const { return find_named(input_fields, wanted); }

const EnumValue* Type::value(std::string_view wanted) const { return find_named(values, wanted); }

// The document must have passed check_schema_document(): what is looked up for an extension is
// dereferenced with no test for null.
SchemaModel model_of_checked_document(const SchemaDocument& document) {
  SchemaModel model;
  support::StringMap<std::size_t> index;
  bool has_schema_definition = false;
  for (const auto& definition : document.definitions) {
    if (const auto* type = std::get_if<TypeDefinition>(&definition); type && !type->extension) {
      // Positions are kept rather than pointers, because the list of types still grows and may
      // move its elements.
      index.emplace(type->name, model.types.size());
      Type& added = model.types.emplace_back();
      added.kind = type->kind;
      added.name = type->name;
      added.description = type->description;
      add_content(added, *type);
    } else if (const auto* schema = std::get_if<SchemaDefinition>(&definition); schema && !schema->extension) {
      has_schema_definition = true;
      model.description = schema->description;
      for (const auto& [operation, name] : schema->roots) set_root(model, operation, name);
    } else if (const auto* directive = std::get_if<DirectiveDefinition>(&definition)) {
      model.directives.push_back({directive->name, directive->description, input_values(directive->arguments),
                                  directive->locations, directive->repeatable});
    }
  }
  // Extensions apply after every definition, so that one may stand before the type it extends.
  for (const auto& definition : document.definitions) {
    if (const auto* type = std::get_if<TypeDefinition>(&definition); type && type->extension) {
      add_content(model.types[*support::lookup(index, type->name)], *type);
    } else if (const auto* schema = std::get_if<SchemaDefinition>(&definition); schema && schema->extension) {
      for (const auto& [operation, name] : schema->roots) set_root(model, operation, name);
    }
  }
  // The customary root names count only when the document has no schema definition. With `schema {
  // query: Q }`, a type that happens to be called Mutation is an ordinary object type and no root.
  if (!has_schema_definition) {
    if (index.contains("Query")) model.query_type = "Query";
    if (index.contains("Mutation")) model.mutation_type = "Mutation";
    if (index.contains("Subscription")) model.subscription_type = "Subscription";
  }
  return model;
}

// The way in for a document that nobody has checked yet; a failed check returns before any model
// is built.
Result<SchemaModel> model_from_document(const SchemaDocument& document) {
  TRY(check_schema_document(document));
  return model_of_checked_document(document);
}

Result<std::shared_ptr<const Schema>> build_schema(std::string_view sdl) {
  const SchemaDocument document = TRY(parse_schema(sdl));
  return Schema::make(TRY(model_from_document(document)));
}

// The id is taken on construction, so a model that fails its checks afterwards uses one up too.
// Gaps in the sequence do no harm.
Schema::Schema(SchemaModel model) : model_(std::move(model)), id_(next_schema_id()) {}

// Completes, indexes and checks the model in an order that matters. The caller gets a pointer to
// const, and the schema can be altered only through the local pointer, before it is returned.
Result<std::shared_ptr<const Schema>> Schema::make(SchemaModel model) {
  // A scalar or directive that the model defines itself is kept, and the built-in one is added
  // only where the name is free.
  for (const std::string_view name : kBuiltinScalars) {
    if (std::ranges::find(model.types, name, &Type::name) == model.types.end()) {
      Type& scalar = model.types.emplace_back();
      scalar.name = name;
    }
  }
  for (DirectiveType& directive : builtin_directives()) {
    if (std::ranges::find(model.directives, directive.name, &DirectiveType::name) == model.directives.end()) {
      model.directives.push_back(std::move(directive));
    }
  }
  // This must come before the introspection types are added, since their own names begin with "__"
  // and would be refused here.
  for (const Type& type : model.types) {
    if (type.name.starts_with("__")) return fail("The name \"{}\" is reserved for introspection", type.name);
  }
  std::shared_ptr<Schema> schema(new Schema(std::move(model)));
  // Added before index(), so that these types are found by name like the others. Growing the list
  // after index() could move its elements and leave the pointers in `possible_` dangling.
  for (Type& type : introspection_types(*schema)) schema->model_.types.push_back(std::move(type));
  schema->typename_field_ = typename_meta_field();
  schema->schema_field_ = schema_meta_field(*schema);
  schema->type_field_ = type_meta_field(*schema);
  schema->index();
  TRY(schema->check());
  return std::shared_ptr<const Schema>(std::move(schema));
}

// Runs before check(), so it must cope with names that lead nowhere. The first pass has to finish
// before the second starts, because a union may name an object type that stands after it in the
// list.
void Schema::index() {
  for (std::size_t i = 0; i < model_.types.size(); ++i) {
    Type& type = model_.types[i];
    type_index_.emplace(type.name, i);
    for (std::size_t j = 0; j < type.fields.size(); ++j) type.field_index_.emplace(type.fields[j].name, j);
  }
  for (const Type& type : model_.types) {
    if (type.kind == TypeKind::Object) {
      // An object type is its own single possible type, so callers need not treat it apart from
      // interfaces and unions.
      possible_[type.name].push_back(&type);
      // Listing the interfaces that a type names itself is enough: if Pet implements Node,
      // check_implementation() makes Dog name both, and so Dog is found under either.
      for (const std::string& interface : type.interfaces) possible_[interface].push_back(&type);
    } else if (type.kind == TypeKind::Union) {
      auto& members = possible_[type.name];
      for (const std::string& member : type.members) {
        // An unknown member is passed over here and reported by check(), which refuses the schema.
        if (const Type* object = this->type(member)) members.push_back(object);
      }
    }
  }
}

// Stops at the first failure. References and interfaces are checked first, then directives, then
// the content of types, and the two searches for cycles run last, on types whose references are
// known to resolve.
Result<void> Schema::check() const {
  auto check_ref = [&](const TypeRef& ref, bool input, std::string_view where) -> Result<void> {
    const Type* named = type(ref.name);
    if (!named) return fail("{} refers to an unknown type \"{}\"", where, ref.name);
    if (input && !named->is_input())
      return fail("{} must be an input type, but \"{}\" is {}", where, ref.name, kind_word(named->kind));
    // Scalars and enums serve as input and as output, so an input object is the one kind refused
    // for a field's result.
    if (!input && named->kind == TypeKind::InputObject) {
      return fail("{} must be an output type, but \"{}\" is an input type", where, ref.name);
    }
    return {};
  };
  auto check_arguments = [&](const std::vector<InputValue>& arguments, std::string_view owner) -> Result<void> {
    for (const InputValue& argument : arguments) {
      TRY(check_ref(argument.type, true, fmt::format("Argument {}({}:)", owner, argument.name)));
    }
    return {};
  };
  const std::array<std::pair<const std::optional<std::string>*, std::string_view>, 3> roots{
      {{&model_.query_type, "query"},
       {&model_.mutation_type, "mutation"},
       {&model_.subscription_type, "subscription"}}};
  for (const auto& [name, operation] : roots) {
    if (!*name) continue;
    const Type* root = type(**name);
    if (!root) return fail("The {} root type \"{}\" is not defined", operation, **name);
    if (root->kind != TypeKind::Object)
      return fail("The {} root type \"{}\" must be an object type", operation, **name);
  }
  for (const Type& type : model_.types) {
    for (const Field& field : type.fields) {
      const std::string owner = fmt::format("{}.{}", type.name, field.name);
      TRY(check_ref(field.type, false, fmt::format("Field {}", owner)));
      TRY(check_arguments(field.arguments, owner));
    }
    for (const InputValue& input : type.input_fields) {
      TRY(check_ref(input.type, true, fmt::format("Input field {}.{}", type.name, input.name)));
    }
    for (const std::string& interface : type.interfaces) {
      const Type* named = this->type(interface);
      if (!named || named->kind != TypeKind::Interface) {
        return fail("Type \"{}\" can only implement interfaces, and \"{}\" is {}", type.name, interface,
                    named ? kind_word(named->kind) : "not defined");
      }
      TRY(check_implementation(type, *named));
    }
    for (const std::string& member : type.members) {
      const Type* named = this->type(member);
      if (!named || named->kind != TypeKind::Object) {
        return fail("Union \"{}\" can only hold object types, and \"{}\" is {}", type.name, member,
                    named ? kind_word(named->kind) : "not defined");
      }
    }
  }
  for (const DirectiveType& directive : model_.directives) {
    TRY(check_name(directive.name, "Directive @" + directive.name));
    if (directive.locations.empty()) return fail("Directive @{} must name one or more locations", directive.name);
    for (const InputValue& argument : directive.arguments)
      TRY(check_name(argument.name, fmt::format("Argument @{}({}:)", directive.name, argument.name)));
    TRY(check_arguments(directive.arguments, "@" + directive.name));
  }
  for (const Type& type : model_.types) {
    // Types whose names begin with "__" are introspection's own here, since make() has refused
    // such names from the model.
    if (!type.name.starts_with("__")) TRY(check_content(type));
  }
  TRY(check_input_cycles());
  return check_default_cycles();
}

// A default that leaves out a field whose own default leads back to it would be filled in without end.
Result<void> Schema::check_default_cycles() const {
  // One walk is shared by the whole schema, so that a field whose default was expanded once is not
  // expanded again from another type.
  DefaultWalk walk;
  for (const Type& type : model_.types) {
    if (type.kind != TypeKind::InputObject) continue;
    for (const InputValue& field : type.input_fields) {
      if (field.default_value) TRY(expand_default(type, field, walk));
    }
  }
  return {};
}

// Walks depth first: `expanding` holds the fields on the current path and `finished` those known
// to end. The field must have a default. With `input A { b: B = {} }` and `input B { a: A = {} }`,
// the default of A.b leaves out B.a, whose default leaves out A.b, which is still on the path, so
// the schema is refused. Writing `{a: null}` as the default of A.b ends the walk.
Result<void> Schema::expand_default(const Type& owner, const InputValue& field, DefaultWalk& walk) const {
  // No schema that means its defaults nests them this deep; the bound keeps the walk off the end of the stack.
  constexpr std::size_t kDeepest = 64;
  if (walk.finished.contains(&field)) return {};
  if (std::ranges::find(walk.expanding, &field, &DefaultWalk::Step::field) != walk.expanding.end()) {
    return fail("The default of input field {}.{} leads back to itself, so it would be filled in without end",
                owner.name, field.name);
  }
  // The path may hold 64 fields; a 65th is refused, even without a cycle. The test for a cycle
  // comes first, so a shorter loop gets the more exact message.
  if (walk.expanding.size() == kDeepest)
    return fail("The defaults of input fields nest deeper than {} at {}.{}", kDeepest, owner.name, field.name);
  walk.expanding.push_back({&owner, &field});
  TRY(expand_literal(*field.default_value, field.type, walk));
  // A failure above returns with the field still on the path. That does no harm, because the error
  // ends the whole check and the walk is discarded.
  walk.expanding.pop_back();
  walk.finished.insert(&field);
  return {};
}

// Each input object inside `literal` takes the defaults of the fields it leaves out.
Result<void> Schema::expand_literal(const Value& literal, const TypeRef& ref, DefaultWalk& walk) const {
  // The named type is looked up without regard to list and non-null wrappers. That lets the items
  // of a list be walked with the same reference, and a lone object given for a list type is
  // followed as if it were an item.
  const Type* named = type(ref.name);
  if (!named || named->kind != TypeKind::InputObject) return {};
  if (literal.kind == Value::Kind::List) {
    for (const Value& item : literal.items) TRY(expand_literal(item, ref, walk));
    return {};
  }
  // Null, like any other literal that is no object, leaves out no fields, so nothing is filled in
  // and the walk ends here.
  if (literal.kind != Value::Kind::Object) return {};
  for (const InputValue& field : named->input_fields) {
    const auto given = std::ranges::find(literal.fields, field.name, &ObjectField::name);
    if (given != literal.fields.end()) {
      // A field written in the literal never takes its own default, so only the given value is
      // followed.
      TRY(expand_literal(given->value, field.type, walk));
    } else if (field.default_value) {
      TRY(expand_default(*named, field, walk));
    }
  }
  return {};
}

// What a client refuses of a type that the references above do not show: a type with nothing in it, a name kept for
// introspection, an enum value that reads as another literal.
Result<void> Schema::check_content(const Type& type) const {
  switch (type.kind) {
    case TypeKind::Object:
    case TypeKind::Interface:
      if (type.fields.empty()) return fail("Type \"{}\" must define one or more fields", type.name);
      for (const Field& field : type.fields) {
        const std::string owner = fmt::format("{}.{}", type.name, field.name);
        TRY(check_name(field.name, fmt::format("Field {}", owner)));
        for (const InputValue& argument : field.arguments) {
          TRY(check_name(argument.name, fmt::format("Argument {}({}:)", owner, argument.name)));
        }
      }
      break;
    case TypeKind::Union:
      if (type.members.empty()) return fail("Union \"{}\" must hold one or more object types", type.name);
      break;
    case TypeKind::Enum:
      if (type.values.empty()) return fail("Enum \"{}\" must define one or more values", type.name);
      for (const EnumValue& value : type.values) {
        TRY(check_name(value.name, fmt::format("Value {}.{}", type.name, value.name)));
        // These three words are literals in GraphQL, so a request that wrote such a value would be
        // read as a boolean or as null.
        if (value.name == "true" || value.name == "false" || value.name == "null")
          return fail("Enum \"{}\" cannot hold the value {}, which reads as another literal", type.name, value.name);
      }
      break;
    case TypeKind::InputObject:
      if (type.input_fields.empty()) return fail("Input type \"{}\" must define one or more fields", type.name);
      for (const InputValue& input : type.input_fields) {
        TRY(check_name(input.name, fmt::format("Input field {}.{}", type.name, input.name)));
      }
      break;
    case TypeKind::Scalar: break;
  }
  return {};
}

// An input type that holds itself through non-null fields, outside any list, has no value that a request could write.
// The walk keeps its own stack, so that a long chain of input types cannot exhaust the thread's.
Result<void> Schema::check_input_cycles() const {
  struct Step {
    const Type* type;
    std::size_t next = 0;
  };
  // `walking` names the types now on the stack, and meeting one again means a cycle. `finished`
  // names those whose fields were followed to the end without one, so no type is walked twice.
  support::StringSet finished;
  support::StringSet walking;
  std::vector<Step> stack;
  for (const Type& start : model_.types) {
    if (start.kind != TypeKind::InputObject || finished.contains(start.name)) continue;
    stack.push_back({&start});
    walking.insert(start.name);
    while (!stack.empty()) {
      Step& step = stack.back();
      if (step.next == step.type->input_fields.size()) {
        walking.erase(step.type->name);
        finished.insert(step.type->name);
        stack.pop_back();
        continue;
      }
      // The position moves on before the field is followed, so that the walk resumes at the next
      // field once the held type is done. It also means that `next - 1` is the field being
      // followed, which the message below relies on.
      const InputValue& input = step.type->input_fields[step.next++];
      // Exactly one wrapper, and that non-null, is the form `A!`. `A` can be ended with null and
      // `[A!]!`, which has three wrappers, with an empty list, so neither forces an endless value.
      if (input.type.wrappers.size() != 1 || !input.type.is_non_null()) continue;
      const Type* held = type(input.type.name);
      if (!held || held->kind != TypeKind::InputObject || finished.contains(held->name)) continue;
      if (walking.contains(held->name)) {
        // The chain starts where the repeated type first stands, leaving out the types that merely
        // led to it. If A holds B by `b`, B holds C by `c` and C holds B by `back`, the message
        // names B and "c.back".
        const auto first = std::ranges::find(stack, held, &Step::type);
        std::string chain;
        for (auto at = first; at != stack.end(); ++at) {
          if (!chain.empty()) chain += '.';
          chain += at->type->input_fields[at->next - 1].name;
        }
        return fail(
            "Input type \"{}\" holds itself through the non-null fields \"{}\", so no value of it can be written",
            held->name, chain);
      }
      walking.insert(held->name);
      // This may move the elements of the stack, so `step` must not be used after it.
      stack.push_back({held});
    }
  }
  return {};
}

// Each field of the interface stands in the type, with a type that can stand for the interface's. Arguments are not
// compared.
Result<void> Schema::check_implementation(const Type& type, const Type& interface) const {
  if (&type == &interface) return fail("Interface \"{}\" cannot implement itself", type.name);
  // What the interface implements must be listed by the type as well. The test for a type that
  // would have to implement itself comes first, since otherwise two interfaces implementing each
  // other would be told to name themselves.
  for (const std::string& inherited : interface.interfaces) {
    if (inherited == type.name) {
      return fail("Type \"{}\" cannot implement \"{}\", which implements it in turn", type.name, interface.name);
    }
    if (!contains(type.interfaces, inherited)) {
      return fail("Type \"{}\" must implement \"{}\" too, as its interface \"{}\" does", type.name, inherited,
                  interface.name);
    }
  }
  for (const Field& wanted : interface.fields) {
    const Field* field = type.field(wanted.name);
    if (!field) {
      return fail("Type \"{}\" lacks the field \"{}\" of its interface \"{}\"", type.name, wanted.name, interface.name);
    }
    if (!is_output_subtype(field->type, wanted.type)) {
      return fail("Field {}.{} of type \"{}\" cannot stand for the field of type \"{}\" of its interface \"{}\"",
                  type.name, field->name, print_type(field->type), print_type(wanted.type), interface.name);
    }
    // The arguments are compared here, once the field is known to exist and its result type has
    // passed.
    TRY(check_implementation_arguments(type, *field, interface, wanted));
  }
  return {};
}

// The field takes every argument of the interface's field, of the same type, and adds only optional ones.
Result<void> Schema::check_implementation_arguments(const Type& type, const Field& field, const Type& interface,
                                                    const Field& wanted) const {
  for (const InputValue& argument : wanted.arguments) {
    const InputValue* own = field.argument(argument.name);
    if (!own) {
      return fail("Field {}.{} lacks the argument \"{}\" of its interface \"{}\"", type.name, field.name, argument.name,
                  interface.name);
    }
    // The types must be equal, wrappers included: `ID!` does not stand for `ID`, unlike a field's
    // result, which may be narrower.
    if (own->type != argument.type) {
      return fail("Argument {}.{}({}:) of type \"{}\" differs from the type \"{}\" of its interface \"{}\"", type.name,
                  field.name, argument.name, print_type(own->type), print_type(argument.type), interface.name);
    }
  }
  for (const InputValue& argument : field.arguments) {
    // A selection made through the interface could not know of such an argument. An added `limit:
    // Int! = 10` passes because its default stands in, while `limit: Int!` alone is refused.
    if (is_required(argument) && !wanted.argument(argument.name)) {
      return fail("Argument {}.{}({}:) is required, but the field of its interface \"{}\" does not take it", type.name,
                  field.name, argument.name, interface.name);
    }
  }
  return {};
}

// Peels the wrappers from both sides until two names are left. `[Dog!]!` stands for `[Pet]`: the
// outer non-null is dropped, the lists are matched, the inner non-null is dropped, and Dog is then
// compared with Pet. The reverse fails, since a non-null `super` demands a non-null `sub`.
bool Schema::is_output_subtype(const TypeRef& sub, const TypeRef& super) const {
  if (super.is_non_null()) return sub.is_non_null() && is_output_subtype(sub.inner(), super.inner());
  if (sub.is_non_null()) return is_output_subtype(sub.inner(), super);
  if (super.is_list() || sub.is_list())
    return super.is_list() && sub.is_list() && is_output_subtype(sub.inner(), super.inner());
  if (sub.name == super.name) return true;
  const Type* abstract = type(super.name);
  const Type* concrete = type(sub.name);
  // An interface that stands later in the list has not had its references checked yet, so its
  // field may still name an unknown type. It then counts as no match.
  if (!abstract || !concrete || !abstract->is_abstract()) return false;
  if (concrete->kind == TypeKind::Interface) return contains(concrete->interfaces, abstract->name);
  return concrete->kind == TypeKind::Object &&
         (abstract->kind == TypeKind::Union ? contains(abstract->members, concrete->name)
                                            : contains(concrete->interfaces, abstract->name));
}

// The pointer leads into the schema's own list, so it lives no longer than the schema. Before
// index() has run, no type is found.
const Type* Schema::type(std::string_view name) const {
  const std::size_t* index = support::lookup(type_index_, name);
  return index ? &model_.types[*index] : nullptr;
}

const DirectiveType* Schema::directive(std::string_view name) const {
  const auto found = std::ranges::find(model_.directives, name, &DirectiveType::name);
  return found == model_.directives.end() ? nullptr : &*found;
}

// `__typename` is answered on any type, `__schema` and `__type` on the query root alone. The root
// is recognised by address, so `type` must come from this schema and not be a copy. Other names go
// to the type's own fields, where check_content() has kept out those beginning with "__".
const Field* Schema::field(const Type& type, std::string_view name) const {
  if (name.starts_with("__")) {
    if (name == "__typename") return &typename_field_;
    if (&type == query_type()) {
      if (name == "__schema") return &schema_field_;
      if (name == "__type") return &type_field_;
    }
  }
  return type.field(name);
}

const std::vector<const Type*>& Schema::possible_types(const Type& type) const {
  // The result is a reference, so the empty answer needs an object that outlives the call. It
  // serves scalars, enums, input types and interfaces that no object type implements.
  static const std::vector<const Type*> kNone;
  const auto* found = support::lookup(possible_, type.name);
  return found ? *found : kNone;
}

bool Schema::is_possible(const Type& abstract, const Type& object) const {
  // Object types are compared by address, so both arguments must belong to this schema. An object
  // type counts as possible for itself.
  return contains(possible_types(abstract), &object);
}

}  // namespace tarnwhisk::graphql
