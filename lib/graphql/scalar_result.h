// What a resolver's leaf value of a built-in scalar becomes in the answer, by GraphQL's result coercion.
//
// An `Int` is a whole number within 32 bits, a `Float` a finite number, a `String` a text, a `Boolean` a boolean and
// an `ID` a text; numbers, booleans and numeric texts turn into each other where the coercion allows it ("5" is the
// `Int` 5, 1.5 the `String` "1.5", 0 the `Boolean` false). What cannot be coerced fails with the message a client
// library gives, naming the value as JavaScript would show it. A custom scalar takes any value as it stands.

#pragma once

#include <string_view>

#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::graphql {

// The answer's value of `value` for the scalar named `type`.
Result<json::Value> scalar_result(std::string_view type, json::Value value);

}  // namespace tarnwhisk::graphql
