#include "services/template.h"

#include <fmt/format.h>

#include "fake_data/range.h"
#include "json/writer.h"
#include "template/engine.h"

namespace tarnwhisk::services {
namespace {

void copy_strings(const json::Object& context, std::string_view key, support::SortedMap<std::string>& into) {
  const json::Object* entries = json::as_object(context.if_contains(key));
  if (!entries) return;
  for (const auto& [name, value] : *entries) {
    if (const auto text = json::as_string(value)) into.insert_or_assign(std::string(name), std::string(*text));
  }
}

}  // namespace

types::RequestContext request_of(const std::optional<json::Value>& context) {
  types::RequestContext request;
  const json::Object* object = context ? context->if_object() : nullptr;
  if (!object) return request;
  copy_strings(*object, "captures", request.captures);
  copy_strings(*object, "headers", request.headers);
  copy_strings(*object, "query", request.query);
  if (const json::Value* body = object->if_contains("body")) {
    request.body = json::to_string(*body);
    request.body_json = *body;
  }
  return request;
}

Result<std::vector<std::string>> render(const TemplateInput& input) {
  const std::uint64_t count = std::max<std::uint64_t>(input.count, 1);
  TRY(fake_data::check_size("render count", count, fake_data::kMaxCount));
  const types::RequestContext request = request_of(input.context);
  std::vector<std::string> texts;
  texts.reserve(count);
  std::uint64_t total = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    Result<std::string> text = templates::render_template_with_id(input.template_text, request);
    if (!text) return Failure(TarnwhiskError::msg(fmt::format("Template rendering failed: {}", text.error())));
    total += text->size();
    TRY(fake_data::check_size("rendered output in bytes", total, fake_data::kMaxOutputBytes));
    texts.push_back(*std::move(text));
  }
  return texts;
}

}  // namespace tarnwhisk::services
