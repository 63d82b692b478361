// The event-stream wire format: writing events, and reading a stream that arrives in pieces.
//
// Handler and relayed streams write fields without a space after the colon ("data:x"); scripted streams write one
// ("data: x"). Either way a value that begins with a space keeps it, and CR LF, a lone CR and LF in data each end one
// data line.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace tarnwhisk::streaming {

struct SseMessage {
  std::string data;
  std::optional<std::string> id;     // Free of CR and LF.
  std::optional<std::string> event;  // Free of CR and LF.
  std::optional<std::uint32_t> retry;
};

// The form of handler and relayed streams. A message with only a retry value is written without data.
std::string encode_frame(const SseMessage& message);

// The form of scripted streams: fields "event", "id", "retry", then "data" unless the data is empty.
std::string encode_scripted_event(const std::optional<std::string>& event, const std::optional<std::string>& id,
                                  std::optional<std::uint32_t> retry, std::string_view data);

// Reads an event stream piece by piece. A line break or a character split between pieces is carried over, invalid
// UTF-8 becomes U+FFFD, a leading byte order mark is dropped, and comments and unknown fields are skipped. One parser
// reads one connection.
class SseFrameParser {
 public:
  // A block that has not ended after this many bytes ends the stream.
  static constexpr std::size_t max_block = std::size_t{16} * 1024 * 1024;

  // The messages that `chunk` completes, in order; an error when the unfinished block grows over `max_block`.
  Result<std::vector<SseMessage>> push(std::string_view chunk);

 private:
  void take_line(std::string_view line, std::vector<SseMessage>& out);

  std::string line_;
  bool at_start_ = true;
  bool after_cr_ = false;
  std::size_t block_size_ = 0;
  // The block's data lines, joined by LF as they come: a block of many short lines costs what its bytes do.
  std::string data_;
  bool has_data_ = false;
  std::optional<std::string> id_;
  std::optional<std::string> event_;
  std::optional<std::uint32_t> retry_;
};

}  // namespace tarnwhisk::streaming
