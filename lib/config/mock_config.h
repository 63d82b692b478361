// One mock as written in a collection file or handed over from JavaScript. Plain data: reading checks the shape of
// each value, and compilation (mock_compilation.h) checks how the sections fit together.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "config/match_config.h"
#include "config/match_reading.h"
#include "config/patch_config.h"
#include "config/request_transform_config.h"
#include "config/response_config.h"
#include "config/serve_config.h"
#include "config/streaming_config.h"
#include "json/value.h"
#include "record/fields.h"
#include "support/string_map.h"
#include "types/shared_text.h"

namespace tarnwhisk::config {

struct MockConfig {
  types::SharedText id;
  std::optional<std::string> description;
  std::uint32_t priority = 100;
  bool enabled = true;
  std::optional<types::SharedText> scope;
  std::optional<json::Object> vars;  // Over the collection's, which are over the registry's.
  std::optional<MatchConfig> match;
  std::optional<RequestTransformConfig> request;
  std::optional<ResponseConfig> response;
  std::optional<PatchConfig> patch;
  std::optional<std::string> delay;  // A duration, parsed at compilation.
  bool once = false;
  std::optional<bool> network_error;
  std::optional<SseConfig> sse;
  std::optional<WsConfig> ws;
  std::optional<ServeConfig> serve;
  std::optional<WhenConfig> when;
  std::optional<support::SortedMap<ResponseConfig>> states;  // The response in each state of `when`'s machine.
  std::optional<FireConfig> fire;
  bool operator==(const MockConfig&) const = default;
};

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

// Ids and scopes are shared by every copy of a mock and every compiled definition.
template <>
struct Describe<types::SharedText> {
  using Via = std::string;
  static Result<types::SharedText> from(std::string&& text) { return types::SharedText(std::move(text)); }
  static std::string to(const types::SharedText& text) { return text.str(); }
};

template <>
struct Describe<config::MockConfig> {
  using M = config::MockConfig;
  static constexpr std::string_view name = "MockConfig";
  static constexpr auto fields = std::tuple{
      field("id", &M::id).require(),
      field("description", &M::description),
      field("priority", &M::priority).skip_default(),
      field("enabled", &M::enabled).skip_default(),
      field("scope", &M::scope),
      field("vars", &M::vars),
      field("match", &M::match),
      field("request", &M::request),
      field("response", &M::response).also("return"),
      field("patch", &M::patch),
      field("delay", &M::delay),
      field("once", &M::once).skip_default(),
      field("network_error", &M::network_error),
      field("sse", &M::sse),
      field("ws", &M::ws),
      field("serve", &M::serve),
      field("when", &M::when),
      field("states", &M::states),
      field("fire", &M::fire),
  };
};

}  // namespace tarnwhisk::record
