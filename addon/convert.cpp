#include "addon/convert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "addon/environment.h"

namespace tarnwhisk::addon {

namespace {

constexpr int max_json_depth = 128;
constexpr std::size_t max_json_values = 1'000'000;
constexpr std::size_t described_string_length = 40;

JsFail not_json(Napi::Value value) { return expected("a JSON-compatible value", value, "InvalidArg"); }

// Beyond it a double no longer holds every integer, so a whole number there may not be the one that was written.
constexpr double max_safe_integer = 9007199254740991.0;

json::Value json_of_bigint(Napi::BigInt bigint) {
  bool lossless = false;
  const std::int64_t signed_value = bigint.Int64Value(&lossless);
  if (lossless && signed_value < 0) return json::Value(signed_value);
  const std::uint64_t unsigned_value = bigint.Uint64Value(&lossless);
  if (lossless) return json::Value(unsigned_value);
  return json::Value(bigint.ToString().Utf8Value());
}

// As for `JSON.stringify`, an object with a `toJSON` method stands for what the method returns when given the key the
// object sits under (a member name, an element index, or "" for the whole value), so that a `Date` becomes its text.
// What the method throws is thrown on.
template <typename Key>
Napi::Value stand_in(Napi::Value value, Key key) {
  if (!value.IsObject()) return value;
  const Napi::Value method = value.As<Napi::Object>().Get(property_key(value.Env(), "toJSON"));
  if (!method.IsFunction()) return value;
  return method.As<Napi::Function>().Call(value, {key()});
}

// Recursion is bounded by the depth limit.
class JsonFromJs {
 public:
  JsResult<json::Value> read(Napi::Value value, int depth) {
    if (++values_ > max_json_values) return js_fail("Exceeded maximum JSON value count", "InvalidArg");
    switch (value.Type()) {
      case napi_null: return json::Value(nullptr);
      case napi_boolean: return json::Value(value.As<Napi::Boolean>().Value());
      case napi_string: return json::Value(value.As<Napi::String>().Utf8Value());
      case napi_bigint: return json_of_bigint(value.As<Napi::BigInt>());
      case napi_number: {
        const double number = value.As<Napi::Number>().DoubleValue();
        if (!std::isfinite(number)) return not_json(value);
        return json_of_number(number);
      }
      case napi_object: break;
      default: return not_json(value);
    }
    if (depth >= max_json_depth) return js_fail("Exceeded maximum JSON nesting depth", "InvalidArg");
    return value.IsArray() ? read_array(value.As<Napi::Array>(), depth + 1)
                           : read_object(value.As<Napi::Object>(), depth + 1);
  }

 private:
  JsResult<json::Value> read_array(Napi::Array array, int depth) {
    json::Array items;
    const std::uint32_t length = array.Length();
    // A sparse array may claim billions of elements; no more than the values still allowed can be read.
    items.reserve(std::min<std::size_t>(length, max_json_values - values_));
    for (std::uint32_t index = 0; index < length; ++index) {
      const Napi::Value element =
          stand_in(array.Get(index), [&] { return Napi::String::New(array.Env(), std::to_string(index)); });
      JsResult<json::Value> item = read(element, depth);
      if (!item) return item;
      items.push_back(*std::move(item));
    }
    return json::Value(std::move(items));
  }

  JsResult<json::Value> read_object(Napi::Object object, int depth) {
    json::Object members;
    const Napi::Array entries = enumerable_entries(object);
    for (std::uint32_t index = 0; index + 1 < entries.Length(); index += 2) {
      const Napi::Value key = entries.Get(index);
      const Napi::Value member = stand_in(entries.Get(index + 1), [&] { return key; });
      if (member.IsUndefined()) continue;
      JsResult<json::Value> read_member = read(member, depth);
      if (!read_member) return read_member;
      // A later duplicate cannot occur: property names are unique.
      members.insert_or_assign(key.As<Napi::String>().Utf8Value(), *std::move(read_member));
    }
    return json::Value(std::move(members));
  }

