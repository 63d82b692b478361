/*
 * Sends requests through handle_request without a socket and compares status, body and headers of
 * the answer. Tests put mocks into the fixture's registry, the matcher built on that registry
 * picks among them, and send and get wait for the finished response. Since both share one
 * registry, a mock that is added, replaced, disabled or removed between two requests changes the
 * second answer. Most header checks list the whole sequence, so order and unexpected extras count
 * too. UnmatchedReport reuses the fixture for requests that no mock answers, and split_target is
 * tested directly.
 */
#include "server/request_road.h"

#include <memory>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/writer.h"
#include "runtime/block_on.h"
#include "support/ascii.h"
#include "support/unicode.h"
#include "template/template_hash.h"
#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::server {
namespace {

using engine::testing::mock;
using ::testing::ElementsAre;

// A mock whose handler answers with `headers` and the body "generated".
types::MockDefinition generating(std::string_view id, std::string_view url, const types::ResponseHeaders& headers) {
  types::MockDefinition definition = mock(id, {url});
  // The headers are captured by value because the handler runs after this function has returned. A
  // coroutine lambda reads its captures through the closure and does not copy them into its frame,
  // so the shared function must stay alive until the task is done.
  auto handler =
      std::make_shared<const std::function<runtime::Task<Result<types::DynamicResponse>>(types::RequestContext)>>(
          [headers](types::RequestContext) -> runtime::Task<Result<types::DynamicResponse>> {
            co_return types::DynamicResponse{.headers = headers, .body = types::make_bytes("generated")};
          });
  definition.response.body = {types::BodySource::Handler{.handler = handler}};
  return definition;
}

// GoogleTest builds a new fixture for each test, so mocks, match counts and the explain setting do
// not carry over.
class RequestRoad : public ::testing::Test {
 protected:
  // Blocks until the coroutine has produced the response. A streamed body is not read here; the
  // caller pulls it from the response.
  net::Response send(std::string method, std::string target, std::string body = {}, net::Headers headers = {}) const {
    return runtime::block_on(handle_request(matcher, net::Request{.method = std::move(method),
                                                                  .target = std::move(target),
                                                                  .headers = std::move(headers),
                                                                  .body = std::move(body)}));
  }
  net::Response get(std::string target) const { return send("GET", std::move(target)); }

