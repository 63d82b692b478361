/*
 * Wraps a handler in a coroutine that answers OPTIONS by itself and rewrites the headers of every
 * other response once the inner handler has finished.
 */
#include "server/cors.h"

#include <memory>
#include <string_view>
#include <utility>

#include "support/ascii.h"

namespace tarnwhisk::server {

namespace {

constexpr std::string_view vary = "origin, access-control-request-method, access-control-request-headers";

net::Response preflight() {
  net::Response response;
  response.headers = {{"access-control-allow-origin", "*"},
                      {"access-control-allow-methods", "*"},
                      {"access-control-allow-headers", "*"},
                      {"vary", std::string(vary)}};
  return response;
}

// Header names ignore case, so every spelling is removed before the one "*" is added: browsers
// refuse an answer with two allowed origins. `vary` is only appended, because several such lines
// count as one combined list.
void open_to_any_origin(net::Response& response) {
  std::erase_if(response.headers, [](const net::Header& header) {
    return support::equals_ignore_case(header.name, "access-control-allow-origin");
  });
  response.headers.push_back({"access-control-allow-origin", "*"});
  response.headers.push_back({"vary", std::string(vary)});
}

runtime::Task<net::Response> answer(const net::Handler& inner, net::Request request) {
  // Decided before the request is moved into `inner`, which therefore sees no OPTIONS request.
  if (request.method == "OPTIONS") co_return preflight();
  net::Response response = co_await inner(std::move(request));
  open_to_any_origin(response);
  co_return response;
}

}  // namespace

net::Handler with_cors(net::Handler inner) {
  // Shared, so that a request in flight keeps the handler it started with.
  auto shared = std::make_shared<const net::Handler>(std::move(inner));
  return [shared](net::Request request) { return answer(*shared, std::move(request)); };
}

}  // namespace tarnwhisk::server
