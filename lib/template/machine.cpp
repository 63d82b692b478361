/*
 * Gives templates access to the shared state machines. `over` binds each function body to the
 * machines, `instance` reads the machine name and key that three of the bodies need, and an empty
 * result from the machines is turned into an error by `unknown`. Arguments are read before the
 * machines are called, so a bad one returns early through `TRY`.
 */
#include "template/machine.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/text.h"

namespace tarnwhisk::templates {
namespace {

using jinja::Arguments;
using jinja::Outcome;
using jinja::Value;
using Machines = std::shared_ptr<core::Machines>;

// Both views point into the call's arguments, so an `Instance` must not outlive the call.
struct Instance {
  std::string_view machine;
  std::string_view key;
};

Outcome<Instance> instance(const Arguments& arguments) {
  const std::string_view machine = TRY(arguments.string("machine"));
  const std::string_view key = TRY(arguments.string_or("key", ""));
  return Instance{machine, key};
}

// Names every machine of the process, not only those of the caller's collection.
std::unexpected<jinja::Error> unknown(const core::Machines& machines, std::string_view name) {
  // Sorted so that the message reads the same whatever order the names come in. With no names at
  // all, a separate message avoids an empty list.
  std::vector<std::string> declared = machines.declared_names();
  if (declared.empty()) return jinja::plain_error("no machine `{}` — nothing declares a `machines:` block", name);
  std::ranges::sort(declared);
  return jinja::plain_error("no machine `{}` — this collection declares: {}", name, support::join(declared, ", "));
}

// The function keeps its own copy of the shared pointer, so the machines live at least as long as
// the environment that holds it.
template <typename Body>
jinja::Function over(const Machines& machines, Body body) {
  return [machines, body](const Arguments& arguments) -> Outcome<Value> { return body(*machines, arguments); };
}

Outcome<Value> machine_state(core::Machines& machines, const Arguments& arguments) {
  const Instance at = TRY(instance(arguments));
  const auto state = machines.state_at(at.machine, at.key, core::wall_clock_milliseconds());
  if (!state) return unknown(machines, at.machine);
  return Value(*state);
}

Outcome<Value> machine_can(core::Machines& machines, const Arguments& arguments) {
  const Instance at = TRY(instance(arguments));
  const std::string_view event = TRY(arguments.string("event"));
  const auto possible = machines.can(at.machine, at.key, event, core::wall_clock_milliseconds());
  if (!possible) return unknown(machines, at.machine);
  return Value(*possible);
}

Outcome<Value> machine_fire(core::Machines& machines, const Arguments& arguments) {
  const Instance at = TRY(instance(arguments));
  const std::string_view event = TRY(arguments.string("event"));
  // Takes the clock function itself, where the two reading calls pass a time already read.
  auto fired = machines.fire(at.machine, at.key, event, &core::wall_clock_milliseconds);
  if (!fired) return unknown(machines, at.machine);
  // The machine is declared but its state has no edge for the event: "`door` has no `lock` out of
  // `open`".
  if (!fired->moved) return jinja::plain_error("`{}` has no `{}` out of `{}`", at.machine, event, fired->state);
  return Value(std::move(fired->state));
}

// Clears the instances as a whole, not those of one machine or key. The empty text makes the call
// print nothing in a template.
Outcome<Value> machine_reset(core::Machines& machines, const Arguments&) {
  machines.clear_instances();
  return Value("");
}

}  // namespace

void add_machine_functions(jinja::Environment& environment, const std::shared_ptr<core::Machines>& machines) {
  environment.add_function("machine_state", over(machines, machine_state));
  environment.add_function("machine_can", over(machines, machine_can));
  environment.add_function("machine_fire", over(machines, machine_fire));
  environment.add_function("machine_reset", over(machines, machine_reset));
}

}  // namespace tarnwhisk::templates