  engine::MockRegistry registry;
  // Declared after the registry, because members are constructed in the order of declaration and
  // this one is built from it.
  engine::MockMatcher matcher{registry};
};

// The result is a string of its own, so it stays valid when the response was a temporary, as in
// body_of(get("/p")).
std::string body_of(const net::Response& response) { return std::string(net::whole_body(response).value()); }

TEST_F(RequestRoad, SendsConfiguredThenGeneratedHeadersAndTheMockId) {
  // Configured headers go first, then the handler's, then the mock id, all with lower-case names.
  // Nothing is merged: x-twice is sent twice. The set-cookie value is split at line feeds, so
  // "a=1\nb=2\n" gives two headers, and its closing line feed does not add an empty third.
  types::MockDefinition both = generating("both", "/both", {{"X-Twice", "generated"}, {"Set-Cookie", "a=1\nb=2\n"}});
  both.response.headers = {{"X-Twice", "configured"}};
  // The handler sets no status of its own, so this one reaches the client.
  both.response.status = 201;
  registry.add_mock(std::move(both));

  const net::Response answer = get("/both");
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(body_of(answer), "generated");
  EXPECT_THAT(answer.headers, ElementsAre(net::Header{"x-twice", "configured"}, net::Header{"set-cookie", "a=1"},
                                          net::Header{"set-cookie", "b=2"}, net::Header{"x-twice", "generated"},
                                          net::Header{"x-mock-id", "both"}));
}

// A fixed mock's answer is made when the mock is stored; each change to the mock must show in the next answer.
TEST_F(RequestRoad, AnswersAFixedMockAsItNowStands) {
  // Without a body of its own, a mock from this helper answers with its id, which is why "fixed"
  // is expected below.
  types::MockDefinition first = mock("fixed", {"/fixed"});
  first.response.headers = {{"Content-Type", "text/plain"}};
  registry.add_mock(std::move(first));
  net::Response answer = get("/fixed");
  EXPECT_EQ(body_of(answer), "fixed");
  EXPECT_THAT(answer.headers,
              ElementsAre(net::Header{"content-type", "text/plain"}, net::Header{"x-mock-id", "fixed"}));

  // Adding a mock under a stored id replaces the whole definition: the content-type of the first
  // is gone from the next answer.
  types::MockDefinition second = mock("fixed", {"/fixed"});
  second.response.status = 201;
  second.response.headers = {{"X-Second", "1"}};
  second.response.body = {types::BodySource::Bytes{types::make_bytes("second")}};
  registry.add_mock(std::move(second));
  answer = get("/fixed");
  EXPECT_EQ(answer.status, 201);
  EXPECT_EQ(body_of(answer), "second");
  EXPECT_THAT(answer.headers, ElementsAre(net::Header{"x-second", "1"}, net::Header{"x-mock-id", "fixed"}));

  // Disabling hides the mock but keeps its definition, so enabling it brings "second" back without
  // adding it again.
  ASSERT_TRUE(registry.disable_mock("fixed"));
  EXPECT_EQ(get("/fixed").status, 404);
  ASSERT_TRUE(registry.enable_mock("fixed"));
  EXPECT_EQ(body_of(get("/fixed")), "second");

  // A template has to be rendered for each request, so the answer prepared for the fixed body must
  // not survive this replacement. The leading slash tells the rendered path "/fixed" from the
  // default body "fixed".
  types::MockDefinition rendered = mock("fixed", {"/fixed"});
  const std::string text = "{{ path }}";
  rendered.response.body = {types::BodySource::Template{.text = text, .hash = templates::template_hash(text)}};
  registry.add_mock(std::move(rendered));
  EXPECT_EQ(body_of(get("/fixed")), "/fixed");

  // Back from a template to a fixed body, the other direction of the same switch.
  registry.add_mock(mock("fixed", {"/fixed"}));
  EXPECT_EQ(body_of(get("/fixed")), "fixed");
  ASSERT_TRUE(registry.remove_mock("fixed"));
  EXPECT_EQ(get("/fixed").status, 404);
}

TEST_F(RequestRoad, RefusesAnswersThatCannotBeSent) {
  // A line feed alone would split this value into two cookies, but a carriage return before it
  // makes the whole answer fail.
  registry.add_mock(generating("crlf", "/crlf", {{"set-cookie", "a=1\r\nb=2"}}));
  registry.add_mock(generating("control", "/control", {{"x-bad", "a\x01"}}));
  registry.add_mock(generating("name", "/name", {{"bad name", "x"}}));
  types::MockDefinition informational = mock("informational", {"/informational"});
  // This status comes from the configuration, not from a handler, and is refused the same way.
  // Codes in the 1xx range announce a later response and cannot be the final one.
  informational.response.status = 103;
  registry.add_mock(std::move(informational));
  for (const char* target : {"/crlf", "/control", "/name", "/informational"}) {
    const net::Response answer = get(target);
    EXPECT_EQ(answer.status, 500) << target;
    EXPECT_EQ(body_of(answer), "Response build error") << target;
  }
}

// A handler that returns this control header with the value 1 gives up its turn: its answer is
// dropped and matching goes on with the next mock.
TEST_F(RequestRoad, DeclinedMocksLetTheNextOneAnswer) {
  types::MockDefinition declining = generating("declining", "/p", {{"x-tarnwhisk-fallthrough", "1"}});
  // Higher priorities are tried first and the helper's default is 100, so this mock is asked
  // before "next" in both rounds.
  declining.priority = 300;
  declining.once = true;
  registry.add_mock(std::move(declining));
  registry.add_mock(mock("next", {"/p"}));

  for (int round = 0; round < 2; ++round) {
    const net::Response answer = get("/p");
    EXPECT_EQ(body_of(answer), "next");
    EXPECT_THAT(answer.headers, ElementsAre(net::Header{"x-mock-id", "next"}));
  }
  // The once mock declined each time, so it is still there to decline again, and its matches still count.
  EXPECT_EQ(registry.match_count("declining"), 2U);
  EXPECT_EQ(registry.match_count("next"), 2U);

  // With only the declining mock left, the request ends as unmatched, and neither the mock id nor
  // the control header shows in the answer.
  registry.remove_mock("next");
  const net::Response unmatched = get("/p");
  EXPECT_EQ(unmatched.status, 404);
  EXPECT_THAT(unmatched.headers, ElementsAre(net::Header{"content-type", "application/json"}));
}

TEST_F(RequestRoad, ControlHeadersActOnlyWithExactlyOneInLowerCase) {
  // Near misses of a control header: a wrong value, a trailing space, capitals in the name, and
  // "true" in place of 1. Each is sent on as an ordinary header.
  const std::pair<std::string, std::string> ordinary[] = {
      {"x-tarnwhisk-fallthrough", "yes"},
      {"x-tarnwhisk-fallthrough", "1 "},
      {"X-Tarnwhisk-Fallthrough", "1"},
      {"x-tarnwhisk-network-error", "true"},
  };
  for (const auto& [name, value] : ordinary) {
    // Using the same id again replaces the mock of the round before, so each round sees one header
    // only.
    registry.add_mock(generating("plain", "/p", {{name, value}}));
    const net::Response answer = get("/p");
    EXPECT_EQ(answer.status, 200) << name << ": " << value;
    EXPECT_EQ(body_of(answer), "generated");
    // The capitalized name also goes out in lower case, yet it did not act, so the control check
    // looks at the name as the handler wrote it.
    EXPECT_THAT(answer.headers,
                ElementsAre(net::Header{support::to_ascii_lower(name), value}, net::Header{"x-mock-id", "plain"}));
  }
}

// Passing through skips the explanation even though it is switched on, and keeps its control
// header in the 404, unlike falling through. The mock still counts as matched.
TEST_F(RequestRoad, PassesTheRequestOnToTheUnexplainedReport) {
  matcher.set_explain_unmatched(true);
  registry.add_mock(generating("passing", "/p", {{"x-tarnwhisk-passthrough", "1"}}));
  const net::Response answer = get("/p?x");
  EXPECT_EQ(answer.status, 404);
  EXPECT_EQ(body_of(answer), R"({"error":"No matching mock found","method":"GET","path":"/p","query":"x"})");
  EXPECT_THAT(answer.headers, ElementsAre(net::Header{"content-type", "application/json"},
                                          net::Header{"x-tarnwhisk-passthrough", "1"}));
  EXPECT_EQ(registry.match_count("passing"), 1U);
}

// The client gets a normal head with status 200, and then the body fails on the first read. The
// handler's own body and headers are dropped; only the mock id stays.
TEST_F(RequestRoad, SimulatesANetworkErrorAfterTheHead) {
  registry.add_mock(generating("broken", "/p", {{"x-tarnwhisk-network-error", "1"}, {"x-other", "kept out"}}));
  net::Response answer = get("/p");
  EXPECT_EQ(answer.status, 200);
  EXPECT_THAT(answer.headers, ElementsAre(net::Header{"x-mock-id", "broken"}));
  // std::get throws if the body is held in another form, so this line also checks that the answer
  // is streamed.
  auto& stream = std::get<net::BodyStream>(answer.body);
  EXPECT_EQ(error_of(runtime::block_on(stream())), "tarnwhisk simulated network error");
}

TEST_F(RequestRoad, ReportsAFailedGenerationAsJson) {
  types::MockDefinition failing = mock("failing", {"/p"});
  failing.response.body = {types::BodySource::Template{.text = "{{ nowhere.name }}", .hash = 1}};
  // An error answer leaves out the configured headers and the x-mock-id header; the id is given in
  // the JSON body instead.
  failing.response.headers = {{"x-configured", "not sent"}};
  registry.add_mock(std::move(failing));
  const net::Response answer = get("/p");
  EXPECT_EQ(answer.status, 500);
  EXPECT_THAT(answer.headers, ElementsAre(net::Header{"content-type", "application/json"}));
  const json::Value body = unwrap(json::parse(body_of(answer)));
  // Only the start of the text is fixed. The wording of the details may change as long as it
  // mentions the template.
  EXPECT_THAT(body_of(answer),
              ::testing::StartsWith(R"({"error":"Mock response generation failed","mock_id":"failing","details":")"));
  EXPECT_THAT(std::string(body.at("details").as_string()), ::testing::HasSubstr("template"));
}

// A plain GET cannot be served by a socket script, so the answer is 426. HTTP requires such an
// answer to name the wanted protocol in its upgrade header.
TEST_F(RequestRoad, AsksForAnUpgradeOnAWebSocketMock) {
  types::MockDefinition socket = mock("socket", {"/ws"});
  socket.streaming = types::StreamingResponse{std::make_shared<const types::WsScript>()};
  registry.add_mock(std::move(socket));
  const net::Response answer = get("/ws");
  EXPECT_EQ(answer.status, 426);
  EXPECT_EQ(body_of(answer), "WebSocket upgrade required");
  EXPECT_THAT(answer.headers, ElementsAre(net::Header{"content-type", "text/plain; charset=utf-8"},
                                          net::Header{"upgrade", "websocket"}, net::Header{"x-mock-id", "socket"}));
}

// Looking for a socket mock and answering must share one match. If the request were matched a
// second time, the once mock would already be used up and "after" would answer the first request.
TEST_F(RequestRoad, MatchesAnUpgradeRequestToAPlainMockOnce) {
  types::MockDefinition once = mock("once", {"/p"}, 200);
  once.once = true;
  registry.add_mock(std::move(once));
  registry.add_mock(mock("after", {"/p"}));
  const net::Headers upgrade = {{"upgrade", "websocket"}, {"connection", "keep-alive, Upgrade"}};
  EXPECT_EQ(body_of(send("GET", "/p", "", upgrade)), "once");
  EXPECT_EQ(registry.match_count("once"), 1U);
  EXPECT_EQ(body_of(send("GET", "/p", "", upgrade)), "after");
  EXPECT_EQ(registry.match_count("after"), 1U);
}

TEST_F(RequestRoad, RendersTemplatesWithTheTargetAsReceived) {
  types::MockDefinition echo = mock("echo", {"/e"});
  // Query values are not decoded: a=%41 renders as %41, not as A. An empty value renders as
  // nothing, which leaves the space at the end of the last case.
  const std::string text = "{{ uri }} {{ path }} {{ query.a }}";
  echo.response.body = {types::BodySource::Template{.text = text, .hash = templates::template_hash(text)}};
  registry.add_mock(std::move(echo));
  // An absolute-form target is seen in its origin form.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/e?a=%41&b", "/e?a=%41&b /e %41"},
      {"http://h.example/e?a=1", "/e?a=1 /e 1"},
      {"HTTP://h.example:80/e?a=", "/e?a= /e "},
  };
  for (const auto& [target, rendered] : cases) EXPECT_EQ(body_of(get(std::string(target))), rendered) << target;
}

TEST_F(RequestRoad, MatchesTheTargetAsReceivedAndAnEmptyBodyAsNone) {
  types::MockDefinition with_body = mock("with-body", {"/p"}, 100, {"POST"});
  // Any body holds the empty text, and only an absent one fails.
  with_body.matcher.body = types::BodyMatcher{types::BodyMatcher::Contains{{""}}};
  registry.add_mock(std::move(with_body));
  // Stored in encoded form and compared without decoding, so the target "/a b" does not match it.
  registry.add_mock(mock("encoded", {"/a%20b"}));
  // Methods are case-sensitive: a mock for "get" answers "get" and gives GET a 404.
  registry.add_mock(mock("lower", {"/m"}, 100, {"get"}));

  EXPECT_EQ(body_of(send("POST", "/p", "x")), "with-body");
  // The body defaults to an empty string, which is treated as no body at all, so even the empty
  // text is not found in it.
  EXPECT_EQ(send("POST", "/p").status, 404);
  EXPECT_EQ(body_of(get("/a%20b")), "encoded");
  EXPECT_EQ(get("/a b").status, 404);
  EXPECT_EQ(body_of(send("get", "/m")), "lower");
  EXPECT_EQ(get("/m").status, 404);
}

TEST(SplitTarget, FindsPathAndQuery) {
  struct Case {
    std::string_view target;
    std::string_view path;
    // Absent and empty differ: "/p" has no query, while "/p?" has an empty one.
    std::optional<std::string_view> query;
  };
  const Case cases[] = {
      {"/p", "/p", std::nullopt},
      {"/p?", "/p", ""},
      {"/p?a=1?b", "/p", "a=1?b"},
      {"", "/", std::nullopt},
      {"?q", "/", "q"},
      {"http://host:1/p?q", "/p", "q"},
      {"HTTP://host", "/", std::nullopt},
      {"h+t.1-x://host?q", "/", "q"},
      {"/r?to=http://x/y", "/r", "to=http://x/y"},
  };
  for (const Case& item : cases) {
    const Target target = split_target(item.target);
    EXPECT_EQ(target.path, item.path) << item.target;
    EXPECT_EQ(target.query, item.query) << item.target;
  }
}

}  // namespace
}  // namespace tarnwhisk::server

