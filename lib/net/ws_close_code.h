// The codes of a WebSocket Close frame (RFC 6455, section 7.4): which a peer may send, and which the protocol keeps
// for reporting alone and so never go on the wire.

#pragma once

#include <cstdint>

namespace tarnwhisk::net {

// 1004 is reserved; 1005, 1006 and 1015 only stand for a Close without a code, a lost connection and a failed TLS
// handshake in an endpoint's own reports.
constexpr bool is_reserved_close_code(std::uint16_t code) { return (code >= 1004 && code <= 1006) || code == 1015; }

// The registered codes and the ranges of libraries and applications; a Close with any other code breaks the protocol.
constexpr bool is_valid_close_code(std::uint16_t code) {
  return (code >= 1000 && code <= 1014 && !is_reserved_close_code(code)) || (code >= 3000 && code <= 4999);
}

}  // namespace tarnwhisk::net
