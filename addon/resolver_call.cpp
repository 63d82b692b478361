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
  call_resolver(env, resolver, std::initializer_list<napi_value>{argument}, promise_only, std::move(done));
}

void call_for_promise(Napi::Env env, Napi::Function function, std::initializer_list<napi_value> arguments,
                      CallDone done) {
  using Kind = CallOutcome::Kind;
  Napi::Value returned;
  try {
    returned = function.Call(env.Undefined(), arguments);
  } catch (const Napi::Error& error) {
    done(env, {Kind::Threw, take_exception(env, error)});
    return;
  }
  Napi::Value then;
  if (returned.IsObject() || returned.IsFunction()) {
    try {
      then = returned.As<Napi::Object>().Get("then");
    } catch (const Napi::Error& error) {
      done(env, {Kind::Threw, take_exception(env, error)});
      return;
    }
  }
  if (then.IsEmpty() || !then.IsFunction()) {
    done(env, {Kind::NoPromise, returned});
    return;
  }
  // The first of the two callbacks to run reports.
  auto pending = std::make_shared<std::optional<CallDone>>(std::move(done));
  const auto report = [pending](Napi::Env at, CallOutcome outcome_of_call) {
    if (!*pending) return;
    CallDone once = std::move(**pending);
    pending->reset();
    once(at, outcome_of_call);
  };
  const Napi::Function fulfilled = Napi::Function::New(
      env, [report](const Napi::CallbackInfo& info) { report(info.Env(), {Kind::Fulfilled, info[0]}); });
  const Napi::Function rejected = Napi::Function::New(
      env, [report](const Napi::CallbackInfo& info) { report(info.Env(), {Kind::Rejected, info[0]}); });
  try {
    then.As<Napi::Function>().Call(returned, {fulfilled, rejected});
  } catch (const Napi::Error& error) {
    report(env, {Kind::Threw, take_exception(env, error)});
  }
}

void call_resolver(Napi::Env env, Napi::Function resolver, std::initializer_list<napi_value> arguments,
                   bool promise_only, ResolverDone done) {
  call_for_promise(env, resolver, arguments,
                   [promise_only, done = std::move(done)](Napi::Env at, CallOutcome outcome_of_call) mutable {
                     switch (outcome_of_call.kind) {
                       case CallOutcome::Kind::Threw:
                         return done(thrown(at, outcome_of_call.value, ResolverOutcome::Kind::Threw));
                       case CallOutcome::Kind::Rejected:
                         return done(thrown(at, outcome_of_call.value, ResolverOutcome::Kind::Rejected));
                       case CallOutcome::Kind::NoPromise:
                         if (promise_only) {
                           return done({.kind = ResolverOutcome::Kind::NoPromise,
                                        .message = "the resolver did not return a promise"});
                         }
                         return done(answer_of(outcome_of_call.value));
                       case CallOutcome::Kind::Fulfilled: return done(answer_of(outcome_of_call.value));
                     }
                   });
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
