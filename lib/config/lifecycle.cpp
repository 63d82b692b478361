/*
 * Builds a `core::Machine` from configured states, turning transition maps into edge lists and
 * duration texts into seconds and nanoseconds. Every state is converted before an edge target is
 * looked up, so an edge may point to a state further down the list. The first failure ends the
 * build, and the caller gets no partial machine.
 */
#include "config/lifecycle.h"

#include <string>
#include <variant>

#include "config/duration.h"

namespace tarnwhisk::config {
namespace {

core::Edge edge_of(const std::string& event, const EdgeConfig& config) {
  // A bare name leaves the guard unset; once it is ruled out, only the guarded form remains for
  // `std::get`.
  if (const auto* target = std::get_if<std::string>(&config.form)) return {.event = event, .target = *target};
  const auto& guarded = std::get<GuardedEdge>(config.form);
  return {.event = event, .target = guarded.target, .guard = guarded.guard};
}

std::vector<core::Edge> edges_of(const std::optional<EdgeMap>& map) {
  std::vector<core::Edge> edges;
  if (!map) return edges;
  edges.reserve(map->size());
  for (const auto& [event, config] : *map) edges.push_back(edge_of(event, config));
  return edges;
}

Result<core::State> state_of(const StateConfig& config) {
  core::State state{.name = config.name, .weight = config.weight, .empty = config.empty, .edges = edges_of(config.on)};
  if (!config.after) return state;
  state.timers.reserve(config.after->size());
  for (const auto& [text, target] : *config.after) {
    const Duration delay = TRY(parse_duration(text));
    state.timers.push_back({.target = target, .delay = {.seconds = delay.seconds, .nanos = delay.nanos}});
  }
  return state;
}

}  // namespace

Result<core::Machine> lifecycle_of(std::string_view label, const std::vector<StateConfig>& states,
                                   const std::optional<EdgeMap>& machine_on) {
  // Tested before any conversion, so a lone state with a bad duration is reported for the count.
  if (states.size() < 2) return fail("`{}` is a lifecycle, so it needs at least two states", label);
  core::Machine machine;
  machine.states.reserve(states.size());
  for (const StateConfig& config : states) machine.states.push_back(TRY(state_of(config)));
  machine.edges = edges_of(machine_on);
  for (const core::State& state : machine.states) {
    // If `idle` has an edge on `stop` to an undeclared `gone`, the message names the label,
    // `idle`, `gone` and `stop`.
    for (const core::Edge& edge : state.edges) {
      if (!machine.state(edge.target)) {
        return fail("`{}` moves from `{}` to `{}` on `{}`, and has no state `{}`", label, state.name, edge.target,
                    edge.event, edge.target);
      }
    }
  }
  return machine;
}

}  // namespace tarnwhisk::config
