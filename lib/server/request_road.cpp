/*
 * Turns a received request into the answer of a mock. `handle_request` splits the target, builds
 * the view that matching works on and asks the matcher for a first match; a missing match or a
 * fixed mock is answered on the spot. Otherwise `respond` streams or generates the answer, and
 * moves on to the next matching mock for as long as the generated headers decline the request. The
 * view and the target are not copies of the request, so the frame of `handle_request` has to hold
 * it until the answer is ready.
 */
#include "server/request_road.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/mock_answer.h"
#include "engine/response_generation.h"
#include "json/value.h"
#include "json/writer.h"
#include "net/headers.h"
#include "server/unmatched_report.h"
#include "streaming/sse_relay.h"
#include "streaming/sse_response.h"
#include "streaming/ws_session.h"
#include "support/match.h"
#include "support/text.h"

namespace tarnwhisk::server {

namespace {

// Headers by which a generated answer steers `respond` instead of being sent as it is. They are
// looked at in this order, so an answer that sets several follows the first one.
constexpr std::string_view fallthrough_header = "x-tarnwhisk-fallthrough";
constexpr std::string_view passthrough_header = "x-tarnwhisk-passthrough";
constexpr std::string_view network_error_header = "x-tarnwhisk-network-error";

// Only the exact value "1" counts; "true" or an empty value leaves the header without effect.
bool is_set(const types::ResponseHeaders& headers, std::string_view name) {
  const auto found = headers.find(name);
  return found != headers.end() && found->second == "1";
}

net::Response build_error() { return net::text_response(500, "Response build error"); }

// The id goes into the JSON body here, so it needs no check that it can stand in a header.
net::Response generation_failed(std::string_view mock_id, const TarnwhiskError& error) {
  json::Object body;
  body["error"] = "Mock response generation failed";
  body["mock_id"] = mock_id;
  body["details"] = error.display();
  net::Response response;
  response.status = 500;
  response.headers.push_back({"content-type", "application/json"});
  response.body = json::to_string(body);
  return response;
}

// The answer to a request for a WebSocket mock that is no handshake we take. A client that asked for another version
// of the protocol is told the one we speak.
net::Response upgrade_required(std::string_view mock_id, const types::HeaderMap& request_headers) {
  // The id is sent as `x-mock-id` below, so one that no header can carry ends in a 500 instead.
  if (!net::is_header_value(mock_id)) return net::text_response(500, "failed to parse header value");
  net::Response response = net::text_response(426, "WebSocket upgrade required");
  response.headers.push_back({"upgrade", "websocket"});
  // A request without a version header gets the 426 without one. Spaces around the value do not
  // make it another version.
  if (const auto version = request_headers.last("sec-websocket-version");
      version && support::trim(*version) != streaming::kWebSocketVersion) {
    response.headers.push_back({"sec-websocket-version", std::string(streaming::kWebSocketVersion)});
  }
  response.headers.push_back({"x-mock-id", std::string(mock_id)});
  return response;
}

// The answer of a mock with a streaming plan.
runtime::Task<net::Response> stream_response(const engine::MockMatcher& matcher, engine::MockMatch match,
                                             const engine::MatchRequest& request, std::string_view method,
                                             std::string_view uri, bool can_upgrade,
                                             const decltype(net::Request::watch_client)& watch_client) {
  // Expects a mock with `streaming` set, which `respond` checks. The reference reaches through
  // `match.mock`, so the calls below may move the captures out of `match` but must leave its mock
  // in place.
  const types::MockDefinition& mock = *match.mock;
  const auto& connections = matcher.registry().connections();
  if (mock.streaming->is_websocket()) {
    if (!can_upgrade || !streaming::is_websocket_handshake(request.headers)) {
      co_return upgrade_required(mock.id.view(), request.headers);
    }
    co_return streaming::upgrade_response(
        match.mock, {method, uri, request.query, request.headers, std::move(match.captures)}, connections);
  }
  // Taken out before the visit below, whose branches are plain functions and cannot wait for an
  // upstream.
  if (const auto* script = std::get_if<std::shared_ptr<const types::SseScript>>(&mock.streaming->plan);
      script != nullptr && (*script)->upstream) {
    co_return co_await streaming::upstream_response(match.mock, *script, connections, watch_client);
  }
  const streaming::StreamRequest sse{method, uri, request.query, request.headers, std::move(match.captures)};
  co_return support::match(
      mock.streaming->plan,
      [&](const std::shared_ptr<const types::SseScript>& script) {
        return streaming::declarative_response(mock, script, sse, connections);
      },
      [&](const std::shared_ptr<const types::SseHandler>& handler) {
        return streaming::handler_response(mock, handler->handler, sse, connections);
      },
      [](const auto&) { return build_error(); });
}

// The answer that needs no waiting: the report when no mock matched, or the answer of a fixed mock.
std::optional<net::Response> immediate_answer(const engine::MockMatcher& matcher, const engine::MatchRequest& request,
                                              const std::optional<engine::MockMatch>& match) {
  // Serves the first match and every later one alike: nothing returned means that a match is there
  // and still has to be streamed or generated.
  if (!match) return unmatched(matcher, request, false);
  if (match->fixed) return match->fixed->response();
  return std::nullopt;
}

// The answer of `first`, the first mock that matched, or of the next one that a declining mock lets answer. `uri` is
// the path with its query, as templates see it. `first` is taken by reference so that the caller's coroutine holds no
// copy of it: Asio reuses the memory of coroutines of up to 1020 bytes, and every request makes one of the caller's.
runtime::Task<net::Response> respond(const engine::MockMatcher& matcher, const engine::MatchRequest& request,
                                     engine::MockMatch&& first, std::string_view method, std::string_view uri,
                                     bool can_upgrade, const decltype(net::Request::watch_client)& watch_client,
                                     const decltype(net::Request::client_left)& client_left) {
  engine::MockMatch match = std::move(first);
  engine::MatchWalk walk;
  // The first mock was found outside the walk, so it has to be excluded by hand when it declines;
  // later ones were handed out by the walk itself. If A, B and C match and the first two decline,
  // only A is passed to `exclude`.
  for (bool from_walk = false;; from_walk = true) {
    const types::MockDefinition& mock = *match.mock;
    if (mock.streaming) {
      co_return co_await stream_response(matcher, std::move(match), request, method, uri, can_upgrade, watch_client);
    }

    Result<types::DynamicResponse> generated = co_await engine::generate_dynamic(
        mock.response, std::move(match.captures), method, uri, request.query, request.headers, request.body,
        mock.vars ? &*mock.vars : nullptr, &client_left);
    if (!generated) co_return generation_failed(mock.id.view(), generated.error());

    if (generated->headers && !generated->headers->empty()) {
      const types::ResponseHeaders& headers = *generated->headers;
      if (is_set(headers, fallthrough_header)) {
        match.claim.release();
        if (!from_walk) walk.exclude(mock.id.view());
        std::optional<engine::MockMatch> next = matcher.find_next(request, walk);
        // When no further mock matches, the client gets the same report as if none had matched at
        // all. A fixed mock ends the loop here too.
        if (auto answer = immediate_answer(matcher, request, next)) co_return *std::move(answer);
        // This replaces the match that `mock` refers into, so nothing may use `mock` after it; the
        // next round binds it anew.
        match = *std::move(next);
        continue;
      }
      if (is_set(headers, passthrough_header)) co_return unmatched(matcher, request, true);
      if (is_set(headers, network_error_header)) co_return network_error_response(mock.id.view());
    }
    std::optional<net::Response> answer = engine::mock_answer(mock, *std::move(generated));
    co_return answer ? *std::move(answer) : build_error();
  }
}

}  // namespace

// The parts are views into `target`, which must outlive them, except that an empty path becomes a
// literal "/".
Target split_target(std::string_view target) {
  Target split;
  if (const auto authority = net::absolute_form_authority(target)) {
    // `authority` is a view into `target`, so the pointer difference is the length up to its end:
    // a prefix of 7 characters and a host of 4 drop 11.
    target.remove_prefix(static_cast<std::size_t>(authority->data() + authority->size() - target.data()));
  }
  const std::size_t question = target.find('?');
  split.path = target.substr(0, question);
  // "/a" has no query and "/a?" has an empty one. The first question mark splits, so "/a?b?c"
  // gives the query "b?c".
  if (question != std::string_view::npos) split.query = target.substr(question + 1);
  if (split.path.empty()) split.path = "/";
  return split;
}

runtime::Task<net::Response> handle_request(const engine::MockMatcher& matcher, net::Request request) {
  Result<types::Method> method = types::Method::parse(request.method);
  if (!method) co_return net::text_response(400, "invalid HTTP method");
  types::HeaderMap headers;
  headers.reserve(request.headers.size());
  for (const net::Header& header : request.headers) headers.add_received(header.name, header.value);
  // An empty path is "/", for matching and for templates alike.
  if (request.target.empty() || request.target.front() == '?') request.target.insert(0, "/");
  // `request.target` must not change from here on, since the parts point into it.
  const Target target = split_target(request.target);
  std::optional<std::string_view> body;
  // An empty body is matched as no body.
  if (request.body && !request.body->empty()) body = *request.body;
  const engine::MatchRequest view{
      .method = *method, .path = target.path, .query = target.query, .headers = headers, .body = body};
  // Templates and stream URLs see an absolute-form target in its origin form, the path that matching saw; a stream's
  // URL joins the `host` header to it.
  std::string origin_form;
  // A target in origin form has its path at its very start, since an empty path was filled in
  // above. A path that starts elsewhere follows an authority or is the literal "/", so the text is
  // put together again; an empty query keeps its "?".
  if (target.path.data() != request.target.data()) {
    origin_form.assign(target.path);
    if (target.query) origin_form.append("?").append(*target.query);
  }
  const std::string_view uri = origin_form.empty() ? std::string_view(request.target) : origin_form;
  // Nothing is excluded yet; mocks that decline are left out by the walk in `respond`.
  std::optional<engine::MockMatch> match = matcher.find_match_excluding(view, {});
  if (auto answer = immediate_answer(matcher, view, match)) co_return *std::move(answer);
  co_return co_await respond(matcher, view, *std::move(match), request.method, uri, request.can_upgrade,
                             request.watch_client, request.client_left);
}

net::Response network_error_response(std::string_view mock_id) {
  if (!net::is_header_value(mock_id)) return build_error();
  net::Response response;
  response.headers.push_back({"x-mock-id", std::string(mock_id)});
  // The head is built like any other, and the failure comes when the first chunk of the body is
  // read.
  response.body = net::BodyStream([]() -> runtime::Task<net::BodyChunk> {
    co_return Failure(TarnwhiskError::msg("tarnwhisk simulated network error"));
  });
  return response;
}

}  // namespace tarnwhisk::server
