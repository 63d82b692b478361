// Response patches and request transforms, as mock compilation builds them. The engine carries them with the mock;
// it applies none of them.

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/value.h"
#include "support/regex.h"

namespace tarnwhisk::types {

// One step of a JSON patch (RFC 6902) applied to an upstream answer.
struct PatchOperation {
  std::string op;  // "add", "remove", "replace", "move", "copy" or "test".
  std::string path;
  std::optional<std::string> from;
  std::optional<json::Value> value;
};

// One edit of an upstream answer before it is passed on.
struct ResponsePatch {
  struct JsonPatch {
    std::vector<PatchOperation> operations;
  };
  struct JsonPathSet {
    std::string path;
    json::Value value;
  };
  struct RegexReplace {
    support::Regex regex;
    std::string replacement;
  };
  struct AddHeader {
    std::string name;
    std::string value;
  };
  struct RemoveHeader {
    std::string name;
  };
  std::variant<JsonPatch, JsonPathSet, RegexReplace, AddHeader, RemoveHeader> step;
};

// One edit of a request before it goes upstream.
struct RequestPatch {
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
  struct JsonPathSet {
    std::string path;
    json::Value value;
  };
  struct JsonPatch {
    std::vector<PatchOperation> operations;
  };
  struct RegexReplace {
    support::Regex regex;
    std::string replacement;
  };
  std::variant<SetHeader, RemoveHeader, SetQuery, RemoveQuery, JsonPathSet, JsonPatch, RegexReplace> step;
};

struct ResolvedRequestTransforms {
  std::vector<RequestPatch> patches;
  std::optional<std::string> forward_to;
  std::optional<std::string> rewrite_path;
  std::optional<std::chrono::nanoseconds> delay;
  std::optional<std::chrono::nanoseconds> timeout;
};

}  // namespace tarnwhisk::types
