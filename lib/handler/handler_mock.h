// Mocks defined in code: a handler callback, an optional method and a path in the handler path syntax
// ("/users/:id", "/files/:path*", "/files/:path+", "/api/*", "*", or an absolute "http://host/…" URL, whose
// authority becomes a `host` criterion). The builders never fail: a path whose expression does not compile is taken
// as an exact path.
//
// Every mock built takes the next value of one process-wide counter into its id, "handler:{label}:{n}".

#pragma once

#include <optional>
#include <string_view>

#include "support/regex.h"
#include "types/mock_definition.h"

namespace tarnwhisk::handler {

types::MockDefinition build_handler_mock(std::optional<types::Method> method, std::string_view path,
                                         types::HandlerFn handler, std::string_view label);

// The URL patterns of a handler path (after any authority is split off): none for "*", `Exact` for a path without
// ":" or "*", otherwise an anchored `Regex`.
std::vector<types::UrlPattern> handler_path_patterns(std::string_view path);

namespace http {

types::MockDefinition all(std::string_view path, types::HandlerFn handler);
types::MockDefinition get(std::string_view path, types::HandlerFn handler);
types::MockDefinition post(std::string_view path, types::HandlerFn handler);
types::MockDefinition put(std::string_view path, types::HandlerFn handler);
types::MockDefinition patch(std::string_view path, types::HandlerFn handler);
types::MockDefinition delete_(std::string_view path, types::HandlerFn handler);
types::MockDefinition head(std::string_view path, types::HandlerFn handler);
types::MockDefinition options(std::string_view path, types::HandlerFn handler);

}  // namespace http

namespace graphql {

// A POST mock on every URL for the operation of that type and name.
types::MockDefinition build_graphql_mock(types::GraphQLOperationType type, std::string_view operation_name,
                                         types::HandlerFn handler, std::string_view label);
types::MockDefinition build_graphql_regex_mock(types::GraphQLOperationType type, support::Regex name_regex,
                                               types::HandlerFn handler, std::string_view label);

}  // namespace graphql
}  // namespace tarnwhisk::handler
