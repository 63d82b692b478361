// Declaring the state machines of a collection's `machines:` block, which its mocks' templates then drive.

#pragma once

#include <span>

#include "config/collection_config.h"
#include "core/machines.h"

namespace tarnwhisk::engine {

// Declares the machines of the collections' blocks in the process's machine set, block after block and in byte order
// of the names within one, each replacing one declared before under the same name; with `afresh`, those declared
// before are forgotten. A machine that does not build (fewer than two states, an edge to no state, a timer that is no
// duration) is left undeclared without a word; its siblings are declared. The whole change is one step: a template
// sees the machines from before or those after, never a part of them. Callers take turns with other declarers.
void publish_collection_machines(std::span<const config::MachineMap> blocks, bool afresh = false);

}  // namespace tarnwhisk::engine
