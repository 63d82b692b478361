#include "config/request_matcher_config.h"

#include "config/url_pattern_language.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::config {
namespace {

using types::HeaderMatchPattern;

// A method word in any case stands for its method; any other token is an extension method, spelled as written.
Result<types::Method> compile_method(const std::string& text) {
  auto method = types::Method::parse(is_valid_http_method(text) ? support::to_upper(text) : text);
  if (!method) return fail("Invalid method '{}': {}", text, method.error());
  return method;
}

Result<HeaderMatchPattern> compile_expectation(std::string_view text, std::string_view regex_message) {
  if (text.starts_with('~')) {
    auto regex = support::Regex::compile(text.substr(1));
    if (!regex) return fail("{}: {}", regex_message, regex.error());
    return HeaderMatchPattern{HeaderMatchPattern::Regex{*std::move(regex)}};
  }
  if (text == "?") return HeaderMatchPattern{HeaderMatchPattern::Present{}};
  if (text == "!") return HeaderMatchPattern{HeaderMatchPattern::Absent{}};
  return HeaderMatchPattern{HeaderMatchPattern::Exact{std::string(text)}};
}

Result<types::BodyMatcher> compile_body_regex(std::string_view source) {
  auto regex = support::Regex::compile(source);
  if (!regex) return fail("Invalid regex pattern: {}", regex.error());
  return types::BodyMatcher{types::BodyMatcher::Regex{*std::move(regex)}};
}

Result<types::BodyMatcher> compile_contains(const json::Value& value) {
  if (const auto text = json::as_string(value)) {
    return types::BodyMatcher{types::BodyMatcher::Contains{{std::string(*text)}}};
  }
  const json::Array* array = value.if_array();
  if (!array) return fail("contains value must be a string or array of strings");
  std::vector<std::string> texts;
  for (const json::Value& element : *array) {
    const auto text = json::as_string(element);
    if (!text) return fail("contains array must contain strings");
    texts.emplace_back(*text);
  }
  if (texts.empty()) return fail("contains array cannot be empty");
  return types::BodyMatcher{types::BodyMatcher::Contains{std::move(texts)}};
}

std::optional<types::IntrospectionKind> introspection_kind(const IntrospectionMatchConfig& config) {
  if (const bool* flag = std::get_if<bool>(&config.value)) {
    return *flag ? std::optional(types::IntrospectionKind::Any) : std::nullopt;
  }
  const std::string& text = std::get<std::string>(config.value);
  if (text == "*" || text == "true") return types::IntrospectionKind::Any;
  if (text == "schema") return types::IntrospectionKind::Schema;
  if (text == "type") return types::IntrospectionKind::Type;
  if (text == "typename") return types::IntrospectionKind::Typename;
  return std::nullopt;
}

Result<types::GraphQLMatcher> compile_structured(GraphQLStructuredConfig config) {
  types::GraphQLMatcher matcher;
  const std::pair<std::optional<std::string>*, types::GraphQLOperationType> typed[] = {
      {&config.query, types::GraphQLOperationType::Query},
      {&config.mutation, types::GraphQLOperationType::Mutation},
      {&config.subscription, types::GraphQLOperationType::Subscription},
  };
  bool named = false;
  for (const auto& [name, type] : typed) {
    if (!*name) continue;
    matcher.operation_type = type;
    if (**name != "*") matcher.operation_name = std::move(**name);
    named = true;
    break;
  }
  if (!named && config.operation) {
    matcher.operation_name = std::move(config.operation);
    named = true;
  }
  if (config.introspection) matcher.introspection = introspection_kind(*config.introspection);
  matcher.variables = std::move(config.variables);
  if (!named && !matcher.introspection && matcher.variables.empty()) {
    return fail("GraphQL matcher requires at least operation name, type, variables, or introspection");
  }
  return matcher;
}

}  // namespace

Result<types::RequestMatcher> into_request_matcher(RequestConfig config) {
  types::RequestMatcher matcher;
  for (const std::string& text : config.methods) matcher.methods.push_back(TRY(compile_method(text)));

  std::vector<std::string_view> authorities;
  for (const std::string& text : config.urls) {
    MatchUrl url = TRY(parse_match_url(text));
    if (url.authority) authorities.push_back(*url.authority);
    matcher.url_patterns.push_back(std::move(url.pattern));
  }

  for (const auto& [name, expectation] : config.headers) {
    auto lowered = types::parse_header_name(name);
    if (!lowered) return fail("Invalid header name '{}': {}", name, lowered.error());
    matcher.headers.push_back(
        {*std::move(lowered), TRY(compile_expectation(expectation.exact, "Invalid header regex"))});
  }
  const bool host_configured =
      std::ranges::any_of(matcher.headers, [](const types::HeaderMatcher& header) { return header.name == "host"; });
  if (authorities.size() == 1 && !host_configured) {
    matcher.headers.push_back({"host", {HeaderMatchPattern::Exact{std::string(authorities.front())}}});
  }

  for (const auto& [name, expectation] : config.query) {
    matcher.query.push_back({name, TRY(compile_expectation(expectation, "Invalid query regex"))});
  }
  if (config.body) matcher.body = TRY(into_body_matcher(*std::move(config.body)));
  if (config.graphql) matcher.graphql = TRY(into_graphql_matcher(*std::move(config.graphql)));
  return matcher;
}

Result<types::BodyMatcher> into_body_matcher(BodyMatcherConfig body) {
  if (body.size() != 1) return fail("Body matcher requires exactly one key-value pair");
  auto& [key, value] = *body.begin();
  if (key == "regex") {
    const auto source = json::as_string(value);
    if (!source) return fail("regex value must be a string");
    return compile_body_regex(*source);
  }
  if (key == "contains") return compile_contains(value);
  if (key == "json_path") {
    const json::Object* object = value.if_object();
    if (!object) return fail("json_path value must be an object");
    if (object->size() != 1) return fail("json_path object must have exactly one key-value pair");
    const auto& entry = *object->begin();
    return types::BodyMatcher{types::BodyMatcher::JsonPath{std::string(entry.key()), entry.value()}};
  }
  if (key.starts_with('$')) return types::BodyMatcher{types::BodyMatcher::JsonPath{key, std::move(value)}};
  if (key.starts_with('@')) return types::BodyMatcher{types::BodyMatcher::Contains{{key.substr(1)}}};
  if (key.starts_with('~')) return compile_body_regex(std::string_view(key).substr(1));
  return fail("Body matcher key '{}' must start with $, ~, or @ for JSONPath, regex, or contains matching", key);
}

Result<types::GraphQLMatcher> into_graphql_matcher(GraphQLMatchConfig graphql) {
  if (auto* text = std::get_if<std::string>(&graphql.form)) {
    types::GraphQLMatcher matcher;
    if (*text == "*") {
      matcher.any = true;
    } else if (*text == "query") {
      matcher.operation_type = types::GraphQLOperationType::Query;
    } else if (*text == "mutation") {
      matcher.operation_type = types::GraphQLOperationType::Mutation;
    } else if (*text == "subscription") {
      matcher.operation_type = types::GraphQLOperationType::Subscription;
    } else {
      matcher.operation_name = std::move(*text);
    }
    return matcher;
  }
  if (const bool* flag = std::get_if<bool>(&graphql.form)) {
    if (!*flag) return fail("match.graphql = false is invalid");
    return types::GraphQLMatcher{.introspection = types::IntrospectionKind::Any};
  }
  return compile_structured(std::get<GraphQLStructuredConfig>(std::move(graphql.form)));
}

}  // namespace tarnwhisk::config
