// A `serve:` mock stands for a whole API: the schema it names in the world, bound to the world's records. Expanding it
// replaces its compiled definition by the definitions of that API: one per operation of an OpenAPI document, or one
// GraphQL endpoint.

#pragma once

#include <memory>
#include <vector>

#include "config/serve_config.h"
#include "error/error.h"
#include "types/mock_definition.h"

namespace tarnwhisk::core::world {
class World;
}

namespace tarnwhisk::config::serve {

// Fails for an unknown protocol word, a REST mock that names a method, a schema the world does not hold, and as
// mounting does.
Result<std::vector<types::MockDefinition>> expand(types::MockDefinition definition, const ServeConfig& serve,
                                                  const std::shared_ptr<core::world::World>& world);

}  // namespace tarnwhisk::config::serve
