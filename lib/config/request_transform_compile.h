// An effective `request` section compiled into the transforms of a relayed request.

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/request_transform_config.h"
#include "error/error.h"
#include "json/value.h"
#include "support/regex.h"
#include "types/patches.h"

namespace tarnwhisk::config {

struct RequestEditStep {
  struct SetHeader {
    std::string name;
    std::string value;
  };
  struct RemoveHeader {
    std::string name;
  };
  struct SetQuery {
    std::string name;
    std::string value;
  };
  struct RemoveQuery {
    std::string name;
  };
  struct SetJsonPath {
    std::string path;
    json::Value value;
  };
  struct JsonPatch {
    std::vector<types::PatchOperation> operations;
  };
  struct RegexReplace {
    support::Regex regex;
    std::string replacement;
  };
  std::variant<SetHeader, RemoveHeader, SetQuery, RemoveQuery, SetJsonPath, JsonPatch, RegexReplace> step;
};

struct RequestTransforms {
  std::vector<RequestEditStep> edits;
  std::optional<std::string> forward_to;    // As written.
  std::optional<std::string> rewrite_path;  // As written.
  std::optional<std::chrono::nanoseconds> delay;
  std::optional<std::chrono::nanoseconds> timeout;
};

// None for a section that is not effective. The edits come as header sets, header removals, query sets, query
// removals, then the body's JSONPath sets, its one JSON Patch and its replacements. The edits are compiled before
// `delay` and then `timeout` are read; a bad duration fails with the duration's own message, and the first failure
// ends the compilation.
Result<std::optional<RequestTransforms>> build_request_transforms(RequestTransformConfig&& config);

}  // namespace tarnwhisk::config
