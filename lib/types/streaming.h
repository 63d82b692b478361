// The streaming plan of an SSE or WebSocket mock. Scripts and handler objects are defined where they are built and
// run; the model holds them by shared reference and only tells the kinds apart.

#pragma once

#include <memory>
#include <variant>

namespace tarnwhisk::types {

struct SseScript;
struct SseHandler;
struct WsScript;
struct WsHandler;

struct StreamingResponse {
  std::variant<std::shared_ptr<const SseScript>, std::shared_ptr<const SseHandler>, std::shared_ptr<const WsScript>,
               std::shared_ptr<const WsHandler>>
      plan;

  bool is_websocket() const { return plan.index() >= 2; }
};

}  // namespace tarnwhisk::types
