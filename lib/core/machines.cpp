/*
 * Runs declared machines for keyed instances, whose state and entry time live in the persistence
 * store. No timer runs in the background: reading an instance or firing an event first replays the
 * timers that have come due since the stored time. `mutex_` guards only the map of declarations.
 * Machines are handed out as shared pointers to const, so a call finishes on the machine it
 * fetched even when that name is declared anew meanwhile.
 */
#include "core/machines.h"

#include <chrono>
#include <limits>
#include <mutex>
#include <utility>

namespace tarnwhisk::core {
namespace {

// Timers with zero delay that lead round in a circle are due forever, and this bound ends their
// replay. A longer backlog is not lost when a read stores the point reached, since the next call
// goes on from there.
constexpr int kMostTimerMoves = 32;

std::string record_key(std::string_view name, std::string_view key) {
  std::string text;
  text.reserve(name.size() + 1 + key.size());
  text.append(name).append(1, '#').append(key);
  return text;
}

json::Value record_of(std::string_view state, std::uint64_t since) {
  json::Object record;
  record.emplace("state", state);
  record.emplace("since", since);
  return record;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

// Where an instance stands once its due timers have been taken, and whether its record must be stored for that.
struct Standing {
  std::string state;
  std::uint64_t since = 0;
  bool changed = false;

  json::Value record() const { return record_of(state, since); }
};

// The parts of a stored record that can be read; none when the machine has no state to start in.
std::optional<Standing> standing_of(const Machine& machine, const json::Value* record, std::uint64_t now) {
  std::optional<std::string_view> stored_state;
  std::optional<std::uint64_t> stored_since;
  if (record) {
    // A record may also be a bare text naming the state; it has no entry time, so it is treated
    // like an object without "since".
    if (const auto text = json::as_string(*record)) {
      stored_state = text;
    } else if (record->is_object()) {
      stored_state = json::as_string(json::find(*record, "state"));
      stored_since = json::as_u64(json::find(*record, "since"));
    }
  }
  const State* current = stored_state ? machine.state(*stored_state) : nullptr;
  // A state name that is absent, unreadable or unknown to the machine falls back to the initial
  // state.
  if (!current && !machine.states.empty()) current = &machine.states.front();
  if (!current) return std::nullopt;
  // A missing entry time becomes `now` and must be stored. Otherwise each read would start the
  // count afresh and a timer with a delay would never come due.
  return Standing{.state = current->name, .since = stored_since.value_or(now), .changed = !stored_since};
}

// Replays the timers that came due between `since` and `now`, each from the moment the one before it came due.
void take_due_timers(const Machine& machine, Standing& standing, std::uint64_t now) {
  for (int move = 0; move < kMostTimerMoves; ++move) {
    const State* state = machine.state(standing.state);
    // A timer's target may name no state, and then there are no further timers to follow.
    if (!state) return;
    // An entry time ahead of the clock counts as no time elapsed instead of wrapping to a huge
    // number.
    const std::uint64_t elapsed = now > standing.since ? now - standing.since : 0;
    const Timer* due = nullptr;
    for (const Timer& timer : state->timers) {
      // The shortest due delay wins and, on a tie, the timer listed first. Comparing whole `Delay`
      // values still separates 1.2 ms from 1.5 ms, which both come to 1 whole millisecond.
      if (elapsed >= timer.delay.whole_milliseconds() && (!due || timer.delay < due->delay)) due = &timer;
    }
    if (!due) return;
    // Advancing by the delay, not to `now`, leaves the rest of the time to the next state. Entered
    // at 1000 with delays of 500 and then 300, an instance read at 2000 moves at 1500 and 1800,
    // and its last state counts from 1800.
    standing.since = saturating_add(standing.since, due->delay.whole_milliseconds());
    standing.state = due->target;
    standing.changed = true;
  }
}

std::optional<Standing> catch_up(const Machine& machine, const json::Value* record, std::uint64_t now) {
  std::optional<Standing> standing = standing_of(machine, record, now);
  if (standing) take_due_timers(machine, *standing, now);
  return standing;
}

}  // namespace

std::uint64_t wall_clock_milliseconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before the epoch gives a negative count, which the cast would turn into a huge
  // time.
  return milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) : 0;
}

