// A mock-like record that holds every section, so that tests read them as a collection file would: under their
// keys, with paths and positions.

#pragma once

#include <optional>
#include <string_view>
#include <tuple>

#include "config/patch_config.h"
#include "config/request_transform_config.h"
#include "config/response_config.h"
#include "config/streaming_config.h"
#include "record/record.h"
#include "support/string_map.h"

namespace tarnwhisk::config::testing {

struct Sections {
  std::optional<ResponseConfig> response;
  std::optional<support::SortedMap<ResponseConfig>> states;
  std::optional<PatchConfig> patch;
  std::optional<RequestTransformConfig> request;
  std::optional<SseConfig> sse;
  std::optional<WsConfig> ws;
  bool operator==(const Sections&) const = default;
};

}  // namespace tarnwhisk::config::testing

namespace tarnwhisk::record {

template <>
struct Describe<config::testing::Sections> {
  using R = config::testing::Sections;
  static constexpr std::string_view name = "Sections";
  static constexpr auto fields = std::tuple{
      field("response", &R::response).also("return"),
      field("states", &R::states),
      field("patch", &R::patch),
      field("request", &R::request),
      field("sse", &R::sse),
      field("ws", &R::ws),
  };
};

}  // namespace tarnwhisk::record
