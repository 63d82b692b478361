#include "config/response_config.h"

#include <limits>
#include <utility>

#include "record/messages.h"
#include "support/match.h"

namespace tarnwhisk::config {
namespace {

// The status a remaining key names: an optional "+" and decimal digits up to 65535, within 100 to 599.
std::optional<std::uint16_t> status_key(std::string_view key) {
  if (key.starts_with('+')) key.remove_prefix(1);
  if (key.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
  }
  if (value < 100 || value > 599) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool sets_a_field(const StructuredHelper& helper) {
  return helper.status || !helper.headers.empty() || helper.body.text || helper.template_text || helper.file ||
         helper.template_file || !helper.json.value.is_null();
}

}  // namespace

StatusShortcuts::iterator answering_shortcut(StatusShortcuts& shortcuts) {
  const auto found = shortcuts.find(200);
  return found != shortcuts.end() ? found : shortcuts.begin();
}

bool ResponseConfig::is_full_mock() const {
  const auto* structured = std::get_if<StructuredResponse>(&form);
  if (!structured) return true;
  return structured->body || structured->template_text || structured->file || structured->template_file ||
         !structured->json.value.is_null();
}

void ResponseConfig::set_body(std::string text) {
  support::match(
      form, [&](std::string& plain) { plain = std::move(text); },
      [&](StatusShortcuts& shortcuts) {
        if (const auto entry = answering_shortcut(shortcuts); entry != shortcuts.end()) entry->second = std::move(text);
      },
      [&](StructuredResponse& structured) { structured.body = std::move(text); });
}

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

Result<config::FlexibleBody> Describe<config::FlexibleBody>::from(SpelledJson&& body) {
  if (body.value.is_null()) return config::FlexibleBody{};
  if (const auto* text = body.value.if_string()) return config::FlexibleBody{std::string(*text)};
  return config::FlexibleBody{body.text()};
}

SpelledJson Describe<config::FlexibleBody>::to(const config::FlexibleBody& body) {
  return {.value = body.text ? json::Value(*body.text) : json::Value()};
}

Result<config::ResponseConfig> Describe<config::ResponseConfig>::from(config::ResponseForms&& forms) {
  if (std::string* plain = std::get_if<std::string>(&forms.form)) return config::ResponseConfig{std::move(*plain)};
  auto& helper = std::get<config::StructuredHelper>(forms.form);
  config::StatusShortcuts shortcuts;
  for (auto& entry : helper.rest) {
    const auto status = config::status_key(entry.key());
    if (!status) continue;
    const auto* text = entry.value().if_string();
    if (!text) return fail("Status shortcut value must be a string, got: {}", debug_notation(entry.value()));
    shortcuts.insert_or_assign(*status, std::string(*text));
  }
  if (!shortcuts.empty()) {
    if (config::sets_a_field(helper)) {
      return fail("Cannot mix status shortcuts (e.g., response.200) with structured fields (e.g., response.status)");
    }
    return config::ResponseConfig{std::move(shortcuts)};
  }
  return config::ResponseConfig{config::StructuredResponse{
      .status = helper.status,
      .headers = std::move(helper.headers),
      .body = std::move(helper.body.text),
      .template_text = std::move(helper.template_text),
      .file = std::move(helper.file),
      .template_file = std::move(helper.template_file),
      .json = std::move(helper.json),
  }};
}

config::ResponseForms Describe<config::ResponseConfig>::to(const config::ResponseConfig& config) {
  config::StructuredHelper helper;
  support::match(
      config.form, [&](const std::string& plain) { helper.body.text = plain; },
      [&](const config::StatusShortcuts& shortcuts) {
        for (const auto& [status, text] : shortcuts) helper.rest.emplace(std::to_string(status), json::Value(text));
      },
      [&](const config::StructuredResponse& structured) {
        helper.status = structured.status;
        helper.headers = structured.headers;
        helper.body.text = structured.body;
        helper.template_text = structured.template_text;
        helper.file = structured.file;
        helper.template_file = structured.template_file;
        helper.json = structured.json;
      });
  return config::ResponseForms{std::move(helper)};
}

}  // namespace tarnwhisk::record
