#include "addon/resolver_call.h"

#include <utility>

namespace tarnwhisk::addon {

namespace {

constexpr int max_causes = 8;

// A data property of `object`, or undefined: getters and proxies are never run.
Napi::Value own_data_property(Napi::Object object, const char* name) {
  Napi::Env env = object.Env();
  bool has = false;
  if (napi_has_own_property(env, object, Napi::String::New(env, name), &has) != napi_ok || !has) {
    return env.Undefined();
  }
  napi_value descriptor_function = nullptr;
  // Object.getOwnPropertyDescriptor reads the descriptor without calling an accessor.
  const Napi::Object object_constructor = env.Global().Get("Object").As<Napi::Object>();
  descriptor_function = object_constructor.Get("getOwnPropertyDescriptor");
  const Napi::Value descriptor =
      Napi::Function(env, descriptor_function).Call(object_constructor, {object, Napi::String::New(env, name)});
  if (!descriptor.IsObject()) return env.Undefined();
  const Napi::Object fields = descriptor.As<Napi::Object>();
  if (!fields.Has("value")) return env.Undefined();
  return fields.Get("value");
}

bool is_error(Napi::Value value) {
  bool error = false;
  return napi_is_error(value.Env(), value, &error) == napi_ok && error;
}

std::string reason_of(Napi::Value value) {
  if (value.IsString()) return value.As<Napi::String>().Utf8Value();
  if (value.IsObject() && is_error(value)) {
    const Napi::Value message = own_data_property(value.As<Napi::Object>(), "message");
    return message.IsString() ? message.As<Napi::String>().Utf8Value() : "JavaScript Error";
  }
  return {};
}

// The state shared by the two callbacks given to `then`: the first of them to run reports.
struct Pending {
  ResolverDone done;
  bool reported = false;

  void report(ResolverOutcome outcome) {
    if (std::exchange(reported, true)) return;
    done(std::move(outcome));
  }
};

ResolverOutcome thrown(Napi::Env env, Napi::Value reason, ResolverOutcome::Kind kind) {
  ResolverOutcome outcome{.kind = kind};
  outcome.message = js_error_message(reason);
  outcome.reason = JsReference::make(env, reason);
  return outcome;
}

ResolverOutcome answer_of(Napi::Value value) {
  if (value.IsUndefined() || value.IsNull()) return {.kind = ResolverOutcome::Kind::Declined};
  JsResult<HandlerResponse> response = Convert<HandlerResponse>::from_js(value);
  if (!response) return {.kind = ResolverOutcome::Kind::Invalid, .failure = std::move(response).error()};
  return {.kind = ResolverOutcome::Kind::Answered, .response = *std::move(response)};
}

// The pending exception, cleared, or undefined when the host left none.
Napi::Value take_exception(Napi::Env env, const Napi::Error& error) {
  if (env.IsExceptionPending()) return env.GetAndClearPendingException().Value();
  return error.Value();
}

}  // namespace

void call_resolver(Napi::Env env, Napi::Function resolver, Napi::Value argument, bool promise_only, ResolverDone done) {
  Napi::Value returned;
  try {
    returned = resolver.Call(env.Undefined(), {argument});
  } catch (const Napi::Error& error) {
    done(thrown(env, take_exception(env, error), ResolverOutcome::Kind::Threw));
    return;
  }
  Napi::Value then;
  if (returned.IsObject() || returned.IsFunction()) {
    try {
      then = returned.As<Napi::Object>().Get("then");
    } catch (const Napi::Error& error) {
      done(thrown(env, take_exception(env, error), ResolverOutcome::Kind::Threw));
      return;
    }
  }
  if (then.IsEmpty() || !then.IsFunction()) {
    if (promise_only) {
      done({.kind = ResolverOutcome::Kind::NoPromise, .message = "the resolver did not return a promise"});
    } else {
      done(answer_of(returned));
    }
    return;
  }
  auto pending = std::make_shared<Pending>(Pending{.done = std::move(done)});
  const Napi::Function fulfilled =
      Napi::Function::New(env, [pending](const Napi::CallbackInfo& info) { pending->report(answer_of(info[0])); });
  const Napi::Function rejected = Napi::Function::New(env, [pending](const Napi::CallbackInfo& info) {
    pending->report(thrown(info.Env(), info[0], ResolverOutcome::Kind::Rejected));
  });
  try {
    then.As<Napi::Function>().Call(returned, {fulfilled, rejected});
  } catch (const Napi::Error& error) {
    pending->report(thrown(env, take_exception(env, error), ResolverOutcome::Kind::Threw));
  }
}

std::string js_error_message(Napi::Value error) {
  std::string text;
  Napi::Value current = error;
  for (int level = 0; level <= max_causes; ++level) {
    if (level > 0) text += ": ";
    const std::string reason = reason_of(current);
    text += reason.empty() ? "GenericFailure" : reason;
    if (!current.IsObject() && !current.IsFunction()) break;
    const Napi::Value cause = own_data_property(current.As<Napi::Object>(), "cause");
    if (cause.IsUndefined() || cause.IsNull()) break;
    current = cause;
  }
  return text;
}

}  // namespace tarnwhisk::addon
