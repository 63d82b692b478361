// The request road of both HTTP servers: one request in, one response out, over a server's matcher.
//
// The road matches the request, generates the answering mock's response, and obeys the control headers of that
// response, each acting only when its value is exactly "1" and its name is written in lower case:
// `x-tarnwhisk-fallthrough` declines the mock (the next matching mock is tried, and a declined once mock is enabled
// again), `x-tarnwhisk-passthrough` answers with the unmatched-request report, and `x-tarnwhisk-network-error` sends
// a head and then breaks the connection. Otherwise the response goes out with the mock's configured headers, the
// generated ones and `x-mock-id`. A WebSocket mock answers a handshake with the upgrade and anything else with 426;
// an event-stream mock answers with its stream.
//
// Every request gets an answer; nothing fails past the road. It keeps nothing between requests: what it changes
// (match counts, once mocks) lives in the matcher's registry, which protects itself. The matcher must outlive the
// task.

#pragma once

#include <optional>
#include <string_view>

#include "engine/mock_matcher.h"
#include "net/http.h"
#include "runtime/task.h"

namespace tarnwhisk::server {

// The path and query of a request target: the query is what follows the first "?" (empty when "?" ends the
// target, absent without one); an empty path is "/". An absolute-form target ("http://host/p?q") has the path and
// query of its origin form. Neither is decoded.
struct Target {
  std::string_view path;
  std::optional<std::string_view> query;
};

Target split_target(std::string_view target);

runtime::Task<net::Response> handle_request(const engine::MockMatcher& matcher, net::Request request);

// Status 200 with `x-mock-id`, and a body whose first read fails, so that the client sees the connection break in
// mid-response.
net::Response network_error_response(std::string_view mock_id);

}  // namespace tarnwhisk::server
