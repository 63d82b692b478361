#include "config/response_resolution.h"

#include <algorithm>
#include <utility>

#include "support/ascii.h"
#include "support/match.h"

namespace tarnwhisk::config {
namespace {

ResolvedResponse resolve(StructuredResponse&& section) {
  ResolvedResponse resolved{.status = section.status.value_or(200), .headers = std::move(section.headers)};
  // Precedence is not the order in which the keys are written.
  if (section.template_text) {
    resolved.body.source = ResolvedBody::Template{std::move(*section.template_text)};
  } else if (section.template_file) {
    resolved.body.source = ResolvedBody::TemplateFile{std::move(*section.template_file)};
  } else if (section.file) {
    resolved.body.source = ResolvedBody::File{std::move(*section.file)};
  } else if (!section.json.value.is_null()) {
    const bool typed = std::ranges::any_of(
        resolved.headers, [](const auto& header) { return support::equals_ignore_case(header.first, "content-type"); });
    if (!typed) resolved.headers.emplace("Content-Type", "application/json");
    const auto* text = section.json.value.if_string();
    resolved.body.source = ResolvedBody::Text{text ? std::string(*text) : section.json.text()};
  } else if (section.body) {
    resolved.body.source = ResolvedBody::Text{std::move(*section.body)};
  } else {
    resolved.body.source = ResolvedBody::Empty{};
  }
  return resolved;
}

}  // namespace

ResolvedResponse ResponseConfig::into_resolved_response() && {
  return support::match(
      std::move(form),
      [](std::string&& plain) { return ResolvedResponse{.body = {ResolvedBody::Text{std::move(plain)}}}; },
      [](StatusShortcuts&& shortcuts) {
        const auto chosen = answering_shortcut(shortcuts);
        if (chosen == shortcuts.end()) return ResolvedResponse{.body = {ResolvedBody::Text{}}};
        return ResolvedResponse{.status = chosen->first, .body = {ResolvedBody::Text{std::move(chosen->second)}}};
      },
      [](StructuredResponse&& structured) { return resolve(std::move(structured)); });
}

}  // namespace tarnwhisk::config
