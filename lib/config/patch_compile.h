// A `patch` section compiled into the ordered steps of an upstream-passthrough answer.

#pragma once

#include <vector>

#include "config/patch_config.h"
#include "error/error.h"
#include "types/patches.h"

namespace tarnwhisk::config {

// At most one JSON Patch of all `operations`, then the `jsonpath` sets, the replacements in list order, the header
// additions and the removals in list order, whatever the order of the keys. Texts and values are kept as written;
// the operations are checked before any pattern, and the first failure ends the compilation.
Result<std::vector<types::ResponsePatch>> parse_patches_config(PatchConfig&& config);

}  // namespace tarnwhisk::config
