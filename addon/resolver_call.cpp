#include "addon/resolver_call.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "addon/environment.h"

namespace tarnwhisk::addon {

namespace {

constexpr int max_causes = 8;

// A data property of `object`, or undefined: getters and Proxy traps are never run.
Napi::Value own_data_property(Napi::Object object, const char* name) {
  Napi::Env env = object.Env();
  napi_value value = nullptr;
  const napi_value arguments[] = {object, Napi::String::New(env, name)};
  const PendingResolvers& helpers = environment_data(env).pending_resolvers;
  if (napi_call_function(env, env.Undefined(), helpers.data_property.Value(), 2, arguments, &value) != napi_ok) {
    env.GetAndClearPendingException();
    return env.Undefined();
  }
  return {env, value};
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
  Napi::Env env = value.Env();
  napi_value answer = nullptr;
  const napi_value arguments[] = {value};
  const PendingResolvers& helpers = environment_data(env).pending_resolvers;
  if (napi_call_function(env, env.Undefined(), helpers.is_fetch_response.Value(), 1, arguments, &answer) != napi_ok) {
    env.GetAndClearPendingException();
    return false;
  }
  return Napi::Value(env, answer).StrictEquals(Napi::Boolean::New(env, true));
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

// The helpers, made once per environment over what the globals hold when the module loads:
// - `then` of a returned promise gets its two callbacks for a token in one call: JavaScript closures over one native
//   function, so that a call makes no native function and leaves no finalizer behind. Once neither callback can be
//   reached, the promise can never settle, and the finalization registry reports that; a settled one has already
//   dropped its entry, and the registry's later call finds nothing;
// - what a thenable fulfils with is adopted as `await` adopts it: another thenable, a promise among them, is followed
//   in a microtask of its own, its `then` read once and called with a fresh pair of callbacks of which only the first
//   call counts; a `then` that cannot be read, or throws before calling back, rejects. A native promise hands over
//   nothing to follow. A line of thenables that never ends in a value is cut off after `maxAdoptions`, since it
//   would hold the event loop in microtasks for good;
// - a data property is read through its descriptor, so that no getter runs, and a Proxy is not asked at all, so that
//   no trap runs: Node's own `isProxy` tells one, where this Node has `process.getBuiltinModule`;
// - the prototype chain is walked the same way;
// - one native function runs the next job of `run_soon`, queued as a microtask for each job.
constexpr char helpers_source[] = R"(((settled, runSoon) => {
  const { apply, getOwnPropertyDescriptor, getPrototypeOf } = Reflect;
  const { hasOwn } = Object;
  const queue = queueMicrotask;
  const types = globalThis.process?.getBuiltinModule?.('node:util')?.types;
  const isProxy = types?.isProxy ?? (() => false);
  const isPromise = types?.isPromise ?? (() => false);
  const promiseThen = Promise.prototype.then;
  const maxAdoptions = 10000;
  const forgotten = new FinalizationRegistry((token) => settled(token, 2));
  const awaitSettled = (thenable, then, token) => {
    let adoptions = 0;
    // Calls `then` on `thenable` with fresh callbacks; a throw from it after either was called changes nothing.
    const follow = (thenable, then) => {
      // Both callbacks hold the entry, since a thenable may keep only the one it means to call.
      const entry = { token };
      forgotten.register(entry, token, entry);
      const final = isPromise(thenable) && then === promiseThen;
      let called = false;
      const fulfil = (value) => {
        if (called) return;
        called = true;
        if (final || value === null || (typeof value !== 'object' && typeof value !== 'function')) {
          return settled(entry.token, 0, value);
        }
        let next;
        try {
          next = value.then;
        } catch (error) {
          return settled(entry.token, 1, error);
        }
        if (typeof next !== 'function') return settled(entry.token, 0, value);
        if (++adoptions > maxAdoptions) {
          return settled(entry.token, 1, new Error(`A resolver's thenable handed over ${maxAdoptions} thenables in a row without a value; a thenable that hands over itself never settles`));
        }
        // The next thenable's callbacks hold the request from here on.
        forgotten.unregister(entry);
        queue(() => {
          try {
            follow(value, next);
          } catch (error) {
            settled(entry.token, 1, error);
          }
        });
      };
      const reject = (reason) => {
        if (called) return;
        called = true;
        settled(entry.token, 1, reason);
      };
      try {
        apply(then, thenable, [fulfil, reject]);
      } catch (error) {
        if (called) return;
        called = true;
        throw error;
      }
    };
    follow(thenable, then);
  };
  const dataProperty = (value, name) => {
    try {
      if (isProxy(value)) return undefined;
      const descriptor = getOwnPropertyDescriptor(value, name);
      return descriptor !== undefined && hasOwn(descriptor, 'value') ? descriptor.value : undefined;
    } catch {
      return undefined;
    }
  };
  return [
    awaitSettled,
    dataProperty,
    (value) => {
      try {
        const constructor = globalThis.Response;
        if (typeof constructor !== 'function' || isProxy(constructor)) return false;
        const prototype = dataProperty(constructor, 'prototype');
        for (let at = value; at !== null && typeof at === 'object' && !isProxy(at); at = getPrototypeOf(at)) {
          if (at === prototype) return true;
        }
      } catch {}
      return false;
    },
    () => queue(runSoon),
  ];
}))";

