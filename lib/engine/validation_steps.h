// The steps of checking a parsed collection, which `validate_config_internal` runs in turn.

#pragma once

#include <optional>
#include <string_view>

#include "config/collection_config.h"
#include "engine/validation.h"
#include "runtime/task.h"
#include "support/files.h"

namespace tarnwhisk::engine {

// Adds the findings of every mock, in file order and rule order.
void check_mock_rules(const config::MockCollectionConfig& collection, std::string_view content,
                      const std::optional<support::Path>& base_dir, ValidationResult& result);

// Adds a finding for each file of the `world` section that loading the collection would fail to read.
void check_world_files(const config::MockCollectionConfig& collection, std::string_view content,
                       const support::Path& base_dir, ValidationResult& result);

// Compiles a copy of the collection and adds its failure, or its overlap warnings.
runtime::Task<> check_compilation(const config::MockCollectionConfig& collection, std::string_view content,
                                  std::optional<support::Path> base_dir, ValidationResult& result);

}  // namespace tarnwhisk::engine
