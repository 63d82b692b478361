// The request that opens a stream, as the serving road hands it over: every header, no body.

#pragma once

#include <optional>
#include <string_view>

#include "types/http.h"
#include "types/mock_definition.h"
#include "types/request_context.h"
#include "types/url_pattern.h"

namespace tarnwhisk::streaming {

struct StreamRequest {
  std::string_view method;
  std::string_view target;  // Path and query.
  std::optional<std::string_view> query;
  const types::HeaderMap& headers;
  types::Captures captures;
};

// The context of a stream's templates and handler: every header of the request, the match's captures and a copy of
// the mock's vars; never a body.
types::RequestContext build_ctx(const types::MockDefinition& mock, StreamRequest request);

}  // namespace tarnwhisk::streaming
