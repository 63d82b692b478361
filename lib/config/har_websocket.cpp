#include "config/har_websocket.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

#include "config/duration.h"
#include "config/har_loader.h"
#include "json/scanner.h"
#include "support/ascii.h"
#include "support/string_map.h"

namespace tarnwhisk::config {
namespace {

// Whole milliseconds, rounded; negative gaps count as none and endless ones as the longest delay.
std::uint64_t gap_milliseconds(double from, double to) { return delay_milliseconds(std::round((to - from) * 1000.0)); }

WsActionConfig frame_action(const HarWsFrame& frame) {
  if (frame.binary) return {.form = WsSendBinaryAction{.send_binary = frame.data}};
  return {.form = WsSendAction{.send = json::Value(frame.data)}};
}

void append_delay(std::vector<WsActionConfig>& actions, std::uint64_t milliseconds) {
  if (milliseconds != 0) actions.push_back({.form = WsDelayAction{.delay = fmt::format("{}ms", milliseconds)}});
}

struct Exchange {
  const HarWsFrame* send;
  std::vector<const HarWsFrame*> replies;
};

// Sends with equal keys are the same message.
std::string send_key(const HarWsFrame& frame) { return (frame.binary ? "b" : "t") + frame.data; }

bool same_frame(const HarWsFrame& one, const HarWsFrame& other) {
  return one.binary == other.binary && one.data == other.data;
}

bool same_replies(const Exchange& one, const Exchange& other) {
  return std::ranges::equal(one.replies, other.replies,
                            [](const HarWsFrame* a, const HarWsFrame* b) { return same_frame(*a, *b); });
}

WsConfig replay_all(const std::vector<HarWsFrame>& frames) {
  std::vector<HarWsFrame> received;
  std::ranges::copy_if(frames, std::back_inserter(received), [](const HarWsFrame& frame) { return !frame.sent; });
  return {.on_connect = replay_actions(received)};
}

WsRuleConfig rule_for(const Exchange& exchange) {
  WsRuleConfig rule;
  if (exchange.send->binary) {
    rule.match.binary_base64 = exchange.send->data;
  } else {
    rule.match.exact = exchange.send->data;
  }
  double previous = exchange.send->time;
  for (const HarWsFrame* reply : exchange.replies) {
    append_delay(rule.actions, gap_milliseconds(previous, reply->time));
    rule.actions.push_back(frame_action(*reply));
    previous = reply->time;
  }
  return rule;
}

// The recording as the WebSocket pass reads it, straight from the text: each entry's `request.url` and its
// `_webSocketMessages`, every other member checked for syntax only. A member of another shape than the pass wants
// counts as absent, as does one that the JSON reader would refuse though it is well formed; a repeated member keeps
// its last value.
struct RecordedSocket {
  std::string url;
  std::vector<HarWsFrame> frames;  // Sends and receives only, in recorded order.
};

// Calls `member(key)` for each member of the object that is next, which must read the member's value; anything but
// an object is stepped over, as is a member whose name holds half a surrogate pair. The key lasts until the next
// string is read.
template <typename Member>
Result<> for_each_member(json::Scanner& scanner, Member&& member) {
  if (TRY(scanner.peek_value()) != '{') return scanner.skip_value();
  TRY(scanner.enter());
  while (TRY(scanner.next_member())) {
    const auto key = TRY(scanner.read_whole_string());
    TRY(scanner.read_colon());
    TRY(key ? member(*key) : scanner.skip_value());
  }
  return scanner.leave_object();
}

// Calls `element()` for each element of the array that is next; anything but an array is stepped over. Says whether
// it was an array.
template <typename Element>
Result<bool> for_each_element(json::Scanner& scanner, Element&& element) {
  if (TRY(scanner.peek_value()) != '[') {
    TRY(scanner.skip_value());
    return false;
  }
  TRY(scanner.enter());
  while (TRY(scanner.next_element())) TRY(element());
  TRY(scanner.leave_array());
  return true;
}

// A scalar as it stands; as null an array, an object, a number that no double holds and a string with half a
// surrogate pair, which only the syntax check of a skip lets pass.
Result<json::Value> read_scalar(json::Scanner& scanner) {
  const char first = TRY(scanner.peek_value());
  if (first == '{' || first == '[') {
    TRY(scanner.skip_value());
    return json::Value();
  }
  if (first == '"') {
    const auto text = TRY(scanner.read_whole_string());
    return text ? json::Value(*text) : json::Value();
  }
  if (first == '-' || support::is_ascii_digit(first)) return TRY(scanner.read_finite_number()).value_or(json::Value());
  return scanner.read_value();
}

Result<std::optional<HarWsFrame>> read_frame(json::Scanner& scanner) {
  json::Value type;
  json::Value time;
  json::Value opcode;
  json::Value data;
  TRY(for_each_member(scanner, [&](std::string_view key) -> Result<> {
    json::Value* wanted = key == "type"     ? &type
                          : key == "time"   ? &time
                          : key == "opcode" ? &opcode
                          : key == "data"   ? &data
                                            : nullptr;
    if (!wanted) return scanner.skip_value();
    *wanted = TRY(read_scalar(scanner));
    return {};
  }));
  const auto kind = json::as_string(type);
  if (kind != "send" && kind != "receive") return std::nullopt;
  return HarWsFrame{
      .sent = kind == "send",
      .time = json::as_f64(time).value_or(0.0),
      .data = std::string(json::as_string(data).value_or("")),
      .binary = !opcode.is_double() && json::as_i64(opcode) == 2,
  };
}

// The frames of `_webSocketMessages`; none when it is no array.
Result<std::optional<std::vector<HarWsFrame>>> read_frames(json::Scanner& scanner) {
  std::vector<HarWsFrame> frames;
  const bool array = TRY(for_each_element(scanner, [&]() -> Result<> {
    if (auto frame = TRY(read_frame(scanner))) frames.push_back(*std::move(frame));
    return {};
  }));
  if (!array) return std::nullopt;
  return frames;
}

Result<std::optional<std::string>> read_request_url(json::Scanner& scanner) {
  std::optional<std::string> url;
  TRY(for_each_member(scanner, [&](std::string_view key) -> Result<> {
    if (key != "url") return scanner.skip_value();
    const json::Value value = TRY(read_scalar(scanner));
    url = json::as_string(value).transform([](std::string_view text) { return std::string(text); });
    return {};
  }));
  return url;
}

// The entries of `log.entries` that recorded a URL and messages.
Result<std::vector<RecordedSocket>> read_sockets(std::string_view text) {
  json::Scanner scanner(text);
  std::vector<RecordedSocket> sockets;
  auto read_entry = [&]() -> Result<> {
    std::optional<std::string> url;
    std::optional<std::vector<HarWsFrame>> frames;
    TRY(for_each_member(scanner, [&](std::string_view key) -> Result<> {
      if (key == "request") {
        url = TRY(read_request_url(scanner));
      } else if (key == "_webSocketMessages") {
        frames = TRY(read_frames(scanner));
      } else {
        TRY(scanner.skip_value());
      }
      return {};
    }));
    if (url && frames) sockets.push_back({.url = *std::move(url), .frames = *std::move(frames)});
    return {};
  };
  auto read_log = [&]() -> Result<> {
    return for_each_member(scanner, [&](std::string_view key) -> Result<> {
      if (key != "entries") return scanner.skip_value();
      sockets.clear();
      TRY(for_each_element(scanner, read_entry));
      return {};
    });
  };
  TRY(for_each_member(scanner, [&](std::string_view key) -> Result<> {
    if (key != "log") return scanner.skip_value();
    sockets.clear();
    return read_log();
  }));
  TRY(scanner.finish());
  return sockets;
}

// Stable: equal times keep their recorded order, which the position breaks.
std::vector<HarWsFrame> in_time_order(std::vector<HarWsFrame> frames) {
  std::vector<std::size_t> order(frames.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    const auto by_time = std::strong_order(frames[a].time, frames[b].time);
    return by_time != 0 ? by_time < 0 : a < b;
  });
  std::vector<HarWsFrame> sorted;
  sorted.reserve(frames.size());
  for (const std::size_t at : order) sorted.push_back(std::move(frames[at]));
  return sorted;
}

}  // namespace

