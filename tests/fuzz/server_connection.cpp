// Any bytes sent to a live server on 127.0.0.1, as one client's connection: HTTP/1.1, or HTTP/2 when they begin with
// its preface. Whatever arrives, the server answers or closes that connection within a second, and keeps answering
// the next client.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/server.h"
#include "runtime/block_on.h"
#include "runtime/oneshot.h"
#include "runtime/runtime.h"
#include "tests/fuzz/driver/target.h"

namespace {

using namespace tarnwhisk;

runtime::Task<net::Response> answer(net::Request request) {
  net::Response response = net::text_response(200, request.body ? *request.body : std::string("too long"));
  response.headers.push_back({"x-target", request.target});
  co_return response;
}

// Serves until the process ends.
struct LiveServer {
  std::shared_ptr<runtime::Runtime> runtime = runtime::Runtime::start(2).value();
  std::pair<runtime::OneshotSender<>, runtime::OneshotReceiver<>> stop = runtime::oneshot();
  std::uint16_t port =
      runtime::block_on(net::serve(*runtime, {.limits = {.head = 4096, .body = 4096}}, answer, std::move(stop.second)))
          .value()
          .port;
};

// Sends `bytes`, closes the sending half, and reads until the server closes or a second has passed; whether it
// closed in time.
bool exchange(std::uint16_t port, std::string_view bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return true;
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  bool closed = true;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    ::shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char buffer[16384];
    closed = false;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd readable{.fd = fd, .events = POLLIN};
      if (::poll(&readable, 1, 100) <= 0) continue;
      if (::recv(fd, buffer, sizeof buffer, 0) <= 0) {
        closed = true;
        break;
      }
    }
  }
  ::close(fd);
  return closed;
}

}  // namespace

FUZZ_TARGET(input) {
  static LiveServer server;
  // A request whose end the server is still waiting for when the client stops sending is closed by the server,
  // since the client has said it sends no more; a server that keeps a half-closed connection open is a finding.
  tarnwhisk::fuzz::require(exchange(server.port, input));
  tarnwhisk::fuzz::require(exchange(server.port, "GET /alive HTTP/1.1\r\nconnection: close\r\n\r\n"));
}
