#include "config/har_websocket.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>

#include "config/har_loader.h"
#include "json/reader.h"
#include "support/string_map.h"

namespace tarnwhisk::config {
namespace {

// Whole milliseconds, rounded; negative gaps count as none and endless ones saturate.
std::uint64_t gap_milliseconds(double from, double to) {
  const double milliseconds = std::round((to - from) * 1000.0);
  if (!(milliseconds > 0)) return 0;
  constexpr auto kLargest = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  if (milliseconds >= kLargest) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(milliseconds);
}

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

}  // namespace

std::vector<HarWsFrame> parse_ws_messages(const json::Array& messages) {
  std::vector<HarWsFrame> frames;
  for (const json::Value& message : messages) {
    const auto type = json::as_string(json::find(message, "type"));
    if (type != "send" && type != "receive") continue;
    const json::Value* opcode = json::find(message, "opcode");
    frames.push_back({
        .sent = type == "send",
        .time = json::as_f64(json::find(message, "time")).value_or(0.0),
        .data = std::string(json::as_string(json::find(message, "data")).value_or("")),
        .binary = opcode && !opcode->is_double() && json::as_i64(*opcode) == 2,
    });
  }
  // Stable: equal times keep their recorded order, which the position breaks.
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
  const json::Value root = TRY(json::parse(text));
  const json::Array* entries = json::as_array(json::find(json::find(&root, "log"), "entries"));
  std::vector<MockConfig> mocks;
  if (!entries) return mocks;
  for (const json::Value& entry : *entries) {
    const json::Array* messages = json::as_array(json::find(entry, "_webSocketMessages"));
    const auto url = json::as_string(json::find(json::find(entry, "request"), "url"));
    if (!messages || !url) continue;
    std::optional<UrlMatch> match = url_match(*url);
    if (!match) continue;
    const std::vector<HarWsFrame> frames = parse_ws_messages(*messages);
    if (frames.empty()) continue;
    MockConfig mock;
    mock.id = types::SharedText(fmt::format("har-ws-{}", mocks.size() + 1));
    mock.match = MatchConfig{.methods = {"GET"}, .urls = {"exact:" + std::move(*match).into_request_line()}};
    mock.ws = build_ws_config(frames);
    mocks.push_back(std::move(mock));
  }
  return mocks;
}

}  // namespace tarnwhisk::config
