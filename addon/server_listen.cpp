// `listen`, `close`, `port` and `isRunning` of `TarnwhiskServer`: its local HTTP server on 127.0.0.1.
//
// A listening server keeps its object from collection until `close`, so that a program may drop the object and go on
// sending requests to its URL. The hold is a reference only: it keeps no event loop alive.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "addon/function.h"
#include "addon/js_reference.h"
#include "addon/server.h"

namespace tarnwhisk::addon {

namespace {

// A started server, and the hold on its object that it may take as the promise settles.
struct Listening {
  std::string url;
  Server* server = nullptr;
  std::shared_ptr<JsReference> self;
};

// A closed server, which may let go of its object as the promise settles.
struct Closed {
  Server* server = nullptr;
};

}  // namespace

// Starts and stops take their turns in call order, but a turn's promise may settle after the next turn's has: so each
// settling looks at whether the server runs now, rather than at what its own turn did. Every turn has done its work
// before its promise settles, so the last to settle sees how the server stands for good. The method's own hold on
// `this` keeps the server there until then.
template <>
struct Convert<Listening> {
  static Napi::Value to_js(Napi::Env env, const Listening& listening) {
    if (listening.server->local.is_running()) {
      listening.server->held = listening.self;
    } else {
      listening.server->held.reset();
    }
    return Convert<std::string>::to_js(env, listening.url);
  }
};

// A close that settles while a later listen has started already leaves the hold to that listen.
template <>
struct Convert<Closed> {
  static Napi::Value to_js(Napi::Env env, const Closed& closed) {
    if (!closed.server->local.is_running()) closed.server->held.reset();
    return env.Undefined();
  }
};

// The port of a local server, shown as null while none is bound.
struct BoundPort {
  std::uint16_t port = 0;
};

template <>
struct Convert<BoundPort> {
  static Napi::Value to_js(Napi::Env env, BoundPort bound) {
    return bound.port == 0 ? env.Null() : Napi::Number::New(env, bound.port);
  }
};

namespace {

runtime::Task<Result<std::string>> no_runtime() { co_return fail("The runtime is shutting down"); }

runtime::Task<Result<std::string>> invalid_port(std::string given) { co_return fail("Invalid port: {}", given); }

runtime::Task<Result<Listening>> hold_when_started(runtime::Task<Result<std::string>> started, Server& server,
                                                   std::shared_ptr<JsReference> self) {
  Result<std::string> url = co_await std::move(started);
  if (!url) co_return Failure(std::move(url).error());
  co_return Listening{*std::move(url), &server, std::move(self)};
}

runtime::Task<Result<Closed>> release_when_closed(runtime::Task<Result<>> closing, Server& server) {
  Result<> closed = co_await std::move(closing);
  if (!closed) co_return Failure(std::move(closed).error());
  co_return Closed{&server};
}

// Not a coroutine: the call takes its turn among the starts and stops of the server now, in call order.
runtime::Task<Result<std::string>> start(Server& server, std::optional<PortNumber> port) {
  if (port && !port->port) return invalid_port(std::move(port->given));
  // The task runs on this runtime, which ends its tasks before it goes.
  runtime::Runtime* runtime = runtime::process_runtime().get();
  if (runtime == nullptr) return no_runtime();
  // The server's own copy of the matcher shares the instance's cache, so changes to the mocks reach it at once.
  return server.local.listen(*runtime, server.matcher, port ? *port->port : 0);
}

runtime::Task<Result<Listening>> listen(Server& server, This self, std::optional<PortNumber> port) {
  return hold_when_started(start(server, std::move(port)), server, JsReference::make(self.object.Env(), self.object));
}

runtime::Task<Result<Closed>> close(Server& server) { return release_when_closed(server.local.close(), server); }

BoundPort port(Server& server) { return {server.local.port()}; }

bool is_running(Server& server) { return server.local.is_running(); }

const Registration entries[] = {
    js_method<&close>("close"),
    js_getter<&is_running>("isRunning"),
    js_method<&listen>("listen"),
    js_getter<&port>("port"),
};

}  // namespace

}  // namespace tarnwhisk::addon
