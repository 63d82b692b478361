// Calling a JavaScript resolver on the JavaScript thread and taking in its answer: the value it returns, or, for a
// promise, the value the promise settles with. Both roads to a resolver use it: the handler bridge of the servers and
// in-process matching.
//
// Whatever user code does in the call, in a `then`, a getter or a Proxy trap, is an outcome of that call: nothing
// thrown there reaches the host as an uncaught exception, and the texts of thrown values are read without running any
// of the program's code.

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <boost/unordered/unordered_flat_map.hpp>
#include <napi.h>

#include "addon/handler_response.h"
#include "addon/js_error.h"
#include "addon/js_reference.h"

namespace tarnwhisk::addon {

struct ResolverOutcome {
  enum class Kind : std::uint8_t {
    Answered,   // `response` holds the answer.
    Declined,   // undefined or null: the next mock is tried.
    Threw,      // The call threw (`reason` and `message`), or could not be made (`message` alone).
    Rejected,   // The promise rejected: `reason` and `message`.
    Invalid,    // The answer is no record: `failure`.
    Unread,     // Reading the answer threw, in a getter or a proxy: `reason`, and `message` after the read's failure.
    Forgotten,  // The promise was collected unsettled: it never will settle.
  };
  Kind kind = Kind::Declined;
  std::optional<HandlerResponse> response;
  // The thrown or rejected value, to be thrown on; and its text as `js_error_message` gives it.
  std::shared_ptr<JsReference> reason;
  std::string message;
  JsFailure failure;
};

using ResolverDone = std::move_only_function<void(ResolverOutcome)>;

// Calls `resolver` with `argument` and `this` undefined and reports, once, what came of it; on the JavaScript thread.
// A value that is no promise is the answer itself, as is the value a promise fulfils with.
void call_resolver(Napi::Env env, Napi::Function resolver, Napi::Value argument, ResolverDone done);
// The same with several arguments.
void call_resolver(Napi::Env env, Napi::Function resolver, std::initializer_list<napi_value> arguments,
                   ResolverDone done);

// What came of calling a function that may return a promise. `value` (the exception, the value returned when it is
// no promise, or what the promise settled with) is valid only while the callback runs.
struct CallOutcome {
  enum class Kind : std::uint8_t { Threw, Returned, Fulfilled, Rejected, Forgotten };
  Kind kind;
  Napi::Value value;
};

using CallDone = std::move_only_function<void(Napi::Env, CallOutcome)>;

using SoonJob = std::move_only_function<void(Napi::Env)>;

// What one environment keeps for the calls of this file: the promises returned to `call_for_promise` that have not
// settled yet, by token; the jobs of `run_soon`, in order; and the JavaScript helpers, made when the module loads, so
// that what a program later does to the globals they use changes nothing.
struct PendingResolvers {
  Napi::FunctionReference await_settled;
  Napi::FunctionReference data_property;
  Napi::FunctionReference is_fetch_response;
  Napi::FunctionReference queue_soon;
  boost::unordered_flat_map<std::uint64_t, CallDone> waiting;
  std::uint64_t next_token = 0;
  std::deque<SoonJob> soon;

  // The entry of `token`, taken out; empty when it is gone.
  CallDone take(std::uint64_t token);
};

// Makes the helpers of this file for `env`; once, as the module loads.
void define_resolver_calls(Napi::Env env);

// Calls `function` with `arguments` and `this` undefined and reports once, on the JavaScript thread: at once unless it
// returns a promise (anything with a callable `then`), else when that settles.
void call_for_promise(Napi::Env env, Napi::Function function, std::initializer_list<napi_value> arguments,
                      CallDone done);

// The text of a thrown or rejected value, read without running any of the program's code: the `message` of an Error
// ("JavaScript Error" when it has no string message), a string itself, else the code name "GenericFailure"; then ": "
// and the text of each `cause` in turn, up to eight deep. Only data properties are read, and nothing of a Proxy, so a
// revoked one reads as "GenericFailure". Never throws, and leaves no exception pending.
std::string js_error_message(Napi::Value error);

// Runs `job` on the JavaScript thread once the JavaScript running now has returned, in a microtask: before timers and
// I/O, and on a stack of its own, so that calls that each start the next never nest. Jobs run in the order given.
void run_soon(Napi::Env env, SoonJob job);

}  // namespace tarnwhisk::addon
