// A JavaScript resolver as the engine's handler: the callback that a handler mock's body holds, and the shared
// reference through which in-process matching calls the resolver directly.
//
// The callback may run on any worker thread, any number of times at once: each call queues the resolver's call on
// the JavaScript thread, without holding the event loop, and waits for its answer, returned or through a promise, as
// in-process matching takes it. Undefined or null passes the request on; the answer's record becomes the response.

#pragma once

#include <memory>

#include <napi.h>

#include "addon/js_reference.h"
#include "types/mock_definition.h"

namespace tarnwhisk::addon {

struct HandlerBridge {
  types::HandlerFn handler;
  std::shared_ptr<JsReference> resolver;
};

// On the JavaScript thread. `graphql` chooses the resolver argument: `GraphQlRequestInfo`, else `RequestInfo`.
HandlerBridge js_to_handler_bridge(Napi::Env env, Napi::Function resolver, bool graphql);

}  // namespace tarnwhisk::addon