Machines::Machines(std::shared_ptr<PersistenceStore> store) : store_(std::move(store)) {}

std::shared_ptr<const Machine> Machines::get(std::string_view name) const {
  const std::shared_lock lock(mutex_);
  const auto* found = support::lookup(declared_, name);
  return found ? *found : nullptr;
}

void Machines::declare(std::string name, Machine machine) {
  // Built before the lock is taken, so readers do not wait for the allocation.
  auto shared = std::make_shared<const Machine>(std::move(machine));
  const std::unique_lock lock(mutex_);
  declared_.insert_or_assign(std::move(name), std::move(shared));
}

std::vector<std::string> Machines::declared_names() const {
  const std::shared_lock lock(mutex_);
  std::vector<std::string> names;
  names.reserve(declared_.size());
  for (const auto& entry : declared_) names.push_back(entry.first);
  return names;
}

void Machines::forget_declarations() {
  // Declared outside the locked block so that the old machines are destroyed after the lock is
  // released.
  decltype(declared_) dropped;
  {
    const std::unique_lock lock(mutex_);
    dropped.swap(declared_);
  }
}

Machines::Declarations Machines::declarations() const {
  const std::shared_lock lock(mutex_);
  return declared_;
}

void Machines::restore_declarations(Declarations declarations) {
  {
    const std::unique_lock lock(mutex_);
    // The swap leaves the previous declarations in the parameter, which is destroyed only after
    // the lock is gone.
    declared_.swap(declarations);
  }
}

std::optional<std::string> Machines::state_at(std::string_view name, std::string_view key, std::uint64_t now) {
  const std::shared_ptr<const Machine> machine = get(name);
  if (!machine) return std::nullopt;
  std::optional<std::string> state;
  store_->update(record_key(name, key), [&](const json::Value* record) -> std::optional<json::Value> {
    const std::optional<Standing> standing = catch_up(*machine, record, now);
    if (!standing) return std::nullopt;
    state = standing->state;
    // A read can therefore write: the first look at an instance stores its entry time, and later
    // ones store the timer moves they made.
    return standing->changed ? std::optional(standing->record()) : std::nullopt;
  });
  return state;
}

// None means that the machine is undeclared or has no states; false means that the current state
// offers no such edge.
std::optional<bool> Machines::can(std::string_view name, std::string_view key, std::string_view event,
                                  std::uint64_t now) {
  const std::shared_ptr<const Machine> machine = get(name);
  if (!machine) return std::nullopt;
  // The instance may have moved by the time the answer is used; only reading it is one step.
  const std::optional<std::string> state = state_at(name, key, now);
  if (!state) return std::nullopt;
  return machine->edge(*state, event) != nullptr;
}

std::optional<Machines::Fired> Machines::fire(std::string_view name, std::string_view key, std::string_view event,
                                              Clock clock) {
  const std::shared_ptr<const Machine> machine = get(name);
  if (!machine) return std::nullopt;
  std::optional<Fired> fired;
  store_->update(record_key(name, key), [&](const json::Value* record) -> std::optional<json::Value> {
    // The clock is read inside the update, here to settle the timers due before the event and
    // again below for the moment the new state is entered.
    const std::optional<Standing> standing = catch_up(*machine, record, clock());
    if (!standing) return std::nullopt;
    const Edge* edge = machine->edge(standing->state, event);
    if (!edge) {
      fired = Fired{.moved = false, .state = standing->state};
      // A refused event still keeps the timer moves made on the way to it.
      return standing->changed ? std::optional(standing->record()) : std::nullopt;
    }
    fired = Fired{.moved = true, .state = edge->target};
    // Stored even when the edge leads back to the same state, which restarts that state's timers.
    return record_of(edge->target, clock());
  });
  return fired;
}

// Replaces the record without looking at the declared machine; timers due since the given time are
// taken at the next read or event.
void Machines::remember(std::string_view name, std::string_view key, std::string_view state, std::uint64_t since) {
  store_->set_with_ttl(record_key(name, key), record_of(state, since), std::nullopt);
}

void Machines::clear_instances() { store_->clear(); }

const std::shared_ptr<Machines>& global_machines() {
  static const auto machines = std::make_shared<Machines>();
  return machines;
}

}  // namespace tarnwhisk::core
