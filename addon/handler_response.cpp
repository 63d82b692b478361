#include "addon/handler_response.h"

#include <fmt/format.h>

namespace tarnwhisk::addon {

JsResult<types::ResponseHeaders> Convert<types::ResponseHeaders>::from_js(Napi::Value value) {
  if (!value.IsObject()) return expected("an object of string values", value, "ObjectExpected");
  const Napi::Object object = value.As<Napi::Object>();
  const Napi::Array entries = enumerable_entries(object);
  types::ResponseHeaders headers;
  for (std::uint32_t index = 0; index + 1 < entries.Length(); index += 2) {
    const Napi::Value name = entries.Get(index);
    const Napi::Value entry = entries.Get(index + 1);
    if (entry.IsUndefined()) continue;
    if (!entry.IsString()) return expected("a string", entry, "StringExpected");
    headers.insert_or_assign(name.ToString().Utf8Value(), entry.As<Napi::String>().Utf8Value());
  }
  return headers;
}

Napi::Value Convert<types::ResponseHeaders>::to_js(Napi::Env env, const types::ResponseHeaders& headers) {
  Napi::Object object = Napi::Object::New(env);
  for (const auto& [name, value] : headers) {
    // Defined, so that a header named "__proto__" stays a header.
    object.DefineProperty(Napi::PropertyDescriptor::Value(Napi::String::New(env, name), Napi::String::New(env, value),
                                                          napi_default_jsproperty));
  }
  return object;
}

types::DynamicResponse to_dynamic_response(const HandlerResponse& response) {
  types::DynamicResponse dynamic;
  if (response.status && *response.status >= 100 && *response.status <= 999) {
    dynamic.status = static_cast<std::uint16_t>(*response.status);
  }
  dynamic.status_text = response.status_text;
  dynamic.headers = response.headers.value_or(types::ResponseHeaders{});
  if (response.body_bytes) {
    dynamic.body = types::make_bytes(std::string(response.body_bytes->begin(), response.body_bytes->end()));
  } else if (response.body_json) {
    dynamic.body = types::make_bytes(response.body_json->text);
  } else if (response.body) {
    dynamic.body = types::make_bytes(*response.body);
  }
  return dynamic;
}

}  // namespace tarnwhisk::addon
