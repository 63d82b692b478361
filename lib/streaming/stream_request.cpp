#include "streaming/stream_request.h"

namespace tarnwhisk::streaming {

types::RequestContext build_ctx(const types::MockDefinition& mock, StreamRequest request) {
  types::RequestContext ctx = types::RequestContext::from_request_selective(
      request.method, request.target, request.query, request.headers, std::nullopt, true, true);
  ctx.captures = std::move(request.captures);
  if (mock.vars) ctx.vars = *mock.vars;
  return ctx;
}

}  // namespace tarnwhisk::streaming
