// Promises whose work runs as a task of the runtime and which settle on the JavaScript thread.
//
// The work is a `Task<Result<T>>`: its value resolves the promise (converted with `Convert<T>`), its failure rejects
// it with a "GenericFailure" Error of the failure's display text. The event loop stays alive until the promise has
// settled. Work that ends without a result, as when the runtime is taken down, rejects the promise if its
// environment is still there.

#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <napi.h>

#include "addon/convert.h"
#include "addon/js_error.h"
#include "addon/js_thread.h"
#include "error/error.h"
#include "runtime/runtime.h"
#include "runtime/task.h"

namespace tarnwhisk::addon {

// One pending promise. Made on the JavaScript thread; settled once, from any thread.
class Settlement {
 public:
  using Outcome = std::move_only_function<JsResult<Napi::Value>(Napi::Env)>;

  // Creates the promise and holds the event loop. `keep_alive`, unless empty, is kept from collection until the
  // promise settles.
  Settlement(Napi::Env env, Napi::Value keep_alive);
  Settlement(const Settlement&) = delete;
  Settlement& operator=(const Settlement&) = delete;
  // Rejects the promise if it was never settled.
  ~Settlement();

  // The promise, for the one that made the settlement, in the scope it was made in.
  Napi::Promise promise() const { return promise_; }

  // Runs `outcome` on the JavaScript thread and settles the promise with its value or failure.
  void settle(Outcome outcome);

 private:
  std::shared_ptr<JsThread> js_thread_;
  Napi::Promise promise_;
  napi_deferred deferred_ = nullptr;
  napi_ref keep_alive_ = nullptr;
  bool settled_ = false;
};

namespace detail {

template <typename T>
JsResult<Napi::Value> outcome_to_js(Napi::Env env, Result<T>& outcome) {
  if (!outcome) return JsFail(failure_of(outcome.error()));
  if constexpr (std::is_void_v<T>) {
    return env.Undefined();
  } else {
    return Convert<T>::to_js(env, *outcome);
  }
}

template <typename T>
runtime::Task<> settle_after(runtime::Task<Result<T>> work, std::shared_ptr<Settlement> settlement) {
  std::optional<Result<T>> outcome;
  try {
    outcome.emplace(co_await std::move(work));
  } catch (const std::exception& error) {
    outcome.emplace(Failure(TarnwhiskError::msg(error.what())));
  } catch (...) {
    outcome.emplace(Failure(TarnwhiskError::msg("Unknown failure")));
  }
  settlement->settle([outcome = std::move(*outcome)](Napi::Env env) mutable { return outcome_to_js(env, outcome); });
}

}  // namespace detail

// The promise of `work`, which runs on the process-wide runtime. See the top of this file.
template <typename T>
Napi::Value promise_of(Napi::Env env, runtime::Task<Result<T>> work, Napi::Value keep_alive = Napi::Value()) {
  auto settlement = std::make_shared<Settlement>(env, keep_alive);
  Napi::Promise promise = settlement->promise();
  // Without a runtime the task is dropped unstarted, and the settlement rejects as it goes.
  runtime::spawn(detail::settle_after<T>(std::move(work), std::move(settlement)));
  return promise;
}

}  // namespace tarnwhisk::addon
