// What a field resolver is given and what it answers.
//
// A resolver runs during execution, after the request was validated and its variables coerced; it must not block.
// Object values travel from a resolver to the resolvers of the fields below it as an opaque `std::any` that only
// the resolvers read; a JSON value works as an object too, and a field without a resolver reads the member of its
// own name from a JSON parent. Under an interface or union, an object value names its concrete type.

#pragma once

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"
#include "graphql/ast.h"
#include "json/value.h"

namespace tarnwhisk::graphql {

struct Type;
struct Field;

// A resolver's answer.
struct Resolved {
  enum class Kind : std::uint8_t { Null, Json, Object, List };
  Kind kind = Kind::Null;
  // Json: a leaf goes out as it stands; an array completes a list, an object an object type.
  json::Value json;
  // Object: the value handed to the resolvers below.
  std::any object;
  // The concrete object type, required under an interface or union.
  std::string concrete_type;
  std::vector<Resolved> items;

  static Resolved null() { return {}; }
  static Resolved of_json(json::Value value, std::string concrete_type = {}) {
    Resolved resolved;
    resolved.kind = Kind::Json;
    resolved.json = std::move(value);
    resolved.concrete_type = std::move(concrete_type);
    return resolved;
  }
  static Resolved of_object(std::any value, std::string concrete_type = {}) {
    Resolved resolved;
    resolved.kind = Kind::Object;
    resolved.object = std::move(value);
    resolved.concrete_type = std::move(concrete_type);
    return resolved;
  }
  static Resolved of_list(std::vector<Resolved> items) {
    Resolved resolved;
    resolved.kind = Kind::List;
    resolved.items = std::move(items);
    return resolved;
  }
};

// Coerced arguments in the order the request wrote them, then the defaults of those it left out. An argument
// whose variable was not given is absent.
using Arguments = std::vector<std::pair<std::string, Value>>;

struct ResolveContext {
  // The object value of the enclosing field: a resolver's `std::any`, or a `json::Value`.
  const std::any& parent;
  const Type& parent_type;
  const Field& field;
  const Arguments& arguments;
  // What the caller of `execute` handed in for the whole request (credentials, say); may be empty.
  const std::any& request;
  // Whether the client has left, for a resolver that works long; empty when no one can tell.
  const std::function<bool()>& abandoned;

  // The argument `name`, or null when absent.
  const Value* argument(std::string_view name) const {
    for (const auto& [key, value] : arguments) {
      if (key == name) return &value;
    }
    return nullptr;
  }
};

// A failure becomes a field error with the failure's text.
using FieldResolver = std::function<Result<Resolved>(const ResolveContext&)>;

// A coerced input value as JSON: enum values become strings.
json::Value to_json(const Value& value);

}  // namespace tarnwhisk::graphql
