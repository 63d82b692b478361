// Compiles a normalised match section into the engine's request matcher. Pure functions of their input: the first
// bad method, URL, header, query, body or GraphQL entry ends the compilation with a `Message` error.

#pragma once

#include "config/match_config.h"
#include "error/error.h"
#include "types/mock_definition.h"

namespace tarnwhisk::config {

Result<types::RequestMatcher> into_request_matcher(RequestConfig config);

Result<types::BodyMatcher> into_body_matcher(BodyMatcherConfig body);

Result<types::GraphQLMatcher> into_graphql_matcher(GraphQLMatchConfig graphql);

}  // namespace tarnwhisk::config
