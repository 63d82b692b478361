// The expansion of a `serve: graphql` mock: the loaded GraphQL schema it names, made executable over the world and
// answered by the mock's own definition as a GraphQL endpoint.

#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/world/world.h"
#include "error/error.h"
#include "types/mock_definition.h"

namespace tarnwhisk::config::serve {

// `schema` selects one of several loaded GraphQL schemas by the end of its path. Fails as the world's lookup does,
// or with "mock `{}`: could not build an executable schema from {}: {}".
Result<types::MockDefinition> expand_graphql(types::MockDefinition definition, std::optional<std::string_view> schema,
                                             const std::shared_ptr<core::world::World>& world);

}  // namespace tarnwhisk::config::serve
