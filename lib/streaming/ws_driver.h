// A WebSocket connection driven by a listener (in practice a JavaScript function): every event of the connection and
// of the real server behind the mock is dispatched to it, one at a time, each after the previous answer settled, and
// its answers decide whether a message is passed on. The listener acts through two handles: a sender to the client
// and a sender of commands for the real server.
//
// A `false` answer passes a client message on to the real server (when one is connected), a real server's message on
// to the client, and closes the client with 1000 when the real server went away. A failed dispatch ends the driver
// with that error (the client then sees 1011), except for the client's close.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"
#include "streaming/ws_handler.h"
#include "streaming/ws_upstream.h"

namespace tarnwhisk::streaming {

namespace detail {
struct DriverInput;
}  // namespace detail

// The commands of one connection's server handle. Thread-safe; sends to an ended connection are dropped. A frame sent
// while the listener handles a message takes that message's place.
class WsCommandSender {
 public:
  WsCommandSender(runtime::UnboundedSender<detail::DriverInput> sender, std::shared_ptr<const WsHandling> handling);
  WsCommandSender(const WsCommandSender&);
  WsCommandSender& operator=(const WsCommandSender&);
  ~WsCommandSender();
  bool send(WsUpstreamCmd command) const;

 private:
  std::unique_ptr<runtime::UnboundedSender<detail::DriverInput>> sender_;
  std::shared_ptr<const WsHandling> handling_;
};

struct WsConnectionSeed {
  types::RequestContext ctx;
  std::vector<std::string> protocols;
  WsOutboundSender client;
  WsCommandSender server;
};

struct WsDriverEvent {
  struct Connection {
    std::unique_ptr<WsConnectionSeed> seed;
  };
  struct ClientMessage {
    WsFrame frame;
  };
  struct ClientClose {
    WsClose close;
  };
  struct ServerOpen {};
  struct ServerMessage {
    WsFrame frame;
  };
  struct ServerError {
    std::string message;
  };
  struct ServerClose {};
  std::variant<Connection, ClientMessage, ClientClose, ServerOpen, ServerMessage, ServerError, ServerClose> event;
};

using WsDispatchFn = std::function<runtime::Task<Result<bool>>(WsDriverEvent)>;

// "ws:" and the next value of a process-wide counter, in lowercase hexadecimal.
std::string next_ws_connection_id();

// Drives the connection until the client leaves, the real server's close is answered `false`, or a dispatch fails.
runtime::Task<Result<void>> drive_ws_connection(WsConnection connection, std::optional<std::string> link_url,
                                                WsDispatchFn dispatch);

}  // namespace tarnwhisk::streaming
