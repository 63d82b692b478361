// The HAR export service: the mocks of a project as a HAR 1.2 document, one entry per mock, for tools that show HTTP
// recordings. A static snapshot: templates are not rendered, handlers not run and files not read; the response text
// names them instead.

#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "error/error.h"
#include "runtime/task.h"
#include "types/mock_definition.h"

namespace tarnwhisk::services {

struct HarExport {
  std::string content;  // Pretty JSON.
  std::size_t mocks_exported = 0;
};

// One entry of the export; `started` is an RFC 3339 time.
json::Value har_entry(const types::MockDefinition& mock, std::string started);

// The current time in UTC as "2026-12-28T22:45:01.123+00:00", with 3, 6 or 9 digits of fraction, or none.
std::string rfc3339_now();

runtime::Task<Result<HarExport>> export_har(std::optional<std::string> mocks_dir, std::optional<std::string> filter);

}  // namespace tarnwhisk::services
