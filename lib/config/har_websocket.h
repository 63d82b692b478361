// Recorded WebSocket connections into scripts that replay the server's side: what the browser received before it
// sent anything is sent on connect, and each message it sent answers with what it received next.

#pragma once

#include <vector>

#include "config/streaming_config.h"

namespace tarnwhisk::config {

struct HarWsFrame {
  bool sent = false;  // By the browser; otherwise received by it.
  double time = 0;    // Seconds.
  std::string data;   // Binary frames hold their base64 text.
  bool binary = false;
  bool operator==(const HarWsFrame&) const = default;
};

// Rules for sends that were always answered alike; a send answered differently at different times replays every
// received frame on connect instead.
WsConfig build_ws_config(const std::vector<HarWsFrame>& frames);

// Each frame's action, after a delay of the time since the frame before it.
std::vector<WsActionConfig> replay_actions(const std::vector<HarWsFrame>& frames);

}  // namespace tarnwhisk::config
