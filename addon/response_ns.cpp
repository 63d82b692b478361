// The `HttpResponse` namespace: small builders of the records that resolvers answer with. They build plain objects
// and nothing else: the record is read again when a resolver returns it.

#include <napi.h>

#include "addon/environment.h"
#include "addon/function.h"
#include "addon/handler_response.h"
#include "addon/request_handler.h"
#include "support/ascii.h"

namespace tarnwhisk::addon {

namespace {

// The record of `init` with `content_type` unless the caller's headers name one, in any letter case.
HandlerResponse with_init(std::optional<HandlerResponseInit> init, std::string_view content_type) {
  HandlerResponse response;
  types::ResponseHeaders headers;
  if (init) {
    response.status = init->status;
    response.status_text = std::move(init->status_text);
    if (init->headers) headers = *std::move(init->headers);
  }
  const bool named = std::ranges::any_of(
      headers, [](const auto& entry) { return support::equals_ignore_case(entry.first, "content-type"); });
  if (!named) headers.emplace("content-type", content_type);
  response.headers = std::move(headers);
  return response;
}

// The record of a JSON body without an init record, made whole by one JavaScript function over the copier: one call,
// where building it from here costs one a field.
Napi::Value plain_json_record(Napi::Env env, Napi::Value value) {
  Napi::FunctionReference& make = environment_data(env).json_record_of;
  if (make.IsEmpty()) {
    static constexpr char source[] = R"(((copier) => {
  const { isArray } = Array;
  return (value) => {
    const read = copier(value);
    return isArray(read) ? read : { headers: { 'content-type': 'application/json' }, bodyJson: read.copy };
  };
}))";
    napi_value factory = nullptr;
    NAPI_THROW_IF_FAILED(env, napi_run_script(env, Napi::String::New(env, source), &factory), Napi::Value());
    make = Napi::Persistent(Napi::Function(env, factory).Call({json_copier(env)}).As<Napi::Function>());
  }
  const Napi::Value record = make.Call({value});
  if (record.IsArray()) throw make_error(env, json_failure(record.As<Napi::Array>()).error());
  return record;
}

// The copy is what the record's text would read back as, made without writing the text: it is written when the
// record is answered with.
Napi::Value json(Napi::Env env, Napi::Value value, Napi::Value init_value) {
  if (init_value.IsUndefined() || init_value.IsNull()) return plain_json_record(env, value);
  const JsonCopy copy = or_throw(env, Convert<JsonCopy>::from_js(value));
  auto init = or_throw(env, Convert<std::optional<HandlerResponseInit>>::from_js(init_value));
  Napi::Object response =
      Convert<HandlerResponse>::to_js(env, with_init(std::move(init), "application/json")).As<Napi::Object>();
  response.Set(property_key(env, "bodyJson"), copy.copy);
  return response;
}

template <const char* content_type>
HandlerResponse text_body(std::string body, std::optional<HandlerResponseInit> init) {
  HandlerResponse response = with_init(std::move(init), content_type);
  response.body = std::move(body);
  return response;
}

constexpr char text_plain[] = "text/plain";
constexpr char text_xml[] = "text/xml";
constexpr char text_html[] = "text/html";

HandlerResponse array_buffer(Bytes bytes, std::optional<HandlerResponseInit> init) {
  HandlerResponse response = with_init(std::move(init), "application/octet-stream");
  response.body_bytes = std::move(bytes);
  return response;
}

HandlerResponse redirect(std::string url, std::optional<std::uint32_t> status) {
  return {.status = status.value_or(302), .headers = types::ResponseHeaders{{"location", std::move(url)}}};
}

HandlerResponse error() { return {.status = 0, .headers = types::ResponseHeaders{{"x-tarnwhisk-network-error", "1"}}}; }

const Registration entries[] = {
    js_function<&text_body<text_xml>>(Namespace::HttpResponse, "xml"),
    js_function<&text_body<text_html>>(Namespace::HttpResponse, "html"),
    js_function<&json>(Namespace::HttpResponse, "json"),
    js_function<&text_body<text_plain>>(Namespace::HttpResponse, "text"),
    js_function<&error>(Namespace::HttpResponse, "error"),
    js_function<&redirect>(Namespace::HttpResponse, "redirect"),
    js_function<&array_buffer>(Namespace::HttpResponse, "arrayBuffer"),
};

}  // namespace

}  // namespace tarnwhisk::addon
