#include <array>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "net/request_parser.h"
#include "tests/unit/net/client.h"

namespace tarnwhisk::net {
namespace {

using testing::Client;
using testing::parse_responses;
using testing::RunningServer;

std::string get(std::string_view target, std::string_view extra = "") {
  return fmt::format("GET {} HTTP/1.1\r\nhost: test\r\n{}\r\n", target, extra);
}

std::vector<testing::ParsedResponse> exchange(std::uint16_t port, std::string_view bytes, bool head_only = false) {
  Client client(port);
  client.send(bytes);
  return parse_responses(client.read_to_end(), head_only);
}

TEST(Http1, KeepsTheConnectionAndAnswersPipelinedRequestsInOrder) {
  RunningServer server(testing::test_handler());
  Client client(server.port());
  client.send(get("/echo?n=1"));
  auto first = parse_responses(client.read_until("body: "));
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(first[0].body, "GET /echo?n=1\nhost: test\nbody: ");

  // Three at once on the same connection, the last asking to close; an empty line between two is passed over.
  client.send(get("/echo?n=2") + "\r\n" + get("/status/201") + get("/echo?n=3", "connection: close\r\n"));
  const auto rest = parse_responses(client.read_to_end());
  ASSERT_EQ(rest.size(), 3U);
  EXPECT_TRUE(rest[0].body.starts_with("GET /echo?n=2\n"));
  EXPECT_EQ(rest[1].status, 201);
  EXPECT_TRUE(rest[2].body.starts_with("GET /echo?n=3\n"));
  EXPECT_EQ(rest[2].header("connection"), "close");

  // HTTP/1.0 keeps the connection only when asked to.
  Client old(server.port());
  old.send("GET /status/200 HTTP/1.0\r\nconnection: keep-alive\r\n\r\n");
  const auto kept = parse_responses(old.read_until("body"));
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].header("connection"), "keep-alive");
  old.send("GET /status/200 HTTP/1.0\r\n\r\n");
  const auto last = parse_responses(old.read_to_end());
  ASSERT_EQ(last.size(), 1U);
  EXPECT_EQ(last[0].header("connection"), "close");
}

// The bytes of a client that pipelines without end are always there to read; the connections that share its worker
// must be answered all the same.
TEST(Http1, AnswersOtherConnectionsWhileAClientNeverStopsSending) {
  RunningServer server(testing::test_handler());
  Client endless(server.port());
  std::string requests;
  for (int index = 0; index < 4096; ++index) requests += get("/status/200");
  std::jthread sender([&](const std::stop_token& stop) {
    for (std::size_t at = 0; !stop.stop_requested();) {
      const ssize_t sent = ::send(endless.fd(), requests.data() + at, requests.size() - at, MSG_NOSIGNAL);
      if (sent < 0) break;
      at = (at + static_cast<std::size_t>(sent)) % requests.size();
    }
  });
  std::jthread reader([&](const std::stop_token& stop) {
    std::array<char, 65536> discarded;
    while (!stop.stop_requested() && ::recv(endless.fd(), discarded.data(), discarded.size(), 0) > 0) {
    }
  });
  // Ends both threads' calls first, however the test ends.
  const struct Ender {
    int fd;
    ~Ender() { ::shutdown(fd, SHUT_RDWR); }
  } ender{endless.fd()};
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The server's two workers take the connections in turn, so one of these shares the endless client's.
  for (int index = 0; index < 2; ++index) {
    const auto answers = exchange(server.port(), get("/status/201", "connection: close\r\n"));
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].status, 201);
  }
}

TEST(Http1, KeepsMethodTargetAndHeadersAsReceived) {
  RunningServer server(testing::test_handler());
  const auto responses = exchange(server.port(),
                                  "get /echo/a%2Fb?q=%20x HTTP/1.1\r\nHost: test\r\nX-Twice: 1\r\nx-twice:  2 \r\n"
                                  "Connection: close\r\n\r\n");
  ASSERT_EQ(responses.size(), 1U);
  EXPECT_EQ(responses[0].body, "get /echo/a%2Fb?q=%20x\nhost: test\nx-twice: 1\nx-twice: 2\nconnection: close\nbody: ");
}

