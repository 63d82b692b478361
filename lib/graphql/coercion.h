// Input coercion: literals and variable values turned into values of their declared input types.
//
// One value stands for a list of one; an Int serves as a Float or an ID; a custom scalar takes anything. An input
// field or argument whose variable was not given is absent, not null.

#pragma once

#include <expected>
#include <optional>
#include <string>

#include "error/error.h"
#include "graphql/request_error.h"
#include "graphql/schema.h"
#include "json/value.h"
#include "support/string_map.h"

namespace tarnwhisk::graphql {

// Coerced variable values by name; a variable that was not given and has no default is missing.
using VariableValues = support::StringMap<Value>;

// The literal as a value of `type`; none when it is a variable that was not given. Without `variables` (while
// validating) every variable passes. Failures name what does not fit.
Result<std::optional<Value>> coerce_literal(const Schema& schema, const Value& literal, const TypeRef& type,
                                            const VariableValues* variables);

// A variable's JSON value as a value of `type`.
Result<Value> coerce_json(const Schema& schema, const json::Value& given, const TypeRef& type);

// The variables of `operation` from the request's "variables" (which may be absent). Extra ones are ignored; a
// failure stands at the definition of the variable that does not fit.
std::expected<VariableValues, RequestError> coerce_variables(const Schema& schema, const OperationDefinition& operation,
                                                             const json::Object* given);

// Arguments of a field or directive in request order, then the defaults of those left out.
Result<Arguments> coerce_arguments(const Schema& schema, const std::vector<InputValue>& definitions,
                                   const std::vector<Argument>& given, const VariableValues& variables);

}  // namespace tarnwhisk::graphql
