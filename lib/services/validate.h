// The validate services: the validator's findings for a file, a directory or a text, gathered into one report.

#pragma once

#include <string>
#include <vector>

#include "engine/validation.h"
#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::services {

// A regular file is validated whatever its extension, a directory file by file. Fails with "Path does not exist: {}"
// or "Path is neither a file nor a directory: {}".
runtime::Task<Result<std::vector<engine::ValidationResult>>> validate(std::string path);

runtime::Task<std::vector<engine::ValidationResult>> validate_content(std::string content, std::string format);

}  // namespace tarnwhisk::services
