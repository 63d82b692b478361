// A resolved response turned into the generator that answers for the mock: body files read and templates hashed
// now, once.

#pragma once

#include <optional>

#include "config/response_resolution.h"
#include "config/template_hash.h"
#include "error/error.h"
#include "runtime/task.h"
#include "support/files.h"
#include "types/mock_definition.h"

namespace tarnwhisk::config {

// Paths are taken under `dir` when one is given, unless absolute. A status outside 100 to 999 fails with "Invalid
// status code {}: invalid status code"; a template file that cannot be read with "Failed to read template file {}:
// {}". A body file that cannot be read is no failure: its path is kept and read at each answer.
runtime::Task<Result<types::ResponseGenerator>> into_response_generator(ResolvedResponse resolved,
                                                                        std::optional<support::Path> dir,
                                                                        TemplateHash template_hash);

}  // namespace tarnwhisk::config
