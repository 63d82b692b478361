// The live SSE and WebSocket connections of one registry's mocks, each with a one-shot close signal, so that
// removing a mock ends its streams. Shared by every handle of the registry; safe from any thread.

#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "types/shared_text.h"

namespace tarnwhisk::engine {

class StreamingConnections {
 public:
  // Fired at most once, by `close_mock`; the stream behind it ends (a WebSocket with code 1001).
  using CloseSignal = std::function<void()>;

  // A fresh connection id, counted from 0.
  std::uint64_t add(types::SharedText mock_id, CloseSignal close);

  // When the connection ends of itself.
  void remove(std::uint64_t connection);

  // Removes every connection of `mock_id` and fires its signal, outside the lock.
  void close_mock(std::string_view mock_id);

  std::size_t size() const;

 private:
  struct Connection {
    types::SharedText mock_id;
    CloseSignal close;
  };

  mutable std::mutex mutex_;
  boost::unordered_flat_map<std::uint64_t, Connection> connections_;
  std::uint64_t next_id_ = 0;
};

}  // namespace tarnwhisk::engine
