/*
 * Builds the answer recipe of a mock and works out from the kind of body which parts of a request
 * have to be gathered before it can answer.
 */
#include "types/mock_definition.h"

#include "support/match.h"
#include "support/text.h"

namespace tarnwhisk::types {

DynamicResponse DynamicResponse::fallthrough() {
  return {.headers = ResponseHeaders{{"x-tarnwhisk-fallthrough", "1"}}};
}

ResponseGenerator ResponseGenerator::create(std::uint16_t status, BodySource body) {
  ResponseGenerator generator{.status = status, .body = std::move(body)};
  support::match(
      generator.body.source,
      [&](const BodySource::Template& body_template) {
        const std::string_view text = body_template.text;
        // These are plain text searches, so they can overshoot: `{"status": 201, "body": "x"}`
        // sets `full_response` and also `needs_body`, though it reads no request body.
        generator.full_response = support::contains_any(text, {"\"status\"", "\"headers\"", "\"body\""});
        generator.needs_headers = text.contains("header");
        generator.needs_body = text.contains("body");
      },
      [&](const BodySource::Handler& handler) {
        generator.full_response = true;
        generator.needs_headers = handler.needs_headers;
        generator.needs_body = handler.needs_body;
      },
      [&](const auto&) {
        // Fixed bytes and files keep both parts, and `full_response` stays false.
        generator.needs_headers = true;
        generator.needs_body = true;
      });
  return generator;
}

ResponseGenerator ResponseGenerator::with_mode(ResponseMode new_mode) && {
  mode = std::move(new_mode);
  return std::move(*this);
}

}  // namespace tarnwhisk::types
