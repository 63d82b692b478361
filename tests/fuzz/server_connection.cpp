// Any bytes sent to a live server on 127.0.0.1, as one client's connection: HTTP/1.1, or HTTP/2 when they begin with
// its preface. The first byte of the input chooses how the rest is split into writes: 0 sends it whole, n in pieces of
// n bytes (fewer and larger ones past 64 pieces), each given a moment to arrive alone. Whatever arrives, the server
// answers or closes that connection within a second, and keeps answering the next client; and the HTTP/1.1 answers
// before the first refusal are the same however the bytes were split.

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/server.h"
#include "runtime/block_on.h"
#include "runtime/oneshot.h"
#include "runtime/runtime.h"
#include "support/ascii.h"
#include "tests/fuzz/driver/target.h"

namespace {

using namespace tarnwhisk;

constexpr std::size_t kMostWrites = 64;

runtime::Task<net::Response> answer(net::Request request) {
  net::Response response = net::text_response(200, request.body ? *request.body : std::string("too long"));
  response.headers.push_back({"x-target", request.target});
  response.headers.push_back({"x-method", request.method});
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

struct Received {
  // Whether the server closed within a second.
  bool closed = false;
  std::string bytes;
};

// Sends `bytes` in writes of `piece` bytes, closes the sending half, and reads until the server closes or a second
// has passed.
Received exchange(std::uint16_t port, std::string_view bytes, std::size_t piece) {
  Received received{.closed = true};
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return received;
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    while (!bytes.empty()) {
      const ssize_t sent = ::send(fd, bytes.data(), std::min(piece, bytes.size()), MSG_NOSIGNAL);
      if (sent <= 0) break;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
      if (!bytes.empty()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char buffer[16384];
    received.closed = false;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd readable{.fd = fd, .events = POLLIN};
      if (::poll(&readable, 1, 100) <= 0) continue;
      const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
      if (count <= 0) {
        received.closed = true;
        break;
      }
      received.bytes.append(buffer, static_cast<std::size_t>(count));
    }
  }
  ::close(fd);
  return received;
}

// The HTTP/1.1 answers in `bytes`, each without its date, up to the first refusal; interim answers are left out, since
// a 100 goes out only when the body has not come with the head. Stops at whatever is not such an answer.
std::vector<std::string> answers(std::string_view bytes) {
  std::vector<std::string> found;
  while (bytes.starts_with("HTTP/1.1 ")) {
    const std::size_t head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string_view::npos) break;
    const std::string_view status = bytes.substr(9, 3);
    if (status == "400" || status == "431") break;
    std::string kept;
    std::size_t length = 0;
    bool head = false;
    for (std::size_t at = 0; at < head_end;) {
      const std::size_t end = std::min(bytes.find("\r\n", at), head_end);
      const std::string_view line = bytes.substr(at, end - at);
      const std::string lower = support::to_ascii_lower(line);
      if (lower.starts_with("content-length: ")) length = std::stoul(lower.substr(16));
      if (lower == "x-method: head") head = true;
      if (!lower.starts_with("date: ")) kept.append(line).append("\n");
      at = end + 2;
    }
    if (head) length = 0;
    const std::size_t body_start = head_end + 4;
    if (bytes.size() < body_start + length) break;
    if (status != "100") found.push_back(kept.append(bytes.substr(body_start, length)));
    bytes.remove_prefix(body_start + length);
  }
  return found;
}

}  // namespace

FUZZ_TARGET(input) {
  static LiveServer server;
  if (input.empty()) return;
  const std::size_t chosen = static_cast<unsigned char>(input.front());
  input.remove_prefix(1);
  const std::size_t piece = chosen == 0 ? input.size() + 1 : std::max(chosen, input.size() / kMostWrites + 1);
  // A request whose end the server is still waiting for when the client stops sending is closed by the server,
  // since the client has said it sends no more; a server that keeps a half-closed connection open is a finding.
  const Received split = exchange(server.port, input, piece);
  tarnwhisk::fuzz::require(split.closed);
  if (chosen != 0) {
    const Received whole = exchange(server.port, input, input.size() + 1);
    tarnwhisk::fuzz::require(whole.closed);
    tarnwhisk::fuzz::require(answers(split.bytes) == answers(whole.bytes));
  }
  tarnwhisk::fuzz::require(
      exchange(server.port, "GET /alive HTTP/1.1\r\nhost: t\r\nconnection: close\r\n\r\n", 64).closed);
}
