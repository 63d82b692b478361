/*
 * Turns JSON values into tags and answers, and request text into the forms that get compared or
 * looked up. The functions share no state. `ok` and `etag_of` serialise a value with the same
 * writer, so a tag is the hash of the very text that `ok` sends for that value.
 */
#include "schemas/bind/rest/protocol.h"

#include <fmt/format.h>

#include "json/writer.h"
#include "net/http1_head.h"
#include "schemas/bind/text_hash.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::schemas::bind::rest {

std::string etag_of(const json::Value& value) { return fmt::format("\"{:016x}\"", text_hash(json::to_string(value))); }

bool matches_tag(std::string_view header, std::string_view tag) {
  for (std::string_view piece : support::split(header, ",")) {
    piece = support::trim(piece);
    if (piece == "*" || piece == tag) return true;
    while (piece.starts_with("W/")) piece.remove_prefix(2);
    if (piece == tag) return true;
  }
  return false;
}

std::string decoded(std::string_view text) {
  // Must come before percent-decoding, or an encoded plus would turn into a space: "a%2Bb+c"
  // becomes "a%2Bb c", then "a+b c".
  std::string spaced = support::replace_all(text, "+", " ");
  std::string bytes = support::percent_decode(spaced);
  // When the bytes are not UTF-8 the percent signs stay in the text, but each "+" is still a
  // space.
  return support::is_valid_utf8(bytes) ? bytes : spaced;
}

std::string sort_key(std::string_view piece) {
  const auto halves = support::split_once(piece, ":");
  if (!halves) return std::string(piece);
  // Just these two spellings sort downwards; "name:Desc" gives "name".
  if (halves->second == "desc" || halves->second == "DESC") return fmt::format("-{}", halves->first);
  return std::string(halves->first);
}

types::DynamicResponse failure(bool problem_json, std::uint16_t status, std::string_view message) {
  types::DynamicResponse answer{.status = status};
  json::Object body;
  if (problem_json) {
    const std::string_view reason = net::reason_phrase(status);
    body["type"] = "about:blank";
    // A status without a known reason phrase still gets a title.
    body["title"] = reason.empty() ? std::string_view("Error") : reason;
    body["status"] = status;
    body["detail"] = message;
    answer.headers = types::ResponseHeaders{{"content-type", "application/problem+json"}};
  } else {
    json::Object error;
    error["status"] = status;
    error["message"] = message;
    body["error"] = std::move(error);
  }
  answer.body = types::make_bytes(json::to_string(body));
  return answer;
}

types::DynamicResponse ok(std::uint16_t status, const json::Value& value) {
  return types::DynamicResponse{.status = status, .body = types::make_bytes(json::to_string(value))};
}

std::string_view header_value(const types::RequestContext& request, std::string_view name) {
  const std::string* value = support::lookup(request.headers, name);
  // The view points into the request's own header text, so the request must outlive it.
  return value ? support::trim(*value) : std::string_view();
}

}  // namespace tarnwhisk::schemas::bind::rest
