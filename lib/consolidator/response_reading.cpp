/*
 * Reduces a response, held as a structured form, a plain text or a map of status shortcuts, to
 * values that can be compared across mocks. `structured` picks out the first form, and the status
 * and body readers go on to the others when it yields null. Body texts are compared before any
 * JSON is parsed, and no mock is changed.
 */
#include "consolidator/response_reading.h"

#include <algorithm>

#include "json/reader.h"

namespace tarnwhisk::consolidator {
namespace {

const config::StructuredResponse* structured(const config::MockConfig& mock) {
  return mock.response ? std::get_if<config::StructuredResponse>(&mock.response->form) : nullptr;
}

std::optional<json::Value> read_json(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

auto behaviour(const config::MockConfig& mock) {
  // Static because `std::tie` returns references, which must outlive this call. For a mock without
  // a structured response its default members stand in, so a plain text equals a structured
  // response that leaves these four fields at their defaults.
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
  // `std::get` throws on any other form, so a further form would need its own branch above.
  const auto& shortcuts = std::get<config::StatusShortcuts>(mock.response->form);
  if (const auto found = shortcuts.find(200); found != shortcuts.end()) return found->second;
  if (!shortcuts.empty()) return shortcuts.begin()->second;
  return std::nullopt;
}

bool same_bodies(std::span<const config::MockConfig> mocks) {
  if (mocks.empty()) return true;
  const auto first = response_body_text(mocks.front());
  std::optional<std::optional<json::Value>> first_value;  // Read once, and only when a text differs.
  return std::all_of(mocks.begin() + 1, mocks.end(), [&](const config::MockConfig& mock) {
    const auto text = response_body_text(mock);
    if (text == first) return true;
    // Two absent bodies were already equal above; here just one is absent.
    if (!text || !first) return false;
    if (!first_value) first_value = read_json(*first);
    const auto value = read_json(*text);
    // Differing texts that are not JSON count as different bodies.
    return *first_value && value && **first_value == *value;
  });
}

bool same_behaviour(const config::MockConfig& a, const config::MockConfig& b) { return behaviour(a) == behaviour(b); }

}  // namespace tarnwhisk::consolidator
