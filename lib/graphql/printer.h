// GraphQL literal text of a value: `"a\nb"`, `12`, `RED`, `[1, 2]`, `{x: 1, y: null}`. A parsed constant value
// prints as text that parses back to the same value.

#pragma once

#include <string>

#include "graphql/ast.h"

namespace tarnwhisk::graphql {

std::string print_value(const Value& value);

// The text of a type reference: "[String!]!".
std::string print_type(const TypeRef& type);

}  // namespace tarnwhisk::graphql
