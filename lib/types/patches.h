// Response patches and request transforms, as mock compilation builds them. The engine carries them with the mock;
// it applies none of them.

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"

namespace tarnwhisk::types {

// One step of a JSON patch (RFC 6902) applied to an upstream answer.
struct PatchOperation {
  std::string op;  // "add", "remove", "replace", "move", "copy" or "test".
  std::string path;
  std::optional<std::string> from;
  std::optional<json::Value> value;
};

// One edit of a request before it goes upstream.
struct RequestPatch {
  PatchOperation operation;
};

struct ResolvedRequestTransforms {
  std::vector<RequestPatch> patches;
  std::optional<std::string> forward_to;
  std::optional<std::string> rewrite_path;
  std::optional<std::chrono::nanoseconds> delay;
  std::optional<std::chrono::nanoseconds> timeout;
};

}  // namespace tarnwhisk::types