TEST(Http1, ReadsBodiesByLengthChunkedAndAfterContinue) {
  RunningServer server(testing::test_handler());
  Client client(server.port());
  client.send("POST /echo HTTP/1.1\r\nhost: t\r\ncontent-length: 5\r\n\r\nhello");
  EXPECT_THAT(client.read_until("hello"), ::testing::HasSubstr("body: hello"));
  client.send(
      "POST /echo HTTP/1.1\r\nhost: t\r\ntransfer-encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\nt: "
      "1\r\n\r\n");
  EXPECT_THAT(client.read_until("body: "), ::testing::HasSubstr("transfer-encoding: chunked"));
  EXPECT_EQ(client.read(7), "abcdefg");

  // The end of a chunked body a byte at a time, as a slow client sends it.
  client.send("POST /echo HTTP/1.1\r\nhost: t\r\ntransfer-encoding: chunked\r\n\r\n1\r\nz\r\n0\r\n");
  for (const std::string_view byte : {"\r", "\n"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    client.send(byte);
  }
  EXPECT_THAT(client.read_until("body: z"), ::testing::HasSubstr("200 OK"));

  // The client waits for the 100 before it sends the body, which then comes in pieces: one 100 all the same.
  client.send(
      "PUT /echo HTTP/1.1\r\nhost: t\r\nexpect: 100-continue\r\ncontent-length: 2\r\nconnection: close\r\n\r\n");
  EXPECT_EQ(client.read_until("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  client.send("o");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  client.send("k");
  const auto final = parse_responses(client.read_to_end());
  ASSERT_EQ(final.size(), 1U);
  EXPECT_TRUE(final[0].body.ends_with("body: ok"));
}

TEST(Http1, DrainsABodyOverTheLimitAndPassesItAsAbsent) {
  RunningServer server(testing::test_handler(), Limits{.body = 8});
  const auto responses = exchange(
      server.port(),
      "POST /echo HTTP/1.1\r\nhost: t\r\ncontent-length: 8\r\n\r\n12345678"
      "POST /echo HTTP/1.1\r\nhost: t\r\ncontent-length: 9\r\n\r\n123456789"
      "POST /echo HTTP/1.1\r\nhost: t\r\ntransfer-encoding: chunked\r\n\r\n5\r\n12345\r\n5\r\n67890\r\n0\r\n\r\n"
      "GET /echo HTTP/1.1\r\nhost: t\r\nconnection: close\r\n\r\n");
  ASSERT_EQ(responses.size(), 4U);
  EXPECT_TRUE(responses[0].body.ends_with("body: 12345678"));
  EXPECT_TRUE(responses[1].body.ends_with("\nabsent"));
  EXPECT_TRUE(responses[2].body.ends_with("\nabsent"));
  EXPECT_TRUE(responses[3].body.starts_with("GET /echo\n"));
}

TEST(Http1, RefusesMalformedAndOversizedRequestsAlone) {
  RunningServer server(testing::test_handler(), Limits{.head = 1024});
  struct Case {
    std::string bytes;
    int status;
  };
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\nhost: t\r\ncontent-length: x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nhost: t\r\ncontent-length: 1\r\ncontent-length: 2\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nhost: t\r\ncontent-length: 3\r\ntransfer-encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nhost: t\r\ntransfer-encoding: gzip\r\n\r\nabc", 400},
      {"G(T / HTTP/1.1\r\nhost: t\r\n\r\n", 400},
      {"GET / HTTP/3.0\r\n\r\n", 400},
      {"GET / 100\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nhost: t\r\nbad header\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nhost: t\r\ntransfer-encoding: chunked\r\n\r\nzz\r\n", 400},
      // A chunk line or trailers without end are not buffered past the head limit.
      {"POST / HTTP/1.1\r\nhost: t\r\ntransfer-encoding: chunked\r\n\r\n1;" + std::string(2000, 'e'), 400},
      {"POST / HTTP/1.1\r\nhost: t\r\ntransfer-encoding: chunked\r\n\r\n0\r\nt: " + std::string(2000, 't') + "\r\n",
       400},
      {"GET /" + std::string(2000, 'a') + " HTTP/1.1\r\nhost: t\r\n\r\n", 414},
      {"GET / HTTP/1.1\r\nhost: t\r\nx: " + std::string(2000, 'a') + "\r\n\r\n", 431},
  };
  // A connection in the middle of a request is not disturbed by the others.
  Client bystander(server.port());
  bystander.send("GET /echo HTTP/1.1\r\nhost: t\r\n");
  for (const Case& bad : cases) {
    // Whole, and in two reads split inside the request line.
    for (const std::size_t split : {bad.bytes.size(), std::size_t{7}}) {
      Client client(server.port());
      client.send(std::string_view(bad.bytes).substr(0, split));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      client.send(std::string_view(bad.bytes).substr(split));
      const auto responses = parse_responses(client.read_to_end());
      ASSERT_EQ(responses.size(), 1U) << bad.bytes << split;
      EXPECT_EQ(responses[0].status, bad.status) << bad.bytes << split;
      EXPECT_EQ(responses[0].header("connection"), "close");
    }
  }
  bystander.send("connection: close\r\n\r\n");
  const auto answer = parse_responses(bystander.read_to_end());
  ASSERT_EQ(answer.size(), 1U);
  EXPECT_EQ(answer[0].status, 200);
}

// Sends a byte every 50 ms until a send fails, as one does soon after the server has closed with the connection's
// bytes unread: how long that took.
std::chrono::milliseconds sends_until_closed(const Client& client) {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
    if (::send(client.fd(), "x", 1, MSG_NOSIGNAL) < 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// After an answer that ends the connection, what the client still sends is read and dropped, so as not to reset the
// connection under the answer: until the client has been quiet for a while, and never past a bound.
TEST(Http1, LingersWhileTheClientSendsWithinABound) {
  using namespace std::chrono_literals;
  RunningServer server(testing::test_handler(), Limits{.linger_quiet = 300ms, .linger_most = 1s});
  Client quiet(server.port());
  Client busy(server.port());
  for (const Client* client : {&quiet, &busy}) client->send(get("/status/200", "connection: close\r\n"));
  auto busy_for = std::async(std::launch::async, [&] { return sends_until_closed(busy); });
  for (Client* client : {&quiet, &busy}) {
    const auto answers = parse_responses(client->read_until("body"));
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0].status, 200);
  }
  std::this_thread::sleep_for(600ms);
  EXPECT_LT(sends_until_closed(quiet), 300ms);
  const auto busy_closed = busy_for.get();
  EXPECT_GE(busy_closed, 900ms);
  EXPECT_LT(busy_closed, 2500ms);
}

TEST(Http1, ReadsAHeadSentAByteAtATimeWithoutSearchingItAgainEachTime) {
  RequestParser parser(Limits{.head = 512 * 1024});
  std::string head = "GET / HTTP/1.1\r\nhost: t\r\n";
  while (head.size() < std::size_t{400} * 1024) head += "x-filler: " + std::string(100, 'f') + "\r\n";
  head += "\r\n";
  for (std::size_t end = 1; end <= head.size() && !parser.done(); ++end) {
    // Nothing of an unfinished head is taken, so each call is given all of it so far.
    ASSERT_EQ(parser.feed(std::string_view(head).substr(0, end)).value_or(1), end == head.size() ? end : 0);
  }
  // Searched from the start each time, this would take half a minute.
  EXPECT_TRUE(parser.done());
}

TEST(Http1, OwnsTheFramingOfResponses) {
  RunningServer server(testing::test_handler());
  const auto responses =
      exchange(server.port(), get("/framing") + get("/status/204") + get("/status/304") + get("/status/102") +
                                  get("/bad-header") + get("/throw") + get("/status/1000", "connection: close\r\n"));
  ASSERT_EQ(responses.size(), 7U);
  EXPECT_EQ(responses[0].body, "hello");
  EXPECT_EQ(responses[0].header("content-length"), "5");
  EXPECT_EQ(responses[0].header("transfer-encoding"), std::nullopt);
  EXPECT_EQ(responses[0].header("x-mixed-case"), "kept");
  EXPECT_EQ(responses[1].status, 204);
  EXPECT_EQ(responses[1].header("content-length"), std::nullopt);
  EXPECT_EQ(responses[2].status, 304);
  // A final 1xx, a header with a line break, a handler that throws and a status past 999 cannot go out as given; the
  // connection goes on.
  for (int index : {3, 4, 5, 6}) {
    EXPECT_EQ(responses[index].status, 500) << index;
    EXPECT_EQ(responses[index].body, "") << index;
  }
}

TEST(Http1, AnswersHeadWithoutABodyButWithItsLength) {
  RunningServer server(testing::test_handler());
  Client client(server.port());
  client.send("HEAD /echo HTTP/1.1\r\nhost: t\r\n\r\nHEAD /stream HTTP/1.1\r\nhost: t\r\nconnection: close\r\n\r\n");
  const std::string bytes = client.read_to_end();
  const auto responses = parse_responses(bytes, true);
  ASSERT_EQ(responses.size(), 2U) << bytes;
  EXPECT_EQ(responses[0].header("content-length"), "25");
  EXPECT_EQ(responses[1].header("content-length"), std::nullopt);
  EXPECT_FALSE(bytes.contains("HEAD /echo"));
}

TEST(Http1, StreamsChunksAndBreaksOffABodyThatFails) {
  RunningServer server(testing::test_handler());
  const auto streamed = exchange(server.port(), get("/stream", "connection: close\r\n"));
  ASSERT_EQ(streamed.size(), 1U);
  EXPECT_EQ(streamed[0].header("transfer-encoding"), "chunked");
  EXPECT_EQ(streamed[0].body, "onetwothree");
  EXPECT_TRUE(streamed[0].complete);

  // The head and what came before the failure arrive; the body never ends, and the connection does.
  const auto failed = exchange(server.port(), get("/fail") + get("/echo"));
  ASSERT_EQ(failed.size(), 1U);
  EXPECT_EQ(failed[0].status, 200);
  EXPECT_EQ(failed[0].body, "one");
  EXPECT_FALSE(failed[0].complete);

  // An HTTP/1.0 client has no chunked encoding: the body ends with the connection.
  const auto old = exchange(server.port(), "GET /stream HTTP/1.0\r\n\r\n");
  ASSERT_EQ(old.size(), 1U);
  EXPECT_EQ(old[0].body, "onetwothree");
}

TEST(Http1, HandsAnUpgradedConnectionOver) {
  RunningServer server(testing::test_handler());
  Client client(server.port());
  client.send(get("/upgrade", "connection: upgrade\r\nupgrade: echo\r\n") + "early");
  const std::string bytes = client.read_to_end();
  EXPECT_TRUE(bytes.starts_with("HTTP/1.1 101 Switching Protocols\r\n")) << bytes;
  EXPECT_TRUE(bytes.ends_with("\r\n\r\nupgraded:early")) << bytes;
}

// A handler that works long without waiting can ask whether its client is still there; the bytes that the client
// pipelined behind its request do not hide its leaving.
TEST(Http1, TellsAHandlerThatWorksLongWhetherItsClientHasLeft) {
  testing::LeaveWatch watch;
  RunningServer server(watch.handler());
  {
    Client client(server.port());
    client.send(get("/work") + get("/next"));
    watch.wait_for(testing::LeaveWatch::Answering);
  }
  watch.wait_for(testing::LeaveWatch::SawLeave);
  EXPECT_TRUE(watch.there_at_first());
  EXPECT_EQ(watch.stage(), testing::LeaveWatch::SawLeave);
}

}  // namespace
}  // namespace tarnwhisk::net
