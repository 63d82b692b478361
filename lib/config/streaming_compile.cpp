#include "config/streaming_compile.h"

#include <chrono>
#include <utility>

#include "config/duration.h"
#include "json/writer.h"
#include "net/ws_close_code.h"
#include "support/ascii.h"
#include "support/base64.h"
#include "support/match.h"
#include "support/text.h"

namespace tarnwhisk::config {
namespace {

using types::WsAction;
using types::WsMessageMatch;

// A JSON string as its characters, anything else as compact JSON.
std::string text_of(const json::Value& value) {
  if (const auto* text = value.if_string()) return std::string(*text);
  return json::to_string(value);
}

Result<std::string> decode_base64(std::string_view text) { return support::base64_decode(support::trim(text)); }

Result<WsAction> into_action(WsActionConfig&& config, bool has_upstream, TemplateHash template_hash) {
  return support::match(
      std::move(config.form),
      [&](const WsActionWord& word) -> Result<WsAction> {
        if (word.word == WsActionWord::Word::Echo) return WsAction{WsAction::Echo{}};
        if (!has_upstream) return fail("ws `forward` action requires `upstream` to be set");
        return WsAction{WsAction::Forward{}};
      },
      [](WsSendAction&& send) -> Result<WsAction> { return WsAction{WsAction::Send{text_of(send.send)}}; },
      [&](WsSendTemplateAction&& send) -> Result<WsAction> {
        const std::uint64_t hash = template_hash(send.send_template);
        return WsAction{WsAction::SendTemplate{hash, std::move(send.send_template)}};
      },
      [](WsSendBinaryAction&& send) -> Result<WsAction> {
        auto bytes = decode_base64(send.send_binary);
        if (!bytes) return fail("Invalid ws send_binary base64: {}", bytes.error().text());
        return WsAction{WsAction::SendBinary{*std::move(bytes)}};
      },
      [](WsDelayAction&& delay) -> Result<WsAction> {
        auto duration = parse_duration(delay.delay);
        if (!duration) return fail("Invalid ws delay: {}", duration.error().text());
        return WsAction{WsAction::Delay{duration->saturated()}};
      },
      [](WsCloseAction&& close) -> Result<WsAction> {
        if (close.close.code && (*close.close.code < 1000 || *close.close.code > 4999)) {
          return fail("Invalid ws close code {}: expected 1000..=4999", *close.close.code);
        }
        if (close.close.code && net::is_reserved_close_code(*close.close.code)) {
          return fail("Invalid WebSocket close code: {}", *close.close.code);
        }
        return WsAction{WsAction::Close{close.close.code, std::move(close.close.reason)}};
      });
}

Result<std::vector<WsAction>> into_actions(std::vector<WsActionConfig>&& configs, bool has_upstream,
                                           TemplateHash template_hash) {
  std::vector<WsAction> actions;
  actions.reserve(configs.size());
  for (WsActionConfig& config : configs)
    actions.push_back(TRY(into_action(std::move(config), has_upstream, template_hash)));
  return actions;
}

Result<WsMessageMatch> binary_match(std::string_view key, std::string_view text, bool prefix) {
  auto bytes = decode_base64(text);
  if (!bytes) return fail("Invalid ws {} base64: {}", key, bytes.error().text());
  return WsMessageMatch{WsMessageMatch::Binary{*std::move(bytes), prefix}};
}

Result<WsMessageMatch> into_match(WsMatchConfig&& config) {
  const int given = config.exact.has_value() + config.regex.has_value() + config.json_path.has_value() +
                    config.binary_base64.has_value() + config.binary_prefix_base64.has_value() + config.any.has_value();
  if (given != 1) {
    return fail(
        "ws message match needs exactly one of `exact`, `regex`, `json_path`, `binary_base64`, "
        "`binary_prefix_base64`, `any`");
  }
  if (config.equals && !config.json_path) return fail("ws message match `equals` requires `json_path`");
  if (config.exact) return WsMessageMatch{WsMessageMatch::Exact{std::move(*config.exact)}};
  if (config.regex) {
    auto regex = support::Regex::compile(*config.regex);
    if (!regex) return fail("Invalid ws message regex '{}': {}", *config.regex, regex.error().text());
    return WsMessageMatch{WsMessageMatch::Regex{*std::move(regex)}};
  }
  if (config.json_path) {
    return WsMessageMatch{WsMessageMatch::JsonPath{std::move(*config.json_path), std::move(config.equals)}};
  }
  if (config.binary_base64) return binary_match("binary_base64", *config.binary_base64, false);
  if (config.binary_prefix_base64) return binary_match("binary_prefix_base64", *config.binary_prefix_base64, true);
  // `any: false` is the one matcher key of a rule that never matches.
  if (*config.any) return WsMessageMatch{WsMessageMatch::Any{}};
  return WsMessageMatch{WsMessageMatch::Never{}};
}

Result<types::SseRepeat> into_repeat(const std::optional<SseRepeatConfig>& config) {
  using types::SseRepeat;
  if (!config) return SseRepeat{SseRepeat::Times{1}};
  return support::match(
      config->form,
      [](std::uint32_t count) -> Result<SseRepeat> { return SseRepeat{SseRepeat::Times{std::max(count, 1u)}}; },
      [](const std::string& text) -> Result<SseRepeat> {
        if (support::equals_ignore_case(text, "forever")) return SseRepeat{SseRepeat::Forever{}};
        return fail("Invalid sse.repeat '{}': expected an integer or \"forever\"", text);
      },
      [](bool forever) -> Result<SseRepeat> {
        if (forever) return SseRepeat{SseRepeat::Forever{}};
        return SseRepeat{SseRepeat::Times{1}};
      });
}

// A name or id with a line break would end its field early and let the rest forge fields of its own.
bool is_field_safe(const std::optional<std::string>& text, bool refuse_nul) {
  if (!text) return true;
  return text->find_first_of("\r\n") == std::string::npos && (!refuse_nul || text->find('\0') == std::string::npos);
}

Result<types::SseEvent> into_event(SseEventConfig&& config, TemplateHash template_hash) {
  if (auto* plain = std::get_if<std::string>(&config.form)) {
    return types::SseEvent{.data = {types::SseData::Text{std::move(*plain)}}};
  }
  SseEventFull& event = std::get<Listed<SseEventFull>>(config.form).record;
  types::SseEvent compiled{.event = std::move(event.event), .id = std::move(event.id), .retry_ms = event.retry};
  if (event.delay) {
    auto delay = parse_duration(*event.delay);
    if (!delay) return fail("Invalid sse event delay: {}", delay.error().text());
    compiled.delay = delay->saturated();
  }
  if (!is_field_safe(compiled.event, false) || !is_field_safe(compiled.id, true)) {
    return fail("sse event `event` and `id` cannot contain line breaks or NUL");
  }
  if (event.data && event.data_template) return fail("sse event cannot set both `data` and `data_template`");
  if (event.data) {
    compiled.data.data = types::SseData::Text{text_of(*event.data)};
  } else if (event.data_template) {
    const std::uint64_t hash = template_hash(*event.data_template);
    compiled.data.data = types::SseData::Template{std::move(*event.data_template), hash};
  } else if (event.retry) {
    compiled.data.data = types::SseData::Text{};
  } else {
    return fail("sse event needs `data`, `data_template`, or `retry`");
  }
  return compiled;
}

Result<types::SseScript> relay(SseConfig&& config) {
  if (!config.upstream->starts_with("http://") && !config.upstream->starts_with("https://")) {
    return fail("sse.upstream must be an http:// or https:// URL, got '{}'", *config.upstream);
  }
  if (!config.events.empty() || config.retry || config.keep_alive || config.repeat || config.close_after) {
    return fail(
        "sse.upstream relays the real stream and cannot combine with events/retry/keep_alive/repeat/close_after");
  }
  return types::SseScript{.upstream = std::move(config.upstream)};
}

}  // namespace

Result<types::WsScript> into_script(WsConfig&& config, TemplateHash template_hash) {
  if (config.upstream && !config.upstream->starts_with("ws://") && !config.upstream->starts_with("wss://")) {
    return fail("ws.upstream must be a ws:// or wss:// URL, got '{}'", *config.upstream);
  }
  const bool has_upstream = config.upstream.has_value();
  types::WsScript script{.on_connect = TRY(into_actions(std::move(config.on_connect), has_upstream, template_hash)),
                         .subprotocol = std::move(config.subprotocol),
                         .upstream = std::move(config.upstream),
                         .echo = config.echo.value_or(false)};
  script.on_message.reserve(config.on_message.size());
  for (WsRuleConfig& rule : config.on_message) {
    WsMessageMatch match = TRY(into_match(std::move(rule.match)));
    std::vector<WsAction> actions = TRY(into_actions(std::move(rule.actions), has_upstream, template_hash));
    if (actions.empty()) return fail("ws on_message rule needs at least one action");
    script.on_message.push_back({std::move(actions), std::move(match)});
  }
  return script;
}

Result<types::SseScript> into_script(SseConfig&& config, TemplateHash template_hash) {
  if (config.upstream) return relay(std::move(config));
  if (config.events.empty()) return fail("sse: requires at least one event (or an `upstream` URL)");
  types::SseScript script{.retry_ms = config.retry, .close_after = config.close_after.value_or(true)};
  if (config.keep_alive) {
    auto interval = parse_duration(*config.keep_alive);
    if (!interval) return fail("Invalid sse.keep_alive: {}", interval.error().text());
    // A zero interval would spin: it acts as the shortest one.
    script.keep_alive = std::max(interval->saturated(), std::chrono::nanoseconds(std::chrono::milliseconds(1)));
  }
  script.repeat = TRY(into_repeat(config.repeat));
  script.events.reserve(config.events.size());
  for (SseEventConfig& event : config.events) script.events.push_back(TRY(into_event(std::move(event), template_hash)));
  return script;
}

}  // namespace tarnwhisk::config
