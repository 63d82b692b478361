// The request as templates and handlers see it. Built once per answer, with only what the mock's response needs:
// headers when it reads headers, the body when it reads the body. Owned by one request; copies are independent
// except for `raw_body`, whose bytes they share.

#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.h"
#include "support/string_map.h"
#include "types/http.h"
#include "types/shared_text.h"
#include "types/url_pattern.h"

namespace tarnwhisk::types {

struct RequestContext {
  std::string method;
  std::string uri;                        // Path and query, as given.
  std::string path;                       // `uri` before its first "?".
  support::SortedMap<std::string> query;  // Raw: neither percent- nor "+"-decoded.
  Captures captures;
  support::SortedMap<std::string> headers;  // The last visible-ASCII value of each header.
  std::optional<std::string> body;          // When needed and UTF-8.
  std::optional<SharedBytes> raw_body;      // When needed and not UTF-8.
  std::optional<json::Value> body_json;
  std::optional<json::Object> vars;
  // Whether the client has already left, for a handler that works long without waiting; none when no one can tell.
  std::function<bool()> client_left;

  // For templates: the body is also read as JSON.
  static RequestContext from_request_selective(std::string_view method, std::string_view target,
                                               std::optional<std::string_view> query, const HeaderMap& headers,
                                               std::optional<std::string_view> body, bool needs_headers,
                                               bool needs_body);

  // For handlers: the body is never read as JSON.
  static RequestContext from_request_for_handler_selective(std::string_view method, std::string_view target,
                                                           std::optional<std::string_view> query,
                                                           const HeaderMap& headers,
                                                           std::optional<std::string_view> body, bool needs_headers,
                                                           bool needs_body);
};

// One handler parameter: a text, or the segments of a repeatable one.
using PathParamValue = std::variant<std::string, std::vector<std::string>>;

// The parameters a handler receives: "__rp<name>" captures split at "/", every value percent-decoded.
std::vector<std::pair<std::string, PathParamValue>> path_params(const Captures& captures);

// Percent-decoded when that gives UTF-8; the text unchanged otherwise. "+" stays.
std::string decode_param(std::string_view text);

}  // namespace tarnwhisk::types
