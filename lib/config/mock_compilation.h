// Compiling mocks as written into the engine's definitions: the one place where a mock's sections are checked against
// each other, its response resolved (files named by it read now, relative to the collection's folder) and its
// matcher built. The order of the checks is part of the contract: the first that fails is the one reported.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "config/collection_config.h"
#include "config/mock_config.h"
#include "error/error.h"
#include "json/value.h"
#include "runtime/task.h"
#include "support/files.h"
#include "types/mock_definition.h"
#include "types/patches.h"

namespace tarnwhisk::core::world {
class World;
}

namespace tarnwhisk::config {

// Consumes the mock. `serve`, `when`, `states`, `fire` and `vars` are not read here.
runtime::Task<Result<types::MockDefinition>> into_mock_definition(MockConfig mock,
                                                                  std::optional<support::Path> directory = {});

// Variables layered: `over`'s entries replace `base`'s whole, in `base`'s places, and new ones follow. Absent when
// both are.
std::optional<json::Object> merge_vars(const std::optional<json::Object>& base,
                                       const std::optional<json::Object>& over);

// What compilation does with a `serve:` mock once its checks pass when no world is given: fail, since expanding it
// needs the entity world that only the registry's loader supplies, or leave it out of the result, which is how a
// check without a world treats it.
enum class ServedMocks : std::uint8_t { NeedWorld, LeaveOut };

// Every mock of the collection in file order, each with the variables of `outer_vars`, the collection and itself,
// and its machine bindings lowered into its response. A `serve:` mock becomes the definitions of the API it serves
// from `world`. The first failing mock fails the whole collection.
runtime::Task<Result<std::vector<types::MockDefinition>>> into_mock_definitions(
    MockCollectionConfig collection, std::optional<support::Path> directory = {},
    std::optional<json::Object> outer_vars = {}, ServedMocks served = ServedMocks::NeedWorld,
    std::shared_ptr<core::world::World> world = nullptr);

}  // namespace tarnwhisk::config
