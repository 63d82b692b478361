// Giving up an outgoing connection from another thread, for dials that nobody waits for any more (those of a
// client that has left, or of a mock that was removed), so that a peer that accepts and never answers keeps no
// socket.

#pragma once

#include <memory>

namespace tarnwhisk::net {

// The step the dial waits on fails at once, and the dial with it, releasing its socket. A dial that begins after
// `stop` fails at once. Copies share one stop. Thread-safe.
class DialStop {
 public:
  DialStop();
  void stop() const;

  // Opaque outside the dials that it watches (net/dial_watch.h).
  struct State;
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarnwhisk::net
