// Following a relation of one record of the world.

#include "core/world/world.h"

namespace tarnwhisk::core::world {

Result<EntityPage> World::related(std::string_view type, std::string_view key, std::string_view field,
                                  const EntityQuery& query) const {
  // One store for both steps, so that a rebuild in between cannot read the key against another graph.
  const auto store = snapshot();
  const EntityKey entity_key = entity_key_of(store->graph(), type, key);
  PageResult page = TRY(store->related(type, entity_key, field, query.to_selection()));
  EntityPage result{.total = page.total, .has_next = page.has_next, .has_previous = page.has_previous};
  result.records.reserve(page.records.size());
  for (Record& record : page.records) result.records.push_back(record_json(std::move(record)));
  return result;
}

}  // namespace tarnwhisk::core::world
