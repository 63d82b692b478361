// A strong reference to a JavaScript value that native code shares between threads: a resolver function held by a
// mock, or a thrown value waiting to reject a promise.
//
// Any thread may hold and drop it; only the JavaScript thread of its environment reads it. The reference itself is
// freed there too: the last holder's drop is forwarded to that thread, and once the environment is gone nothing is
// freed (the environment has taken its references with it).

#pragma once

#include <memory>

#include <napi.h>

#include "addon/js_thread.h"

namespace tarnwhisk::addon {

class JsReference {
 public:
  // On the JavaScript thread of `env`. Any value may be held, primitives included.
  static std::shared_ptr<JsReference> make(Napi::Env env, Napi::Value value);

  JsReference(const JsReference&) = delete;
  JsReference& operator=(const JsReference&) = delete;
  ~JsReference();

  // The value, on the JavaScript thread.
  Napi::Value value(Napi::Env env) const;

 private:
  JsReference(std::shared_ptr<JsThread> js_thread, napi_ref holder)
      : js_thread_(std::move(js_thread)), holder_(holder) {}

  std::shared_ptr<JsThread> js_thread_;
  // An object that holds the value, since Node-API references only objects.
  napi_ref holder_;
};

}  // namespace tarnwhisk::addon
