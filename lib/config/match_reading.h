// How the `match` section is read and written: a text "METHOD /url", or a map of criteria in which a key naming an
// HTTP method is a shortcut for one method and its URL. Whatever form it was read from, it is written as the map.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "config/match_config.h"
#include "error/error.h"
#include "json/value.h"
#include "record/fields.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

// The map form as read: the criteria, and every other key with its value, among which the method shortcuts are.
struct MatchStructured {
  std::optional<std::string> method;
  std::vector<std::string> methods;
  std::optional<std::string> url;
  std::vector<std::string> urls;
  support::SortedMap<HeaderMatchConfig> headers;
  support::SortedMap<std::string> query;
  BodyMatcherConfig body;
  std::optional<GraphQLMatchConfig> graphql;
  json::Object rest;
};

// The forms a section is read in, tried in order.
struct MatchForms {
  std::variant<std::string, MatchStructured> form;
};

// The section of a form that was read; fails with the messages of the text form and of the method shortcuts.
Result<MatchConfig> match_from_forms(MatchForms&& forms);
MatchForms match_to_forms(const MatchConfig& match);

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::HeaderMatchConfig> {
  using Via = std::string;
  static Result<config::HeaderMatchConfig> from(std::string&& text) {
    return config::HeaderMatchConfig{.exact = std::move(text)};
  }
  static std::string to(const config::HeaderMatchConfig& header) { return header.exact; }
};

template <>
struct Describe<config::IntrospectionMatchConfig> {
  static constexpr std::string_view name = "IntrospectionMatchConfig";
  static constexpr auto forms = &config::IntrospectionMatchConfig::value;
};

template <>
struct Describe<config::GraphQLStructuredConfig> {
  using G = config::GraphQLStructuredConfig;
  static constexpr std::string_view name = "GraphQLStructuredConfig";
  static constexpr auto fields = std::tuple{
      field("operation", &G::operation),         field("query", &G::query),
      field("mutation", &G::mutation),           field("subscription", &G::subscription),
      field("introspection", &G::introspection), field("variables", &G::variables).skip_empty(),
  };
};

template <>
struct Describe<config::GraphQLMatchConfig> {
  static constexpr std::string_view name = "GraphQLMatchConfig";
  static constexpr auto forms = &config::GraphQLMatchConfig::form;
};

template <>
struct Describe<config::MatchStructured> {
  using M = config::MatchStructured;
  static constexpr std::string_view name = "MatchStructured";
  static constexpr Unknown unknown = Unknown::Collect;
  static constexpr auto collect = &M::rest;
  static constexpr auto fields = std::tuple{
      field("method", &M::method),
      field("methods", &M::methods).skip_empty(),
      field("url", &M::url),
      field("urls", &M::urls).skip_empty(),
      field("headers", &M::headers).skip_empty(),
      field("query", &M::query).skip_empty(),
      field("body", &M::body).skip_empty(),
      field("graphql", &M::graphql),
  };
};

template <>
struct Describe<config::MatchForms> {
  static constexpr std::string_view name = "Helper";
  static constexpr auto forms = &config::MatchForms::form;
};

template <>
struct Describe<config::MatchConfig> {
  using Via = config::MatchForms;
  static Result<config::MatchConfig> from(config::MatchForms&& forms) {
    return config::match_from_forms(std::move(forms));
  }
  static config::MatchForms to(const config::MatchConfig& match) { return config::match_to_forms(match); }
};

}  // namespace tarnwhisk::record
