// The one handler of an HTTP server that serves mocks: every method and every path, "/" included, runs the
// request road over the server's matcher; the server never answers a request by itself.
//
// The serve service may wrap it in the CORS layer. Its `verbose` switch asks for request tracing, which writes
// nowhere since the system keeps no log: answers are the same either way.

#pragma once

#include "engine/mock_matcher.h"
#include "engine/mock_registry.h"
#include "net/http.h"

namespace tarnwhisk::server {

// What every request of one server shares. Never changed after it is made; the matcher and the registry change
// only inside themselves.
struct ServerState {
  engine::MockMatcher matcher;
  // The store the matcher answers from, kept beside it for the service that owns it.
  engine::MockRegistry registry;
};

// The handler of a server whose requests are answered from `matcher`.
net::Handler mock_handler(engine::MockMatcher matcher);

// The serve service's handler: the mock handler, behind the CORS layer when `cors` is set.
net::Handler build_router(engine::MockRegistry registry, engine::MockMatcher matcher, bool cors, bool verbose);

}  // namespace tarnwhisk::server
