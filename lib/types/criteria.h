// Header, query and body criteria of a mock, and the two readers they rest on: the query parser and the JSON path
// lookup. Criteria are immutable and tested concurrently; a test never fails, an unmet condition is false.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.h"
#include "support/regex.h"
#include "support/string_map.h"
#include "types/http.h"

namespace tarnwhisk::types {

// The test applied to one header or one query parameter.
struct HeaderMatchPattern {
  struct Exact {
    std::string text;
  };
  struct Regex {
    support::Regex regex;
  };
  struct Present {};
  struct Absent {};
  std::variant<Exact, Regex, Present, Absent> test;
};

// Tests the first value of a header; values outside visible ASCII fail `Exact` and `Regex`.
struct HeaderMatcher {
  std::string name;  // Lower case.
  HeaderMatchPattern pattern;

  // The criterion that a WebSocket mock puts on `upgrade`. The error is the engine's own.
  static Result<HeaderMatcher> regex(std::string_view name, std::string_view source);

  bool matches(const HeaderMap& headers) const;
};

// A query as criteria see it: names and values percent-decoded ("+" stays), the last of a repeated name.
using ParsedQuery = support::StringMap<std::string>;

struct QueryMatcher {
  std::string name;  // As written; case matters.
  HeaderMatchPattern pattern;

  // A field without "=" contributes nothing; a name or value that does not decode to UTF-8 becomes "".
  static ParsedQuery parse_query(std::optional<std::string_view> query);

  bool matches(const ParsedQuery& query) const;
};

struct BodyMatcher {
  // Every text must occur.
  struct Contains {
    std::vector<std::string> texts;
  };
  struct Regex {
    support::Regex regex;
  };
  struct JsonPath {
    std::string path;
    json::Value expected;
  };
  struct Json {
    json::Value expected;
  };
  std::variant<Contains, Regex, JsonPath, Json> test;

  // Whether matching needs the body as JSON.
  bool needs_json() const { return std::holds_alternative<JsonPath>(test) || std::holds_alternative<Json>(test); }

  // `parsed` is the body read as JSON when the caller has it; otherwise this parses the body itself when it must.
  bool matches(std::string_view body, const json::Value* parsed) const;
};

// The value that `path` selects: "$." or "$" opens it, "." separates member names and "[n]" picks an element.
// Brackets holding anything but digits are skipped.
const json::Value* json_path_lookup(const json::Value& value, std::string_view path);

}  // namespace tarnwhisk::types
