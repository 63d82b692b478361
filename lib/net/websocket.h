// One WebSocket connection after its opening handshake (RFC 6455), at either end: reads whole messages, writes whole
// messages and Close frames. No extensions.
//
// Reading reassembles fragments, answers pings and echoes a peer's Close frame. A frame that breaks the protocol
// (reserved bits, a wrong mask, an unknown opcode, a fragmented or oversized control frame, a stray continuation,
// text that is not UTF-8, a frame or message over the limits) ends the connection: the read reports the end, and
// nothing else is sent.
//
// The connection lives on its socket's executor and is used from tasks on it only. One read may be in progress
// together with any number of writes: writes queue behind the one being written and keep their order. A frame sent
// while more of the peer's frames are already read is held until the connection's tasks next wait, so that the
// answers to a burst of messages leave in one write. What queues is bounded (a few hundred KiB): past that a send
// waits for the peer to read, and so does the read that answers a ping, so that a peer that sends without reading
// is no longer read.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/dial_stop.h"
#include "net/http.h"
#include "runtime/task.h"

namespace tarnwhisk::net {

struct WsLimits {
  std::size_t message = std::size_t{64} * 1024 * 1024;
  std::size_t frame = std::size_t{16} * 1024 * 1024;
};

struct WsReceived {
  enum class Kind : std::uint8_t { Text, Binary, Close };
  Kind kind = Kind::Text;
  // The message, or the reason of a Close.
  std::string payload;
  // A Close frame's code, when it had one.
  std::optional<std::uint16_t> code;
};

// What a reader task hands on: a message, or none at the end of the connection.
using WsDeliver = std::move_only_function<void(std::optional<WsReceived>)>;

class WebSocket {
 public:
  // The server end of an upgraded connection: frames from the client must be masked.
  static std::shared_ptr<WebSocket> accept(std::unique_ptr<UpgradedStream> upgraded, WsLimits limits = {});

  // The client end of a connection to a ws:// URL, opened with the five headers of the handshake. The answer must
  // be 101 with our key's accept value and no subprotocol. `stop` may end the dial early.
  static runtime::Task<Result<std::shared_ptr<WebSocket>>> connect(std::string url, DialStop stop = {});

  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;
  virtual ~WebSocket() = default;

  // The next text, binary or Close message; none at the end of the stream, on a read error or a protocol violation.
  virtual runtime::Task<std::optional<WsReceived>> read() = 0;

  // Each waits until the frame is written or queued behind others (within the bound above); false when the
  // connection failed or has sent its Close.
  virtual runtime::Task<bool> send_text(std::string_view text) = 0;
  virtual runtime::Task<bool> send_binary(std::string_view bytes) = 0;
  // Without a code the frame is empty, and the reason is not sent. A reason is cut to 123 bytes at a character
  // boundary, as the frame allows no more. Nothing is sent after it, so it is queued past the bound, and `finish`
  // then drops a peer that takes none of what waits for it.
  virtual runtime::Task<bool> send_close(std::optional<std::uint16_t> code, std::string_view reason) = 0;

  // Ends the connection once what was sent has gone out: after a Close of our own, as soon as the peer's Close is
  // read. A peer that does not move for a moment (takes nothing of what was sent to it, or, holding all of it, sends
  // nothing; half a minute at most while it talks on) is dropped sooner.
  virtual runtime::Task<> finish() = 0;
  // Runs `task` on the connection's executor, where its members may be used.
  virtual void spawn_here(runtime::Task<> task) = 0;
  // Drops the connection without a closing handshake, once the peer has taken the frames sent before (or a moment
  // has passed in which it took none of them).
  virtual void abort() = 0;

  // From any thread: a read in progress, and every later one, gives none, without touching the connection otherwise,
  // so that a Close can still be sent. The connection is to end soon: two seconds on, it is dropped if still open.
  virtual void interrupt_reads() = 0;
  // From any thread: reads end as `interrupt_reads` ends them, for a connection that is let go of, which is given the
  // time to hand the peer what was sent to it: it is dropped only once a moment passes in which the peer takes none
  // of it (or, holding all of it, sends nothing, for half a minute at most).
  virtual void let_go() = 0;

  // Reads in a task of its own on the connection's executor: each message goes to `deliver`, up to a
  // Close or, at any other end, none.
  // After each message the reader waits for `read_more`, so that a slow consumer holds the peer back.
  virtual void start_reader(WsDeliver deliver) = 0;
  // Thread-safe.
  virtual void read_more() = 0;

 protected:
  WebSocket() = default;
};

// The value of `sec-websocket-accept` for a client's `sec-websocket-key`.
std::string websocket_accept(std::string_view key);

// A Close reason that fits a frame: at most 123 bytes, cut at a character boundary.
std::string_view close_reason(std::string_view reason);

}  // namespace tarnwhisk::net
