/*
 * Writes server-sent events in two spellings and reads them back from arbitrary pieces of a
 * stream. Both encoders split data into lines, write a field for each and close the event with an
 * empty line. The parser's `push` gathers bytes into `line_` until a break, and `take_line` adds
 * each whole line to the current block, which an empty line turns into a message. Line, block and
 * break state persist between pushes, so pieces must arrive in order.
 */
#include "streaming/sse_frame.h"

#include <charconv>
#include <utility>

#include "support/unicode.h"

namespace tarnwhisk::streaming {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Calls `line` for each line of `text`, split at CR LF, a lone CR and LF; a final break gives a last empty line.
template <typename F>
void for_each_line(std::string_view text, F&& line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    line(text.substr(start, i - start));
    // CR LF counts as one break: "a\r\nb" gives "a" and "b", with no empty line between.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  line(text.substr(start));
}

// Readers drop one space after the colon; without a space of our own, a value's own first space needs one more.
void append_field(std::string& out, std::string_view name, std::string_view value) {
  out.append(name);
  out.push_back(':');
  if (value.starts_with(' ')) out.push_back(' ');
  out.append(value);
  out.push_back('\n');
}

// The whole value must be a number that fits 32 bits: "3000" and "+3000" give 3000, while "3s",
// "-1" and "4294967296" give none.
std::optional<std::uint32_t> parse_retry(std::string_view value) {
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint32_t parsed = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return parsed;
}

}  // namespace

std::string encode_frame(const SseMessage& message) {
  std::string out;
  if (message.id) append_field(out, "id", *message.id);
  if (message.event) append_field(out, "event", *message.event);
  if (message.retry) append_field(out, "retry", std::to_string(*message.retry));
  // Any other message with empty data still gets a bare "data:" line. Without it a message with
  // only an event name would be lost on a reader like the one below, which emits no block that has
  // just a name.
  const bool retry_only = message.retry && !message.id && !message.event && message.data.empty();
  if (!retry_only) for_each_line(message.data, [&](std::string_view line) { append_field(out, "data", line); });
  out.push_back('\n');
  return out;
}

std::string encode_scripted_event(const std::optional<std::string>& event, const std::optional<std::string>& id,
                                  std::optional<std::uint32_t> retry, std::string_view data) {
  std::string out;
  if (event) out.append("event: ").append(*event).push_back('\n');
  if (id) out.append("id: ").append(*id).push_back('\n');
  if (retry) out.append("retry: ").append(std::to_string(*retry)).push_back('\n');
  if (!data.empty()) {
    for_each_line(data, [&](std::string_view line) { out.append("data: ").append(line).push_back('\n'); });
  }
  out.push_back('\n');
  return out;
}

Result<std::vector<SseMessage>> SseFrameParser::push(std::string_view chunk) {
  std::vector<SseMessage> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const char c = chunk[i];
    if (c != '\r' && c != '\n') continue;
    // A CR that ended the last piece has already closed its line. If this piece opens with LF,
    // that is the second half of the same break; taken as a line of its own it would be empty and
    // end the block too early.
    const bool continues_cr = c == '\n' && i == 0 && after_cr_ && line_.empty();
    after_cr_ = false;
    if (!continues_cr) {
      line_.append(chunk.substr(start, i - start));
      take_line(line_, out);
      line_.clear();
    }
    if (c == '\r') {
      if (i + 1 < chunk.size()) {
        if (chunk[i + 1] == '\n') ++i;
      } else {
        after_cr_ = true;
      }
    }
    start = i + 1;
  }
  if (start < chunk.size()) after_cr_ = false;
  line_.append(chunk.substr(start));
  // Measured once the piece is used up, so it limits the block still open, not those finished
  // within the piece.
  if (block_size_ + line_.size() > max_block) return fail("event stream block over {} bytes", max_block);
  return out;
}

void SseFrameParser::take_line(std::string_view raw, std::vector<SseMessage>& out) {
  // A stream may begin with a byte order mark, which is no part of its first field.
  if (std::exchange(at_start_, false) && raw.starts_with(kByteOrderMark)) raw.remove_prefix(kByteOrderMark.size());
  if (raw.empty()) {
    if (has_data_ || id_ || retry_) {
      out.push_back({.data = std::move(data_), .id = std::move(id_), .event = std::move(event_), .retry = retry_});
    }
    data_.clear();
    has_data_ = false;
    id_.reset();
    event_.reset();
    retry_.reset();
    block_size_ = 0;
    return;
  }
  // The extra byte stands for the line break. Comment lines count too, so a block made of nothing
  // else still meets the limit.
  block_size_ += raw.size() + 1;
  if (raw.front() == ':') return;
  // Repaired only now that the line is whole: a character split between two pieces has been joined
  // again.
  const std::string line = support::to_valid_utf8(raw);
  const std::size_t colon = line.find(':');
  // Without a colon the whole line is the name and the value stays empty.
  const std::string_view name = std::string_view(line).substr(0, colon);
  std::string_view value;
  if (colon != std::string::npos) {
    value = std::string_view(line).substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
  }
  if (name == "data") {
    // The flag, not `data_.empty()`, tells whether a line came before: "data:" then "data:b" must
    // give "\nb".
    if (std::exchange(has_data_, true)) data_.push_back('\n');
    data_.append(value);
  } else if (name == "id") {
    id_ = std::string(value);
  } else if (name == "event") {
    event_ = std::string(value);
  } else if (name == "retry") {
    retry_ = parse_retry(value);
  }
}

}  // namespace tarnwhisk::streaming
