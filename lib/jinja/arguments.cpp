/*
 * Turns template values into the C++ types a callable asks for, or into an error with shared
 * wording. The `Arguments` getters look up a name and pass its value to the matching `expect_`
 * function, and those send a wrong type through `type_error`. Strings, arrays and maps are not
 * copied, so such results borrow from the value checked and must not outlive it.
 */
#include "jinja/arguments.h"

#include <cmath>

namespace tarnwhisk::jinja {

Error undefined_error(const Undefined& origin) {
  if (origin.member) return Error::render(fmt::format("Cannot access `{}` of null", *origin.member));
  // With neither a member nor a written form recorded, the message names the variable `value`.
  return Error::render(fmt::format("Variable `{}` is not defined", origin.written ? *origin.written : "value"));
}

std::unexpected<Error> type_error(std::string_view expected, const Value& value) {
  // Tested first, so that a misspelt variable is reported by its name and not as a value of the
  // wrong kind.
  if (value.is_undefined()) return std::unexpected(undefined_error(value.as_undefined()));
  return render_error("Invalid type for the value, expected `{}` but got `{}`", expected, kind_name(value));
}

Outcome<std::string_view> expect_string(const Value& value) {
  if (const std::string* text = value.if_string()) return *text;
  return type_error("string", value);
}

Outcome<const Array*> expect_array(const Value& value) {
  if (const Array* array = value.if_array()) return array;
  return type_error("array", value);
}

Outcome<const Map*> expect_map(const Value& value) {
  if (const Map* map = value.if_map()) return map;
  return type_error("map", value);
}

Outcome<bool> expect_bool(const Value& value) {
  if (value.kind() == Value::Kind::Bool) return value.as_bool();
  return type_error("bool", value);
}

Outcome<Integer> expect_whole(const Value& value) {
  if (value.kind() == Value::Kind::Integer) return value.as_integer();
  if (value.kind() == Value::Kind::Float) {
    // 3.0 passes as 3 and 3.5 fails. NaN fails because it never equals itself, and infinity fails
    // the bound; the bound also has to hold before the cast, which is undefined for a float out of
    // range.
    const double number = value.as_float();
    // Beyond 2^126 a float still is whole, but no longer fits.
    if (std::trunc(number) == number && std::abs(number) < 0x1p126) return static_cast<Integer>(number);
  }
  return type_error("whole number", value);
}

Outcome<std::int64_t> expect_i64(const Value& value) {
  const Integer number = TRY(expect_whole(value));
  // Compared while still an `Integer`, which is wider than 64 bits, because the cast below would
  // silently change a value that does not fit.
  if (number < INT64_MIN || number > INT64_MAX) {
    return render_error("Value `{}` is out of range for `i64`", integer_text(number));
  }
  return static_cast<std::int64_t>(number);
}

Outcome<std::uint64_t> expect_u64(const Value& value) {
  const Integer number = TRY(expect_whole(value));
  if (number < 0 || number > UINT64_MAX) {
    return render_error("Value `{}` is out of range for `u64`", integer_text(number));
  }
  return static_cast<std::uint64_t>(number);
}

Outcome<double> expect_number(const Value& value) {
  if (value.is_number()) return value.as_double();
  return type_error("number", value);
}

const Value* Arguments::find(std::string_view name) const {
  // Searched from the back, so a name given twice takes its later value.
  for (auto argument = arguments_.rbegin(); argument != arguments_.rend(); ++argument) {
    if (argument->name == name) return &argument->value;
  }
  return nullptr;
}

// Checks presence only: an argument that was passed but is undefined gets through here and fails
// in the `expect_` function.
Outcome<const Value*> Arguments::required(std::string_view name) const {
  if (const Value* value = find(name)) return value;
  return render_error("Missing keyword argument `{}`", name);
}

Outcome<std::string_view> Arguments::string(std::string_view name) const { return expect_string(*TRY(required(name))); }

Outcome<std::string_view> Arguments::string_or(std::string_view name, std::string_view fallback) const {
  const Value* value = find(name);
  // The fallback covers only an absent argument; one that is present with the wrong type, or
  // undefined, is still an error.
  return value ? expect_string(*value) : fallback;
}

Outcome<Integer> Arguments::whole(std::string_view name) const { return expect_whole(*TRY(required(name))); }

Outcome<Integer> Arguments::whole_or(std::string_view name, Integer fallback) const {
  const Value* value = find(name);
  return value ? expect_whole(*value) : fallback;
}

Outcome<std::int64_t> Arguments::i64(std::string_view name) const { return expect_i64(*TRY(required(name))); }

Outcome<bool> Arguments::bool_or(std::string_view name, bool fallback) const {
  const Value* value = find(name);
  return value ? expect_bool(*value) : fallback;
}

}  // namespace tarnwhisk::jinja
