#include "addon/js_thread.h"

#include <utility>

namespace tarnwhisk::addon {

std::shared_ptr<JsThread> JsThread::create(Napi::Env env) {
  std::shared_ptr<JsThread> thread(new JsThread());
  thread->env_ = env;
  // The finaliser owns a reference, so the object outlives the threadsafe function.
  auto* owner = new std::shared_ptr<JsThread>(thread);
  napi_value name = Napi::String::New(env, "tarnwhisk");
  const napi_status status = napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, owner, &finalize,
                                                             thread.get(), &call_js, &thread->function_);
  if (status != napi_ok) {
    delete owner;
    NAPI_THROW_IF_FAILED(env, status, nullptr);
  }
  napi_unref_threadsafe_function(env, thread->function_);
  return thread;
}

bool JsThread::post(Job job) {
  auto* queued = new Job(std::move(job));
  {
    // The lock keeps the function alive while it is called: the finaliser takes it before the function goes.
    std::lock_guard lock(mutex_);
    if (!closed_ && napi_call_threadsafe_function(function_, queued, napi_tsfn_nonblocking) == napi_ok) return true;
  }
  delete queued;
  return false;
}

void JsThread::hold() {
  if (holds_++ == 0) napi_ref_threadsafe_function(env_, function_);
}

void JsThread::release() {
  if (holds_ > 0 && --holds_ == 0) napi_unref_threadsafe_function(env_, function_);
}

void JsThread::call_js(napi_env env, napi_value, void*, void* data) {
  std::unique_ptr<Job> job(static_cast<Job*>(data));
  if (!env) return;
  try {
    Napi::HandleScope scope(env);
    (*job)(Napi::Env(env));
  } catch (...) {
  }
  // An exception left pending here would reach the host as an uncaught one.
  napi_value ignored = nullptr;
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) napi_get_and_clear_last_exception(env, &ignored);
}

void JsThread::finalize(napi_env, void* data, void*) {
  std::unique_ptr<std::shared_ptr<JsThread>> owner(static_cast<std::shared_ptr<JsThread>*>(data));
  std::lock_guard lock((*owner)->mutex_);
  (*owner)->closed_ = true;
}

}  // namespace tarnwhisk::addon
