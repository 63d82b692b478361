/*
 * Carries the result of work back to a JavaScript promise. The constructor makes the promise and
 * takes a hold on the JavaScript thread; the job that settle posts there resolves or rejects it,
 * then gives the hold back. A settlement dropped unsettled goes the same way, with a failure as
 * its outcome.
 */
#include "addon/promise.h"

#include "addon/environment.h"

namespace tarnwhisk::addon {

namespace {

void settle_now(Napi::Env env, napi_deferred deferred, Settlement::Outcome& outcome) {
  napi_value value = nullptr;
  bool fulfilled = false;
  try {
    JsResult<Napi::Value> result = outcome(env);
    fulfilled = result.has_value();
    value = fulfilled ? *result : make_error(env, result.error()).Value();
  } catch (const Napi::Error& error) {
    // A JavaScript exception rejects the promise as it is, not wrapped in a new Error.
    value = error.Value();
  } catch (...) {
    value = make_error(env, {"Unknown failure"}).Value();
  }
  if (fulfilled) {
    napi_resolve_deferred(env, deferred, value);
  } else {
    napi_reject_deferred(env, deferred, value);
  }
}

}  // namespace

Settlement::Settlement(Napi::Env env, Napi::Value keep_alive)
    : js_thread_(environment_data(env).js_thread), promise_(env, nullptr) {
  napi_value promise = nullptr;
  NAPI_THROW_IF_FAILED_VOID(env, napi_create_promise(env, &deferred_, &promise));
  promise_ = Napi::Promise(env, promise);
  if (!keep_alive.IsEmpty()) NAPI_THROW_IF_FAILED_VOID(env, napi_create_reference(env, keep_alive, 1, &keep_alive_));
  // Held last: if a step above throws, the destructor does not run and nothing would release the
  // hold.
  js_thread_->hold();
}

Settlement::~Settlement() {
  if (!settled_)
    settle([](Napi::Env) -> JsResult<Napi::Value> { return js_fail("The runtime stopped before the work was done"); });
}

void Settlement::settle(Outcome outcome) {
  // Set before posting, so that the destructor does not settle the same deferred again.
  settled_ = true;
  // The job carries only raw handles: when the environment is gone it is dropped, and there is nothing to free.
  js_thread_->post([deferred = deferred_, keep_alive = keep_alive_, js_thread = js_thread_,
                    outcome = std::move(outcome)](Napi::Env env) mutable {
    settle_now(env, deferred, outcome);
    if (keep_alive) napi_delete_reference(env, keep_alive);
    js_thread->release();
  });
}

}  // namespace tarnwhisk::addon
