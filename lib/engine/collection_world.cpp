#include "engine/collection_world.h"

#include "spec/load.h"

namespace tarnwhisk::engine {
namespace {

// Where a collection's relative paths start: the folder of its file, else the current folder.
support::Path folder_of(const support::Path& path) {
  return path.has_parent_path() ? path.parent_path() : support::Path(".");
}

}  // namespace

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
    settings.persistence = folder_of(path) / *section.persistence;
  }
  return settings;
}

runtime::Task<Result<std::vector<core::world::RejectedRule>>> apply_collection_world(
    const config::MockCollectionConfig& collection, support::Path path, std::shared_ptr<core::world::World> world) {
  if (!collection.world) co_return std::vector<core::world::RejectedRule>{};
  const config::WorldConfig& section = *collection.world;
  if (auto configured = world->configure(world_settings_of(section, path), path); !configured) {
    co_return Failure(std::move(configured).error());
  }
  const support::Path folder = folder_of(path);
  for (const std::string& schema : section.schemas) {
    auto loaded = co_await spec::source::load_schema_file(folder / schema, *world, section.lenient);
    if (!loaded) co_return Failure(std::move(loaded).error());
  }
  co_return world->rejected_overrides();
}

}  // namespace tarnwhisk::engine
