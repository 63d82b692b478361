// The keyword arguments of a call, and the checks that filters and functions make on what they are given.
//
// Every check fails with the language's own wording, so that all callables report a bad argument alike:
// "Missing keyword argument `key`", "Invalid type for the value, expected `string` but got `integer`",
// "Value `-1` is out of range for `u64`". A registered callable returns those errors as they are; the render adds the
// position of the call.

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "jinja/error.h"
#include "jinja/value.h"

namespace tarnwhisk::jinja {

struct Argument {
  std::string_view name;
  Value value;
};

// What using an undefined value says: "Variable `query.id` is not defined", or "Cannot access `name` of null".
Error undefined_error(const Undefined& origin);

// "Invalid type for the value, expected `{expected}` but got `{kind of value}`"; an undefined value gives
// `undefined_error` instead.
std::unexpected<Error> type_error(std::string_view expected, const Value& value);

Outcome<std::string_view> expect_string(const Value& value);
Outcome<const Array*> expect_array(const Value& value);
Outcome<const Map*> expect_map(const Value& value);
Outcome<bool> expect_bool(const Value& value);
// An integer, or a float without a fraction.
Outcome<Integer> expect_whole(const Value& value);
Outcome<std::int64_t> expect_i64(const Value& value);
Outcome<std::uint64_t> expect_u64(const Value& value);
// Either kind of number, as a float.
Outcome<double> expect_number(const Value& value);

class Arguments {
 public:
  Arguments() = default;
  explicit Arguments(std::span<const Argument> arguments) : arguments_(arguments) {}

  // The last value given under `name`, or null.
  const Value* find(std::string_view name) const;
  std::span<const Argument> all() const { return arguments_; }

  Outcome<const Value*> required(std::string_view name) const;

  Outcome<std::string_view> string(std::string_view name) const;
  Outcome<std::string_view> string_or(std::string_view name, std::string_view fallback) const;
  Outcome<Integer> whole(std::string_view name) const;
  Outcome<Integer> whole_or(std::string_view name, Integer fallback) const;
  Outcome<std::int64_t> i64(std::string_view name) const;
  Outcome<bool> bool_or(std::string_view name, bool fallback) const;

 private:
  std::span<const Argument> arguments_;
};

}  // namespace tarnwhisk::jinja
