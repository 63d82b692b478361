/*
 * Turns GraphQL literals and JSON variable values into the tree form that resolvers read, checked
 * against schema types, and turns such trees back into JSON. For a request, `coerce_variables`
 * runs first and builds the map that `coerce_arguments` and `coerce_literal` then look variables
 * up in. Both the literal path and the JSON path peel a type from the outside in, non-null first,
 * then null, then list, then the named type, and recurse for items and fields. An empty optional
 * inside a successful result means "not given", which callers turn into a default, a null or a
 * failure.
 */
#include "graphql/coercion.h"

#include <cmath>
#include <limits>

#include "graphql/contains.h"
#include "graphql/printer.h"
#include "support/number.h"

namespace tarnwhisk::graphql {
namespace {

Value make(Value::Kind kind, Location location = {}) {
  Value value;
  value.kind = kind;
  value.location = location;
  return value;
}

// By the time a named type is checked its non-null wrapper has been peeled off, so a string given
// for `Int!` is reported against "Int".
Failure misfit(const TypeRef& type, const Value& literal) {
  return fail("Expected a value of type \"{}\", found {}", print_type(type), print_value(literal));
}

// Parses at 64 bits first so that the range can be tested before narrowing: "2147483648" parses,
// exceeds the 32-bit maximum and gives none. Text that does not parse gives none too.
std::optional<std::int32_t> int32_of(std::string_view text) {
  const auto number = support::parse_integer<std::int64_t>(text);
  if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
      *number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

// `value` with each variable inside replaced by its value, or by null when it was not given.
void substitute(Value& value, const VariableValues& variables) {
  if (value.kind == Value::Kind::Variable) {
    const Value* given = support::lookup(variables, value.text);
    // A variable missing here becomes null rather than absent, unlike in `coerce_literal`. The
    // value put in is not searched again, because the function returns straight after the
    // replacement.
    value = given ? *given : make(Value::Kind::Null, value.location);
    return;
  }
  for (Value& item : value.items) substitute(item, variables);
  for (ObjectField& field : value.fields) substitute(field.value, variables);
}

// The defaults of the input fields that `object` lacks; a lacking required field fails.
Result<void> add_defaults(const Schema& schema, const Type& type, Value& object) {
  // Runs after the given fields have been stored, so a field whose variable was not given looks
  // the same as one left out and takes its default as well. An explicit null is present in
  // `object` and keeps the default away.
  for (const InputValue& field : type.input_fields) {
    if (contains(object.fields, field.name, &ObjectField::name)) continue;
    if (field.default_value) {
      // The inner dereference relies on the null `variables`: without a map `coerce_literal`
      // returns a variable as it stands, so a successful result always holds a value.
      object.fields.emplace_back(field.name, *TRY(coerce_literal(schema, *field.default_value, field.type, nullptr)));
    } else if (field.type.is_non_null()) {
      return fail("Field \"{}.{}\" of required type \"{}\" was not provided", type.name, field.name,
                  print_type(field.type));
    }
  }
  return {};
}

// Expects `type` without wrappers and `literal` not to be a variable or null; `coerce_literal`
// deals with those before calling. Built-in scalars are told apart by name, and any other scalar
// name counts as custom.
Result<std::optional<Value>> coerce_named_literal(const Schema& schema, const Value& literal, const TypeRef& type,
                                                  const VariableValues* variables) {
  const Type* named = schema.type(type.name);
  if (!named) return fail("Unknown type \"{}\"", type.name);
  switch (named->kind) {
    case TypeKind::Scalar: {
      Value value = literal;
      if (named->name == "Int") {
        const auto number = literal.kind == Value::Kind::Int ? int32_of(literal.text) : std::nullopt;
        if (!number) {
          // An integer literal that fails here has the right kind but does not fit, so it gets its
          // own message; other kinds are a plain type mismatch.
          if (literal.kind == Value::Kind::Int)
            return fail("Int cannot represent the non 32-bit integer {}", literal.text);
          return misfit(type, literal);
        }
        value.integer = *number;
        value.number = *number;
      } else if (named->name == "Float") {
        if (literal.kind != Value::Kind::Int && literal.kind != Value::Kind::Float) return misfit(type, literal);
        const auto number = support::parse_float(literal.text);
        if (!number || !std::isfinite(*number)) return misfit(type, literal);
        // Only the kind and `number` change: the literal 3 becomes a Float with number 3.0 and
        // text "3". Text that parses to an infinity was refused above.
        value.kind = Value::Kind::Float;
        value.number = *number;
      } else if (named->name == "String" || named->name == "Boolean") {
        const Value::Kind wanted = named->name == "String" ? Value::Kind::String : Value::Kind::Boolean;
        if (literal.kind != wanted) return misfit(type, literal);
      } else if (named->name == "ID") {
        if (literal.kind != Value::Kind::String && literal.kind != Value::Kind::Int) return misfit(type, literal);
        // Changing the kind is enough, because `text` already holds the digits: 42 becomes the
        // string "42".
        value.kind = Value::Kind::String;
      } else if (variables) {
        // A custom scalar takes anything, but the variables inside still need their values.
        substitute(value, *variables);
      }
      return value;
    }
    case TypeKind::Enum:
      if (literal.kind != Value::Kind::Enum) return misfit(type, literal);
      if (!named->value(literal.text)) {
        return fail("Value \"{}\" does not exist in enum \"{}\"", literal.text, named->name);
      }
      return literal;
    case TypeKind::InputObject: {
      if (literal.kind != Value::Kind::Object) return misfit(type, literal);
      // Built afresh instead of copied, since absent variables drop out and defaults are appended,
      // so the order may no longer match the literal's `field_locations`, which stay empty here.
      Value value = make(Value::Kind::Object, literal.location);
      for (std::size_t i = 0; i < literal.fields.size(); ++i) {
        const auto& [key, item] = literal.fields[i];
        // Compares each key with those before it, so the second occurrence fails even if the first
        // held a variable that was not given and left nothing in `value`.
        for (std::size_t j = 0; j < i; ++j) {
          if (literal.fields[j].name == key) return fail("Input field \"{}\" is given more than once", key);
        }
        const InputValue* field = named->input_field(key);
        if (!field) return fail("Field \"{}\" is not defined by type \"{}\"", key, named->name);
        auto coerced = TRY(coerce_literal(schema, item, field->type, variables));
        // An absent value is skipped even for a required field; `add_defaults` below then supplies
        // the default or fails.
        if (coerced) value.fields.emplace_back(key, *std::move(coerced));
      }
      TRY(add_defaults(schema, *named, value));
      return value;
    }
    case TypeKind::Object:
    case TypeKind::Interface:
    case TypeKind::Union: break;
  }
  return fail("\"{}\" is not an input type", type.name);
}

// Reads `text` rather than `integer`, because numbers nested in a custom scalar are never coerced
// and have only their text filled. An Int that does not parse as 64 bits is tried as a float, and
// text that parses as neither is kept as a JSON string.
json::Value json_of_number(const Value& value) {
  if (value.kind == Value::Kind::Int) {
    if (const auto number = support::parse_integer<std::int64_t>(value.text)) return *number;
  }
  if (const auto number = support::parse_float(value.text)) return json::from_f64(*number);
  return json::Value(value.text);
}

// Maps by JSON kind alone, without a schema. An integer gets only its text here; `coerce_json`
// fills `integer` and `number` once the type is known to be Int. Locations stay unset, as JSON
// values have no place in the document.
Value value_of_json(const json::Value& given) {
  Value value;
  switch (given.kind()) {
    case json::Kind::null: break;
    case json::Kind::bool_:
      value.kind = Value::Kind::Boolean;
      value.boolean = given.get_bool();
      break;
    case json::Kind::int64:
    case json::Kind::uint64:
      value.kind = Value::Kind::Int;
      value.text = given.is_int64() ? std::to_string(given.get_int64()) : std::to_string(given.get_uint64());
      break;
    case json::Kind::double_:
      value.kind = Value::Kind::Float;
      value.number = given.get_double();
      value.text = support::format_decimal(value.number);
      break;
    case json::Kind::string:
      value.kind = Value::Kind::String;
      value.text = given.get_string();
      break;
    case json::Kind::array:
      value.kind = Value::Kind::List;
      for (const json::Value& item : given.get_array()) value.items.push_back(value_of_json(item));
      break;
    case json::Kind::object:
      value.kind = Value::Kind::Object;
      for (const auto& member : given.get_object()) {
        value.fields.emplace_back(std::string(member.key()), value_of_json(member.value()));
      }
      break;
  }
  return value;
}

}  // namespace

// Enum names become JSON strings and an unresolved variable becomes null, so neither can be told
// from a real string or null afterwards. When an object repeats a key, which a custom scalar's
// literal may do, the last value wins.
json::Value to_json(const Value& value) {
  switch (value.kind) {
    case Value::Kind::Null:
    case Value::Kind::Variable: return nullptr;
    case Value::Kind::Int:
    case Value::Kind::Float: return json_of_number(value);
    case Value::Kind::String:
    case Value::Kind::Enum: return json::Value(value.text);
    case Value::Kind::Boolean: return value.boolean;
    case Value::Kind::List: {
      json::Array items;
      for (const Value& item : value.items) items.push_back(to_json(item));
      return items;
    }
    case Value::Kind::Object: {
      json::Object fields;
      for (const auto& [key, item] : value.fields) fields[key] = to_json(item);
      return fields;
    }
  }
  return nullptr;
}

Result<std::optional<Value>> coerce_literal(const Schema& schema, const Value& literal, const TypeRef& type,
                                            const VariableValues* variables) {
  // Must come before the non-null and list steps: a variable's value was already coerced to the
  // type its definition declares, so it is returned whole instead of being wrapped or converted
  // again. Only null against a non-null type is still checked.
  if (literal.kind == Value::Kind::Variable) {
    if (!variables) return Value(literal);
    const Value* given = support::lookup(*variables, literal.text);
    // Absent even when `type` is non-null, since the caller may have a default to use.
    if (!given) return std::nullopt;
    if (given->kind == Value::Kind::Null && type.is_non_null()) {
      return fail("Variable \"${}\" of type \"{}\" must not be null", literal.text, print_type(type));
    }
    return *given;
  }
  if (type.is_non_null()) {
    if (literal.kind == Value::Kind::Null) return fail("Expected a value of type \"{}\", found null", print_type(type));
    // `inner` strips one wrapper, so the recursion sees the same literal with a type that may be
    // null; the null case has just been ruled out.
    return coerce_literal(schema, literal, type.inner(), variables);
  }
  if (literal.kind == Value::Kind::Null) return Value(literal);
  if (type.is_list()) {
    const TypeRef item_type = type.inner();
    // A lone value is coerced to the item type and then wrapped, once per list level: 5 for
    // `[[Int]]` first becomes [5] and then [[5]].
    if (literal.kind != Value::Kind::List) {
      auto item = TRY(coerce_literal(schema, literal, item_type, variables));
      Value list = make(Value::Kind::List, literal.location);
      list.items.push_back(item ? *std::move(item) : make(Value::Kind::Null));
      return list;
    }
    Value list = make(Value::Kind::List, literal.location);
    for (const Value& item : literal.items) {
      auto coerced = TRY(coerce_literal(schema, item, item_type, variables));
      // Only a variable can come back absent, so `item.text` is its name. In a list of nullable
      // items it becomes null instead of being dropped, which keeps the positions of the others.
      if (!coerced && item_type.is_non_null()) {
        return fail("Variable \"${}\" of a required list item was not provided", item.text);
      }
      list.items.push_back(coerced ? *std::move(coerced) : make(Value::Kind::Null));
    }
    return list;
  }
  return coerce_named_literal(schema, literal, type, variables);
}

Result<Value> coerce_json(const Schema& schema, const json::Value& given, const TypeRef& type) {
  if (type.is_non_null()) {
    // Null has to be refused before the wrapper is removed; the recursive call would accept it for
    // the inner type.
    if (given.is_null()) return fail("Expected a value of non-null type \"{}\", found null", print_type(type));
    return coerce_json(schema, given, type.inner());
  }
  if (given.is_null()) return make(Value::Kind::Null);
  if (type.is_list()) {
    Value list = make(Value::Kind::List);
    if (const json::Array* items = given.if_array()) {
      for (const json::Value& item : *items) list.items.push_back(TRY(coerce_json(schema, item, type.inner())));
    } else {
      list.items.push_back(TRY(coerce_json(schema, given, type.inner())));
    }
    return list;
  }
  const Type* named = schema.type(type.name);
  if (!named) return fail("Unknown type \"{}\"", type.name);
  // Serves both as the text of error messages and as the result for scalars and enums, whose
  // branches adjust it in place. A custom scalar returns it unchanged.
  Value value = value_of_json(given);
  // Captures `value` by reference, so it has to be called before a branch changes the kind or
  // text; otherwise the message would not show what was given.
  auto misfit_json = [&]() -> Failure {
    return fail("Expected a value of type \"{}\", found {}", type.name, print_value(value));
  };
  switch (named->kind) {
    case TypeKind::Scalar:
      if (named->name == "Int") {
        const auto number = json::as_i64(given);
        if (!number) {
          const auto real = given.if_double();
          // Accepts a double only when it is whole and within 32 bits: 3.0 becomes the Int 3 with
          // text "3", while 3.5 fails. NaN fails the comparison with its own truncation and the
          // infinities fail the range, so the cast below is always defined.
          if (!real || std::trunc(*real) != *real || *real < -2147483648.0 || *real > 2147483647.0)
            return misfit_json();
          value.kind = Value::Kind::Int;
          value.integer = static_cast<std::int64_t>(*real);
          value.text = std::to_string(value.integer);
          value.number = *real;
          return value;
        }
        if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max()) {
          return fail("Int cannot represent the non 32-bit integer {}", *number);
        }
        value.integer = *number;
        value.number = static_cast<double>(*number);
      } else if (named->name == "Float") {
        const auto number = json::as_f64(given);
        if (!number) return misfit_json();
        value.kind = Value::Kind::Float;
        value.number = *number;
        value.text = support::format_decimal(*number);
      } else if (named->name == "String") {
        if (!given.is_string()) return misfit_json();
      } else if (named->name == "Boolean") {
        if (!given.is_bool()) return misfit_json();
      } else if (named->name == "ID") {
        if (!given.is_string() && !json::as_i64(given)) return misfit_json();
        value.kind = Value::Kind::String;
      }
      return value;
    case TypeKind::Enum: {
      const auto name = json::as_string(given);
      if (!name || !named->value(*name))
        return fail("Value {} does not exist in enum \"{}\"", print_value(value), named->name);
      // The JSON string already put the name into `text`; the new kind marks it as an enum value
      // rather than a string.
      value.kind = Value::Kind::Enum;
      return value;
    }
    case TypeKind::InputObject: {
      const json::Object* object = given.if_object();
      if (!object) return misfit_json();
      Value coerced = make(Value::Kind::Object);
      // Unknown keys are looked for first, so they fail before any known field is coerced.
      for (const auto& member : *object) {
        const InputValue* field = named->input_field(member.key());
        if (!field)
          return fail("Field \"{}\" is not defined by type \"{}\"", std::string_view(member.key()), named->name);
      }
      // Walks the definition, not the JSON object, so the given fields come out in schema order,
      // followed by the defaults.
      for (const InputValue& field : named->input_fields) {
        const json::Value* item = object->if_contains(field.name);
        if (!item) continue;
        auto inner = coerce_json(schema, *item, field.type);
        // Each level adds its field name on the way out, so a bad `b` inside `a` ends in: at "b"
        // at "a".
        if (!inner) return fail("{} at \"{}\"", inner.error().text(), field.name);
        coerced.fields.emplace_back(field.name, *std::move(inner));
      }
      TRY(add_defaults(schema, *named, coerced));
      return coerced;
    }
    case TypeKind::Object:
    case TypeKind::Interface:
    case TypeKind::Union: break;
  }
  return fail("\"{}\" is not an input type", type.name);
}

std::expected<VariableValues, RequestError> coerce_variables(const Schema& schema, const OperationDefinition& operation,
                                                             const json::Object* given) {
  VariableValues values;
  for (const VariableDefinition& variable : operation.variables) {
    // Ties each message to the location of the current variable's definition; the format string is
    // still checked at compile time.
    auto failure = [&]<typename... Args>(fmt::format_string<Args...> pattern, Args&&... args) {
      return std::unexpected(RequestError{fmt::format(pattern, std::forward<Args>(args)...), {variable.location}, {}});
    };
    // An explicit null is found here and goes through `coerce_json`, so it does not take the
    // default. With no "variables" object at all, each variable counts as not given.
    const json::Value* value = given ? given->if_contains(variable.name) : nullptr;
    if (!value) {
      if (variable.default_value) {
        auto coerced = coerce_literal(schema, *variable.default_value, variable.type, nullptr);
        if (!coerced)
          return failure("Variable \"${}\" has an invalid default value: {}", variable.name, coerced.error().text());
        // Two dereferences, one for the result and one for the optional, which is filled because
        // the default was coerced without a variable map.
        values.emplace(variable.name, **coerced);
      } else if (variable.type.is_non_null()) {
        return failure("Variable \"${}\" of required type \"{}\" was not provided", variable.name,
                       print_type(variable.type));
      }
      // A nullable variable without a default gets no entry, and that missing entry is what
      // `coerce_literal` later reports as not given.
      continue;
    }
    auto coerced = coerce_json(schema, *value, variable.type);
    if (!coerced) return failure("Variable \"${}\" got an invalid value: {}", variable.name, coerced.error().text());
    values.emplace(variable.name, *std::move(coerced));
  }
  return values;
}

Result<Arguments> coerce_arguments(const Schema& schema, const std::vector<InputValue>& definitions,
                                   const std::vector<Argument>& given, const VariableValues& variables) {
  Arguments arguments;
  for (const Argument& argument : given) {
    const auto definition = std::ranges::find(definitions, argument.name, &InputValue::name);
    // Arguments without a definition are passed over silently, not reported.
    if (definition == definitions.end()) continue;
    auto value = coerce_literal(schema, argument.value, definition->type, &variables);
    if (!value) return fail("Argument \"{}\": {}", argument.name, value.error().text());
    // With `a: Int = 5` and `a: $x`, a missing `$x` stores nothing here and the loop below gives
    // 5, whereas a null `$x` is stored and stays null.
    if (*value) arguments.emplace_back(argument.name, **std::move(value));
  }
  // What was left out, or given a variable that was not: the default, when there is one.
  for (const InputValue& definition : definitions) {
    if (contains(arguments, definition.name, &Arguments::value_type::first)) continue;
    if (definition.default_value) {
      arguments.emplace_back(definition.name,
                             *TRY(coerce_literal(schema, *definition.default_value, definition.type, nullptr)));
    } else if (definition.type.is_non_null()) {
      return fail("Argument \"{}\" of required type \"{}\" was not provided", definition.name,
                  print_type(definition.type));
    }
  }
  return arguments;
}

}  // namespace tarnwhisk::graphql
