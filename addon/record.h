// Records that cross the boundary as plain JavaScript objects: option objects read from JavaScript, results written
// to it. A record is declared once, as a table of fields, and `Convert` then reads and writes it:
//
//   struct ServeOptions {
//     std::optional<std::uint32_t> port;
//     std::optional<std::string> host;
//   };
//   template <>
//   struct RecordFields<ServeOptions> {
//     static constexpr std::string_view name = "ServeOptions";
//     static constexpr auto fields = std::tuple(field("port", &ServeOptions::port), field("host",
//     &ServeOptions::host));
//   };
//
// Reading looks each field up as a property, in table order, and stops at the first that fails, its message followed
// by " on {record}.{key}". An optional field is absent when its property is undefined; null is a value like any
// other (so it fails but where the field's type takes it, as a JSON value does). A value that is no object reads as
// one without those properties. Writing makes a plain object with the present fields, in table order.

#pragma once

#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>
#include <napi.h>

#include "addon/convert.h"
#include "addon/js_error.h"

namespace tarnwhisk::addon {

template <typename Record>
struct RecordFields;

template <typename Record, typename Member>
struct Field {
  std::string_view key;
  Member Record::* member;
};

template <typename Record, typename Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::* member) {
  return {key, member};
}

template <typename T>
concept IsRecord = requires {
  { RecordFields<T>::name } -> std::convertible_to<std::string_view>;
  RecordFields<T>::fields;
};

namespace detail {

template <typename T>
struct OptionalValue {
  using Type = T;
  static constexpr bool optional = false;
};
template <typename T>
struct OptionalValue<std::optional<T>> {
  using Type = T;
  static constexpr bool optional = true;
};

template <typename Record, typename Member>
std::optional<JsFailure> read_field(Napi::Object source, std::string_view record, const Field<Record, Member>& field,
                                    Record& into) {
  using Value = OptionalValue<Member>;
  const Napi::Value property = source.Get(property_key(source.Env(), field.key));
  if (Value::optional && property.IsUndefined()) return std::nullopt;
  JsResult<typename Value::Type> read = Convert<typename Value::Type>::from_js(property);
  if (!read) {
    JsFailure failure = std::move(read).error();
    failure.message = fmt::format("{} on {}.{}", failure.message, record, field.key);
    return failure;
  }
  into.*field.member = *std::move(read);
  return std::nullopt;
}

template <typename Record, typename Member>
void write_field(Napi::Object target, const Field<Record, Member>& field, const Record& from) {
  const Member& value = from.*field.member;
  if constexpr (OptionalValue<Member>::optional) {
    if (value) {
      target.Set(property_key(target.Env(), field.key),
                 Convert<typename OptionalValue<Member>::Type>::to_js(target.Env(), *value));
    }
  } else {
    target.Set(property_key(target.Env(), field.key), Convert<Member>::to_js(target.Env(), value));
  }
}

}  // namespace detail

template <IsRecord Record>
struct Convert<Record> {
  static JsResult<Record> from_js(Napi::Value value) {
    Record record{};
    if (value.IsUndefined() || value.IsNull()) value = Napi::Object::New(value.Env());
    const Napi::Object source = value.ToObject();
    std::optional<JsFailure> failure;
    std::apply(
        [&](const auto&... fields) {
          ((failure = failure ? failure : detail::read_field(source, RecordFields<Record>::name, fields, record)), ...);
        },
        RecordFields<Record>::fields);
    if (failure) return JsFail(*std::move(failure));
    return record;
  }

  static Napi::Value to_js(Napi::Env env, const Record& record) {
    Napi::Object object = Napi::Object::New(env);
    std::apply([&](const auto&... fields) { (detail::write_field(object, fields, record), ...); },
               RecordFields<Record>::fields);
    return object;
  }
};

// The input record of a service call, or a thrown Error. An absent input (undefined or null) has no properties to read:
// "Failed to get property". A `required` key is looked up first, so that its absence is named before any other
// property is read: "Missing field `{}`".
template <IsRecord Input>
Input read_input(Napi::Env env, Napi::Value value, const char* required = nullptr) {
  if (value.IsUndefined() || value.IsNull()) throw make_error(env, {"Failed to get property"});
  if (required && value.ToObject().Get(required).IsUndefined()) {
    throw make_error(env, {fmt::format("Missing field `{}`", required)});
  }
  JsResult<Input> read = Convert<Input>::from_js(value);
  if (!read) throw make_error(env, read.error());
  return *std::move(read);
}

}  // namespace tarnwhisk::addon
