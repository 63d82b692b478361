#include "consolidator/response_reading.h"

namespace tarnwhisk::consolidator {
namespace {

const config::StructuredResponse* structured(const config::MockConfig& mock) {
  return mock.response ? std::get_if<config::StructuredResponse>(&mock.response->form) : nullptr;
}

auto behaviour(const config::MockConfig& mock) {
  static const config::StructuredResponse kNone;
  const auto& response = structured(mock) ? *structured(mock) : kNone;
  return std::tie(response.json, response.template_text, response.template_file, response.file, mock.serve, mock.when,
                  mock.states, mock.fire, mock.patch, mock.request, mock.network_error);
}

}  // namespace

std::optional<std::uint16_t> response_status(const config::MockConfig& mock) {
  if (!mock.response) return std::nullopt;
  if (const auto* response = structured(mock)) return response->status;
  if (const auto* shortcuts = std::get_if<config::StatusShortcuts>(&mock.response->form); shortcuts) {
    if (!shortcuts->empty()) return shortcuts->begin()->first;
  }
  return std::nullopt;
}

std::optional<std::string> response_body_text(const config::MockConfig& mock) {
  if (!mock.response) return std::nullopt;
  if (const auto* response = structured(mock)) return response->body;
  if (const auto* text = std::get_if<std::string>(&mock.response->form)) return *text;
  const auto& shortcuts = std::get<config::StatusShortcuts>(mock.response->form);
  if (const auto found = shortcuts.find(200); found != shortcuts.end()) return found->second;
  if (!shortcuts.empty()) return shortcuts.begin()->second;
  return std::nullopt;
}

bool same_behaviour(const config::MockConfig& a, const config::MockConfig& b) { return behaviour(a) == behaviour(b); }

}  // namespace tarnwhisk::consolidator
