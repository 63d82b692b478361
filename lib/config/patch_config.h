// The `patch` section of a mock: edits of an answer relayed from the upstream, and their compilation into the steps
// that the response generator carries in its passthrough mode.

#pragma once

#include <string_view>
#include <tuple>
#include <vector>

#include "config/edit_records.h"
#include "json/value.h"
#include "record/fields.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

struct PatchConfig {
  std::vector<JsonPatchConfig> operations;
  support::SortedMap<json::Value> jsonpath;
  std::vector<RegexReplaceConfig> regex;
  HeaderPatchesConfig headers;

  bool empty() const { return operations.empty() && jsonpath.empty() && regex.empty() && headers.empty(); }
  bool operator==(const PatchConfig&) const = default;
};

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::PatchConfig> {
  using R = config::PatchConfig;
  static constexpr std::string_view name = "ResponsePatchesConfig";
  static constexpr auto fields = std::tuple{
      field("operations", &R::operations).skip_empty(),
      field("jsonpath", &R::jsonpath).skip_empty(),
      field("regex", &R::regex).skip_empty(),
      field("headers", &R::headers).skip_empty(),
  };
};

}  // namespace tarnwhisk::record
