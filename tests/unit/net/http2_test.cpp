#include <map>
#include <memory>
#include <string>

#include "net/body_windows.h"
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

// A handler that works long without waiting keeps the session from reading frames, yet it hears of its client's
// leaving: the end of the connection, or a reset of its stream alone, as an aborted fetch sends.
TEST(Http2, TellsAHandlerThatWorksLongWhetherItsClientHasLeft) {
  for (const bool whole_connection : {true, false}) {
    testing::LeaveWatch watch;
    RunningServer server(watch.handler());
    auto client = std::make_unique<Http2Client>(server.port());
    const auto work = client->request("GET", "/work");
    client->flush();
    watch.wait_for(testing::LeaveWatch::Answering);
    if (whole_connection) {
      client.reset();
    } else {
      client->reset(work);
    }
    watch.wait_for(testing::LeaveWatch::SawLeave);
    EXPECT_TRUE(watch.there_at_first()) << whole_connection;
    EXPECT_EQ(watch.stage(), testing::LeaveWatch::SawLeave) << whole_connection;
    if (client) {
      // The connection outlives the stream.
      const auto next = client->request("GET", "/next");
      client->run();
      EXPECT_EQ(client->answers[next].body, "next");
    }
  }
}

// What one connection holds of unfinished request bodies is bounded, by the window given to its streams: a client that
// sends past a window it was not given has that stream reset.
TEST(Http2, BoundsTheRequestBodiesAConnectionHolds) {
  RunningServer server(testing::test_handler(), Limits{.body = 100 * 1024});
  const auto frame = [](std::uint8_t type, std::uint8_t flags, std::uint32_t stream, std::string_view payload) {
    std::string bytes;
    for (const int shift : {16, 8, 0}) bytes.push_back(static_cast<char>(payload.size() >> shift));
    bytes += {static_cast<char>(type), static_cast<char>(flags)};
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<char>(stream >> shift));
    return bytes.append(payload);
  };
  constexpr std::uint8_t kData = 0;
  constexpr std::uint8_t kHeaders = 1;
  constexpr std::uint8_t kReset = 3;
  constexpr std::uint8_t kSettings = 4;
  constexpr std::uint8_t kEndHeaders = 4;
  constexpr std::uint32_t kFlowControlError = 3;
  // POST, "/", "http" from the static table, and an authority of "x".
  constexpr std::string_view kRequest("\x83\x84\x86\x01\x01x", 6);

  std::string bytes = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n" + frame(kSettings, 0, 0, "");
  // Streams of 96 KiB each, none ended, sent without waiting for window: the first ones hold all that the connection
  // may, and past twice that the later ones get no window back for what they send.
  const std::string piece(16 * 1024, 'b');
  for (std::uint32_t stream = 1; stream <= 95; stream += 2) {
    bytes += frame(kHeaders, kEndHeaders, stream, kRequest);
    for (int count = 0; count < 6; ++count) bytes += frame(kData, 0, stream, piece);
  }
  testing::Client client(server.port());
  client.send(bytes);

  std::map<std::uint32_t, std::uint32_t> resets;
  std::string received;
  while (resets.empty()) {
    const std::string more = client.read(1);
    if (more.empty()) break;
    received += more;
    for (std::size_t at = 0; at + 9 <= received.size();) {
      const std::size_t size =
          (std::uint8_t(received[at]) << 16) | (std::uint8_t(received[at + 1]) << 8) | std::uint8_t(received[at + 2]);
      if (at + 9 + size > received.size()) break;
      const auto word = [&](std::size_t from) {
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < 4; ++index) value = (value << 8) | std::uint8_t(received[from + index]);
        return value;
      };
      if (received[at + 3] == kReset) resets[word(at + 5) & 0x7fffffff] = word(at + 9);
      at += 9 + size;
    }
  }
  ASSERT_FALSE(resets.empty());
  const std::uint32_t fitting = 2 * BodyWindows::kBodies - 1;
  for (const auto& [stream, code] : resets) {
    EXPECT_GT(stream, fitting);
    EXPECT_EQ(code, kFlowControlError) << stream;
  }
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
  EXPECT_EQ(client.answers[oversized].status, 431);
  EXPECT_EQ(client.answers[oversized].end_code, 0U);
  // The connection outlives the reset stream and the refused head.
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
