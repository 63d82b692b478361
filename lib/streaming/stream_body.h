// What the bodies of event streams share: the head of their answer, their pieces, and the signal that ends them.

#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "net/http.h"
#include "runtime/waiter.h"

namespace tarnwhisk::streaming {

using Clock = std::chrono::steady_clock;

// Now plus `delay`, saturating: a delay may be longer than the clock can count.
inline Clock::time_point deadline_after(std::chrono::nanoseconds delay) {
  const Clock::time_point now = Clock::now();
  if (delay >= Clock::time_point::max() - now) return Clock::time_point::max();
  return now + std::chrono::duration_cast<Clock::duration>(delay);
}

// 200 with the stream's content type and `cache-control`; handler and relayed streams add `connection`.
inline net::Response stream_head(bool keep_alive) {
  net::Response response;
  response.headers.push_back({"content-type", "text/event-stream"});
  response.headers.push_back({"cache-control", "no-cache"});
  if (keep_alive) response.headers.push_back({"connection", "keep-alive"});
  return response;
}

inline net::BodyChunk chunk(std::string bytes) { return std::optional<std::string>(std::move(bytes)); }
inline net::BodyChunk end_of_body() { return std::optional<std::string>(); }

// Ended by the mock's removal or the client's departure, from any thread; wakes the body that waits on it.
struct EndSignal {
  std::atomic<bool> ended{false};
  runtime::Waiter wake;

  void end() {
    ended.store(true, std::memory_order_release);
    wake.wake();
  }
  bool is_ended() const { return ended.load(std::memory_order_acquire); }
};

}  // namespace tarnwhisk::streaming
