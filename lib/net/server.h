// The HTTP server: HTTP/1.1 and cleartext HTTP/2 (by prior knowledge) on one port, on the workers of a runtime.
//
// Each worker has an I/O context of its own and connections are dealt to them in turn; a connection stays on its
// worker. Requests go to one handler, for every method and target. The server never answers by itself except for
// requests it cannot read (400, or 414 for a target and 431 for a head over the limit, then the connection closes) and
// responses that cannot be sent as given (500).
//
// Shutdown is graceful and starts when the shutdown signal settles, sent or dropped: the listener closes, idle
// keep-alive connections end, and the others end after the response in progress.
//
//   auto [stop, stopped] = runtime::oneshot();
//   auto serving = co_await net::serve(*runtime, {.port = 0}, handler, std::move(stopped));
//   ... serving->port ...
//   std::move(stop).send();
//   co_await serving->listener_closed();

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "error/error.h"
#include "net/http.h"
#include "runtime/oneshot.h"
#include "runtime/runtime.h"
#include "runtime/task.h"

namespace tarnwhisk::net {

struct ServeOptions {
  // An address, or a name that is looked up on the blocking pool; its first address that binds is used.
  std::string host = "127.0.0.1";
  // 0 lets the system choose.
  std::uint16_t port = 0;
  Limits limits;
};

// A server that is running. Each wait may be awaited once.
class Serving {
 public:
  Serving() = default;
  Serving(std::uint16_t port, runtime::OneshotReceiver<> listener_closed, runtime::OneshotReceiver<> finished)
      : port(port), listener_closed_(std::move(listener_closed)), finished_(std::move(finished)) {}

  // The port bound, which is the one asked for unless that was 0.
  std::uint16_t port = 0;

  // Resumes once the listener is closed after shutdown, so that the port can be bound again.
  runtime::Task<> listener_closed() { return wait(std::move(listener_closed_)); }
  // Resumes once the last connection has ended after shutdown.
  runtime::Task<> finished() { return wait(std::move(finished_)); }

 private:
  static runtime::Task<> wait(std::optional<runtime::OneshotReceiver<>> signal) {
    if (signal) co_await signal->receive();
  }

  std::optional<runtime::OneshotReceiver<>> listener_closed_;
  std::optional<runtime::OneshotReceiver<>> finished_;
};

// Binds with SO_REUSEADDR and serves until `shutdown` settles. A failure to resolve or bind is the system's error
// text ("could not resolve to any address" when the name has none). The runtime must outlive the server.
runtime::Task<Result<Serving>> serve(runtime::Runtime& runtime, ServeOptions options, Handler handler,
                                     runtime::OneshotReceiver<> shutdown);

}  // namespace tarnwhisk::net
