// An effective `request` section compiled into the transforms of a relayed request.

#pragma once

#include <optional>

#include "config/request_transform_config.h"
#include "error/error.h"
#include "types/patches.h"

namespace tarnwhisk::config {

// None for a section that is not effective. The patches come as header sets, header removals, query sets, query
// removals, then the body's JSONPath sets, its one JSON Patch and its replacements. The patches are compiled before
// `delay` and then `timeout` are read; a bad duration fails with the duration's own message, and the first failure
// ends the compilation.
Result<std::optional<types::ResolvedRequestTransforms>> build_request_transforms(RequestTransformConfig&& config);

}  // namespace tarnwhisk::config
