// The edit records that the `patch` and `request` sections share: one JSON Patch operation, one regular-expression
// replacement, and the add/remove sets of headers and query parameters. Plain values, read and written by the record
// framework; nothing in them is checked until the section that holds them is compiled.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "error/error.h"
#include "json/value.h"
#include "record/fields.h"
#include "support/regex.h"
#include "support/string_map.h"
#include "types/patches.h"

namespace tarnwhisk::config {

// One operation of an RFC 6902 patch, as written: `op` and the pointers are free text until compiled. A null
// `value` is the same as none.
struct JsonPatchConfig {
  std::string op;
  std::string path;
  std::optional<json::Value> value;
  std::optional<std::string> from;

  bool operator==(const JsonPatchConfig&) const = default;

  // The compact JSON array of `operations`, members in the order op, path, value, from.
  static std::string to_json_bytes(const std::vector<JsonPatchConfig>& operations);
};

struct RegexReplaceConfig {
  std::string pattern;
  std::string replacement;

  bool operator==(const RegexReplaceConfig&) const = default;
};

// Names to set to a value, and names to remove, in the order given.
struct HeaderPatchesConfig {
  support::SortedMap<std::string> add;
  std::vector<std::string> remove;

  bool empty() const { return add.empty() && remove.empty(); }
  bool operator==(const HeaderPatchesConfig&) const = default;
};

struct QueryPatchesConfig {
  support::SortedMap<std::string> add;
  std::vector<std::string> remove;

  bool empty() const { return add.empty() && remove.empty(); }
  bool operator==(const QueryPatchesConfig&) const = default;
};

// The operations written by `to_json_bytes` and read back as an RFC 6902 document: each op one of the six names, its
// pointers well formed and the members it needs present. Fails with "Failed to parse JSON Patch operations: {}",
// placed in the compact text.
Result<std::vector<types::PatchOperation>> compile_json_patch(const std::vector<JsonPatchConfig>& operations);

struct CompiledReplacement {
  support::Regex regex;
  std::string replacement;
};

// Fails with "Invalid regex pattern '{}': {}".
Result<CompiledReplacement> compile_replacement(const RegexReplaceConfig& config);

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::JsonPatchConfig> {
  using R = config::JsonPatchConfig;
  static constexpr std::string_view name = "JsonPatchConfig";
  static constexpr bool short_arrays = false;
  static constexpr auto fields = std::tuple{
      field("op", &R::op).require(),
      field("path", &R::path).require(),
      field("value", &R::value),
      field("from", &R::from),
  };
};

template <>
struct Describe<config::RegexReplaceConfig> {
  using R = config::RegexReplaceConfig;
  static constexpr std::string_view name = "RegexReplaceConfig";
  static constexpr auto fields = std::tuple{
      field("pattern", &R::pattern).require(),
      field("replacement", &R::replacement).require(),
  };
};

template <typename R>
struct DescribeNameEdits {
  static constexpr auto fields = std::tuple{
      field("add", &R::add).skip_empty(),
      field("remove", &R::remove).skip_empty(),
  };
};

template <>
struct Describe<config::HeaderPatchesConfig> : DescribeNameEdits<config::HeaderPatchesConfig> {
  static constexpr std::string_view name = "HeaderPatchesConfig";
};

template <>
struct Describe<config::QueryPatchesConfig> : DescribeNameEdits<config::QueryPatchesConfig> {
  static constexpr std::string_view name = "QueryPatchesConfig";
};

}  // namespace tarnwhisk::record
