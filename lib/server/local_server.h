// The local HTTP server of one `TarnwhiskServer`: at most one listener on 127.0.0.1 at a time, answering every
// request through the request road over the instance's matcher.
//
// Starts and stops take effect one after another in the order they were called, each once the one before it has
// finished: a `listen` while a server runs, or after another `listen` that starts one, fails with "Server is already
// running"; a `listen` after a `close` binds once the old listener is gone, so the same port is free again. `close`
// resolves once the listener is closed, without waiting for open connections, which finish in the background.
// Dropping the object stops a running server the same way.
//
// The calls are thread-safe and take their turn when called; the tasks they return borrow the object, which must
// outlive them.

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "engine/mock_matcher.h"
#include "error/error.h"
#include "net/server.h"
#include "runtime/oneshot.h"
#include "runtime/runtime.h"
#include "runtime/task.h"

namespace tarnwhisk::server {

class LocalServer {
 public:
  // Resolves with "http://127.0.0.1:{port}" and the port bound; 0 lets the system choose. Fails with "Invalid port:
  // {}" above 65535, or "Failed to bind: {}" with the system's reason.
  runtime::Task<Result<std::string>> listen(runtime::Runtime& runtime, engine::MockMatcher matcher, std::uint32_t port);

  // Resolves at once when nothing listens.
  runtime::Task<Result<>> close();

  // Whether a listener is up and its close has not begun.
  bool is_running() const { return running_.load(std::memory_order_acquire); }
  // The port bound while running; else 0.
  std::uint16_t port() const { return port_.load(std::memory_order_acquire); }

 private:
  // A call's place in line: it waits for `previous`, and `done` tells the next call that it has finished, which
  // dropping it does too.
  struct Turn {
    std::optional<runtime::OneshotReceiver<>> previous;
    runtime::OneshotSender<> done;
  };

  Turn take_turn();

  runtime::Task<Result<std::string>> listen_in_turn(Turn turn, runtime::Runtime& runtime, engine::MockMatcher matcher,
                                                    std::uint16_t port);
  runtime::Task<Result<>> close_in_turn(Turn turn);

  std::mutex turn_mutex_;
  std::optional<runtime::OneshotReceiver<>> last_turn_;

  // Touched only by the call whose turn it is.
  std::optional<runtime::OneshotSender<>> stop_;
  net::Serving serving_;

  std::atomic<bool> running_ = false;
  std::atomic<std::uint16_t> port_ = 0;
};

}  // namespace tarnwhisk::server
