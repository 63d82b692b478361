// The machine set: the state machines that collections declare, by name, and the state of every instance that
// templates address, an instance being one machine with a key of the template's choosing (an order id, a user id).
//
// An instance has no record until it is first read; it then starts in the machine's first state. Its record, kept
// without lifetime in the set's own key/value store under "{machine}#{key}", is the object {"state": name, "since":
// milliseconds since the Unix epoch at which the state was entered}. Time moves an instance only when it is read: each
// read first takes the timers that have come due, the shortest first, each counted from the moment the one before it
// came due, and at most 32 of them. Records outlive declarations: a machine forgotten and declared again keeps its
// instances, and a stored state that the new declaration lacks reads as the first state with its `since` kept.
// Records that are not of this shape are read for what they hold and never fail: a bare JSON text names a state
// without `since`, and any other value counts as no record.
//
// Thread-safe. Declarations sit behind a reader-writer lock; a lookup hands out the shared machine, which stays whole
// for the caller even when it is replaced meanwhile. Reading an instance (with its timers) and firing an event on it
// are each one step for that instance: of two fires of one event at once, one takes the edge and the other sees the
// state it led to. Nothing here blocks beyond those short locks, and nothing fails.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine.h"
#include "core/persistence.h"
#include "support/string_map.h"

namespace tarnwhisk::core {

// Milliseconds since the Unix epoch by the wall clock, 0 before it. Machines run on this clock, so that their `since`
// means the same in every process.
std::uint64_t wall_clock_milliseconds();

class Machines {
 public:
  // Where a fire reads the time it records; tests hand in a clock of their own.
  using Clock = std::uint64_t (*)();

  // What firing an event did: the edge's target when one was taken, else the state that has no edge for the event.
  struct Fired {
    bool moved = false;
    std::string state;
  };

  // `store` keeps the instance records and is the set's alone; tests hand in one they can look into.
  explicit Machines(std::shared_ptr<PersistenceStore> store = std::make_shared<PersistenceStore>());
  Machines(const Machines&) = delete;
  Machines& operator=(const Machines&) = delete;

  std::shared_ptr<const Machine> get(std::string_view name) const;

  // Replaces any machine declared under `name`.
  void declare(std::string name, Machine machine);

  // In no defined order.
  std::vector<std::string> declared_names() const;

  // Drops every declaration; instance records stay.
  void forget_declarations();

  // Every declaration as it stands, and putting them back so; instance records are left alone.
  using Declarations = support::StringMap<std::shared_ptr<const Machine>>;
  Declarations declarations() const;
  void restore_declarations(Declarations declarations);

  // The state of the instance after the timers due at `now`; none when no machine of that name is declared, or it
  // has no states. Stores the record when it has none (or one without a usable `since`) and after timers moved it.
  std::optional<std::string> state_at(std::string_view name, std::string_view key, std::uint64_t now);

  // Whether `event` leads out of the state that `state_at` gives; none for an undeclared machine.
  std::optional<bool> can(std::string_view name, std::string_view key, std::string_view event, std::uint64_t now);

  // Reads the state at `clock()`, then, when `event` leads out of it, records the edge's target as entered at a
  // second reading of `clock`. None for an undeclared machine (or one without states).
  std::optional<Fired> fire(std::string_view name, std::string_view key, std::string_view event, Clock clock);

  // Stores the record of the instance as given, replacing what it held.
  void remember(std::string_view name, std::string_view key, std::string_view state, std::uint64_t since);

  // Every instance of every machine starts again at its next read; declarations stay.
  void clear_instances();

 private:
  mutable std::shared_mutex mutex_;
  Declarations declared_;
  std::shared_ptr<PersistenceStore> store_;
};

// The set that collections declare into and templates use, created empty on first use and kept for the life of the
// process.
const std::shared_ptr<Machines>& global_machines();

}  // namespace tarnwhisk::core
