// The URL texts of mock files: "exact:", "prefix:", "suffix:", "regex:" and "glob:" name the kind; without a prefix,
// Express-style parameters ("/users/:id", "/files/{name}.json") make an anchored expression, "*" a glob, regular
// expression signs a regular expression, and anything else is an exact path.

#pragma once

#include <optional>
#include <string_view>

#include "error/error.h"
#include "types/url_pattern.h"

namespace tarnwhisk::config {

// Fails with "Invalid regex pattern '{}': {}", "Invalid glob pattern '{}': {}" or
// "Failed to convert Express-style pattern '{}' to regex: {}".
Result<types::UrlPattern> parse_url_pattern(std::string_view text);

// A URL criterion of a match section. An absolute "http://" or "https://" URL is split: its path is read as above and
// its authority (empty when it names none) returned beside, to be matched as the Host header.
struct MatchUrl {
  std::optional<std::string_view> authority;
  types::UrlPattern pattern;
};
Result<MatchUrl> parse_match_url(std::string_view text);

// Whether `text` holds a backslash escape such as "\d", "\." or "\/".
bool contains_regex_escape(std::string_view text);

// One of the nine method words other than QUERY, in any letter case.
bool is_valid_http_method(std::string_view text);

}  // namespace tarnwhisk::config
