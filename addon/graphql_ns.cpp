// The `graphql` namespace: `query` and `mutation` for one operation, named or matched by a `RegExp`, and `operation`
// for every GraphQL request; each optionally tied to one endpoint. Resolvers get a `GraphQlRequestInfo`.

#include <fmt/format.h>
#include <napi.h>

#include "addon/function.h"
#include "addon/handler_bridge.h"
#include "addon/request_handler.h"
#include "handler/handler_mock.h"

namespace tarnwhisk::addon {

namespace {

using types::GraphQLOperationType;

struct Operation {
  GraphQLOperationType type;
  const char* word;
  const char* label;
};

constexpr Operation query_operation{GraphQLOperationType::Query, "query", "GQL_QUERY"};
constexpr Operation mutation_operation{GraphQLOperationType::Mutation, "mutation", "GQL_MUTATION"};

// Ties the mock to the endpoint: its path exactly, and for an absolute URL its authority as the `host`.
void restrict_to(types::MockDefinition& definition, std::string_view endpoint) {
  if (const auto absolute = types::UrlPattern::split_absolute_url(endpoint)) {
    definition.matcher.url_patterns = {types::UrlPattern::exact(absolute->second)};
    definition.matcher.headers = {{"host", {types::HeaderMatchPattern::Exact{std::string(absolute->first)}}}};
  } else {
    definition.matcher.url_patterns = {types::UrlPattern::exact(endpoint)};
  }
}

Napi::Value finish(Napi::Env env, types::MockDefinition definition, HandlerBridge bridge, std::string_view operation,
                   const std::optional<std::string>& endpoint, bool once) {
  std::string pattern = fmt::format("{} (origin: {})", operation, endpoint ? std::string_view(*endpoint) : "*");
  if (endpoint) restrict_to(definition, *endpoint);
  return host_resolved(env, std::move(definition), std::move(bridge.resolver), std::move(pattern), once);
}

template <const Operation& kind>
Napi::Value named(Napi::Env env, Napi::Value name, Napi::Value resolver, std::optional<RequestHandlerOptions> options,
                  const std::optional<std::string>& endpoint) {
  const bool once = options && options->once.value_or(false);
  HandlerBridge bridge = js_to_handler_bridge(env, or_throw(env, Convert<Napi::Function>::from_js(resolver)), true);
  std::optional<JsRegExp> regexp = or_throw(env, as_regexp(name));
  if (!regexp) {
    const std::string text = or_throw(env, Convert<std::string>::from_js(name));
    types::MockDefinition definition =
        handler::graphql::build_graphql_mock(kind.type, text, bridge.handler, kind.label);
    return finish(env, std::move(definition), std::move(bridge), fmt::format("{} {}", kind.word, text), endpoint, once);
  }
  auto compiled = compile_js_regex(*regexp);
  if (!compiled) throw make_error(env, failure_of(compiled.error()));
  types::MockDefinition definition =
      handler::graphql::build_graphql_regex_mock(kind.type, *std::move(compiled), bridge.handler, kind.label);
  return finish(env, std::move(definition), std::move(bridge), fmt::format("{} {}", kind.word, regexp_pattern(*regexp)),
                endpoint, once);
}

Napi::Value operation(Napi::Env env, Napi::Value resolver, std::optional<RequestHandlerOptions> options,
                      const std::optional<std::string>& endpoint) {
  const bool once = options && options->once.value_or(false);
  HandlerBridge bridge = js_to_handler_bridge(env, or_throw(env, Convert<Napi::Function>::from_js(resolver)), true);
  types::MockDefinition definition = handler::build_handler_mock(types::Method::post(), "*", bridge.handler, "GQL_OP");
  definition.matcher.graphql = types::GraphQLMatcher{.any = true};
  return finish(env, std::move(definition), std::move(bridge), "all", endpoint, once);
}

const Registration entries[] = {
    js_function<&named<query_operation>>(Namespace::Graphql, "query"),
    js_function<&named<mutation_operation>>(Namespace::Graphql, "mutation"),
    js_function<&operation>(Namespace::Graphql, "operation"),
};

}  // namespace

}  // namespace tarnwhisk::addon
