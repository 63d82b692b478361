/*
 * Builds the argument that a resolver receives, in one of two forms. For GraphQL it is a native
 * object whose getters read the shared RequestData on demand; otherwise request_info copies the
 * request into JavaScript values and calls a maker function that the embedded script returned.
 * define_request_info has to run first in each environment, after the classes are defined, because
 * it runs that script on the class's prototype and stores the makers. Both forms share the URL and
 * cookie rules of RequestData and cookies_of.
 */
#include "addon/request_info.h"

#include <atomic>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "addon/classes.h"
#include "addon/environment.h"
#include "addon/function.h"
#include "addon/handler_response.h"
#include "json/reader.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"
#include "types/graphql_matcher.h"

namespace tarnwhisk::addon {

namespace {

// Shared by all environments of the process, which may run on different threads, hence atomic.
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

types::ResponseHeaders cookies(GraphQlRequestInfo& info) { return info.data->cookies(); }

// Hands on only the shared data; the JavaScript Request is built by Convert<FetchRequest>.
FetchRequest request(GraphQlRequestInfo& info) { return {info.data}; }

std::string request_id(GraphQlRequestInfo& info) { return info.request_id; }

// Null when there is no JSON body and also when the body is JSON of another kind, such as an
// array. The pointer leads into the value cached in RequestData, so it is good for as long as the
// info holds its data.
const json::Object* body_object(const GraphQlRequestInfo& info) {
  const auto& body = info.data->body_json();
  return body ? body->if_object() : nullptr;
}

// Views the cached body without copying. A missing body, a missing key and a value that is not a
// string all end as no value.
std::optional<std::string_view> body_string(const GraphQlRequestInfo& info, std::string_view key) {
  const json::Object* body = body_object(info);
  return json::as_string(body ? body->if_contains(key) : nullptr);
}

json::Value query(GraphQlRequestInfo& info) {
  const auto text = body_string(info, "query");
  return text ? json::Value(*text) : json::Value(nullptr);
}

// The body's own operationName wins. If it is missing or not a string, null included, the name is
// looked for in the query text, and without one there the result is null.
json::Value operation_name(GraphQlRequestInfo& info) {
  if (const auto name = body_string(info, "operationName")) return json::Value(*name);
  if (const auto text = body_string(info, "query")) {
    if (auto name = types::operation_name_from_query(*text)) return json::Value(*name);
  }
  return nullptr;
}

// Only a missing member, or a body that is no object, becomes an empty object. A member that is
// present is returned whatever its type, so an explicit null stays null.
json::Value variables(GraphQlRequestInfo& info) {
  const json::Object* body = body_object(info);
  const json::Value* member = body ? body->if_contains("variables") : nullptr;
  return member ? *member : json::Value(json::Object());
}

const Registration entries[] = {
    js_getter<&cookies>("cookies"), js_getter<&operation_name>("operationName"), js_getter<&query>("query"),
    js_getter<&request>("request"), js_getter<&request_id>("requestId"),         js_getter<&variables>("variables"),
};

// A `RequestInfo` holds its request as JavaScript values in private fields of an object of the native class's
// prototype: made in one call, it needs no native wrap and leaves no finalizer for the collector to run, and the
// getters read it without crossing into native code, except for the cookies. It is made for every resolver call,
// so this is most of what a call costs beyond the resolver itself. The body is there only when a `Request` may carry
// one. The last arguments are the headers' names and values in turn, `headerEnd` of them, then the parameters' names
// and values, a value being a string or an array of strings: one list, which JavaScript makes faster than native code
// fills two. A request with more than a few headers hands them in an array, the first function's arguments being on
// the stack.
constexpr char request_info_source[] = R"(((prototype, refuse, cookiesOf, noRequest) => {
  const { create, defineProperty, defineProperties } = Object;
  const { slice } = Array.prototype;
  const { apply } = Reflect;
  // A data property as an object literal makes it, whatever `Object.prototype` holds under the same name.
  const put = (object, key, value) => {
    if (key in object) defineProperty(object, key, { value, writable: true, enumerable: true, configurable: true });
    else object[key] = value;
  };
  class Adopting {
    constructor(object) {
      return object;
    }
  }
  class Fields extends Adopting {
    #id;
    #method;
    #url;
    #body;
    #headerEnd;
    #pairs;
    constructor(id, method, url, body, headerEnd, pairs) {
      super(create(prototype));
      this.#id = id;
      this.#method = method;
      this.#url = url;
      this.#body = body;
      this.#headerEnd = headerEnd;
      this.#pairs = pairs;
    }
    static {
      const own = (info) => (typeof info === 'object' && info !== null && #id in info ? info : refuse(info));
      const getter = (get) => ({ get, enumerable: true, configurable: true });
      defineProperties(prototype, {
        cookies: getter(function () {
          const info = own(this);
          const pairs = info.#pairs;
          for (let index = 0; index < info.#headerEnd; index += 2) {
            if (pairs[index] === 'cookie') return cookiesOf(pairs[index + 1]);
          }
          return {};
        }),
        params: getter(function () {
          const info = own(this);
          const pairs = info.#pairs;
          const object = {};
          for (let index = info.#headerEnd; index < pairs.length; index += 2) {
            const value = pairs[index + 1];
            put(object, pairs[index], typeof value === 'string' ? value : apply(slice, value, []));
          }
          return object;
        }),
        request: getter(function () {
          const info = own(this);
          const Request = globalThis.Request;
          if (typeof Request !== 'function') noRequest(Request);
          const headers = {};
          const pairs = info.#pairs;
          for (let index = 0; index < info.#headerEnd; index += 2) put(headers, pairs[index], pairs[index + 1]);
          const init = { method: info.#method, headers };
          if (info.#body !== undefined) init.body = info.#body;
          return new Request(info.#url, init);
        }),
        requestId: getter(function () {
          return own(this).#id;
        }),
      });
    }
  }
  const listed = (id, method, url, body, headerEnd, pairs) => new Fields(id, method, url, body, headerEnd, pairs);
  return [(id, method, url, body, headerEnd, ...pairs) => listed(id, method, url, body, headerEnd, pairs), listed];
}))";

// Every failure of a getter called on something other than a `RequestInfo` made for a resolver.
void refuse_request_info(const Napi::CallbackInfo& info) {
  // A failure from native_of is reported as it is. If it finds nothing wrong with the object's
  // class, the object still was not made by the script, and the message says that it holds no
  // native.
  JsResult<void*> native = native_of(info[0], ClassId::RequestInfo);
  throw_failure(
      info.Env(),
      native ? JsFailure{fmt::format("The object holds no native `{}`", class_name(ClassId::RequestInfo)), "InvalidArg"}
             : std::move(native).error());
}

// Called by the script's cookies getter with the value of the first header whose name is exactly
// "cookie", so names have to reach the script in lower case to be found.
Napi::Value cookies_of_header(const Napi::CallbackInfo& info) {
  const JsResult<std::string> header = Convert<std::string>::from_js(info[0]);
  if (!header) {
    throw_failure(info.Env(), header.error());
    return {};
  }
  return Convert<types::ResponseHeaders>::to_js(info.Env(), cookies_of(*header));
}

// Gives the same message and code as Convert<FetchRequest>, so that both forms fail alike; a
// change to one belongs in the other. With no global Request it ends in "but received Undefined".
void refuse_request_constructor(const Napi::CallbackInfo& info) {
  throw_failure(info.Env(), {fmt::format("Object property '{}' type mismatch. Expect value to be {}, but received {}",
                                         "Request", "Function", type_name(info[0])),
                             "FunctionExpected"});
}

// Passes the length, since a view need not end in a NUL and may contain one.
Napi::String text(Napi::Env env, std::string_view value) { return Napi::String::New(env, value.data(), value.size()); }

Napi::Value body_of(Napi::Env env, const types::RequestContext& context) {
  // The Fetch standard's Request constructor throws when a GET or HEAD request is given a body.
  // Undefined makes the script leave the body out of its init object.
  if (context.method == "GET" || context.method == "HEAD") return env.Undefined();
  // Text is preferred; the raw bytes are used only when there is no text form.
  if (context.body) return text(env, *context.body);
  if (context.raw_body) {
    const std::string& bytes = **context.raw_body;
    return Convert<Bytes>::to_js(env, Bytes(bytes.begin(), bytes.end()));
  }
  return env.Undefined();
}

// The request id, method, URL, body and headerEnd, in the order in which the script's makers take
// them.
constexpr std::size_t fixed_arguments = 5;
// Counts single values, not couples: 20 headers and 12 parameters make exactly 64 values and are
// still spread, while one more header goes through the array.
constexpr std::size_t max_spread_pairs = 64;

// Lays out one flat list: the fixed arguments, then header names and values in turn, then
// parameter names and values. All strings are copied into JavaScript, so the result does not
// depend on `data` afterwards.
Napi::Object request_info(Napi::Env env, std::string request_id, const RequestData& data) {
  const types::RequestContext& context = data.context();
  const auto captured = types::path_params(context.captures);
  // The last of these is headerEnd, an index into the pairs and not a number of headers: with 3
  // headers it is 6, and the first parameter name stands at index 6.
  std::vector<napi_value> arguments{text(env, request_id), text(env, context.method), text(env, data.url()),
                                    body_of(env, context),
                                    Napi::Number::New(env, static_cast<double>(context.headers.size() * 2))};
  arguments.reserve(arguments.size() + (context.headers.size() + captured.size()) * 2);
  for (const auto& [name, value] : context.headers) {
    arguments.push_back(text(env, name));
    arguments.push_back(text(env, value));
  }
  for (const auto& [name, value] : captured) {
    arguments.push_back(text(env, name));
    arguments.push_back(std::holds_alternative<std::string>(value)
                            ? Convert<std::string>::to_js(env, std::get<std::string>(value))
                            : Convert<std::vector<std::string>>::to_js(env, std::get<std::vector<std::string>>(value)));
  }
  const auto& make = environment_data(env).request_info_of;
  // Spread arguments lie on the stack, so their number is bounded here; longer lists take the
  // array route below.
  if (arguments.size() <= fixed_arguments + max_spread_pairs)
    return make.spread.Value().Call(arguments).As<Napi::Object>();
  Napi::Array pairs = Napi::Array::New(env, arguments.size() - fixed_arguments);
  for (std::size_t index = fixed_arguments; index < arguments.size(); ++index) {
    pairs.Set(static_cast<std::uint32_t>(index - fixed_arguments), arguments[index]);
  }
  // Shrinks to the fixed arguments only after the rest has been copied, so that the array becomes
  // the sixth argument, the one that `listed` takes as its pairs.
  arguments.resize(fixed_arguments);
  arguments.push_back(pairs);
  return make.listed.Value().Call(arguments).As<Napi::Object>();
}

}  // namespace

std::string RequestData::url() const {
  // A Host may be empty, for a target that names no host; the URL still needs one.
  const std::string* host = support::lookup(context_.headers, "host");
  std::string url =
      fmt::format("http://{}{}", host && !host->empty() ? std::string_view(*host) : "localhost", context_.path);
  char separator = '?';
  for (const auto& [name, value] : context_.query) {
    // An empty field, as between "&&", names nothing.
    if (name.empty() && value.empty()) continue;
    // Gives '?' the first time and '&' from then on. Skipped fields never get here, so a leading
    // empty one does not use up the '?'.
    url += std::exchange(separator, '&');
    url += name;
    // An empty value is written without "=", so "flag=" and "flag" give the same URL.
    if (!value.empty()) {
      url += '=';
      url += value;
    }
  }
  return url;
}

types::ResponseHeaders RequestData::cookies() const {
  const std::string* header = support::lookup(context_.headers, "cookie");
  return header ? cookies_of(*header) : types::ResponseHeaders();
}

// Reads a Cookie header into a map. "a=1; b=%20x; junk; =2; a=3" gives a as "3" and b as " x":
// pieces without "=" or without a name are skipped, and a later duplicate replaces the earlier
// one. Names are not percent-decoded.
types::ResponseHeaders cookies_of(std::string_view header) {
  types::ResponseHeaders cookies;
  for (const std::string_view piece : support::split(header, ";")) {
    const auto halves = support::split_once(piece, "=");
    if (!halves) continue;
    const std::string_view name = support::trim(halves->first);
    if (name.empty()) continue;
    // Trimmed before decoding, so that whitespace written as an escape survives.
    const std::string_view value = support::trim(halves->second);
    std::string decoded = support::percent_decode(value);
    // The escapes may decode to bytes that are not UTF-8; such a value keeps its raw text, so
    // "%FF" stays "%FF".
    if (!support::is_valid_utf8(decoded)) decoded = value;
    cookies.insert_or_assign(std::string(name), std::move(decoded));
  }
  return cookies;
}

const std::optional<json::Value>& RequestData::body_json() const {
  // The data is shared and this method is const, so several readers may ask at once; call_once
  // lets one fill the cache while the others wait. After that the value no longer changes, and the
  // returned reference stays good for the life of the object.
  std::call_once(body_json_once_, [this] {
    if (context_.body_json) {
      body_json_ = context_.body_json;
    } else if (context_.body) {
      // Text that is not JSON leaves the cache empty, which reads the same as no body, and it is
      // not parsed again.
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
    // Defined, not assigned, so that a parameter named "__proto__" becomes an ordinary own
    // property instead of reaching the setter on Object.prototype. The script's `put` keeps the
    // same rule.
    object.DefineProperty(
        Napi::PropertyDescriptor::Value(Napi::String::New(env, name), written, napi_default_jsproperty));
  }
  return object;
}

Napi::Value Convert<FetchRequest>::to_js(Napi::Env env, const FetchRequest& request) {
  const types::RequestContext& context = request.data->context();
  // Looked up at each conversion, so the global that is in place at that moment is used.
  const Napi::Value constructor = env.Global().Get("Request");
  if (!constructor.IsFunction()) {
    throw make_error(env, {fmt::format("Object property '{}' type mismatch. Expect value to be {}, but received {}",
                                       "Request", "Function", type_name(constructor)),
                           "FunctionExpected"});
  }
  Napi::Object init = Napi::Object::New(env);
  init.Set("method", Napi::String::New(env, context.method));
  // Copied into the response header type only to reuse its conversion to a JavaScript object.
  types::ResponseHeaders headers(context.headers.begin(), context.headers.end());
  init.Set("headers", Convert<types::ResponseHeaders>::to_js(env, headers));
  // The same choice of body as in body_of, so the two have to change together.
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
  // Relaxed order is enough, since the number only has to be unique and guards no other data. It
  // is written in hexadecimal: the first id is "req:0" and the seventeenth "req:10".
  return fmt::format("req:{:x}", request_counter.fetch_add(1, std::memory_order_relaxed));
}

// A request id that is passed in is used as it is and takes no number from the counter. The
// GraphQL object keeps a share of `data`, while the other form copies what it needs during the
// call.
Napi::Object resolver_argument(Napi::Env env, bool graphql, std::shared_ptr<const RequestData> data,
                               std::optional<std::string> request_id) {
  std::string id = request_id ? *std::move(request_id) : next_request_id();
  if (graphql) return new_instance(env, std::make_unique<GraphQlRequestInfo>(std::move(id), std::move(data)));
  return request_info(env, std::move(id), *data);
}

// Runs the script, which evaluates to a function, and calls that function to put the getters on
// the prototype. This belongs once in each environment: a second run would replace the getters
// with ones that look for new private fields, and they would refuse every object made before.
void define_request_info(Napi::Env env) {
  napi_value factory = nullptr;
  NAPI_THROW_IF_FAILED_VOID(env, napi_run_script(env, Napi::String::New(env, request_info_source), &factory));
  // Needs the class constructor to exist already, so define_classes comes first in the module
  // entry.
  const Napi::Value prototype = class_constructor(env, ClassId::RequestInfo).Get("prototype");
  const Napi::Object makers =
      Napi::Function(env, factory)
          .Call({prototype, Napi::Function::New(env, &refuse_request_info),
                 Napi::Function::New(env, &cookies_of_header), Napi::Function::New(env, &refuse_request_constructor)})
          .As<Napi::Object>();
  auto& make = environment_data(env).request_info_of;
  // The indexes follow the array that the script returns, spread maker first. Persistent
  // references keep both functions from being collected between calls.
  make.spread = Napi::Persistent(makers.Get(0u).As<Napi::Function>());
  make.listed = Napi::Persistent(makers.Get(1u).As<Napi::Function>());
}

}  // namespace tarnwhisk::addon
