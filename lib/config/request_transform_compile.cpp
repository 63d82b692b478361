#include "config/request_transform_compile.h"

#include <utility>

#include "config/duration.h"

namespace tarnwhisk::config {
namespace {

Result<std::optional<std::chrono::nanoseconds>> duration_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return TRY(parse_duration_nanos(*text));
}

Result<> add_body_edits(BodyPatchesConfig&& body, std::vector<RequestEditStep>& edits) {
  for (auto& [path, value] : body.jsonpath) edits.push_back({RequestEditStep::SetJsonPath{path, std::move(value)}});
  if (!body.operations.empty()) {
    edits.push_back({RequestEditStep::JsonPatch{TRY(compile_json_patch(body.operations))}});
  }
  for (const RegexReplaceConfig& entry : body.regex) {
    CompiledReplacement compiled = TRY(compile_replacement(entry));
    edits.push_back({RequestEditStep::RegexReplace{std::move(compiled.regex), std::move(compiled.replacement)}});
  }
  return {};
}

}  // namespace

bool RequestTransformConfig::is_effective() const {
  return delay || timeout || forward_to || rewrite_path || !headers.empty() || !query.empty() || !body.empty();
}

Result<std::optional<RequestTransforms>> build_request_transforms(RequestTransformConfig&& config) {
  if (!config.is_effective()) return std::nullopt;
  RequestTransforms transforms{.forward_to = std::move(config.forward_to),
                               .rewrite_path = std::move(config.rewrite_path)};
  auto& edits = transforms.edits;
  for (auto& [name, value] : config.headers.add) edits.push_back({RequestEditStep::SetHeader{name, std::move(value)}});
  for (std::string& name : config.headers.remove) edits.push_back({RequestEditStep::RemoveHeader{std::move(name)}});
  for (auto& [name, value] : config.query.add) edits.push_back({RequestEditStep::SetQuery{name, std::move(value)}});
  for (std::string& name : config.query.remove) edits.push_back({RequestEditStep::RemoveQuery{std::move(name)}});
  TRY(add_body_edits(std::move(config.body), edits));
  // The edits are checked before the durations: of a bad pattern and a bad delay, the pattern is reported.
  transforms.delay = TRY(duration_of(config.delay));
  transforms.timeout = TRY(duration_of(config.timeout));
  return transforms;
}

}  // namespace tarnwhisk::config
