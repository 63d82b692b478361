/*
 * Exercises a server through real sockets: how a shutdown treats idle and busy connections,
 * whether slow requests hold each other up, whether silent connections are released, and when a
 * port can be bound again. The first three tests use RunningServer; the last calls serve() on its
 * own runtime, so that it holds the stop senders itself.
 */
#include <filesystem>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "tests/unit/net/http2_client.h"

namespace tarnwhisk::net {
namespace {

using namespace std::chrono_literals;
using testing::Client;
using testing::parse_responses;
using testing::RunningServer;

TEST(Server, ShutsDownGracefully) {
  RunningServer server(testing::test_handler());
  Client idle(server.port());
  idle.send("GET /echo HTTP/1.1\r\nhost: t\r\n\r\n");
  // Reading the whole answer first makes sure the connection is accepted and idle, not still
  // waiting in the listener's queue.
  ASSERT_EQ(parse_responses(idle.read_until("body: ")).size(), 1U);
  Client busy(server.port());
  busy.send("GET /slow HTTP/1.1\r\nhost: t\r\n\r\n");
  testing::Http2Client multiplexed(server.port());
  const auto stream = multiplexed.request("GET", "/slow");
  multiplexed.flush();
  // Nothing tells when the slow requests have begun, so this gives the server time to read both,
  // yet is shorter than their wait, so they are still in progress at the stop.
  std::this_thread::sleep_for(50ms);

  server.stop();
  EXPECT_FALSE(Client(server.port()).connected());
  // The idle keep-alive connection ends; the answers in progress still arrive, and end their connections.
  EXPECT_TRUE(idle.closed_by_server());
  const auto answers = parse_responses(busy.read_to_end());
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(answers[0].body, "slow");
  EXPECT_EQ(answers[0].header("connection"), "close");
  // Only now is anything read on this connection, so the GOAWAY and the answer are both taken in
  // here.
  multiplexed.run();
  EXPECT_TRUE(multiplexed.goaway);
  EXPECT_EQ(multiplexed.answers[stream].body, "slow");
  server.wait_finished();
}

TEST(Server, AnswersSlowRequestsConcurrently) {
  RunningServer server(testing::test_handler());
  std::vector<std::unique_ptr<Client>> clients;
  for (int index = 0; index < 50; ++index) {
    clients.push_back(std::make_unique<Client>(server.port()));
    clients.back()->send("GET /slow HTTP/1.1\r\nhost: t\r\nconnection: close\r\n\r\n");
  }
  const auto start = std::chrono::steady_clock::now();
  for (const auto& client : clients) EXPECT_EQ(parse_responses(client->read_to_end()).at(0).body, "slow");
  // Fifty waits of 300 ms on two workers, one after another, would take 7.5 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

// Clients that connect and leave without a byte, many at once: the server closes each of its ends.
TEST(Server, ClosesConnectionsThatEndBeforeTheirFirstByte) {
  RunningServer server(testing::test_handler());
  // The server runs in this process, so the count covers both ends of each connection. The
  // descriptor that the listing itself opens is in every count and cancels out.
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  {
    // One full exchange before the baseline, so that descriptors opened on first use are already
    // counted.
    Client warm(server.port());
    warm.send("GET /echo HTTP/1.1\r\nhost: t\r\nconnection: close\r\n\r\n");
    warm.read_to_end();
  }
  const auto before = open_descriptors();
  {
    std::vector<std::unique_ptr<Client>> silent;
    for (int index = 0; index < 40; ++index) silent.push_back(std::make_unique<Client>(server.port()));
    std::this_thread::sleep_for(50ms);
  }
  // The server notices the closed clients in its own time, so the count is polled. It may even
  // fall below the baseline if the server's end of the warm connection was still open then, hence
  // the check for at most that many.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (open_descriptors() > before && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_LE(open_descriptors(), before);
}

TEST(Server, BindsAgainOnceTheListenerIsClosed) {
  auto runtime = unwrap(runtime::Runtime::start(1));
  auto start = [&](std::uint16_t port, runtime::OneshotReceiver<> stop) {
    return runtime::block_on(
        serve(*runtime, {.host = "127.0.0.1", .port = port}, testing::test_handler(), std::move(stop)));
  };
  auto [stop, stopped] = runtime::oneshot();
  // Port 0 lets the system pick a free port; `first.port` is the one it picked, which the later
  // starts ask for by number.
  Serving first = unwrap(start(0, std::move(stopped)));
  // A connection left open does not hold the port.
  Client lingering(first.port);
  lingering.send("GET /echo HTTP/1.1\r\nhost: t\r\n\r\n");
  lingering.read_until("body: ");

  auto [stop_again, stopped_again] = runtime::oneshot();
  EXPECT_THAT(error_of(start(first.port, std::move(stopped_again))), ::testing::HasSubstr("Address already in use"));

  // A dropped sender stops the server as a sent signal does.
  {
    auto gone = std::move(stop);
  }
  // Until the listener is closed, a new bind would fail just as the one above did.
  runtime::block_on(first.listener_closed());
  // `stop_second` has to stay in scope while the second server is used, since dropping it would
  // stop that server.
  auto [stop_second, stopped_second] = runtime::oneshot();
  Serving second = unwrap(start(first.port, std::move(stopped_second)));
  EXPECT_EQ(second.port, first.port);
  Client client(second.port);
  client.send("GET /status/202 HTTP/1.1\r\nhost: t\r\nconnection: close\r\n\r\n");
  EXPECT_EQ(parse_responses(client.read_to_end())[0].status, 202);
  runtime->shut_down(1s);
}

}  // namespace
}  // namespace tarnwhisk::net
