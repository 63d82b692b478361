#include "consolidator/duplicate_key.h"

#include <algorithm>

#include "consolidator/response_reading.h"
#include "json/writer.h"

namespace tarnwhisk::consolidator {
namespace {

std::vector<std::string> list_or_single(const std::vector<std::string>& list, const std::optional<std::string>& one) {
  std::vector<std::string> texts = list;
  if (texts.empty() && one) texts.push_back(*one);
  std::sort(texts.begin(), texts.end());
  return texts;
}

template <typename Map, typename Text>
DuplicateKey::Pairs sorted_pairs(const Map& map, Text text) {
  DuplicateKey::Pairs pairs;
  for (const auto& [name, value] : map) pairs.emplace_back(name, text(value));
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

json::Value introspection_value(const config::IntrospectionMatchConfig& introspection) {
  return std::visit([](const auto& value) { return json::Value(value); }, introspection.value);
}

std::string graphql_text(const config::GraphQLMatchConfig& graphql) {
  if (const auto* name = std::get_if<std::string>(&graphql.form)) return json::quote(*name);
  if (const auto* flag = std::get_if<bool>(&graphql.form)) return *flag ? "true" : "false";
  const auto& structured = std::get<config::GraphQLStructuredConfig>(graphql.form);
  json::Object object;
  const auto put = [&](std::string_view key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
  };
  put("operation", structured.operation);
  put("query", structured.query);
  put("mutation", structured.mutation);
  put("subscription", structured.subscription);
  if (structured.introspection) object["introspection"] = introspection_value(*structured.introspection);
  if (!structured.variables.empty()) {
    json::Object variables;
    for (const auto& [name, value] : structured.variables) variables[name] = value;
    object["variables"] = std::move(variables);
  }
  return json::to_string(json::Value(std::move(object)));
}

}  // namespace

DuplicateKey DuplicateKey::of(const config::MockConfig& mock) {
  DuplicateKey key;
  if (const auto& match = mock.match) {
    key.methods = list_or_single(match->methods, match->method);
    key.urls = list_or_single(match->urls, match->url);
    key.headers = sorted_pairs(match->headers, [](const auto& header) { return header.exact; });
    key.query = sorted_pairs(match->query, [](const auto& value) { return value; });
    key.body = sorted_pairs(match->body, [](const auto& value) { return json::to_string(value); });
    if (match->graphql) key.graphql = graphql_text(*match->graphql);
  }
  if (mock.response) {
    if (const auto* structured = std::get_if<config::StructuredResponse>(&mock.response->form)) {
      key.response_headers = sorted_pairs(structured->headers, [](const auto& value) { return value; });
    }
  }
  key.body_text = response_body_text(mock);
  key.status = response_status(mock);
  return key;
}

bool are_duplicates(const config::MockConfig& a, const DuplicateKey& a_key, const config::MockConfig& b,
                    const DuplicateKey& b_key) {
  return a_key == b_key && same_behaviour(a, b);
}

}  // namespace tarnwhisk::consolidator
