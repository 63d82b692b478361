// The `request` section of a mock: how a request relayed to the upstream is delayed, timed, redirected and edited.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "config/edit_records.h"
#include "json/value.h"
#include "record/fields.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

// Edits of a request's JSON body.
struct BodyPatchesConfig {
  support::SortedMap<json::Value> jsonpath;
  std::vector<RegexReplaceConfig> regex;
  std::vector<JsonPatchConfig> operations;

  bool empty() const { return jsonpath.empty() && regex.empty() && operations.empty(); }
  bool operator==(const BodyPatchesConfig&) const = default;
};

struct RequestTransformConfig {
  std::optional<std::string> delay;
  std::optional<std::string> timeout;
  std::optional<std::string> forward_to;
  std::optional<std::string> rewrite_path;
  HeaderPatchesConfig headers;
  QueryPatchesConfig query;
  BodyPatchesConfig body;

  // Whether the section asks for anything: a text given (even empty), or an edit with an entry. A section that does
  // not is treated as absent.
  bool is_effective() const;
  bool operator==(const RequestTransformConfig&) const = default;
};

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::BodyPatchesConfig> {
  using R = config::BodyPatchesConfig;
  static constexpr std::string_view name = "BodyPatchesConfig";
  static constexpr auto fields = std::tuple{
      field("jsonpath", &R::jsonpath).skip_empty(),
      field("regex", &R::regex).skip_empty(),
      field("operations", &R::operations).skip_empty(),
  };
};

template <>
struct Describe<config::RequestTransformConfig> {
  using R = config::RequestTransformConfig;
  static constexpr std::string_view name = "RequestTransformConfig";
  static constexpr auto fields = std::tuple{
      field("delay", &R::delay),
      field("timeout", &R::timeout),
      field("forward_to", &R::forward_to).also("forwardTo"),
      field("rewrite_path", &R::rewrite_path).also("rewritePath"),
      field("headers", &R::headers).skip_empty(),
      field("query", &R::query).skip_empty(),
      field("body", &R::body).skip_empty(),
  };
};

}  // namespace tarnwhisk::record
