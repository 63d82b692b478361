// The `RequestHandler` objects that the handler factories return: a mock defined in code, waiting for a server's
// `use` or `useHandlers` to take it, with its resolver and the pattern it shows.
//
// Also what the factories share: their options record, the recognition of a `RegExp` argument by its `source`, and
// its translation, where only the flags i, m and s mean something to the engine.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <napi.h>

#include "addon/js_reference.h"
#include "addon/record.h"
#include "addon/registry.h"
#include "support/regex.h"
#include "types/mock_definition.h"

namespace tarnwhisk::addon {

struct RequestHandler {
  static constexpr ClassId class_id = ClassId::RequestHandler;
  // Absent once a server has taken it.
  std::optional<types::MockDefinition> definition;
  std::optional<std::string> pattern;
  std::shared_ptr<JsReference> resolver;
};

struct RequestHandlerOptions {
  std::optional<bool> once;
};

template <>
struct RecordFields<RequestHandlerOptions> {
  static constexpr std::string_view name = "RequestHandlerOptions";
  static constexpr auto fields = std::tuple(field("once", &RequestHandlerOptions::once));
};

struct JsRegExp {
  std::string source;
  std::string flags;
};

// Any object with a defined `source` is taken for a `RegExp`; its `source` and `flags` (empty when undefined) must be
// strings.
JsResult<std::optional<JsRegExp>> as_regexp(Napi::Value value);

// Fails with "Invalid RegExp: {}".
Result<support::Regex> compile_js_regex(const JsRegExp& regexp);

// The "/{source}/{flags}" form that shows a `RegExp`, all flags included.
std::string regexp_pattern(const JsRegExp& regexp);

// Makes the handler's body the form that needs the whole request, sets `once`, and wraps the result in a new
// `RequestHandler` object.
Napi::Object host_resolved(Napi::Env env, types::MockDefinition definition, std::shared_ptr<JsReference> resolver,
                           std::string pattern, bool once);

// Throws the failure of `result`, or gives its value.
template <typename T>
T or_throw(Napi::Env env, JsResult<T> result) {
  if (!result) throw make_error(env, result.error());
  return *std::move(result);
}

}  // namespace tarnwhisk::addon
