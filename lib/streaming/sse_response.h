// The answers of event-stream mocks: a script played as the body is pulled, or a handler's messages as it sends
// them. Each answer is entered in the registry of live streams; removing its mock ends the body.
//
// Answers go out as 200 with `content-type` "text/event-stream" and `cache-control` "no-cache" (handler answers also
// `connection` "keep-alive"), then the mock's valid response headers and `x-mock-id`.

#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "error/error.h"
#include "net/http.h"
#include "runtime/channel.h"
#include "streaming/sse_frame.h"
#include "streaming/stream_request.h"
#include "streaming/streaming_connections.h"
#include "types/mock_definition.h"
#include "types/request_context.h"

namespace tarnwhisk::streaming {

// Adds the mock's valid response headers, replacing those of the same name, and then `x-mock-id`.
void finalize(const types::MockDefinition& mock, net::Response& response);

// Plays `script` (one without upstream). Events are built one at a time as the body is pulled, so a client that
// reads slowly holds the script back.
net::Response declarative_response(const types::MockDefinition& mock, std::shared_ptr<const types::SseScript> script,
                                   StreamRequest request, const std::shared_ptr<StreamingConnections>& connections);

// What a handler sends to its stream.
struct SseSinkMsg {
  struct Event {
    SseMessage message;
  };
  struct Close {};
  // The body fails; the client sees the response cut off.
  struct Error {};
  std::variant<Event, Close, Error> message;
};

using SseSink = runtime::UnboundedSender<SseSinkMsg>;
using SseHandlerFn = std::function<runtime::Task<Result<void>>(types::RequestContext, SseSink)>;

net::Response handler_response(const types::MockDefinition& mock, const SseHandlerFn& handler, StreamRequest request,
                               const std::shared_ptr<StreamingConnections>& connections);

}  // namespace tarnwhisk::streaming

namespace tarnwhisk::types {

// The plan of an event stream driven by a handler.
struct SseHandler {
  streaming::SseHandlerFn handler;
};

}  // namespace tarnwhisk::types
