#include "engine/collection_machines.h"

#include <memory>
#include <utility>

#include "config/lifecycle.h"

namespace tarnwhisk::engine {
namespace {

void declare(std::span<const config::MachineMap> blocks, core::Machines::Declarations& declarations) {
  for (const config::MachineMap& block : blocks) {
    for (const auto& [name, config] : block) {
      if (auto machine = config::lifecycle_of("machine", config.states, config.on)) {
        declarations.insert_or_assign(name, std::make_shared<const core::Machine>(*std::move(machine)));
      }
    }
  }
}

}  // namespace

void publish_collection_machines(std::span<const config::MachineMap> blocks, bool afresh) {
  core::Machines& machines = *core::global_machines();
  if (!afresh && blocks.empty()) return;
  core::Machines::Declarations declarations = afresh ? core::Machines::Declarations() : machines.declarations();
  declare(blocks, declarations);
  machines.restore_declarations(std::move(declarations));
}

}  // namespace tarnwhisk::engine
