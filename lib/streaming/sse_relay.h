// Event-stream mocks that relay a real stream: the request waits for the upstream's first answer, then the client
// gets the upstream's messages, re-encoded, for as long as it stays. An upstream that ends or becomes unreachable is
// dialled again after its retry time (3 s unless it sent one), with `last-event-id` once it sent an id; one that
// refuses ends the relay. The upstream is read only as fast as the client takes the events.

#pragma once

#include <memory>

#include "net/http.h"
#include "runtime/task.h"
#include "streaming/streaming_connections.h"
#include "types/mock_definition.h"

namespace tarnwhisk::streaming {

// `watch_client`, when the connection offers it, ends the wait for the first answer once the client has left.
runtime::Task<net::Response> upstream_response(std::shared_ptr<const types::MockDefinition> mock,
                                               std::shared_ptr<const types::SseScript> script,
                                               std::shared_ptr<StreamingConnections> connections,
                                               decltype(net::Request::watch_client) watch_client);

}  // namespace tarnwhisk::streaming
