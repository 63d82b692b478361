// `listen`, `close`, `port` and `isRunning` of `TarnwhiskServer`: its local HTTP server on 127.0.0.1.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "addon/function.h"
#include "addon/server.h"

namespace tarnwhisk::addon {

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

// Not a coroutine: the call takes its turn among the starts and stops of the server now, in call order.
runtime::Task<Result<std::string>> listen(Server& server, std::optional<PortNumber> port) {
  if (port && !port->port) return invalid_port(std::move(port->given));
  // The task runs on this runtime, which ends its tasks before it goes.
  runtime::Runtime* runtime = runtime::process_runtime().get();
  if (runtime == nullptr) return no_runtime();
  // The server's own copy of the matcher shares the instance's cache, so changes to the mocks reach it at once.
  return server.local.listen(*runtime, server.matcher, port ? *port->port : 0);
}

runtime::Task<Result<>> close(Server& server) { return server.local.close(); }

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
