// WebSocket mocks: the answer to the upgrade request, and the scripted session that runs on the connection after it.
//
// The upgrade answer is 101 with `sec-websocket-accept`, the chosen subprotocol and `x-mock-id`; the connection is
// entered in the registry of live streams before the answer goes out, and taken out when its session ends. Removing
// the mock closes the session with code 1001.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http.h"
#include "streaming/stream_request.h"
#include "streaming/streaming_connections.h"
#include "types/mock_definition.h"
#include "types/request_context.h"

namespace tarnwhisk::streaming {

// The one version of the protocol taken, the value of `sec-websocket-version`.
inline constexpr std::string_view kWebSocketVersion = "13";

// Whether a request asks for a WebSocket as RFC 6455 requires: `connection` lists "upgrade", `upgrade` is
// "websocket", `sec-websocket-version` is 13 and a key is given.
bool is_websocket_handshake(const types::HeaderMap& headers);

// The subprotocols the client offered, in its order: the comma-separated `sec-websocket-protocol`, trimmed, without
// empty items.
std::vector<std::string> requested_protocols(const types::RequestContext& ctx);

// Answers a handshake matched to a WebSocket mock. The mock must have a WebSocket plan.
net::Response upgrade_response(const std::shared_ptr<const types::MockDefinition>& mock, StreamRequest request,
                               const std::shared_ptr<StreamingConnections>& connections);

}  // namespace tarnwhisk::streaming
