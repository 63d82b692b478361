/*
 * Turns a mock defined in code into a JavaScript object, and reads the RegExp arguments that
 * describe what to match. A RegExp is recognised by as_regexp, compiled by compile_js_regex and
 * shown by regexp_pattern. host_resolved adjusts the definition and moves it, with its resolver
 * and pattern, into a new RequestHandler, whose getters read from there.
 */
#include "addon/request_handler.h"

#include <fmt/format.h>

#include "addon/classes.h"
#include "addon/function.h"

namespace tarnwhisk::addon {

namespace {

std::optional<std::string> id(RequestHandler& handler) {
  if (!handler.definition) return std::nullopt;
  return handler.definition->id.str();
}

// Null, not undefined, for a handler without one.
Napi::Value nullable(Napi::Env env, const std::optional<std::string>& text) {
  return text ? Napi::String::New(env, *text) : env.Null();
}

// A type of its own, so that the Convert specialisation below serves these getters instead of the
// one for std::optional.
struct NullableText {
  std::optional<std::string> text;
};

NullableText id_of(RequestHandler& handler) { return {id(handler)}; }
NullableText pattern_of(RequestHandler& handler) { return {handler.pattern}; }

}  // namespace

template <>
struct Convert<NullableText> {
  static Napi::Value to_js(Napi::Env env, const NullableText& value) { return nullable(env, value.text); }
};

namespace {

const Registration entries[] = {
    js_getter<&id_of>("id"),
    js_getter<&pattern_of>("pattern"),
};

}  // namespace

// No value means that the argument is not a RegExp, which is no error; a failure means that it has
// a source but cannot be used, as with { source: 5 }.
JsResult<std::optional<JsRegExp>> as_regexp(Napi::Value value) {
  // Null and functions have type tags of their own, so they stop here whatever properties they
  // carry.
  if (value.Type() != napi_object) return std::nullopt;
  const Napi::Object object = value.As<Napi::Object>();
  const Napi::Value source = object.Get("source");
  if (source.IsUndefined()) return std::nullopt;
  JsRegExp regexp;
  JsResult<std::string> source_text = Convert<std::string>::from_js(source);
  if (!source_text) return JsFail(std::move(source_text).error());
  regexp.source = *std::move(source_text);
  const Napi::Value flags = object.Get("flags");
  if (!flags.IsUndefined()) {
    JsResult<std::string> flags_text = Convert<std::string>::from_js(flags);
    if (!flags_text) return JsFail(std::move(flags_text).error());
    regexp.flags = *std::move(flags_text);
  }
  return regexp;
}

Result<support::Regex> compile_js_regex(const JsRegExp& regexp) {
  std::string kept;
  for (const char flag : regexp.flags) {
    // Other flags are dropped: source "a.b" with flags "gi" compiles as "(?i)a.b", and with "g"
    // alone as "a.b".
    if (flag == 'i' || flag == 'm' || flag == 's') kept += flag;
  }
  const std::string expression = kept.empty() ? regexp.source : fmt::format("(?{}){}", kept, regexp.source);
  auto compiled = support::Regex::compile(expression);
  if (!compiled) return fail("Invalid RegExp: {}", compiled.error().text());
  return compiled;
}

std::string regexp_pattern(const JsRegExp& regexp) { return fmt::format("/{}/{}", regexp.source, regexp.flags); }

Napi::Object host_resolved(Napi::Env env, types::MockDefinition definition, std::shared_ptr<JsReference> resolver,
                           std::string pattern, bool once) {
  definition.once = once;
  types::ResponseGenerator& response = definition.response;
  // With any other body source only `once` is changed.
  if (auto* handler = std::get_if<types::BodySource::Handler>(&response.body.source)) {
    handler->needs_headers = true;
    handler->needs_body = true;
    handler->origin = types::HandlerOrigin::JavaScript;
    response.full_response = true;
    response.needs_headers = true;
    response.needs_body = true;
  }
  return new_instance(env,
                      std::make_unique<RequestHandler>(std::move(definition), std::move(pattern), std::move(resolver)));
}

}  // namespace tarnwhisk::addon
