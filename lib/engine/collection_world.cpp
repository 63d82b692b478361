#include "engine/collection_world.h"

namespace tarnwhisk::engine {

core::world::WorldSettings world_settings_of(const config::WorldConfig& section, const support::Path& path) {
  core::world::WorldSettings settings{
      .seed = section.seed,
      .count = section.count ? std::optional<std::uint64_t>(section.count->value) : std::nullopt,
      .scale = section.scale,
      .viewer = section.viewer,
      .cascade_delete = section.cascade_delete,
  };
  if (section.counts) {
    for (const auto& [type, count] : *section.counts) settings.counts[type] = count.value;
  }
  if (section.persistence) {
    const support::Path folder = path.has_parent_path() ? path.parent_path() : support::Path(".");
    settings.persistence = folder / *section.persistence;
  }
  return settings;
}

runtime::Task<Result<std::vector<core::world::RejectedRule>>> apply_collection_world(
    const config::MockCollectionConfig& collection, support::Path path, std::shared_ptr<core::world::World> world) {
  if (!collection.world) co_return std::vector<core::world::RejectedRule>{};
  if (auto configured = world->configure(world_settings_of(*collection.world, path), path); !configured) {
    co_return Failure(std::move(configured).error());
  }
  co_return world->rejected_overrides();
}

}  // namespace tarnwhisk::engine
