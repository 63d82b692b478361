// The `world` section of a collection: the schemas, seed and counts of the simulated data world, and the user's value
// rules and lifecycle machines for its fields. Plain data; the loader and compilation give it meaning.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "config/machine_config.h"
#include "json/value.h"
#include "record/fields.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

// Bounds of a generated number, as written: neither is checked against the other.
struct NumberRange {
  std::optional<double> min;
  std::optional<double> max;
  bool operator==(const NumberRange&) const = default;
};

// The map forms of a value rule, each a one-key map named by its form.
struct FieldRule {
  enum Form : std::uint8_t { Int, Float, OneOf, Constant, Pattern };
  std::variant<NumberRange, NumberRange, std::vector<std::string>, json::Value, std::string> form;
  bool operator==(const FieldRule&) const = default;
};

// A value rule for an entity field or a scalar type: a generator name or template text, or a `FieldRule`.
struct FieldOverride {
  std::variant<std::string, FieldRule> form;
  bool operator==(const FieldOverride&) const = default;
};

// The lifecycle of a field: a declared machine's name, or an inline list of states.
struct StatesConfig {
  std::variant<std::string, std::vector<StateConfig>> form;
  bool operator==(const StatesConfig&) const = default;
};

struct WorldConfig {
  std::vector<std::string> schemas;
  std::optional<std::uint64_t> seed;
  std::optional<record::Usize> count;
  std::optional<double> scale;
  std::optional<support::SortedMap<record::Usize>> counts;
  std::optional<std::string> persistence;
  bool lenient = false;
  std::optional<bool> cascade_delete;
  std::optional<support::SortedMap<FieldOverride>> fields;  // Keyed by "Entity.field".
  std::optional<support::SortedMap<FieldOverride>> scalars;
  std::optional<std::string> viewer;
  std::optional<support::SortedMap<StatesConfig>> states;
  bool operator==(const WorldConfig&) const = default;
};

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::NumberRange> {
  static constexpr std::string_view name = "NumberRange";
  static constexpr auto fields = std::tuple{
      field("min", &config::NumberRange::min),
      field("max", &config::NumberRange::max),
  };
};

template <>
struct Describe<config::FieldRule> {
  static constexpr std::string_view name = "FieldRule";
  static constexpr auto tagged = &config::FieldRule::form;
  static constexpr std::array<std::string_view, 5> tags{"int", "float", "one_of", "constant", "pattern"};
};

template <>
struct Describe<config::FieldOverride> {
  static constexpr std::string_view name = "FieldOverride";
  static constexpr auto forms = &config::FieldOverride::form;
};

template <>
struct Describe<config::StatesConfig> {
  static constexpr std::string_view name = "StatesConfig";
  static constexpr auto forms = &config::StatesConfig::form;
};

template <>
struct Describe<config::WorldConfig> {
  using W = config::WorldConfig;
  static constexpr std::string_view name = "WorldConfig";
  static constexpr auto fields = std::tuple{
      field("schemas", &W::schemas).skip_empty(),
      field("seed", &W::seed),
      field("count", &W::count),
      field("scale", &W::scale),
      field("counts", &W::counts),
      field("persistence", &W::persistence),
      field("lenient", &W::lenient).skip_default(),
      field("cascade_delete", &W::cascade_delete),
      field("fields", &W::fields),
      field("scalars", &W::scalars),
      field("viewer", &W::viewer),
      field("states", &W::states),
  };
};

}  // namespace tarnwhisk::record
