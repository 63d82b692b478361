#include "tests/unit/net/http2_client.h"

namespace tarnwhisk::net {
namespace {

using testing::Http2Client;
using testing::RunningServer;

TEST(Http2, AnswersConcurrentStreamsByPriorKnowledge) {
  RunningServer server(testing::test_handler());
  Http2Client client(server.port());
  const auto echo =
      client.request("GET", "/echo?a=%2F", {{"cookie", "a=1"}, {"x-one", "1"}, {"cookie", "b=2"}, {"cookie", "c=3"}});
  const auto post = client.request("post", "/echo", {}, "sent body");
  const auto slow = client.request("GET", "/slow");
  const auto framing = client.request("GET", "/framing");
  const auto head = client.request("HEAD", "/echo");
  const auto empty = client.request("GET", "/status/204");
  client.run();

  EXPECT_EQ(client.answers[echo].status, 200);
  EXPECT_EQ(client.answers[echo].body, "GET /echo?a=%2F\nhost: example.test\ncookie: a=1; b=2; c=3\nx-one: 1\nbody: ");
  EXPECT_EQ(client.answers[post].body, "post /echo\nhost: example.test\nbody: sent body");
  EXPECT_EQ(client.answers[slow].body, "slow");
  EXPECT_EQ(client.answers[framing].body, "hello");
  EXPECT_EQ(client.answers[framing].header("content-length"), "5");
  EXPECT_EQ(client.answers[framing].header("x-mixed-case"), "kept");
  EXPECT_EQ(client.answers[framing].header("transfer-encoding"), std::nullopt);
  EXPECT_EQ(client.answers[head].body, "");
  EXPECT_EQ(client.answers[head].header("content-length"), "36");
  EXPECT_EQ(client.answers[empty].status, 204);
  for (const auto& [id, answer] : client.answers) EXPECT_EQ(answer.end_code, 0U) << id;
}

// While an answer is made the session reads no frames, but the end of the connection shows.
TEST(Http2, TellsAHandlerThatWorksLongWhetherItsClientHasLeft) {
  testing::LeaveWatch watch;
  RunningServer server(watch.handler());
  {
    Http2Client client(server.port());
    client.request("GET", "/work");
    client.flush();
    watch.wait_for(testing::LeaveWatch::Answering);
  }
  watch.wait_for(testing::LeaveWatch::SawLeave);
  EXPECT_TRUE(watch.there_at_first());
  EXPECT_EQ(watch.stage(), testing::LeaveWatch::SawLeave);
}

TEST(Http2, StreamsBodiesAndResetsAStreamWhoseBodyFails) {
  RunningServer server(testing::test_handler(), Limits{.head = 16 * 1024});
  Http2Client client(server.port());
  const auto streamed = client.request("GET", "/stream");
  const auto failed = client.request("GET", "/fail");
  const auto broken = client.request("GET", "/bad-header");
  const auto thrown = client.request("GET", "/throw");
  const auto upgrade = client.request("GET", "/upgrade");
  const auto oversized = client.request("GET", "/echo", {{"x-large", std::string(std::size_t{20} * 1024, 'a')}});
  client.run();
  EXPECT_EQ(client.answers[streamed].body, "onetwothree");
  EXPECT_EQ(client.answers[streamed].end_code, 0U);
  EXPECT_EQ(client.answers[failed].status, 200);
  EXPECT_EQ(client.answers[failed].body, "one");
  EXPECT_NE(client.answers[failed].end_code, 0U);
  EXPECT_EQ(client.answers[broken].status, 500);
  EXPECT_EQ(client.answers[thrown].status, 500);
  EXPECT_EQ(client.answers[upgrade].status, 500);
  EXPECT_EQ(client.answers[oversized].status, 0);
  EXPECT_NE(client.answers[oversized].end_code, 0U);
  // The connection outlives the reset stream.
  const auto after = client.request("GET", "/status/201");
  client.run();
  EXPECT_EQ(client.answers[after].status, 201);
}

TEST(Http2, EndsAConnectionThatBreaksTheProtocol) {
  RunningServer server(testing::test_handler());
  testing::Client client(server.port());
  client.send("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n" + std::string("\x00\x00\x04\x09\x00\x00\x00\x00\x01garbage", 16));
  client.read_to_end();
  EXPECT_TRUE(client.closed_by_server());
}

}  // namespace
}  // namespace tarnwhisk::net