enum class Settled : std::uint8_t { Fulfilled, Rejected, Forgotten };

// Reached from promise reactions: whatever goes wrong stays here, since the host would take it for an uncaught
// failure of the program's.
void settled(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  try {
    const JsResult<std::uint64_t> token = integer_from_js<std::uint64_t>(info[0]);
    const JsResult<std::uint32_t> how = integer_from_js<std::uint32_t>(info[1]);
    if (!token || !how) return;
    CallDone done = environment_data(env).pending_resolvers.take(*token);
    if (!done) return;
    switch (static_cast<Settled>(*how)) {
      case Settled::Fulfilled: done(env, {CallOutcome::Kind::Fulfilled, info[2]}); break;
      case Settled::Rejected: done(env, {CallOutcome::Kind::Rejected, info[2]}); break;
      case Settled::Forgotten: done(env, {CallOutcome::Kind::Forgotten, env.Undefined()}); break;
    }
  } catch (...) {
  }
  if (env.IsExceptionPending()) env.GetAndClearPendingException();
}

void run_next_soon(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  std::deque<SoonJob>& soon = environment_data(env).pending_resolvers.soon;
  if (soon.empty()) return;
  SoonJob job = std::move(soon.front());
  soon.pop_front();
  try {
    job(env);
  } catch (...) {
  }
  if (env.IsExceptionPending()) env.GetAndClearPendingException();
}

void await_settled(Napi::Env env, PendingResolvers& pending, Napi::Value promise, Napi::Value then,
                   std::uint64_t token) {
  pending.await_settled.Call({promise, then, Napi::Number::New(env, static_cast<double>(token))});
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

void define_resolver_calls(Napi::Env env) {
  napi_value factory = nullptr;
  NAPI_THROW_IF_FAILED_VOID(env, napi_run_script(env, Napi::String::New(env, helpers_source), &factory));
  const Napi::Object helpers =
      Napi::Function(env, factory)
          .Call({Napi::Function::New(env, &settled, "settled"), Napi::Function::New(env, &run_next_soon, "runSoon")})
          .As<Napi::Object>();
  PendingResolvers& pending = environment_data(env).pending_resolvers;
  pending.await_settled = Napi::Persistent(helpers.Get(0U).As<Napi::Function>());
  pending.data_property = Napi::Persistent(helpers.Get(1U).As<Napi::Function>());
  pending.is_fetch_response = Napi::Persistent(helpers.Get(2U).As<Napi::Function>());
  pending.queue_soon = Napi::Persistent(helpers.Get(3U).As<Napi::Function>());
}

void run_soon(Napi::Env env, SoonJob job) {
  PendingResolvers& pending = environment_data(env).pending_resolvers;
  pending.soon.push_back(std::move(job));
  try {
    pending.queue_soon.Call({});
  } catch (...) {
    // Left queued, the job would be run by the microtask of the next one, and each later job one turn late.
    pending.soon.pop_back();
    throw;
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
                       case CallOutcome::Kind::Forgotten: return done({.kind = ResolverOutcome::Kind::Forgotten});
                     }
                   });
}

std::string js_error_message(Napi::Value error) {
  std::string text;
  try {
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
  } catch (const Napi::Error&) {
    // Only the host can fail here, short of memory: the text so far stands.
    if (error.Env().IsExceptionPending()) error.Env().GetAndClearPendingException();
  }
  return text.empty() ? std::string("GenericFailure") : text;
}

}  // namespace tarnwhisk::addon
