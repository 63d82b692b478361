// The consolidation service: one recorded collection or HAR file, merged into fewer general mocks and written out as
// pretty JSON or YAML text. Reads one file and writes none.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::services {

struct ConsolidateInput {
  std::string path;
  std::string format = "json";  // Exactly "json" writes JSON; anything else YAML.
  std::size_t min_pattern = 3;
  bool enable_templates = true;
};

struct ConsolidateResult {
  std::string content;
  std::size_t mocks_before = 0;
  std::size_t mocks_after = 0;
  std::uint64_t input_size = 0;  // 0 when the file system cannot tell.
  std::uint64_t output_size = 0;
};

runtime::Task<Result<ConsolidateResult>> consolidate(ConsolidateInput input);

}  // namespace tarnwhisk::services
