// The GraphQL criterion of a mock, over GraphQL-over-HTTP JSON bodies. No GraphQL parser is involved: the operation's
// name and type are read from the start of the document, introspection by substrings.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"
#include "support/regex.h"
#include "support/string_map.h"

namespace tarnwhisk::types {

enum class GraphQLOperationType : std::uint8_t { Query, Mutation, Subscription };
enum class IntrospectionKind : std::uint8_t { Any, Schema, Type, Typename };

std::string_view operation_type_name(GraphQLOperationType type);

struct GraphQLMatcher {
  std::optional<std::string> operation_name;
  // Dotted path into "variables" to the value expected there, in a stable order.
  support::SortedMap<json::Value> variables;
  std::optional<support::Regex> operation_name_regex;
  // Any body object with "query" or "operationName" passes, and nothing else is tested.
  bool any = false;
  // The endpoint of a served schema: a request whose body is no GraphQL request, that no other mock answers, is still
  // its own when its other criteria hold, so that the endpoint can say why it refuses it.
  bool endpoint = false;
  std::optional<GraphQLOperationType> operation_type;
  std::optional<IntrospectionKind> introspection;

  // `parsed` is the body read as JSON, when the caller has it.
  bool matches(std::optional<std::string_view> body, const json::Value* parsed) const;
};

// The name declared after "query", "mutation" or "subscription" at the start of a document.
std::optional<std::string> operation_name_from_query(std::string_view document);

// The keyword that opens a document, or `Query` for the shorthand "{ … }".
std::optional<GraphQLOperationType> detect_operation_type(std::string_view document);

}  // namespace tarnwhisk::types
