#include "addon/resolver_call.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "addon/environment.h"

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

// Whether `value` is an instance of the host's fetch `Response`. Its `headers` never read as a record, so this is
// asked only of an answer that failed to read.
bool is_fetch_response(Napi::Value value) {
  napi_env env = value.Env();
  napi_value global = nullptr;
  napi_value constructor = nullptr;
  napi_valuetype type = napi_undefined;
  bool instance = false;
  const bool asked = napi_get_global(env, &global) == napi_ok &&
                     napi_get_named_property(env, global, "Response", &constructor) == napi_ok &&
                     napi_typeof(env, constructor, &type) == napi_ok && type == napi_function &&
                     napi_instanceof(env, value, constructor, &instance) == napi_ok;
  if (!asked) Napi::Env(env).GetAndClearPendingException();
  return asked && instance;
}

ResolverOutcome no_answer(std::string_view received) {
  return {.kind = ResolverOutcome::Kind::Invalid,
          .failure = {fmt::format("A resolver answers with a response record, such as the HttpResponse helpers build, "
                                  "with undefined or null to pass the request on, or with a promise of one of these; "
                                  "it answered {}",
                                  received),
                      "InvalidArg"}};
}

// The pending exception, cleared, or undefined when the host left none.
Napi::Value take_exception(Napi::Env env, const Napi::Error& error) {
  if (env.IsExceptionPending()) return env.GetAndClearPendingException().Value();
  return error.Value();
}

ResolverOutcome answer_of(Napi::Env env, Napi::Value value) {
  if (value.IsUndefined() || value.IsNull()) return {.kind = ResolverOutcome::Kind::Declined};
  // A record is an object of fields; a primitive, a function, an array or bytes would read as an empty one.
  if (value.Type() != napi_object || value.IsArray() || value.IsTypedArray() || value.IsArrayBuffer()) {
    return no_answer(describe(value));
  }
  JsResult<HandlerResponse> response;
  try {
    response = read_answer(value);
  } catch (const Napi::Error& error) {
    ResolverOutcome unread = thrown(env, take_exception(env, error), ResolverOutcome::Kind::Unread);
    unread.message = fmt::format("Failed to get property: {}", unread.message);
    return unread;
  }
  if (!response) {
    if (is_fetch_response(value)) return no_answer("a fetch Response");
    return {.kind = ResolverOutcome::Kind::Invalid, .failure = std::move(response).error()};
  }
  return {.kind = ResolverOutcome::Kind::Answered, .response = *std::move(response)};
}

// Hands a returned promise's `then` the two callbacks for a token, in one call: JavaScript closures over one native
// function per environment, so that a call makes no native function and leaves no finalizer behind. A promise that is
// collected without settling drops its entry through the finalization registry; a settled one has already dropped
// it, and the registry's later call finds nothing. `then` is applied as taken, whatever is later done to `Reflect`.
constexpr char callbacks_source[] = R"((settled) => {
  const forgotten = new FinalizationRegistry((token) => settled(token, 2));
  const apply = Reflect.apply;
  return (promise, then, token) => {
    const fulfilled = (value) => settled(token, 0, value);
    forgotten.register(fulfilled, token);
    apply(then, promise, [fulfilled, (reason) => settled(token, 1, reason)]);
  };
})";

enum class Settled : std::uint8_t { Fulfilled, Rejected, Forgotten };

void settled(const Napi::CallbackInfo& info) {
  const JsResult<std::uint64_t> token = integer_from_js<std::uint64_t>(info[0]);
  const JsResult<std::uint32_t> how = integer_from_js<std::uint32_t>(info[1]);
  if (!token || !how) return;
  CallDone done = environment_data(info.Env()).pending_resolvers.take(*token);
  if (!done) return;
  switch (static_cast<Settled>(*how)) {
    case Settled::Fulfilled: done(info.Env(), {CallOutcome::Kind::Fulfilled, info[2]}); break;
    case Settled::Rejected: done(info.Env(), {CallOutcome::Kind::Rejected, info[2]}); break;
    case Settled::Forgotten: break;
  }
}

void await_settled(Napi::Env env, PendingResolvers& pending, Napi::Value promise, Napi::Value then,
                   std::uint64_t token) {
  if (pending.callbacks.IsEmpty()) {
    napi_value factory = nullptr;
    NAPI_THROW_IF_FAILED_VOID(env, napi_run_script(env, Napi::String::New(env, callbacks_source), &factory));
    const Napi::Value make = Napi::Function(env, factory).Call({Napi::Function::New(env, &settled)});
    pending.callbacks = Napi::Persistent(make.As<Napi::Function>());
  }
  pending.callbacks.Call({promise, then, Napi::Number::New(env, static_cast<double>(token))});
}

}  // namespace

void call_resolver(Napi::Env env, Napi::Function resolver, Napi::Value argument, ResolverDone done) {
  call_resolver(env, resolver, std::initializer_list<napi_value>{argument}, std::move(done));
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
      then = returned.As<Napi::Object>().Get(property_key(env, "then"));
    } catch (const Napi::Error& error) {
      done(env, {Kind::Threw, take_exception(env, error)});
      return;
    }
  }
  if (then.IsEmpty() || !then.IsFunction()) {
    done(env, {Kind::Returned, returned});
    return;
  }
  PendingResolvers& pending = environment_data(env).pending_resolvers;
  const std::uint64_t token = pending.next_token++;
  pending.waiting.emplace(token, std::move(done));
  try {
    await_settled(env, pending, returned, then, token);
  } catch (const Napi::Error& error) {
    // A `then` that throws after calling back has reported already.
    if (CallDone report = pending.take(token)) report(env, {Kind::Threw, take_exception(env, error)});
  }
}

CallDone PendingResolvers::take(std::uint64_t token) {
  const auto entry = waiting.find(token);
  if (entry == waiting.end()) return {};
  CallDone done = std::move(entry->second);
  waiting.erase(entry);
  return done;
}

void call_resolver(Napi::Env env, Napi::Function resolver, std::initializer_list<napi_value> arguments,
                   ResolverDone done) {
  call_for_promise(env, resolver, arguments,
                   [done = std::move(done)](Napi::Env at, CallOutcome outcome_of_call) mutable {
                     switch (outcome_of_call.kind) {
                       case CallOutcome::Kind::Threw:
                         return done(thrown(at, outcome_of_call.value, ResolverOutcome::Kind::Threw));
                       case CallOutcome::Kind::Rejected:
                         return done(thrown(at, outcome_of_call.value, ResolverOutcome::Kind::Rejected));
                       case CallOutcome::Kind::Returned:
                       case CallOutcome::Kind::Fulfilled: return done(answer_of(at, outcome_of_call.value));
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
