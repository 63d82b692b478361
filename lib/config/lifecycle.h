// Building a state machine from the states a collection writes: under `machines:`, and in the world's `states:` either
// inline or by the name of such a machine.

#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "config/machine_config.h"
#include "core/machine.h"
#include "error/error.h"

namespace tarnwhisk::config {

// The machine of `states`, in list order, and of the transitions open from every state (`machine_on`), in event
// order; each state's timers follow the byte order of their duration texts. `label` names the machine in messages.
// Fails with "`{label}` is a lifecycle, so it needs at least two states", with the duration reader's error for the
// first `after` key that is no duration, and with "`{label}` moves from `{state}` to `{target}` on `{event}`, and has
// no state `{target}`" for an edge of a state to a name no state has. The targets of timers and of machine-wide edges
// are taken as written.
Result<core::Machine> lifecycle_of(std::string_view label, const std::vector<StateConfig>& states,
                                   const std::optional<EdgeMap>& machine_on);

}  // namespace tarnwhisk::config