std::vector<WsActionConfig> replay_actions(const std::vector<HarWsFrame>& frames) {
  std::vector<WsActionConfig> actions;
  for (std::size_t at = 0; at < frames.size(); ++at) {
    if (at > 0) append_delay(actions, gap_milliseconds(frames[at - 1].time, frames[at].time));
    actions.push_back(frame_action(frames[at]));
  }
  return actions;
}

WsConfig build_ws_config(const std::vector<HarWsFrame>& frames) {
  const auto first_send = std::ranges::find_if(frames, &HarWsFrame::sent);
  if (first_send == frames.end()) return replay_all(frames);

  std::vector<Exchange> exchanges;
  for (auto frame = first_send; frame != frames.end(); ++frame) {
    if (frame->sent) {
      exchanges.push_back({.send = &*frame, .replies = {}});
    } else {
      exchanges.back().replies.push_back(&*frame);
    }
  }
  // Each send is compared with its first exchange: sends answered alike there are answered alike everywhere.
  support::StringMap<const Exchange*> first_of_send;
  for (const Exchange& exchange : exchanges) {
    const auto [first, inserted] = first_of_send.try_emplace(send_key(*exchange.send), &exchange);
    if (!inserted && !same_replies(*first->second, exchange)) return replay_all(frames);
  }

  WsConfig config{.on_connect = replay_actions(std::vector<HarWsFrame>(frames.begin(), first_send))};
  for (const Exchange& exchange : exchanges) {
    if (!exchange.replies.empty() && first_of_send.at(send_key(*exchange.send)) == &exchange) {
      config.on_message.push_back(rule_for(exchange));
    }
  }
  return config;
}

Result<std::vector<MockConfig>> HarLoader::convert_websocket_entries(std::string_view text) const {
  std::vector<MockConfig> mocks;
  // A key may spell its letters as escapes; a text without either holds no messages.
  if (!text.contains("_webSocketMessages") && !text.contains("\\u")) return mocks;
  for (RecordedSocket& socket : TRY(read_sockets(text))) {
    std::optional<UrlMatch> match = url_match(socket.url);
    if (!match || socket.frames.empty()) continue;
    MockConfig mock;
    mock.id = types::SharedText(fmt::format("har-ws-{}", mocks.size() + 1));
    mock.match = MatchConfig{.methods = {"GET"}, .urls = {"exact:" + std::move(*match).into_request_line()}};
    mock.ws = build_ws_config(in_time_order(std::move(socket.frames)));
    mocks.push_back(std::move(mock));
  }
  return mocks;
}

}  // namespace tarnwhisk::config
