// Conversions between JavaScript values and C++ values: the one place where the binding reads and writes values.
//
// `Convert<T>` reads a `T` from a JavaScript value (`from_js`, a `JsResult` whose failure names the expected type and
// describes the value received) and writes one (`to_js`). Only the JavaScript thread may call them.
//
// Arguments use these directly. An optional argument is absent when undefined or null. JSON values follow the JSON
// data model: see `Convert<json::Value>`.

#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <napi.h>

#include "addon/js_error.h"
#include "json/value.h"

namespace tarnwhisk::addon {

template <typename T>
struct Convert;

// How a failure describes the value it received: "undefined", "a number (1.5)", "a string (\"a\")", "an object".
std::string describe(Napi::Value value);

// "Expected {expected}, received {description}", with `code` as the status.
JsFail expected(std::string_view what, Napi::Value received, std::string code);

// The enumerable string-keyed properties of `object`, inherited ones too, in `for...in` order, as one array of names
// and values in turn: [name, value, name, value, ...]. Values are read as `object[name]` reads them, getters run. It
// costs one call into JavaScript, where listing the names and reading each through Node-API costs one a name.
Napi::Array enumerable_entries(Napi::Object object);

// The property key `name`, made once per environment and kept, so that reading or writing a fixed property costs no
// new string and no lookup of its interned form. `name` must be a literal: keys are told apart by its address.
Napi::Value property_key(Napi::Env env, std::string_view name);

template <>
struct Convert<bool> {
  static JsResult<bool> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, bool value) { return Napi::Boolean::New(env, value); }
};

// How an integer reading takes a whole number beyond its type: refused, or as the nearest bound of the type.
enum class OutOfRange : std::uint8_t { Refuse, Saturate };

// A JavaScript number read as an integer of type `T`, the one reading of every integer argument and field. Only a
// whole number is read: NaN, the infinities and fractions are refused, never truncated, and a whole number beyond `T`
// is refused (or saturated, when asked), never wrapped. A refusal shows the number as JavaScript writes it:
// "Expected an unsigned 32-bit integer, received a number (-1)", code "InvalidArg"; a value that is no number fails
// as "Expected a number, received ...", code "NumberExpected".
template <std::integral T>
JsResult<T> integer_from_js(Napi::Value value, OutOfRange out_of_range = OutOfRange::Refuse);

template <>
struct Convert<std::uint32_t> {
  static JsResult<std::uint32_t> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, std::uint32_t value) { return Napi::Number::New(env, value); }
};

// A TCP port argument: a whole number from 0 to 65535. Any other number is kept as JavaScript writes it,
// for the call to refuse with "Invalid port: {}" rather than bind a port the number does not name.
struct PortNumber {
  std::optional<std::uint16_t> port;
  std::string given;
};

template <>
struct Convert<PortNumber> {
  static JsResult<PortNumber> from_js(Napi::Value value);
};

template <>
struct Convert<std::int32_t> {
  static JsResult<std::int32_t> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, std::int32_t value) { return Napi::Number::New(env, value); }
};

// Written as a number, exact up to 2^53 either way.
template <>
struct Convert<std::int64_t> {
  static JsResult<std::int64_t> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, std::int64_t value) {
    return Napi::Number::New(env, static_cast<double>(value));
  }
};

template <>
struct Convert<double> {
  static JsResult<double> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, double value) { return Napi::Number::New(env, value); }
};

template <>
struct Convert<std::string> {
  static JsResult<std::string> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, std::string_view value) {
    return Napi::String::New(env, value.data(), value.size());
  }
};

// Bytes read from a `Uint8Array` (a `Buffer` is one) and written as a new `Uint8Array`.
using Bytes = std::vector<std::uint8_t>;

template <>
struct Convert<Bytes> {
  static JsResult<Bytes> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, const Bytes& bytes);
};

// Any JSON-compatible value. Objects give their enumerable string-keyed properties in enumeration order, leaving out
// those that hold undefined; a safe integer (at most 2^53 - 1 either way) is an integer, unsigned unless negative,
// every other finite number a float; a BigInt is an integer when it fits 64 bits, else the string of its digits. An
// object with a `toJSON` method gives what that returns, as in `JSON.stringify` (a `Date` gives its text).
// Refused: undefined (but as a property), NaN and the infinities, functions, symbols and externals, more than 128
// levels of nesting and more than 1,000,000 values in all.
template <>
struct Convert<json::Value> {
  static JsResult<json::Value> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, const json::Value& value);
};

// A finite number as a JSON value: a safe integer is an integer, unsigned unless negative, any other a float.
json::Value json_of_number(double number);

template <typename T>
struct Convert<std::optional<T>> {
  static JsResult<std::optional<T>> from_js(Napi::Value value) {
    if (value.IsUndefined() || value.IsNull()) return std::nullopt;
    JsResult<T> read = Convert<T>::from_js(value);
    if (!read) return JsFail(std::move(read).error());
    return std::optional<T>(*std::move(read));
  }
  // Absent is undefined.
  static Napi::Value to_js(Napi::Env env, const std::optional<T>& value) {
    return value ? Convert<T>::to_js(env, *value) : env.Undefined();
  }
};

template <typename T>
struct Convert<std::vector<T>> {
  static JsResult<std::vector<T>> from_js(Napi::Value value) {
    if (!value.IsArray()) return expected("an array", value, "ArrayExpected");
    const Napi::Array array = value.As<Napi::Array>();
    const std::uint32_t length = array.Length();
    std::vector<T> items;
    // Reserved only up to a bound: a sparse array may claim billions of elements, and fails at its first hole.
    items.reserve(std::min<std::uint32_t>(length, 1U << 16));
    for (std::uint32_t index = 0; index < length; ++index) {
      JsResult<T> item = Convert<T>::from_js(array.Get(index));
      if (!item) return JsFail(std::move(item).error());
      items.push_back(*std::move(item));
    }
    return items;
  }
  static Napi::Value to_js(Napi::Env env, const std::vector<T>& items) {
    Napi::Array array = Napi::Array::New(env, items.size());
    for (std::uint32_t index = 0; index < items.size(); ++index) {
      // Each element's handles go once it is stored: a long list would otherwise keep them all alive, and every
      // collection of the young heap would walk them again.
      const Napi::HandleScope scope(env);
      array.Set(index, Convert<T>::to_js(env, items[index]));
    }
    return array;
  }
};

// JavaScript values handed through as they are.
template <>
struct Convert<Napi::Value> {
  static JsResult<Napi::Value> from_js(Napi::Value value) { return value; }
  static Napi::Value to_js(Napi::Env, Napi::Value value) { return value; }
};

template <>
struct Convert<Napi::Object> {
  static JsResult<Napi::Object> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env, Napi::Object value) { return value; }
};

template <>
struct Convert<Napi::Function> {
  static JsResult<Napi::Function> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env, Napi::Function value) { return value; }
};

}  // namespace tarnwhisk::addon
