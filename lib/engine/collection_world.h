// Applying a collection's `world:` section to the process-wide world: its settings and field rules first, then the
// schema files it lists, one after another.

#pragma once

#include <vector>

#include "config/collection_config.h"
#include "core/world/world.h"
#include "error/error.h"
#include "runtime/task.h"
#include "support/files.h"

namespace tarnwhisk::engine {

// Merges the collection's world settings and field rules into `world` and rebuilds it, then loads each file of
// `world.schemas` (relative to the collection's folder) in turn. A collection without a world section changes
// nothing. Fails with the first field rule that does not read (an unknown generator name, a machine that no
// `machines:` block declares), as the world's configuration does ("the world has one seed: …"), or with the first
// schema file that does not load; what was applied before stays. Answers the field rules that found nothing to apply
// to; nothing reports them.
runtime::Task<Result<std::vector<core::world::RejectedRule>>> apply_collection_world(
    const config::MockCollectionConfig& collection, support::Path path,
    std::shared_ptr<core::world::World> world = core::world::global_world());

}  // namespace tarnwhisk::engine
