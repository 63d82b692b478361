#include "config/match_reading.h"

#include <utility>

#include "config/url_pattern_language.h"
#include "record/messages.h"
#include "support/text.h"

namespace tarnwhisk::config {
namespace {

Result<MatchConfig> from_text(std::string_view text) {
  const auto halves = support::split_once(text, " ");
  if (!halves) return fail("Invalid match string '{}'. Expected format: 'METHOD /url'", text);
  const std::string_view method = support::trim(halves->first);
  if (!is_valid_http_method(method)) return fail("Invalid HTTP method: {}", method);
  MatchConfig match;
  match.method = std::string(method);
  match.url = std::string(support::trim(halves->second));
  return match;
}

Result<MatchConfig> from_structured(MatchStructured&& structured) {
  MatchConfig match{
      .method = std::move(structured.method),
      .methods = std::move(structured.methods),
      .url = std::move(structured.url),
      .urls = std::move(structured.urls),
      .headers = std::move(structured.headers),
      .query = std::move(structured.query),
      .body = std::move(structured.body),
      .graphql = std::move(structured.graphql),
  };
  for (const auto& entry : structured.rest) {
    if (!is_valid_http_method(entry.key())) continue;
    const auto* url = entry.value().if_string();
    if (!url) {
      return fail("Method shortcut value must be a string URL pattern, got: {}", record::debug_notation(entry.value()));
    }
    match.methods.emplace_back(entry.key());
    match.urls.emplace_back(*url);
  }
  return match;
}

}  // namespace

Result<MatchConfig> match_from_forms(MatchForms&& forms) {
  if (auto* text = std::get_if<std::string>(&forms.form)) return from_text(*text);
  return from_structured(std::get<MatchStructured>(std::move(forms.form)));
}

MatchForms match_to_forms(const MatchConfig& match) {
  return {.form = MatchStructured{
              .method = match.method,
              .methods = match.methods,
              .url = match.url,
              .urls = match.urls,
              .headers = match.headers,
              .query = match.query,
              .body = match.body,
              .graphql = match.graphql,
              .rest = {},
          }};
}

}  // namespace tarnwhisk::config
