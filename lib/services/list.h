// The list and show services: what the mocks of a project's directory are, read afresh into a registry of the call's
// own.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/mock_registry.h"
#include "error/error.h"
#include "runtime/task.h"
#include "types/mock_definition.h"

namespace tarnwhisk::services {

struct MockSummary {
  std::string id;
  std::uint32_t priority = 100;
  bool enabled = true;
  std::vector<std::string> methods;       // Empty: any method.
  std::vector<std::string> url_patterns;  // As debuggers show them: `Exact("/users")`.
  std::uint16_t status = 200;
  bool has_header_matchers = false;
  bool has_delay = false;
  std::optional<std::string> scope;
};

MockSummary summarize(const types::MockDefinition& mock);

// The mocks of `directory` (see choose_mocks_dir) in a registry of their own. The machines the project declares are
// added to those of the process, never put in their place. Fails as the directory load does.
runtime::Task<Result<engine::MockRegistry>> load_project(std::optional<std::string> mocks_dir);

// Every mock, enabled or not, whose id holds `filter`; in the registry's order.
runtime::Task<Result<std::vector<MockSummary>>> list(std::optional<std::string> mocks_dir,
                                                     std::optional<std::string> filter);

// The mock of exactly this id; none when there is none.
runtime::Task<Result<std::optional<MockSummary>>> show(std::string id, std::optional<std::string> mocks_dir);

}  // namespace tarnwhisk::services
