#include "config/patch_compile.h"

#include <string>
#include <utility>
#include <vector>

namespace tarnwhisk::config {

namespace {

using Patch = types::ResponsePatch;

}  // namespace

Result<std::vector<Patch>> parse_patches_config(PatchConfig&& config) {
  std::vector<Patch> steps;
  if (!config.operations.empty()) {
    steps.push_back({Patch::JsonPatch{TRY(compile_json_patch(config.operations))}});
  }
  for (auto& [path, value] : config.jsonpath) steps.push_back({Patch::JsonPathSet{path, std::move(value)}});
  for (const RegexReplaceConfig& entry : config.regex) {
    CompiledReplacement compiled = TRY(compile_replacement(entry));
    steps.push_back({Patch::RegexReplace{std::move(compiled.regex), std::move(compiled.replacement)}});
  }
  for (auto& [name, value] : config.headers.add) steps.push_back({Patch::AddHeader{name, std::move(value)}});
  for (std::string& name : config.headers.remove) steps.push_back({Patch::RemoveHeader{std::move(name)}});
  return steps;
}

}  // namespace tarnwhisk::config
