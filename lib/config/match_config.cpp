#include "config/match_config.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "json/writer.h"
#include "support/match.h"
#include "support/regex.h"

namespace tarnwhisk::config {
namespace {

std::string optional_text(const std::optional<std::string>& text) {
  return text ? fmt::format("Some({})", support::debug_quote(*text)) : "None";
}

// Compact JSON with the members of every object in byte order of their names: values that compare equal, whatever
// the order they were written in, give one text.
void write_ordered(std::string& out, const json::Value& value) {
  if (const json::Object* object = value.if_object()) {
    std::vector<const json::Object::value_type*> members;
    members.reserve(object->size());
    for (const auto& member : *object) members.push_back(&member);
    std::ranges::sort(members, {}, [](const json::Object::value_type* member) { return member->key(); });
    out += '{';
    for (const auto* member : members) {
      if (member != members.front()) out += ',';
      json::write_quoted(out, member->key());
      out += ':';
      write_ordered(out, member->value());
    }
    out += '}';
  } else if (const json::Array* array = value.if_array()) {
    out += '[';
    for (const json::Value& element : *array) {
      if (&element != &array->front()) out += ',';
      write_ordered(out, element);
    }
    out += ']';
  } else {
    json::write(out, value);
  }
}

std::string structured_text(const GraphQLStructuredConfig& config) {
  std::string variables;
  for (const auto& [path, value] : config.variables) {
    if (!variables.empty()) variables += ", ";
    variables += fmt::format("{}: ", support::debug_quote(path));
    write_ordered(variables, value);
  }
  return fmt::format(
      "Structured {{ operation: {}, query: {}, mutation: {}, subscription: {}, introspection: {}, variables: {{{}}} }}",
      optional_text(config.operation), optional_text(config.query), optional_text(config.mutation),
      optional_text(config.subscription),
      config.introspection ? fmt::format("Some({})", debug_text(*config.introspection)) : "None", variables);
}

}  // namespace

std::string debug_text(const HeaderMatchConfig& header) {
  return fmt::format("Exact({})", support::debug_quote(header.exact));
}

std::string debug_text(const IntrospectionMatchConfig& introspection) {
  return support::match(
      introspection.value,
      [](const std::string& text) { return fmt::format("String({})", support::debug_quote(text)); },
      [](bool flag) { return fmt::format("Bool({})", flag); });
}

std::string debug_text(const GraphQLMatchConfig& graphql) {
  return support::match(
      graphql.form, [](const std::string& text) { return fmt::format("Simple({})", support::debug_quote(text)); },
      [](bool flag) { return fmt::format("Boolean({})", flag); },
      [](const GraphQLStructuredConfig& structured) { return structured_text(structured); });
}

std::string debug_text(const std::optional<GraphQLMatchConfig>& graphql) {
  return graphql ? fmt::format("Some({})", debug_text(*graphql)) : "None";
}

RequestConfig MatchConfig::into_request_config() && {
  RequestConfig config{.methods = std::move(methods),
                       .urls = std::move(urls),
                       .headers = std::move(headers),
                       .query = std::move(query),
                       .graphql = std::move(graphql)};
  if (method) config.methods.push_back(*std::move(method));
  if (url) config.urls.push_back(*std::move(url));
  if (!body.empty()) config.body = std::move(body);
  return config;
}

}  // namespace tarnwhisk::config
