// A state machine: named states in declaration order, the first of them the initial one, with event transitions out of
// each state, event transitions open from every state, and timers that move a state on once it has lasted long enough.
//
// The same type is a collection's declared machine, which templates drive through the machine set (machines.h), and the
// lifecycle of a world field, whose weights and emptied fields only the world reads. Plain data, copied deeply with the
// machine; nothing here checks that targets name states: a name that matches none is simply found nowhere.

#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwhisk::core {

// How long a state lasts before its timer moves it on: whole seconds and the nanoseconds below one, so that a delay of
// 2^64 - 1 of any unit of the duration syntax fits.
struct Delay {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;

  // Seconds times 1000 plus the whole milliseconds of the fraction; 2^64 - 1 when that does not fit.
  std::uint64_t whole_milliseconds() const;

  auto operator<=>(const Delay&) const = default;
};

struct Edge {
  std::string event;
  std::string target;
  // Kept from the collection; nothing evaluates it, so a guarded edge is taken like any other.
  std::optional<std::string> guard;
  bool operator==(const Edge&) const = default;
};

struct Timer {
  std::string target;
  Delay delay;  // Counted from the moment the state was entered.
  bool operator==(const Timer&) const = default;
};

struct State {
  std::string name;
  double weight = 1.0;             // The share of generated records that start here.
  std::vector<std::string> empty;  // Fields a record in this state leaves empty.
  std::vector<Edge> edges;         // In event-name order.
  std::vector<Timer> timers;       // In the order of the duration texts, as written.
  bool operator==(const State&) const = default;
};

struct Machine {
  std::vector<State> states;
  std::vector<Edge> edges;  // Open from every state, after the state's own.

  // The first state of that name; none when there is none.
  const State* state(std::string_view name) const;

  // The edge that `event` takes out of `state`: the state's own first, then the machine-wide ones, event names
  // compared byte for byte. None when `state` is no state of the machine, even if a machine-wide edge has the event.
  const Edge* edge(std::string_view state, std::string_view event) const;

  bool operator==(const Machine&) const = default;
};

}  // namespace tarnwhisk::core
