// The `http` namespace: one factory per method, and `all` for any method. Each takes a path in the handler path
// syntax, or a `RegExp`, a resolver called with a `RequestInfo`, and options.

#include <napi.h>

#include "addon/function.h"
#include "addon/handler_bridge.h"
#include "addon/request_handler.h"
#include "handler/handler_mock.h"

namespace tarnwhisk::addon {

namespace {

using MethodBuilder = types::MockDefinition (*)(std::string_view, types::HandlerFn);

template <MethodBuilder build>
Napi::Value factory(Napi::Env env, Napi::Value path, Napi::Value resolver,
                    std::optional<RequestHandlerOptions> options) {
  const bool once = options && options->once.value_or(false);
  const Napi::Function function = or_throw(env, Convert<Napi::Function>::from_js(resolver));
  HandlerBridge bridge = js_to_handler_bridge(env, function, false);
  std::optional<JsRegExp> regexp = or_throw(env, as_regexp(path));
  if (!regexp) {
    const std::string text = or_throw(env, Convert<std::string>::from_js(path));
    return host_resolved(env, build(text, std::move(bridge.handler)), std::move(bridge.resolver), text, once);
  }
  auto compiled = compile_js_regex(*regexp);
  if (!compiled) throw make_error(env, failure_of(compiled.error()));
  types::MockDefinition definition = build("*", std::move(bridge.handler));
  definition.matcher.url_patterns = {types::UrlPattern(types::UrlPattern::Regex{*std::move(compiled)})};
  return host_resolved(env, std::move(definition), std::move(bridge.resolver), regexp_pattern(*regexp), once);
}

const Registration entries[] = {
    js_function<&factory<&handler::http::get>>(Namespace::Http, "get"),
    js_function<&factory<&handler::http::post>>(Namespace::Http, "post"),
    js_function<&factory<&handler::http::put>>(Namespace::Http, "put"),
    js_function<&factory<&handler::http::patch>>(Namespace::Http, "patch"),
    js_function<&factory<&handler::http::delete_>>(Namespace::Http, "delete"),
    js_function<&factory<&handler::http::head>>(Namespace::Http, "head"),
    js_function<&factory<&handler::http::options>>(Namespace::Http, "options"),
    js_function<&factory<&handler::http::all>>(Namespace::Http, "all"),
};

}  // namespace

}  // namespace tarnwhisk::addon
