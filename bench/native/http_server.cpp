// The HTTP/1.1 server answering a fixed body over keep-alive connections on 127.0.0.1: how it scales with workers,
// and what pipelining saves.

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/native/measure.h"
#include "net/server.h"
#include "runtime/block_on.h"

namespace {

using namespace tarnwhisk;

constexpr std::string_view kRequest = "GET /fixed HTTP/1.1\r\nhost: bench\r\n\r\n";

int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) std::abort();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// Sends `depth` requests at once and reads their answers, `size` bytes each.
void exchange(int fd, std::size_t depth, std::size_t size) {
  std::string requests;
  for (std::size_t index = 0; index < depth; ++index) requests += kRequest;
  if (::send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(requests.size())) std::abort();
  char buffer[65536];
  for (std::size_t left = depth * size; left > 0;) {
    const auto got = ::recv(fd, buffer, std::min(left, sizeof buffer), 0);
    if (got <= 0) std::abort();
    left -= static_cast<std::size_t>(got);
  }
}

// Requests a second over `connections` connections, each sending `depth` requests at a time.
double requests_per_second(std::size_t workers, std::size_t connections, std::size_t depth) {
  auto runtime = *runtime::Runtime::start(workers);
  auto [stop, stopped] = runtime::oneshot();
  const net::Handler handler = [](net::Request) -> runtime::Task<net::Response> {
    co_return net::Response{.headers = {{"content-type", "application/json"}}, .body = std::string(R"({"ok":true})")};
  };
  const auto serving = *runtime::block_on(net::serve(*runtime, {}, handler, std::move(stopped)));

  // The size of one answer, from a first exchange; the date header keeps it fixed.
  const int probe = connect_to(serving.port);
  ::send(probe, kRequest.data(), kRequest.size(), MSG_NOSIGNAL);
  char buffer[4096];
  const auto size = static_cast<std::size_t>(::recv(probe, buffer, sizeof buffer, 0));
  ::close(probe);

  std::vector<int> sockets;
  sockets.reserve(connections);
  for (std::size_t index = 0; index < connections; ++index) sockets.push_back(connect_to(serving.port));
  std::atomic<std::size_t> next{0};
  thread_local int own = -1;
  const double rate = bench::rate(
      4000 / depth,
      [&](std::size_t) {
        if (own < 0) own = sockets[next++ % sockets.size()];
        exchange(own, depth, size);
      },
      connections);
  for (const int fd : sockets) ::close(fd);
  std::move(stop).send();
  runtime->shut_down(std::chrono::seconds(1));
  return rate * static_cast<double>(depth);
}

}  // namespace

int main() {
  using bench::Bound;
  const double one_worker = requests_per_second(1, 8, 1);
  const double two_workers = requests_per_second(2, 8, 1);
  const double pipelined = requests_per_second(1, 8, 16);
  // The clients share the machine and wait for each answer, so they bound the second worker's gain.
  bench::report("HTTP/1.1 keep-alive requests on 8 connections, 2 workers against 1", two_workers / one_worker,
                Bound::AtLeast, 1.3);
  bench::report("HTTP/1.1 requests pipelined 16 deep against one at a time", pipelined / one_worker, Bound::AtLeast, 2);
}
