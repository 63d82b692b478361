// The binary operators on values. Failures carry no position: the caller knows where the operator stands.

#pragma once

#include "jinja/error.h"
#include "jinja/syntax.h"
#include "jinja/value.h"

namespace tarnwhisk::jinja {

// `+ - * / // % **` and `~`. Integers fail on overflow rather than wrap; a float operand makes the result a float, and
// `/` always gives one.
Outcome<Value> arithmetic(syntax::Operator op, const Value& left, const Value& right);

// `< <= > >=` on two numbers or two strings (by bytes).
Outcome<bool> ordered(syntax::Operator op, const Value& left, const Value& right);

// `in`: an element of an array, a key of a map, or a part of a string. Adds to `work` what it compared.
Outcome<bool> contains(const Value& container, const Value& element, std::uint64_t& work);

}  // namespace tarnwhisk::jinja
