// The live SSE and WebSocket connections of one registry's mocks, each with a one-shot close signal, so that
// removing a mock ends its streams. Shared by every handle of the registry; safe from any thread.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include <boost/unordered/unordered_flat_map.hpp>

#include "types/shared_text.h"

namespace tarnwhisk::streaming {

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

// One live stream's entry, taken out when the guard goes (unless `close_mock` took it first).
class ConnectionGuard {
 public:
  ConnectionGuard(std::shared_ptr<StreamingConnections> connections, types::SharedText mock_id,
                  StreamingConnections::CloseSignal close)
      : connections_(std::move(connections)), id_(connections_->add(std::move(mock_id), std::move(close))) {}
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;
  ~ConnectionGuard() { connections_->remove(id_); }

 private:
  std::shared_ptr<StreamingConnections> connections_;
  std::uint64_t id_;
};

}  // namespace tarnwhisk::streaming
