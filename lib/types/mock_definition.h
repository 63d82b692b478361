// The compiled mock: the requests it answers, the recipe of its answer, its streaming plan and its place in the
// order. A registered definition is immutable and shared by reference count between the registry, its derived
// lists and every request in flight; a copy shares compiled expressions, body bytes, handlers and streaming plans.

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "json/value.h"
#include "runtime/task.h"
#include "types/criteria.h"
#include "types/graphql_matcher.h"
#include "types/http.h"
#include "types/patches.h"
#include "types/request_context.h"
#include "types/shared_text.h"
#include "types/streaming.h"
#include "types/url_pattern.h"

namespace tarnwhisk::types {

struct RequestMatcher {
  std::vector<Method> methods;           // Empty: any method.
  std::vector<UrlPattern> url_patterns;  // Any may match; empty: every URL.
  std::vector<HeaderMatcher> headers;
  std::vector<QueryMatcher> query;
  std::optional<BodyMatcher> body;
  std::optional<GraphQLMatcher> graphql;

  bool has_extended_criteria() const { return body || graphql || !headers.empty() || !query.empty(); }
};

// Response headers, in a stable order.
using ResponseHeaders = std::map<std::string, std::string, std::less<>>;

// A generated answer. Status 0 and an absent header map leave the generator's own values in force.
struct DynamicResponse {
  std::uint16_t status = 0;
  std::optional<std::string> status_text;
  std::optional<ResponseHeaders> headers;
  SharedBytes body = make_bytes({});

  // The answer of a handler that passes the request on to the next mock.
  static DynamicResponse fallthrough();
};

// The callback of a handler mock. It owns the context it is given; several calls may run at once, on any thread.
using HandlerFn = std::shared_ptr<const std::function<runtime::Task<Result<DynamicResponse>>(RequestContext)>>;

// Who answers through a handler: a JavaScript resolver, or a schema served from the world.
enum class HandlerOrigin : std::uint8_t { JavaScript, Schema };

struct BodySource {
  struct Bytes {
    SharedBytes bytes;
  };
  // Read at each answer.
  struct FilePath {
    std::string path;
  };
  // Read when the mock was loaded.
  struct FileBytes {
    SharedBytes bytes;
  };
  struct Template {
    std::string text;
    std::uint64_t hash = 0;
  };
  struct Handler {
    HandlerFn handler;
    bool needs_headers = true;
    bool needs_body = true;
    HandlerOrigin origin = HandlerOrigin::JavaScript;
  };
  std::variant<Bytes, FilePath, FileBytes, Template, Handler> source;
};

struct ResponseMode {
  struct Full {};
  struct Passthrough {
    std::vector<ResponsePatch> patches;
  };
  std::variant<Full, Passthrough> mode;
};

struct ResponseGenerator {
  std::uint16_t status = 200;
  ResponseHeaders headers;
  BodySource body;
  ResponseMode mode;
  std::optional<std::chrono::nanoseconds> delay;
  bool full_response = false;  // A template may render a whole response as JSON.
  bool needs_headers = false;
  bool needs_body = false;

  // No headers, mode `Full`, no delay; the three flags follow from the body.
  static ResponseGenerator create(std::uint16_t status, BodySource body);

  ResponseGenerator with_mode(ResponseMode new_mode) &&;
};

struct MockDefinition {
  SharedText id;
  RequestMatcher matcher;
  ResponseGenerator response;
  std::optional<SharedText> scope;
  std::optional<std::string> source;
  std::optional<ResolvedRequestTransforms> request_transforms;
  std::optional<json::Object> vars;
  std::optional<StreamingResponse> streaming;
  // For a streaming mock compiled from a collection: a digest of what it serves from (the mock as written and the
  // sections of its collection that it reads, without names and descriptions). Two definitions of one id and digest
  // stream alike, so a reload that compiles the same again keeps the live streams.
  std::optional<std::uint64_t> origin;
  std::uint32_t priority = 100;
  bool enabled = true;
  bool once = false;
};

}  // namespace tarnwhisk::types
