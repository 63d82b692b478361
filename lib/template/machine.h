// The functions through which templates drive the declared state machines: `machine_state`, `machine_can`,
// `machine_fire` and `machine_reset`.
//
// An instance is a machine name with a `key` text, the empty text when none is given; every render on every thread
// reaches the same instances. The functions read the wall clock, so timers count real time. Reading a state and
// firing an event are each one step for the instance. A bad argument, an undeclared machine or an event with no edge
// fails the call, which then stores nothing beyond what reading the state already stored.

#pragma once

#include <memory>

#include "core/machines.h"
#include "jinja/environment.h"

namespace tarnwhisk::templates {

void add_machine_functions(jinja::Environment& environment, const std::shared_ptr<core::Machines>& machines);

}  // namespace tarnwhisk::templates