  std::size_t values_ = 0;
};

}  // namespace

json::Value json_of_number(double number) {
  if (number == std::trunc(number) && std::abs(number) <= max_safe_integer) {
    if (number >= 0) return json::Value(static_cast<std::uint64_t>(number));
    return json::Value(static_cast<std::int64_t>(number));
  }
  return json::Value(number);
}

Napi::Array enumerable_entries(Napi::Object object) {
  const Napi::Env env = object.Env();
  Napi::FunctionReference& entries_of = environment_data(env).entries_of;
  if (entries_of.IsEmpty()) {
    static constexpr char source[] = R"((object) => {
  const entries = [];
  for (const name in object) entries.push(name, object[name]);
  return entries;
})";
    napi_value function = nullptr;
    NAPI_THROW_IF_FAILED(env, napi_run_script(env, Napi::String::New(env, source), &function), Napi::Array());
    entries_of = Napi::Persistent(Napi::Function(env, function));
  }
  return entries_of.Call({object}).As<Napi::Array>();
}

Napi::Value property_key(Napi::Env env, std::string_view name) {
  auto& keys = environment_data(env).property_keys;
  if (keys.strings.IsEmpty()) keys.strings = Napi::Persistent(Napi::Array::New(env).As<Napi::Object>());
  Napi::Object strings = keys.strings.Value();
  const auto [entry, added] =
      keys.index.try_emplace(std::pair(name.data(), name.size()), static_cast<std::uint32_t>(keys.index.size()));
  if (!added) return strings.Get(entry->second);
  const Napi::String key = Napi::String::New(env, name.data(), name.size());
  strings.Set(entry->second, key);
  return key;
}

std::string describe(Napi::Value value) {
  switch (value.Type()) {
    case napi_undefined: return "undefined";
    case napi_null: return "null";
    case napi_boolean: return value.As<Napi::Boolean>().Value() ? "a boolean (true)" : "a boolean (false)";
    case napi_number: return fmt::format("a number ({})", value.ToString().Utf8Value());
    case napi_bigint: return fmt::format("a bigint ({})", value.ToString().Utf8Value());
    case napi_string: {
      std::string text = value.As<Napi::String>().Utf8Value();
      if (text.size() > described_string_length) {
        // Cut on a character boundary.
        std::size_t end = described_string_length;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text = text.substr(0, end) + "...";
      }
      return fmt::format("a string ({:?})", text);
    }
    case napi_symbol: return "a symbol";
    case napi_function: return "a function";
    case napi_external: return "an external";
    case napi_object: break;
  }
  if (value.IsArray()) return "an array";
  if (value.IsTypedArray() || value.IsArrayBuffer()) return "binary data";
  return "an object";
}

JsFail expected(std::string_view what, Napi::Value received, std::string code) {
  return js_fail(fmt::format("Expected {}, received {}", what, describe(received)), std::move(code));
}

JsResult<bool> Convert<bool>::from_js(Napi::Value value) {
  if (!value.IsBoolean()) return expected("a boolean", value, "BooleanExpected");
  return value.As<Napi::Boolean>().Value();
}

template <std::integral T>
JsResult<T> integer_from_js(Napi::Value value, OutOfRange out_of_range) {
  using Limits = std::numeric_limits<T>;
  if (!value.IsNumber()) return expected("a number", value, "NumberExpected");
  const double number = value.As<Napi::Number>().DoubleValue();
  // The bounds as doubles, both exact: the least value, and the power of two just past the largest, which a double
  // holds where the largest value itself would round up to it.
  constexpr auto low = static_cast<double>(Limits::min());
  constexpr double past_high = static_cast<double>(Limits::max() / 2 + 1) * 2.0;
  if (std::isfinite(number) && number == std::trunc(number)) {
    if (number >= low && number < past_high) return static_cast<T>(number);
    if (out_of_range == OutOfRange::Saturate) return number < low ? Limits::min() : Limits::max();
  }
  const std::string what = fmt::format("{} {}-bit integer", Limits::is_signed ? "a signed" : "an unsigned",
                                       Limits::digits + (Limits::is_signed ? 1 : 0));
  return expected(what, value, "InvalidArg");
}

template JsResult<std::uint16_t> integer_from_js(Napi::Value, OutOfRange);
template JsResult<std::uint32_t> integer_from_js(Napi::Value, OutOfRange);
template JsResult<std::uint64_t> integer_from_js(Napi::Value, OutOfRange);
template JsResult<std::int32_t> integer_from_js(Napi::Value, OutOfRange);
template JsResult<std::int64_t> integer_from_js(Napi::Value, OutOfRange);

