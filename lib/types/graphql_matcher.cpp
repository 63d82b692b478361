/*
 * Tests a JSON request body against the GraphQL criterion of a mock. The body is parsed here
 * unless the caller already did so, and then each condition that is set must hold, the first unmet
 * one ending the test. Conditions on the operation's name and type fall back on a light scan of
 * the document's opening keyword. A matcher with no condition set accepts any body that parses.
 */
#include "types/graphql_matcher.h"

#include <array>

#include "json/reader.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::types {
namespace {

// No keyword is a prefix of another, so the order does not affect which one a document matches.
constexpr std::array<std::pair<std::string_view, GraphQLOperationType>, 3> kKeywords{{
    {"query", GraphQLOperationType::Query},
    {"mutation", GraphQLOperationType::Mutation},
    {"subscription", GraphQLOperationType::Subscription},
}};

bool is_name_char(char32_t character) { return character == '_' || support::is_alphanumeric(character); }

bool is_introspection(std::string_view query, IntrospectionKind kind) {
  switch (kind) {
    case IntrospectionKind::Any: return support::contains_any(query, {"__schema", "__type", "__typename"});
    case IntrospectionKind::Schema: return query.contains("__schema");
    // "__typename" contains "__type", so without the second test "{ user { __typename } }" would
    // count as a type lookup.
    case IntrospectionKind::Type: return query.contains("__type") && !query.contains("__typename");
    case IntrospectionKind::Typename: return query.contains("__typename");
  }
  return false;
}

// An explicit "operationName" wins over the name declared in the document, which is read only when
// the former is no string.
std::optional<std::string> request_operation_name(const json::Value& body) {
  if (const auto name = json::as_string(json::find(body, "operationName"))) return std::string(*name);
  if (const auto query = json::as_string(json::find(body, "query"))) return operation_name_from_query(*query);
  return std::nullopt;
}

// Each path must lead to an equal value: "input.id" expecting 5 accepts {"input": {"id": 5}}.
// Variables that no path mentions are ignored.
bool has_variables(const json::Value& body, const support::SortedMap<json::Value>& expected) {
  const json::Value* variables = json::find(body, "variables");
  if (!variables) return false;
  for (const auto& [path, value] : expected) {
    const json::Value* current = variables;
    for (const std::string_view segment : support::split(path, ".")) {
      current = json::find(*current, segment);
      if (!current) return false;
    }
    if (*current != value) return false;
  }
  return true;
}

}  // namespace

std::string_view operation_type_name(GraphQLOperationType type) {
  // Indexed by the enumerator's value, so the order must follow `GraphQLOperationType`.
  constexpr std::array<std::string_view, 3> kNames{"Query", "Mutation", "Subscription"};
  return kNames[static_cast<std::size_t>(type)];
}

bool GraphQLMatcher::matches(std::optional<std::string_view> body, const json::Value* parsed) const {
  // No body means no match, even if `parsed` is given.
  if (!body) return false;
  std::optional<json::Value> own;
  if (!parsed) {
    auto read = json::parse(*body);
    if (!read) return false;
    own = *std::move(read);
    parsed = &*own;
  }
  const json::Value& value = *parsed;
  if (any) return value.is_object() && (json::find(value, "query") || json::find(value, "operationName"));
  const auto query = json::as_string(json::find(value, "query"));
  if (introspection && !(query && is_introspection(*query, *introspection))) return false;
  if (operation_name || operation_name_regex) {
    const auto name = request_operation_name(value);
    if (!name) return false;
    if (operation_name && *name != *operation_name) return false;
    if (operation_name_regex && !operation_name_regex->is_match(*name)) return false;
  }
  // An undetected type is an empty optional, which never equals the wanted one, so the match
  // fails.
  if (operation_type && !(query && detect_operation_type(*query) == operation_type)) return false;
  return variables.empty() || has_variables(value, variables);
}

// Reads "GetUser" from "query GetUser($id: ID!)". An anonymous "query { a }" and the shorthand "{
// a }" have no name.
std::optional<std::string> operation_name_from_query(std::string_view document) {
  std::string_view rest = support::trim_start(document);
  const auto keyword =
      std::ranges::find_if(kKeywords, [&](const auto& entry) { return rest.starts_with(entry.first); });
  if (keyword == kKeywords.end()) return std::nullopt;
  rest = support::trim_start(rest.substr(keyword->first.size()));
  std::size_t end = 0;
  for (std::size_t position = 0; position < rest.size();) {
    if (!is_name_char(support::next_char(rest, position))) break;
    // `next_char` has already moved `position` past the character, so `end` advances only once
    // that character proved to belong to the name.
    end = position;
  }
  if (end == 0) return std::nullopt;
  return std::string(rest.substr(0, end));
}

std::optional<GraphQLOperationType> detect_operation_type(std::string_view document) {
  const std::string_view text = support::trim(document);
  if (text.empty()) return std::nullopt;
  for (const auto& [keyword, type] : kKeywords) {
    // The length test ensures that a character follows the keyword for the check below. A bare
    // "query" therefore has no type.
    if (text.size() <= keyword.size() || !text.starts_with(keyword)) continue;
    // Any character that cannot continue a name ends the keyword: "query($id: ID!)" and "mutation\nAdd".
    std::size_t position = keyword.size();
    if (!is_name_char(support::next_char(text, position))) return type;
  }
  if (text.starts_with('{')) return GraphQLOperationType::Query;
  return std::nullopt;
}

}  // namespace tarnwhisk::types
