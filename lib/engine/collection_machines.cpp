#include "engine/collection_machines.h"

#include "config/lifecycle.h"

namespace tarnwhisk::engine {

void apply_collection_machines(const config::MockCollectionConfig& collection, core::Machines& machines) {
  if (!collection.machines) return;
  for (const auto& [name, config] : *collection.machines) {
    if (auto machine = config::lifecycle_of("machine", config.states, config.on)) {
      machines.declare(name, *std::move(machine));
    }
  }
}

}  // namespace tarnwhisk::engine
