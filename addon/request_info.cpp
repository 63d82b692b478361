#include "addon/request_info.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "addon/classes.h"
#include "addon/function.h"
#include "addon/handler_response.h"
#include "json/reader.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"
#include "types/graphql_matcher.h"

namespace tarnwhisk::addon {

namespace {

std::atomic<std::uint64_t> request_counter{0};

// The name of a value's type as a type mismatch reports it.
std::string_view type_name(Napi::Value value) {
  switch (value.Type()) {
    case napi_undefined: return "Undefined";
    case napi_null: return "Null";
    case napi_boolean: return "Boolean";
    case napi_number: return "Number";
    case napi_string: return "String";
    case napi_symbol: return "Symbol";
    case napi_object: return "Object";
    case napi_function: return "Function";
    case napi_external: return "External";
    case napi_bigint: return "BigInt";
  }
  return "Unknown";
}

template <typename Info>
types::ResponseHeaders cookies(Info& info) {
  return info.data->cookies();
}

PathParams params(RequestInfo& info) { return {types::path_params(info.data->context().captures)}; }

template <typename Info>
FetchRequest request(Info& info) {
  return {info.data};
}

template <typename Info>
std::string request_id(Info& info) {
  return info.request_id;
}

const json::Object* body_object(const GraphQlRequestInfo& info) {
  const auto& body = info.data->body_json();
  return body ? body->if_object() : nullptr;
}

std::optional<std::string_view> body_string(const GraphQlRequestInfo& info, std::string_view key) {
  const json::Object* body = body_object(info);
  return json::as_string(body ? body->if_contains(key) : nullptr);
}

json::Value query(GraphQlRequestInfo& info) {
  const auto text = body_string(info, "query");
  return text ? json::Value(*text) : json::Value(nullptr);
}

json::Value operation_name(GraphQlRequestInfo& info) {
  if (const auto name = body_string(info, "operationName")) return json::Value(*name);
  if (const auto text = body_string(info, "query")) {
    if (auto name = types::operation_name_from_query(*text)) return json::Value(*name);
  }
  return nullptr;
}

json::Value variables(GraphQlRequestInfo& info) {
  const json::Object* body = body_object(info);
  const json::Value* member = body ? body->if_contains("variables") : nullptr;
  return member ? *member : json::Value(json::Object());
}

const Registration entries[] = {
    js_getter<&cookies<RequestInfo>>("cookies"),
    js_getter<&params>("params"),
    js_getter<&request<RequestInfo>>("request"),
    js_getter<&request_id<RequestInfo>>("requestId"),
    js_getter<&cookies<GraphQlRequestInfo>>("cookies"),
    js_getter<&operation_name>("operationName"),
    js_getter<&query>("query"),
    js_getter<&request<GraphQlRequestInfo>>("request"),
    js_getter<&request_id<GraphQlRequestInfo>>("requestId"),
    js_getter<&variables>("variables"),
};

}  // namespace

std::string RequestData::url() const {
  const std::string* host = support::lookup(context_.headers, "host");
  std::string url = fmt::format("http://{}{}", host ? std::string_view(*host) : "localhost", context_.path);
  char separator = '?';
  for (const auto& [name, value] : context_.query) {
    // An empty field, as between "&&", names nothing.
    if (name.empty() && value.empty()) continue;
    url += std::exchange(separator, '&');
    url += name;
    if (!value.empty()) {
      url += '=';
      url += value;
    }
  }
  return url;
}

types::ResponseHeaders RequestData::cookies() const {
  types::ResponseHeaders cookies;
  const std::string* header = support::lookup(context_.headers, "cookie");
  if (!header) return cookies;
  for (const std::string_view piece : support::split(*header, ";")) {
    const auto halves = support::split_once(piece, "=");
    if (!halves) continue;
    const std::string_view name = support::trim(halves->first);
    if (name.empty()) continue;
    const std::string_view value = support::trim(halves->second);
    std::string decoded = support::percent_decode(value);
    if (!support::is_valid_utf8(decoded)) decoded = value;
    cookies.insert_or_assign(std::string(name), std::move(decoded));
  }
  return cookies;
}

const std::optional<json::Value>& RequestData::body_json() const {
  std::call_once(body_json_once_, [this] {
    if (context_.body_json) {
      body_json_ = context_.body_json;
    } else if (context_.body) {
      if (auto parsed = json::parse(*context_.body)) body_json_ = *std::move(parsed);
    }
  });
  return body_json_;
}

Napi::Value Convert<PathParams>::to_js(Napi::Env env, const PathParams& params) {
  Napi::Object object = Napi::Object::New(env);
  for (const auto& [name, value] : params.entries) {
    Napi::Value written =
        std::holds_alternative<std::string>(value)
            ? Convert<std::string>::to_js(env, std::get<std::string>(value))
            : Convert<std::vector<std::string>>::to_js(env, std::get<std::vector<std::string>>(value));
    object.DefineProperty(
        Napi::PropertyDescriptor::Value(Napi::String::New(env, name), written, napi_default_jsproperty));
  }
  return object;
}

Napi::Value Convert<FetchRequest>::to_js(Napi::Env env, const FetchRequest& request) {
  const types::RequestContext& context = request.data->context();
  const Napi::Value constructor = env.Global().Get("Request");
  if (!constructor.IsFunction()) {
    throw make_error(env, {fmt::format("Object property '{}' type mismatch. Expect value to be {}, but received {}",
                                       "Request", "Function", type_name(constructor)),
                           "FunctionExpected"});
  }
  Napi::Object init = Napi::Object::New(env);
  init.Set("method", Napi::String::New(env, context.method));
  types::ResponseHeaders headers(context.headers.begin(), context.headers.end());
  init.Set("headers", Convert<types::ResponseHeaders>::to_js(env, headers));
  if (context.method != "GET" && context.method != "HEAD") {
    if (context.body) {
      init.Set("body", Napi::String::New(env, *context.body));
    } else if (context.raw_body) {
      const std::string& bytes = **context.raw_body;
      init.Set("body", Convert<Bytes>::to_js(env, Bytes(bytes.begin(), bytes.end())));
    }
  }
  return constructor.As<Napi::Function>().New({Napi::String::New(env, request.data->url()), init});
}

std::string next_request_id() {
  return fmt::format("req:{:x}", request_counter.fetch_add(1, std::memory_order_relaxed));
}

Napi::Object resolver_argument(Napi::Env env, bool graphql, std::shared_ptr<const RequestData> data,
                               std::optional<std::string> request_id) {
  std::string id = request_id ? *std::move(request_id) : next_request_id();
  if (graphql) return new_instance(env, std::make_unique<GraphQlRequestInfo>(std::move(id), std::move(data)));
  return new_instance(env, std::make_unique<RequestInfo>(std::move(id), std::move(data)));
}

}  // namespace tarnwhisk::addon
