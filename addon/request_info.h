// The one argument a resolver is called with: a `RequestInfo` for the `http` handlers, a `GraphQlRequestInfo` for the
// `graphql` ones. Both hold a request id and their own copy of the request; every getter computes its value when read,
// so an argument kept after the answer still reads the same.
//
// Request ids are "req:" and a process-wide number in lower-case hexadecimal, unless the caller names the request.

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <napi.h>

#include "addon/convert.h"
#include "addon/registry.h"
#include "json/value.h"
#include "types/mock_definition.h"
#include "types/request_context.h"

namespace tarnwhisk::addon {

class RequestData {
 public:
  explicit RequestData(types::RequestContext context) : context_(std::move(context)) {}

  const types::RequestContext& context() const { return context_; }

  // "http://" and the `host` header (else "localhost"), the path, and the query map: "name=value" pairs still
  // percent-encoded as received, one a name, a name alone for an empty value, and no "?" when there are none.
  std::string url() const;
  // Cookie name to value: pieces split at ";" and their first "=", trimmed, values percent-decoded when that gives
  // UTF-8; a piece without "=" or without a name is skipped, a later name wins.
  types::ResponseHeaders cookies() const;
  // The body text read as JSON, once: none when there is no text or it is no JSON.
  const std::optional<json::Value>& body_json() const;

 private:
  types::RequestContext context_;
  mutable std::once_flag body_json_once_;
  mutable std::optional<json::Value> body_json_;
};

// The cookies of a `cookie` header, as `RequestData::cookies` reads them.
types::ResponseHeaders cookies_of(std::string_view header);

// Path parameters: one text, or the segments of a repeatable parameter; written as a string or an array of strings.
struct PathParams {
  std::vector<std::pair<std::string, types::PathParamValue>> entries;
};

template <>
struct Convert<PathParams> {
  static Napi::Value to_js(Napi::Env env, const PathParams& params);
};

// A fetch `Request` built by the global constructor, anew at each read.
struct FetchRequest {
  std::shared_ptr<const RequestData> data;
};

template <>
struct Convert<FetchRequest> {
  static Napi::Value to_js(Napi::Env env, const FetchRequest& request);
};

struct GraphQlRequestInfo {
  static constexpr ClassId class_id = ClassId::GraphQlRequestInfo;
  std::string request_id;
  std::shared_ptr<const RequestData> data;
};

// The next request id of the process: "req:0", "req:1", ... "req:a".
std::string next_request_id();

// The resolver argument for one call, on the JavaScript thread: a `GraphQlRequestInfo` when `graphql` is set, else a
// `RequestInfo`. Without `request_id` it takes the next number.
Napi::Object resolver_argument(Napi::Env env, bool graphql, std::shared_ptr<const RequestData> data,
                               std::optional<std::string> request_id);

// Gives the `RequestInfo` class its getters and keeps the function that makes its instances. Once an environment,
// after the classes are defined.
void define_request_info(Napi::Env env);

}  // namespace tarnwhisk::addon
