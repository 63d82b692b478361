#include "config/patch_compile.h"

#include <utility>

namespace tarnwhisk::config {

Result<std::vector<PatchStep>> parse_patches_config(PatchConfig&& config) {
  std::vector<PatchStep> steps;
  if (!config.operations.empty()) {
    steps.push_back({PatchStep::JsonPatch{TRY(compile_json_patch(config.operations))}});
  }
  for (auto& [path, value] : config.jsonpath) steps.push_back({PatchStep::JsonPath{path, std::move(value)}});
  for (const RegexReplaceConfig& entry : config.regex) {
    CompiledReplacement compiled = TRY(compile_replacement(entry));
    steps.push_back({PatchStep::Regex{std::move(compiled.regex), std::move(compiled.replacement)}});
  }
  for (auto& [name, value] : config.headers.add) steps.push_back({PatchStep::AddHeader{name, std::move(value)}});
  for (std::string& name : config.headers.remove) steps.push_back({PatchStep::RemoveHeader{std::move(name)}});
  return steps;
}

}  // namespace tarnwhisk::config
