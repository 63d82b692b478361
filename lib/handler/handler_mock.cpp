/*
 * Turns a handler callback and a path in the handler syntax into a mock definition. The `http` and
 * `graphql` builders all end in `build_handler_mock`, which moves an absolute URL's authority into
 * a `host` criterion, hands the remaining path to `handler_path_patterns` and wraps the callback
 * in a 200 response. Parameters and wildcards in the path are translated into one anchored
 * expression. The GraphQL builders take any URL and add their criterion once the mock is built.
 * The id counter is the only shared state.
 */
#include "handler/handler_mock.h"

#include <atomic>

#include <fmt/format.h>

#include "support/text.h"

namespace tarnwhisk::handler {
namespace {

using types::Method;
using types::MockDefinition;

// Relaxed increments are enough: the ids only have to differ, and no other data is published
// through the counter. The first mock gets 0.
std::atomic<std::uint64_t> handler_id_counter{0};

// Drops the colon and the last `cut_end` characters: `:path*` with 1 gives `path`. The segment
// must hold at least `1 + cut_end` characters, or the unsigned length wraps; both callers test for
// that first.
std::string_view name_after_colon(std::string_view segment, std::size_t cut_end) {
  return segment.substr(1, segment.size() - 1 - cut_end);
}

std::string handler_path_expression(std::string_view path) {
  std::string expression = "^";
  std::size_t wildcards = 0;
  const auto segments = support::split(path, "/");
  for (std::size_t index = 0; index < segments.size(); ++index) {
    const std::string_view segment = segments[index];
    const std::string_view separator = index == 0 ? "" : "/";
    const bool parameter = segment.starts_with(':');
    if (parameter && segment.size() > 1 && segment.ends_with('*')) {
      // The slash sits inside the optional group, so `/files/:path*` matches `/files` as well as
      // `/files/a/b`.
      expression += fmt::format("(?:{}(?P<__rp{}>.*))?", separator, name_after_colon(segment, 1));
    } else if (parameter && segment.size() > 1 && segment.ends_with('+')) {
      // Here the slash and at least one character are required: `/files/:path+` matches
      // `/files/a/b` but not `/files`.
      expression += fmt::format("{}(?P<__rp{}>.+)", separator, name_after_colon(segment, 1));
    } else if (parameter) {
      // An ordinary parameter ends at the next slash, and its group has the bare name, without the
      // prefix of the repeating kinds.
      expression += fmt::format("{}(?P<{}>[^/]+)", separator, segment.substr(1));
    } else if (segment == "*") {
      // Wildcards have no name of their own, so they are numbered from 0 to keep the group names
      // distinct.
      expression += fmt::format("{}(?P<__wc{}>.*)", separator, wildcards++);
    } else {
      expression += separator;
      expression += support::regex_escape(segment);
    }
  }
  expression += '$';
  return expression;
}

MockDefinition method_mock(Method::Standard method, std::string_view label, std::string_view path,
                           types::HandlerFn handler) {
  return build_handler_mock(Method::of(method), path, std::move(handler), label);
}

// The path `*` yields no URL patterns, so the POST method and the criterion do the selecting.
MockDefinition graphql_mock(types::HandlerFn handler, std::string_view label, types::GraphQLMatcher criterion) {
  MockDefinition mock = build_handler_mock(Method::post(), "*", std::move(handler), label);
  mock.matcher.graphql = std::move(criterion);
  return mock;
}

}  // namespace

std::vector<types::UrlPattern> handler_path_patterns(std::string_view path) {
  if (path == "*") return {};
  if (!path.contains(':') && !path.contains('*')) return {types::UrlPattern::exact(path)};
  auto compiled = support::Regex::compile(handler_path_expression(path));
  // A parameter without a name, as in `/a/:`, gives an empty group name that does not compile; the
  // path is then compared literally, colon included.
  if (!compiled) return {types::UrlPattern::exact(path)};
  // The query is offered to the expression only where the path itself spells a "?".
  return {types::UrlPattern(types::UrlPattern::Regex{*std::move(compiled), !path.contains('?')})};
}

MockDefinition build_handler_mock(std::optional<Method> method, std::string_view path, types::HandlerFn handler,
                                  std::string_view label) {
  MockDefinition mock;
  if (const auto absolute = types::UrlPattern::split_absolute_url(path)) {
    mock.matcher.headers.push_back({"host", {types::HeaderMatchPattern::Exact{std::string(absolute->first)}}});
    path = absolute->second;
  }
  mock.matcher.url_patterns = handler_path_patterns(path);
  // Without a method, as from `all`, the list stays empty.
  if (method) mock.matcher.methods.push_back(*std::move(method));
  const std::uint64_t number = handler_id_counter.fetch_add(1, std::memory_order_relaxed);
  mock.id = types::SharedText(fmt::format("handler:{}:{}", label, number));
  mock.response = types::ResponseGenerator::create(
      200, {types::BodySource::Handler{.handler = std::move(handler), .needs_headers = true, .needs_body = true}});
  return mock;
}

namespace http {

MockDefinition all(std::string_view path, types::HandlerFn handler) {
  return build_handler_mock(std::nullopt, path, std::move(handler), "ALL");
}
MockDefinition get(std::string_view path, types::HandlerFn handler) {
  return method_mock(Method::Standard::Get, "GET", path, std::move(handler));
}
MockDefinition post(std::string_view path, types::HandlerFn handler) {
  return method_mock(Method::Standard::Post, "POST", path, std::move(handler));
}
MockDefinition put(std::string_view path, types::HandlerFn handler) {
  return method_mock(Method::Standard::Put, "PUT", path, std::move(handler));
}
MockDefinition patch(std::string_view path, types::HandlerFn handler) {
  return method_mock(Method::Standard::Patch, "PATCH", path, std::move(handler));
}
// The underscore is needed because `delete` is a keyword.
MockDefinition delete_(std::string_view path, types::HandlerFn handler) {
  return method_mock(Method::Standard::Delete, "DELETE", path, std::move(handler));
}
MockDefinition head(std::string_view path, types::HandlerFn handler) {
  return method_mock(Method::Standard::Head, "HEAD", path, std::move(handler));
}
MockDefinition options(std::string_view path, types::HandlerFn handler) {
  return method_mock(Method::Standard::Options, "OPTIONS", path, std::move(handler));
}

}  // namespace http

namespace graphql {

MockDefinition build_graphql_mock(types::GraphQLOperationType type, std::string_view operation_name,
                                  types::HandlerFn handler, std::string_view label) {
  return graphql_mock(std::move(handler), label,
                      {.operation_name = std::string(operation_name), .operation_type = type});
}

MockDefinition build_graphql_regex_mock(types::GraphQLOperationType type, support::Regex name_regex,
                                        types::HandlerFn handler, std::string_view label) {
  return graphql_mock(std::move(handler), label,
                      {.operation_name_regex = std::move(name_regex), .operation_type = type});
}

}  // namespace graphql
}  // namespace tarnwhisk::handler
