// The streaming plan of an SSE or WebSocket mock. Scripts and handler objects are defined where they are built and
// run; the model holds them by shared reference and only tells the kinds apart.

#pragma once

#include <memory>
#include <string>
#include <variant>

#include "types/shared_text.h"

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

// One WebSocket data message. A copy duplicates a text and shares binary bytes.
struct WsFrame {
  struct Text {
    std::string text;
  };
  struct Binary {
    SharedBytes bytes;
  };
  std::variant<Text, Binary> data;
};

}  // namespace tarnwhisk::types
