// The `ws` and `sse` sections of a mock as written, read and written by the record framework. Only the kinds of the
// values are checked here; compiling a section into the script that the streaming runtime plays checks the rest
// (streaming_compile.h).

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "json/value.h"
#include "record/fields.h"

namespace tarnwhisk::config {

// A record that a one-of also takes as the list of its values, in declared order.
template <typename R>
struct Listed {
  R record;
  bool operator==(const Listed&) const = default;
};

// "echo" or "forward", also as a one-entry map holding the word, or its place (0 or 1), with a null value.
struct WsActionWord {
  enum class Word : std::uint8_t { Echo, Forward };
  Word word = Word::Echo;
  bool operator==(const WsActionWord&) const = default;
};

struct WsCloseConfig {
  std::optional<std::uint16_t> code;
  std::optional<std::string> reason;
  bool operator==(const WsCloseConfig&) const = default;
};

struct WsSendAction {
  json::Value send;  // Null is sent as the text "null".
  bool operator==(const WsSendAction&) const = default;
};
struct WsSendTemplateAction {
  std::string send_template;
  bool operator==(const WsSendTemplateAction&) const = default;
};
struct WsSendBinaryAction {
  std::string send_binary;
  bool operator==(const WsSendBinaryAction&) const = default;
};
struct WsDelayAction {
  std::string delay;
  bool operator==(const WsDelayAction&) const = default;
};
struct WsCloseAction {
  WsCloseConfig close;
  bool operator==(const WsCloseAction&) const = default;
};

// The first form that fits, in this order; of a map with several action keys the earliest form wins.
struct WsActionConfig {
  std::variant<WsActionWord, WsSendAction, WsSendTemplateAction, WsSendBinaryAction, WsDelayAction, WsCloseAction> form;
  bool operator==(const WsActionConfig&) const = default;
};

struct WsMatchConfig {
  std::optional<std::string> exact;
  std::optional<std::string> regex;
  std::optional<std::string> json_path;
  std::optional<json::Value> equals;
  std::optional<std::string> binary_base64;
  std::optional<std::string> binary_prefix_base64;
  std::optional<bool> any;  // False is present: it counts as the one matcher key and never matches.
  bool operator==(const WsMatchConfig&) const = default;
};

struct WsRuleConfig {
  WsMatchConfig match;
  std::vector<WsActionConfig> actions;
  bool operator==(const WsRuleConfig&) const = default;
};

struct WsConfig {
  std::optional<std::string> subprotocol;
  std::optional<bool> echo;
  std::optional<std::string> upstream;
  std::vector<WsActionConfig> on_connect;
  std::vector<WsRuleConfig> on_message;
  bool operator==(const WsConfig&) const = default;
};

// A count, a text ("forever" in any letter case) or a boolean.
struct SseRepeatConfig {
  std::variant<std::uint32_t, std::string, bool> form;
  bool operator==(const SseRepeatConfig&) const = default;
};

struct SseEventFull {
  std::optional<std::string> event;
  std::optional<std::string> id;
  std::optional<std::uint32_t> retry;
  std::optional<std::string> delay;
  std::optional<json::Value> data;  // Null is no data.
  std::optional<std::string> data_template;
  bool operator==(const SseEventFull&) const = default;
};

// A text, the event's data alone; or the event's fields, as a map or a list.
struct SseEventConfig {
  std::variant<std::string, Listed<SseEventFull>> form;
  bool operator==(const SseEventConfig&) const = default;
};

struct SseConfig {
  std::optional<std::uint32_t> retry;
  std::optional<std::string> keep_alive;
  std::optional<SseRepeatConfig> repeat;
  std::optional<bool> close_after;  // Absent: true.
  std::optional<std::string> upstream;
  std::vector<SseEventConfig> events;
  bool operator==(const SseConfig&) const = default;
};

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <typename R>
struct Describe<config::Listed<R>> {
  using Via = R;
  static Result<config::Listed<R>> from(R&& record) { return config::Listed<R>{std::move(record)}; }
  static R to(const config::Listed<R>& listed) { return listed.record; }
};

class Source;
template <typename T>
struct Kind;

// Read from the buffered value, where a YAML key 0 or 1 names the word by its place.
template <>
struct Kind<config::WsActionWord> {
  static Result<> read(Source& source, config::WsActionWord& word);
  static json::Value write(const config::WsActionWord& word);
};

template <>
struct Describe<config::WsCloseConfig> {
  using R = config::WsCloseConfig;
  static constexpr std::string_view name = "WsCloseConfig";
  static constexpr auto fields = std::tuple{field("code", &R::code), field("reason", &R::reason)};
};

template <>
struct Describe<config::WsSendAction> {
  static constexpr std::string_view name = "WsSendAction";
  static constexpr auto fields = std::tuple{field("send", &config::WsSendAction::send).require()};
};
template <>
struct Describe<config::WsSendTemplateAction> {
  static constexpr std::string_view name = "WsSendTemplateAction";
  static constexpr auto fields =
      std::tuple{field("send_template", &config::WsSendTemplateAction::send_template).require()};
};
template <>
struct Describe<config::WsSendBinaryAction> {
  static constexpr std::string_view name = "WsSendBinaryAction";
  static constexpr auto fields = std::tuple{field("send_binary", &config::WsSendBinaryAction::send_binary).require()};
};
template <>
struct Describe<config::WsDelayAction> {
  static constexpr std::string_view name = "WsDelayAction";
  static constexpr auto fields = std::tuple{field("delay", &config::WsDelayAction::delay).require()};
};
template <>
struct Describe<config::WsCloseAction> {
  static constexpr std::string_view name = "WsCloseAction";
  static constexpr auto fields = std::tuple{field("close", &config::WsCloseAction::close).require()};
};

template <>
struct Describe<config::WsActionConfig> {
  static constexpr std::string_view name = "WsActionConfig";
  static constexpr auto forms = &config::WsActionConfig::form;
};

template <>
struct Describe<config::WsMatchConfig> {
  using R = config::WsMatchConfig;
  static constexpr std::string_view name = "WsMatchConfig";
  static constexpr auto fields = std::tuple{
      field("exact", &R::exact),
      field("regex", &R::regex),
      field("json_path", &R::json_path),
      field("equals", &R::equals),
      field("binary_base64", &R::binary_base64),
      field("binary_prefix_base64", &R::binary_prefix_base64),
      field("any", &R::any),
  };
};

template <>
struct Describe<config::WsRuleConfig> {
  using R = config::WsRuleConfig;
  static constexpr std::string_view name = "WsRuleConfig";
  static constexpr auto fields = std::tuple{
      field("match", &R::match).require(),
      field("actions", &R::actions).require(),
  };
};

template <>
struct Describe<config::WsConfig> {
  using R = config::WsConfig;
  static constexpr std::string_view name = "WsConfig";
  static constexpr bool null_tag_needs_word = true;
  static constexpr auto fields = std::tuple{
      field("subprotocol", &R::subprotocol),
      field("echo", &R::echo),
      field("upstream", &R::upstream),
      field("on_connect", &R::on_connect).skip_empty(),
      field("on_message", &R::on_message).skip_empty(),
  };
};

template <>
struct Describe<config::SseRepeatConfig> {
  static constexpr std::string_view name = "SseRepeatConfig";
  static constexpr auto forms = &config::SseRepeatConfig::form;
};

template <>
struct Describe<config::SseEventFull> {
  using R = config::SseEventFull;
  static constexpr std::string_view name = "SseEventFull";
  static constexpr auto fields = std::tuple{
      field("event", &R::event), field("id", &R::id),     field("retry", &R::retry),
      field("delay", &R::delay), field("data", &R::data), field("data_template", &R::data_template),
  };
};

template <>
struct Describe<config::SseEventConfig> {
  static constexpr std::string_view name = "SseEventConfig";
  static constexpr auto forms = &config::SseEventConfig::form;
};

template <>
struct Describe<config::SseConfig> {
  using R = config::SseConfig;
  static constexpr std::string_view name = "SseConfig";
  static constexpr bool null_tag_needs_word = true;
  static constexpr auto fields = std::tuple{
      field("retry", &R::retry),       field("keep_alive", &R::keep_alive),
      field("repeat", &R::repeat),     field("close_after", &R::close_after),
      field("upstream", &R::upstream), field("events", &R::events).skip_empty(),
  };
};

}  // namespace tarnwhisk::record
