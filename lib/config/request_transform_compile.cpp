#include "config/request_transform_compile.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/duration.h"

namespace tarnwhisk::config {
namespace {

using Patch = types::RequestPatch;

Result<std::optional<std::chrono::nanoseconds>> duration_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return TRY(parse_duration_nanos(*text));
}

Result<> add_body_edits(BodyPatchesConfig&& body, std::vector<Patch>& edits) {
  for (auto& [path, value] : body.jsonpath) edits.push_back({Patch::JsonPathSet{path, std::move(value)}});
  if (!body.operations.empty()) {
    edits.push_back({Patch::JsonPatch{TRY(compile_json_patch(body.operations))}});
  }
  for (const RegexReplaceConfig& entry : body.regex) {
    CompiledReplacement compiled = TRY(compile_replacement(entry));
    edits.push_back({Patch::RegexReplace{std::move(compiled.regex), std::move(compiled.replacement)}});
  }
  return {};
}

}  // namespace

bool RequestTransformConfig::is_effective() const {
  return delay || timeout || forward_to || rewrite_path || !headers.empty() || !query.empty() || !body.empty();
}

Result<std::optional<types::ResolvedRequestTransforms>> build_request_transforms(RequestTransformConfig&& config) {
  if (!config.is_effective()) return std::nullopt;
  types::ResolvedRequestTransforms transforms{.forward_to = std::move(config.forward_to),
                                              .rewrite_path = std::move(config.rewrite_path)};
  auto& edits = transforms.patches;
  for (auto& [name, value] : config.headers.add) edits.push_back({Patch::SetHeader{name, std::move(value)}});
  for (std::string& name : config.headers.remove) edits.push_back({Patch::RemoveHeader{std::move(name)}});
  for (auto& [name, value] : config.query.add) edits.push_back({Patch::SetQuery{name, std::move(value)}});
  for (std::string& name : config.query.remove) edits.push_back({Patch::RemoveQuery{std::move(name)}});
  TRY(add_body_edits(std::move(config.body), edits));
  // The edits are checked before the durations: of a bad pattern and a bad delay, the pattern is reported.
  transforms.delay = TRY(duration_of(config.delay));
  transforms.timeout = TRY(duration_of(config.timeout));
  return transforms;
}

}  // namespace tarnwhisk::config
