// The format services: collection files and texts put into their canonical form (canonical_format.h). Synchronous,
// on the caller's thread.

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace tarnwhisk::services {

struct FormatFileResult {
  std::string path;  // Ill-formed UTF-8 replaced.
  bool changed = false;
  std::optional<std::string> error;
};

struct FormatOutput {
  std::vector<FormatFileResult> files;
  std::size_t formatted_count = 0;
  std::size_t error_count = 0;
  std::size_t unchanged_count = 0;
};

// A file, or the .json, .yaml and .yml files directly inside a directory in byte order of their names. Each file is
// rewritten when its canonical text differs, unless `check`; a file that fails is reported and never written. Fails
// only when the path does not exist or its directory cannot be listed.
Result<FormatOutput> format_files(const std::string& path, bool check);

// `format` is "json", "yaml" or "yml".
Result<std::string> format_content(std::string_view content, std::string_view format);

}  // namespace tarnwhisk::services
