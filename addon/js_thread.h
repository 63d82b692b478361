// The way back to an environment's JavaScript thread from any other thread: jobs queued here run there, in order.
//
// Built on one threadsafe function per environment with an unbounded queue; posting never blocks. The queue does not
// keep the event loop alive by itself: `hold` does, while work that JavaScript awaits is under way. Once the
// environment is torn down, jobs are dropped without running, so a job must free nothing that belongs to JavaScript
// in its destructor.

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include <napi.h>

namespace tarnwhisk::addon {

class JsThread {
 public:
  using Job = std::move_only_function<void(Napi::Env)>;

  // On the JavaScript thread of `env`.
  static std::shared_ptr<JsThread> create(Napi::Env env);

  JsThread(const JsThread&) = delete;
  JsThread& operator=(const JsThread&) = delete;

  // Queues `job`, from any thread. False, with the job dropped, once the environment is gone. A job that throws is
  // stopped there; its exception goes no further.
  bool post(Job job);

  // On the JavaScript thread: keeps the event loop alive from the first `hold` until as many `release` calls.
  void hold();
  void release();

 private:
  JsThread() = default;

  static void call_js(napi_env env, napi_value, void*, void* data);
  static void finalize(napi_env, void* data, void*);

  napi_env env_ = nullptr;
  std::mutex mutex_;
  napi_threadsafe_function function_ = nullptr;
  bool closed_ = false;
  std::size_t holds_ = 0;
};

}  // namespace tarnwhisk::addon
