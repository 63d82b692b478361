// The local HTTP server of one `TarnwhiskServer`: at most one listener on 127.0.0.1 at a time, answering every
// request through the request road over the instance's matcher.
//
// Starts and stops are serialised: a `listen` while another is starting or running fails with "Server is already
// running"; a `listen` while a `close` is under way waits for it, so that the port is free again; a `close` while a
// `listen` is starting waits for the start and then closes what it started. `close` resolves once the listener is
// closed, without waiting for open connections, which finish in the background. Dropping the object stops a
// running server the same way. Thread-safe; the tasks borrow the object, which must outlive them.

#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

  // Whether a listener is up and not closing.
  bool is_running() const;
  // The port bound, from a successful `listen` until `close` begins; else 0.
  std::uint16_t port() const { return port_.load(std::memory_order_relaxed); }

 private:
  enum class Phase : std::uint8_t { Idle, Starting, Running, Closing };

  // A signal for the next change of phase; call with the lock held.
  runtime::OneshotReceiver<> next_change();
  void changed();

  mutable std::mutex mutex_;
  Phase phase_ = Phase::Idle;
  std::optional<runtime::OneshotSender<>> stop_;
  net::Serving serving_;
  std::vector<runtime::OneshotSender<>> waiting_;
  std::atomic<std::uint16_t> port_ = 0;
};

}  // namespace tarnwhisk::server
