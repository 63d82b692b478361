// A `patch` section compiled into the ordered steps of an upstream-passthrough answer.

#pragma once

#include <string>
#include <variant>
#include <vector>

#include "config/patch_config.h"
#include "error/error.h"
#include "json/value.h"
#include "support/regex.h"
#include "types/patches.h"

namespace tarnwhisk::config {

struct PatchStep {
  struct JsonPatch {
    std::vector<types::PatchOperation> operations;
  };
  struct JsonPath {
    std::string path;
    json::Value value;
  };
  struct Regex {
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
  std::variant<JsonPatch, JsonPath, Regex, AddHeader, RemoveHeader> step;
};

// At most one JSON Patch of all `operations`, then the `jsonpath` sets, the replacements in list order, the header
// additions and the removals in list order, whatever the order of the keys. Texts and values are kept as written;
// the operations are checked before any pattern, and the first failure ends the compilation.
Result<std::vector<PatchStep>> parse_patches_config(PatchConfig&& config);

}  // namespace tarnwhisk::config
