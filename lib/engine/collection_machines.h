// Declaring the state machines of a collection's `machines:` block, which its mocks' templates then drive.

#pragma once

#include "config/collection_config.h"
#include "core/machines.h"

namespace tarnwhisk::engine {

// Declares each machine of the block in `machines`, in byte order of the names, replacing one declared before under
// the same name. A machine that does not build (fewer than two states, an edge to no state, a timer that is no
// duration) is left undeclared without a word; its siblings are declared.
void apply_collection_machines(const config::MockCollectionConfig& collection,
                               core::Machines& machines = *core::global_machines());

}  // namespace tarnwhisk::engine
