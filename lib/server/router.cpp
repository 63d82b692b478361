#include "server/router.h"

#include <memory>
#include <utility>

#include "server/cors.h"
#include "server/request_road.h"

namespace tarnwhisk::server {

namespace {

net::Handler handler_over(std::shared_ptr<const ServerState> state) {
  // The server keeps its handler, and with it the state, until its last connection has ended.
  return
      [state = std::move(state)](net::Request request) { return handle_request(state->matcher, std::move(request)); };
}

}  // namespace

net::Handler mock_handler(engine::MockMatcher matcher) {
  engine::MockRegistry registry = matcher.registry();
  return handler_over(std::make_shared<const ServerState>(std::move(matcher), std::move(registry)));
}

net::Handler build_router(engine::MockRegistry registry, engine::MockMatcher matcher, bool cors, bool /*verbose*/) {
  net::Handler handler = handler_over(std::make_shared<const ServerState>(std::move(matcher), std::move(registry)));
  if (cors) handler = with_cors(std::move(handler));
  return handler;
}

}  // namespace tarnwhisk::server