JsResult<std::uint32_t> Convert<std::uint32_t>::from_js(Napi::Value value) {
  return integer_from_js<std::uint32_t>(value);
}

JsResult<PortNumber> Convert<PortNumber>::from_js(Napi::Value value) {
  if (!value.IsNumber()) return expected("a number", value, "NumberExpected");
  if (const JsResult<std::uint16_t> port = integer_from_js<std::uint16_t>(value)) return PortNumber{.port = *port};
  return PortNumber{.given = value.ToString().Utf8Value()};
}

JsResult<std::int32_t> Convert<std::int32_t>::from_js(Napi::Value value) {
  return integer_from_js<std::int32_t>(value);
}

JsResult<std::int64_t> Convert<std::int64_t>::from_js(Napi::Value value) {
  return integer_from_js<std::int64_t>(value);
}

JsResult<double> Convert<double>::from_js(Napi::Value value) {
  if (!value.IsNumber()) return expected("a number", value, "NumberExpected");
  return value.As<Napi::Number>().DoubleValue();
}

JsResult<std::string> Convert<std::string>::from_js(Napi::Value value) {
  if (!value.IsString()) return expected("a string", value, "StringExpected");
  return value.As<Napi::String>().Utf8Value();
}

JsResult<Bytes> Convert<Bytes>::from_js(Napi::Value value) {
  if (!value.IsTypedArray() || value.As<Napi::TypedArray>().TypedArrayType() != napi_uint8_array) {
    return expected("a Uint8Array", value, "InvalidArg");
  }
  const auto array = value.As<Napi::Uint8Array>();
  return Bytes(array.Data(), array.Data() + array.ElementLength());
}

Napi::Value Convert<Bytes>::to_js(Napi::Env env, const Bytes& bytes) {
  Napi::Uint8Array array = Napi::Uint8Array::New(env, bytes.size());
  std::ranges::copy(bytes, array.Data());
  return array;
}

JsResult<json::Value> Convert<json::Value>::from_js(Napi::Value value) {
  const Napi::Value whole = stand_in(value, [&] { return Napi::String::New(value.Env(), ""); });
  if (whole.IsUndefined()) return not_json(whole);
  return JsonFromJs().read(whole, 0);
}

Napi::Value Convert<json::Value>::to_js(Napi::Env env, const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::null: return env.Null();
    case json::Kind::bool_: return Napi::Boolean::New(env, value.get_bool());
    case json::Kind::int64: return Napi::Number::New(env, static_cast<double>(value.get_int64()));
    case json::Kind::uint64: return Napi::Number::New(env, static_cast<double>(value.get_uint64()));
    case json::Kind::double_: return Napi::Number::New(env, value.get_double());
    case json::Kind::string: return Napi::String::New(env, value.get_string().data(), value.get_string().size());
    case json::Kind::array: {
      const json::Array& items = value.get_array();
      Napi::Array array = Napi::Array::New(env, items.size());
      for (std::uint32_t index = 0; index < items.size(); ++index) array.Set(index, to_js(env, items[index]));
      return array;
    }
    case json::Kind::object: {
      Napi::Object object = Napi::Object::New(env);
      for (const auto& member : value.get_object()) {
        // Defined, not assigned, so that a member named "__proto__" stays a member.
        object.DefineProperty(
            Napi::PropertyDescriptor::Value(Napi::String::New(env, member.key().data(), member.key().size()),
                                            to_js(env, member.value()), napi_default_jsproperty));
      }
      return object;
    }
  }
  return env.Undefined();
}

JsResult<Napi::Object> Convert<Napi::Object>::from_js(Napi::Value value) {
  if (!value.IsObject()) return expected("an object", value, "ObjectExpected");
  return value.As<Napi::Object>();
}

JsResult<Napi::Function> Convert<Napi::Function>::from_js(Napi::Value value) {
  if (!value.IsFunction()) return expected("a function", value, "FunctionExpected");
  return value.As<Napi::Function>();
}

}  // namespace tarnwhisk::addon
