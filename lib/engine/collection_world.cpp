#include "engine/collection_world.h"

#include "config/world_rules.h"
#include "schemas/load.h"

namespace tarnwhisk::engine {

runtime::Task<Result<std::vector<core::world::RejectedRule>>> apply_collection_world(
    const config::MockCollectionConfig& collection, support::Path path, std::shared_ptr<core::world::World> world) {
  if (!collection.world) co_return std::vector<core::world::RejectedRule>{};
  const config::WorldConfig& section = *collection.world;
  auto rules = config::field_rules(section, collection.machines ? &*collection.machines : nullptr);
  if (!rules) co_return Failure(std::move(rules).error());
  // Relative paths start from the collection file's folder, else from the current one.
  const support::Path folder = path.has_parent_path() ? path.parent_path() : support::Path(".");
  // The schemas are read first, so that the section's settings and schemas reach the world in one change.
  std::vector<core::world::World::SchemaSource> schemas;
  for (const std::string& schema : section.schemas) {
    auto read = co_await schemas::source::read_schema_file(folder / schema, section.lenient);
    if (!read) co_return Failure(std::move(read).error());
    schemas.push_back(std::move(read->source));
  }
  if (auto configured =
          world->configure(config::world_settings(section, *std::move(rules), folder), path, std::move(schemas));
      !configured) {
    co_return Failure(std::move(configured).error());
  }
  co_return world->rejected_overrides();
}

}  // namespace tarnwhisk::engine
