// The JSON value, and lookups that cannot throw.
//
// Objects keep insertion order: `erase` swaps with the last member, `stable_erase` does not. An integer is held as
// int64 when it fits and as uint64 otherwise, but either may hold a small number, so read integers with `as_i64` and
// `as_u64`. `==` is deep and ignores member order; 1 differs from 1.0.
//
// Braces build an array: write `Value copy = other;` and `Value(5)`, never `Value{other}`.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/json/value.hpp>

namespace tarnwhisk::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;
using Kind = boost::json::kind;

// The member `key`; null when `value` is no object or lacks it.
inline const Value* find(const Value& value, std::string_view key) {
  const Object* object = value.if_object();
  return object ? object->if_contains(key) : nullptr;
}

inline std::optional<std::string_view> as_string(const Value& value) {
  if (const auto* text = value.if_string()) return std::string_view(*text);
  return std::nullopt;
}

inline std::optional<bool> as_bool(const Value& value) {
  if (const bool* flag = value.if_bool()) return *flag;
  return std::nullopt;
}

// An integer that fits; never a float, even a whole one.
inline std::optional<std::int64_t> as_i64(const Value& value) {
  if (value.is_int64()) return value.get_int64();
  if (value.is_uint64() && value.get_uint64() <= INT64_MAX) return static_cast<std::int64_t>(value.get_uint64());
  return std::nullopt;
}

// An integer that is not negative; never a float, even a whole one.
inline std::optional<std::uint64_t> as_u64(const Value& value) {
  if (value.is_uint64()) return value.get_uint64();
  if (value.is_int64() && value.get_int64() >= 0) return static_cast<std::uint64_t>(value.get_int64());
  return std::nullopt;
}

// Any number.
inline std::optional<double> as_f64(const Value& value) {
  if (value.is_double()) return value.get_double();
  if (value.is_int64()) return static_cast<double>(value.get_int64());
  if (value.is_uint64()) return static_cast<double>(value.get_uint64());
  return std::nullopt;
}

// The same on the result of a lookup, so that they chain: `as_string(find(schema, "type"))`. An absent value gives
// none.
inline const Value* find(const Value* value, std::string_view key) { return value ? find(*value, key) : nullptr; }
inline std::optional<std::string_view> as_string(const Value* value) {
  return value ? as_string(*value) : std::nullopt;
}
inline std::optional<bool> as_bool(const Value* value) { return value ? as_bool(*value) : std::nullopt; }
inline std::optional<std::int64_t> as_i64(const Value* value) { return value ? as_i64(*value) : std::nullopt; }
inline std::optional<std::uint64_t> as_u64(const Value* value) { return value ? as_u64(*value) : std::nullopt; }
inline std::optional<double> as_f64(const Value* value) { return value ? as_f64(*value) : std::nullopt; }
inline const Object* as_object(const Value* value) { return value ? value->if_object() : nullptr; }
inline const Array* as_array(const Value* value) { return value ? value->if_array() : nullptr; }

// A float, or null for NaN and the infinities, which JSON cannot hold.
inline Value from_f64(double number) { return __builtin_isfinite(number) ? Value(number) : Value(nullptr); }

}  // namespace tarnwhisk::json
