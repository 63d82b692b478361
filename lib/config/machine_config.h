// The state machines a collection declares under `machines`: named machines of weighted states with event and timed
// transitions. Plain data; machines are checked when a collection is loaded.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "record/fields.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

// A transition with an optional guard, always written as a map so that it stays apart from the bare target.
struct GuardedEdge {
  std::string target;
  std::optional<std::string> guard;
  bool operator==(const GuardedEdge&) const = default;
};

// A transition: the target state's name alone, or a `GuardedEdge`.
struct EdgeConfig {
  std::variant<std::string, GuardedEdge> form;
  bool operator==(const EdgeConfig&) const = default;
};

using EdgeMap = support::SortedMap<EdgeConfig>;

struct StateConfig {
  std::string name;
  double weight = 1.0;
  std::vector<std::string> empty;
  std::optional<EdgeMap> on;
  // Duration texts to target names, parsed when the machine is built.
  std::optional<support::SortedMap<std::string>> after;
  bool operator==(const StateConfig&) const = default;
};

struct MachineConfig {
  std::vector<StateConfig> states;
  std::optional<EdgeMap> on;  // Taken from any state, after the state's own.
  bool operator==(const MachineConfig&) const = default;
};

using MachineMap = support::SortedMap<MachineConfig>;

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::GuardedEdge> {
  static constexpr std::string_view name = "variant EdgeConfig::Guarded";
  static constexpr bool array_form = false;
  static constexpr auto fields = std::tuple{
      field("target", &config::GuardedEdge::target).require(),
      field("guard", &config::GuardedEdge::guard),
  };
};

template <>
struct Describe<config::EdgeConfig> {
  static constexpr std::string_view name = "EdgeConfig";
  static constexpr auto forms = &config::EdgeConfig::form;
};

template <>
struct Describe<config::StateConfig> {
  using S = config::StateConfig;
  static constexpr std::string_view name = "StateConfig";
  static constexpr auto fields = std::tuple{
      field("name", &S::name).require(),
      field("weight", &S::weight),
      field("empty", &S::empty).skip_empty(),
      field("on", &S::on),
      field("after", &S::after),
  };
};

template <>
struct Describe<config::MachineConfig> {
  static constexpr std::string_view name = "MachineConfig";
  static constexpr auto fields = std::tuple{
      field("states", &config::MachineConfig::states).require(),
      field("on", &config::MachineConfig::on),
  };
};

}  // namespace tarnwhisk::record
