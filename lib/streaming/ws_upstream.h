// The connection of a JavaScript-driven WebSocket mock to the real server behind it: dialled on the listener's
// command, its messages reported as events, the driver's commands carried out, until either side ends.

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "net/websocket.h"
#include "runtime/channel.h"
#include "runtime/task.h"
#include "streaming/ws_handler.h"
#include "types/streaming.h"

namespace tarnwhisk::streaming {

struct WsUpstreamCmd {
  struct Connect {};
  struct Send {
    types::WsFrame frame;
    // A frame relayed from the client holds its place in the client's backlog until it has been written.
    WsBacklog::Place place;
  };
  struct Close {};
  std::variant<Connect, Send, Close> command;
};

// One attempt reports a single `Error`, or `Open`, any number of `Message`s and at most one `Closed`.
struct UpstreamEvent {
  struct Open {};
  struct Message {
    types::WsFrame frame;
    // Its place in the upstream's backlog: the upstream is read on only as its messages are passed on.
    WsBacklog::Place place;
  };
  struct Error {
    std::string message;  // "connect to {url} failed"
  };
  struct Closed {};
  std::variant<Open, Message, Error, Closed> event;
};

using UpstreamEvents = std::function<void(UpstreamEvent)>;

// Dials `url` (ws or wss) and reports the outcome on `events`; on success the connection runs in a task of its own
// and the sender of its commands is returned. The upstream is read only as fast as its messages are passed on (each
// `Message` holds a place in its backlog), and never waits on the writing of commands to it, which waits only on the
// upstream's reading. A `Close` command, or dropping the sender, ends it without a Close frame and without a `Closed`
// event. `stop` gives the dial up (it then fails).
runtime::Task<std::optional<runtime::UnboundedSender<WsUpstreamCmd>>> dial_ws_upstream(std::string url,
                                                                                       UpstreamEvents events,
                                                                                       net::DialStop stop);

}  // namespace tarnwhisk::streaming
