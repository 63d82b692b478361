// The `match` section of a mock as read from a file or handed over from JavaScript, and its normalised form. Plain
// values; nothing here is checked until the section is compiled (request_matcher_config.h).

#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/value.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

// The expectation on one header: a text whose first character may make it a regular expression ("~"), or which
// alone may require the header's presence ("?") or absence ("!").
struct HeaderMatchConfig {
  std::string exact;
  bool operator==(const HeaderMatchConfig&) const = default;
};

// `true`, "*", "true", "schema", "type" or "typename"; anything else asks for nothing.
struct IntrospectionMatchConfig {
  std::variant<std::string, bool> value;
  bool operator==(const IntrospectionMatchConfig&) const = default;
};

struct GraphQLStructuredConfig {
  std::optional<std::string> operation;
  std::optional<std::string> query;
  std::optional<std::string> mutation;
  std::optional<std::string> subscription;
  std::optional<IntrospectionMatchConfig> introspection;
  support::SortedMap<json::Value> variables;
  bool operator==(const GraphQLStructuredConfig&) const = default;
};

// A text (an operation name, "*", or a lower-case operation type), a boolean (true: introspection), or a map.
struct GraphQLMatchConfig {
  std::variant<std::string, bool, GraphQLStructuredConfig> form;
  bool operator==(const GraphQLMatchConfig&) const = default;
};

// One entry: "regex", "contains", "json_path", or a key starting with "$", "@" or "~".
using BodyMatcherConfig = support::SortedMap<json::Value>;

struct RequestConfig;

struct MatchConfig {
  std::optional<std::string> method;
  std::vector<std::string> methods;
  std::optional<std::string> url;
  std::vector<std::string> urls;
  support::SortedMap<HeaderMatchConfig> headers;
  support::SortedMap<std::string> query;
  BodyMatcherConfig body;
  std::optional<GraphQLMatchConfig> graphql;

  // `method` and `url` go after their lists; an empty body map means no body criterion.
  RequestConfig into_request_config() &&;
  bool operator==(const MatchConfig&) const = default;
};

struct RequestConfig {
  std::vector<std::string> methods;
  std::vector<std::string> urls;
  support::SortedMap<HeaderMatchConfig> headers;
  support::SortedMap<std::string> query;
  std::optional<BodyMatcherConfig> body;
  std::optional<GraphQLMatchConfig> graphql;
};

// Texts that name the alternative and show every field, such that equal records give equal texts and different
// records different ones: `Exact("v")`, `String("schema")`, `Some(Simple("GetUser"))`.
std::string debug_text(const HeaderMatchConfig& header);
std::string debug_text(const IntrospectionMatchConfig& introspection);
std::string debug_text(const GraphQLMatchConfig& graphql);
std::string debug_text(const std::optional<GraphQLMatchConfig>& graphql);

}  // namespace tarnwhisk::config