namespace tarnwhisk::server {
namespace {

// Inherits the registry, matcher and helpers unchanged and gives the report tests a suite name of
// their own.
class UnmatchedReport : public RequestRoad {};

TEST_F(UnmatchedReport, NamesTheRequestAndExplainsOnlyWhenAsked) {
  // The report keeps the difference between an empty query, written as "", and a missing one,
  // written as null. The method is repeated as it was received.
  EXPECT_EQ(body_of(get("/p?")), R"({"error":"No matching mock found","method":"GET","path":"/p","query":""})");
  EXPECT_EQ(body_of(send("purge", "/p")),
            R"({"error":"No matching mock found","method":"purge","path":"/p","query":null})");

  matcher.set_explain_unmatched(true);
  // The second literal needs the x delimiter because its text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string.
  EXPECT_EQ(body_of(get("/p?a=1")), R"({"error":"No matching mock found","method":"GET","path":"/p","query":"a=1",)"
                                    R"x("explanation":"GET /p?a=1 matched no mock (registry is empty)"})x");
  // The explanation drops the question mark of an empty query, though the query field still shows
  // it as "".
  EXPECT_THAT(body_of(get("/p?")), ::testing::HasSubstr(R"("explanation":"GET /p matched)"));
}

TEST_F(UnmatchedReport, ListsTheThreeClosestMocks) {
  matcher.set_explain_unmatched(true);
  // These four fail on the URL alike; with "off" there are five candidates for three places.
  for (const char* id : {"a", "b", "c", "d"}) registry.add_mock(mock(id, {"/other"}));
  registry.add_mock(mock("off", {"/p"}, 50));
  // While enabled, this mock would match GET /p and there would be no report. Disabled, it fails
  // no criterion and so ranks first, although its priority is lower than that of the others.
  ASSERT_TRUE(registry.disable_mock("off"));

  const json::Value report = unwrap(json::parse(body_of(get("/p"))));
  EXPECT_EQ(report.at("explanation"),
            "GET /p matched no mock; closest: off (priority 50) [disabled]: all criteria "
            "match but the mock is disabled");
  const json::Array& misses = report.at("nearMisses").as_array();
  ASSERT_EQ(misses.size(), 3U);
  EXPECT_EQ(json::to_string(misses[0]), R"({"mockId":"off","priority":50,"enabled":false,"failed":[]})");
  EXPECT_EQ(json::to_string(misses[1]),
            R"({"mockId":"a","priority":100,"enabled":true,"failed":["url expected exact \"/other\", got \"/p\""]})");
}

TEST_F(UnmatchedReport, StaysUtf8WhateverBytesTheRequestLineHeld) {
  matcher.set_explain_unmatched(true);
  registry.add_mock(mock("a", {"/other"}));
  // Each byte that cannot be decoded becomes one replacement character: two for \xff\xfe and one
  // for the unfinished \xc3. This must hold in every field that repeats the request, or the JSON
  // would not be valid UTF-8.
  const std::string body = body_of(get("/\xff\xfe?q=\xc3"));
  ASSERT_TRUE(support::is_valid_utf8(body)) << body;
  const json::Value report = unwrap(json::parse(body));
  EXPECT_EQ(report.at("path"), "/\uFFFD\uFFFD");
  EXPECT_EQ(report.at("query"), "q=\uFFFD");
  EXPECT_TRUE(report.at("explanation").as_string().starts_with("GET /\uFFFD\uFFFD?q=\uFFFD matched no mock"));
  EXPECT_EQ(report.at("nearMisses").at(0).at("failed").at(0), "url expected exact \"/other\", got \"/\uFFFD\uFFFD\"");
}

}  // namespace
}  // namespace tarnwhisk::server
