// The streaming plan of an SSE or WebSocket mock. Scripts and handler objects are defined where they are built and
// run; the model holds them by shared reference and only tells the kinds apart.

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/value.h"
#include "support/regex.h"
#include "types/shared_text.h"

namespace tarnwhisk::types {

struct SseHandler;
struct WsHandler;

// A scripted event stream, compiled from a mock's `sse` section: everything parsed, hashed and built once.
struct SseData {
  struct Text {
    std::string text;
  };
  struct Template {
    std::string text;
    std::uint64_t hash;
  };
  std::variant<Text, Template> data;
};

struct SseEvent {
  std::optional<std::string> event;  // Free of line breaks and NUL.
  std::optional<std::string> id;     // Free of line breaks and NUL.
  SseData data;
  std::optional<std::uint32_t> retry_ms;
  std::optional<std::chrono::nanoseconds> delay;
};

struct SseRepeat {
  struct Times {
    std::uint32_t count;  // At least 1.
  };
  struct Forever {};
  std::variant<Times, Forever> repeat = Times{1};
};

struct SseScript {
  std::vector<SseEvent> events;
  std::optional<std::string> upstream;  // An http:// or https:// stream relayed instead of the events.
  std::optional<std::uint32_t> retry_ms;
  SseRepeat repeat;
  std::optional<std::chrono::nanoseconds> keep_alive;
  bool close_after = true;
};

// A scripted WebSocket endpoint, compiled from a mock's `ws` section.
struct WsMessageMatch {
  struct Any {};
  struct Exact {
    std::string text;
  };
  struct Regex {
    support::Regex regex;  // Searched anywhere in a text message.
  };
  struct JsonPath {
    std::string path;
    std::optional<json::Value> expected;
  };
  struct Binary {
    std::string bytes;
    bool prefix;  // The message need only begin with the bytes.
  };
  // Matches no message.
  struct Never {};
  std::variant<Any, Exact, Regex, JsonPath, Binary, Never> match;
};

struct WsAction {
  struct Send {
    std::string text;
  };
  struct SendTemplate {
    std::uint64_t hash;
    std::string text;
  };
  struct SendBinary {
    std::string bytes;
  };
  struct Echo {};
  struct Delay {
    std::chrono::nanoseconds duration;
  };
  struct Forward {};
  struct Close {
    std::optional<std::uint16_t> code;  // None: 1000.
    std::optional<std::string> reason;
  };
  std::variant<Send, SendTemplate, SendBinary, Echo, Delay, Forward, Close> action;
};

struct WsRule {
  std::vector<WsAction> actions;  // Never empty.
  WsMessageMatch match;
};

struct WsScript {
  std::vector<WsAction> on_connect;
  std::vector<WsRule> on_message;
  std::optional<std::string> subprotocol;
  std::optional<std::string> upstream;  // A ws:// or wss:// server relayed to.
  bool echo = false;
};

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
