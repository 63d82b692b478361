// WebSocket connections driven by a handler rather than a script: the handler gets the connection's request, a
// sender of what the client is to receive and a receiver of what the client sends; the session between them and the
// socket relays both ways, ends the connection, and closes it with the code that fits how it ended.
//
// Close codes: the handler's own Close (1000 when it gives none); 1000 once the handler has returned or let go of
// every sender, after what it queued; 1011 when the handler failed; 1001 when the mock was removed. A client that
// closes gets its Close echoed and nothing more.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "error/error.h"
#include "net/websocket.h"
#include "runtime/channel.h"
#include "types/request_context.h"
#include "types/streaming.h"

namespace tarnwhisk::streaming {

using types::WsFrame;

// A frame as received: a text, or bytes shared by every copy.
WsFrame frame_of(net::WsReceived message);

// Writes `frame` to `socket` as a text or a binary message; false when the connection failed or has sent its Close.
runtime::Task<bool> send_frame(net::WebSocket& socket, const WsFrame& frame);

struct WsClose {
  std::optional<std::uint16_t> code;
  std::optional<std::string> reason;
};

// What one direction of a relay has read and not yet passed on. Past a few frames or a few hundred KiB its reader
// stops, and reads on once half of that has been passed on, so that an end that reads slower than the other sends
// holds the other back rather than being queued for. Thread-safe.
class WsBacklog : public std::enable_shared_from_this<WsBacklog> {
 public:
  // The backlog of what `reader` reads, which it lets read on, from the thread that passes a frame on, while it is
  // open.
  explicit WsBacklog(const std::shared_ptr<net::WebSocket>& reader) : reader_(reader) {}

  // A frame's place in the backlog, given back once its last copy is gone: when the frame has been written on, or
  // dropped.
  using Place = std::shared_ptr<const void>;

  // Enters a frame of `size` bytes, and lets the reader read on while the backlog has room; once it is full, the reader
  // is let read on when enough places are given back.
  Place enter(std::size_t size);

 private:
  void leave(std::size_t size);

  std::mutex mutex_;
  std::size_t frames_ = 0;
  std::size_t bytes_ = 0;
  bool held_ = false;
  std::weak_ptr<net::WebSocket> reader_;
};

// The message a listener is handling, whose place what the listener sends meanwhile takes too: an answer waits on
// the reader it goes to as the message does, so that a client whose messages are echoed and who does not read stops
// being read. What a listener sends at other times holds no place. Thread-safe.
class WsHandling {
 public:
  void begin(WsBacklog::Place place);
  void end() { begin(nullptr); }
  WsBacklog::Place place() const;

 private:
  mutable std::mutex mutex_;
  WsBacklog::Place place_;
};

// What the client sent. `place` holds the frame's place in the client's backlog until the handler is done with it.
struct WsInbound {
  std::variant<WsFrame, WsClose> message;
  WsBacklog::Place place;
};

// What the handler wants the client to receive. A Close ends the session. A frame relayed from elsewhere holds its
// place in that backlog until it has been written to the client.
struct WsOutbound {
  std::variant<WsFrame, WsClose> message;
  WsBacklog::Place place;
};

namespace detail {
struct SessionInput;
struct OutboundLink;
struct SessionSocket;
}  // namespace detail

// A sender to one client socket. Copies feed the same socket; once the last copy is gone, the session ends with
// 1000. Thread-safe.
class WsOutboundSender {
 public:
  explicit WsOutboundSender(std::shared_ptr<detail::OutboundLink> link) : link_(std::move(link)) {}
  // False once the session has ended.
  bool send(WsOutbound message) const;
  // A copy whose frames without a place take that of the message being handled.
  WsOutboundSender handling(std::shared_ptr<const WsHandling> handling) const;

 private:
  std::shared_ptr<detail::OutboundLink> link_;
  std::shared_ptr<const WsHandling> handling_;
};

// The removal of a connection's mock, which cancels its handler: what the handler awaits then, it awaits in vain,
// and it is to stop without a word. Thread-safe.
class WsRemoval {
 public:
  bool fired() const;
  void fire();
  // Runs `then` on the thread that fires, or at once when the removal came already. One at a time: a later call
  // replaces what an earlier one left waiting.
  void on_fire(std::function<void()> then);

 private:
  mutable std::mutex mutex_;
  bool fired_ = false;
  std::function<void()> then_;
};

// The payload size of a frame.
std::size_t size_of(const WsFrame& frame);

struct WsConnection {
  types::RequestContext ctx;
  WsOutboundSender outbound;
  runtime::UnboundedReceiver<WsInbound> inbound;
  std::shared_ptr<WsRemoval> removal;
  // Stopped when the session ends, since what a dial then brings reaches no client.
  net::DialStop dials;
};

using WsHandlerFn = std::function<runtime::Task<Result<void>>(WsConnection)>;

// The session of one upgraded connection: the handler runs in a task of its own.
class WsHandlerSession {
 public:
  WsHandlerSession();
  WsHandlerSession(WsHandlerSession&&) noexcept;
  ~WsHandlerSession();

  // Fires the removal of the mock; from any thread.
  std::function<void()> removal_signal() const;

  runtime::Task<> run(std::shared_ptr<net::WebSocket> socket, WsHandlerFn handler, types::RequestContext ctx);

 private:
  std::unique_ptr<runtime::UnboundedReceiver<detail::SessionInput>> input_;
  std::shared_ptr<runtime::UnboundedSender<detail::SessionInput>> sender_;
  // The client's socket once the session runs, for the removal to interrupt a send that waits for the client.
  std::shared_ptr<detail::SessionSocket> socket_;
};

}  // namespace tarnwhisk::streaming

namespace tarnwhisk::types {

struct WsHandler {
  streaming::WsHandlerFn handler;
};

}  // namespace tarnwhisk::types
