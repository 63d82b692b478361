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

// The checks that need no world: the protocol word is known, and a REST mock names no method.
Result<> check(const types::MockDefinition& definition, const ServeConfig& serve);

// Fails as `check` does, for a schema the world does not hold, and as mounting does.
Result<std::vector<types::MockDefinition>> expand(types::MockDefinition definition, const ServeConfig& serve,
                                                  const std::shared_ptr<core::world::World>& world);

}  // namespace tarnwhisk::config::serve
