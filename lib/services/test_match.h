// The test-match service: which mock would answer a described request, and optionally what it would answer, from a
// registry and matcher of the call's own.

#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "error/error.h"
#include "json/value.h"
#include "runtime/task.h"

namespace tarnwhisk::services {

struct TestMatchInput {
  std::string method;
  std::string path;  // Given to the matcher as it stands; the query comes from `query` alone.
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> query;
  std::optional<std::string> body;
  std::optional<std::string> mocks_dir;
  std::optional<std::string> mock_file;  // Loaded instead of the directory.
  bool render = false;
};

// `matched`, `mock_id`, `priority`, `captures` and, when rendered, `response` with `status`, `headers`, `body` and,
// for a body that is not UTF-8, `body_base64`. The method and headers are checked before anything is loaded:
// "invalid HTTP method", "invalid HTTP header name", "failed to parse header value".
runtime::Task<Result<json::Value>> test_match(TestMatchInput input);

}  // namespace tarnwhisk::services
