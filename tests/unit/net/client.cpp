/*
 * Gives the server tests a plain socket client, a parser for the bytes it reads, handlers with
 * known answers and a server to run them. A test starts a RunningServer with a handler, connects a
 * Client to its port, sends raw request bytes and passes what comes back to parse_responses. The
 * client blocks the test's thread and reports failures by short or empty results, so the test has
 * to check what it got. LeaveWatch shares its progress with the test through atomics.
 */
#include "tests/unit/net/client.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <arpa/inet.h>
#include <boost/asio/write.hpp>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "net/upgraded_stream.h"
#include "runtime/timer.h"
#include "support/ascii.h"
#include "support/text.h"

namespace tarnwhisk::net::testing {

// The descriptor is stored only once the connection stands, so after a failure fd_ stays -1 and
// the destructor has nothing to close.
Client::Client(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  // The limit holds for each recv, not for a whole read: a server that keeps sending a little can
  // hold read_to_end longer than five seconds.
  timeval timeout{.tv_sec = 5, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  fd_ = fd;
}

Client::~Client() {
  if (fd_ >= 0) ::close(fd_);
}

// Repeats because the kernel may take only part of the bytes. MSG_NOSIGNAL turns a write to a
// closed connection into an error instead of a SIGPIPE that would end the test process; on an
// error the rest is dropped silently.
void Client::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const auto written = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Starts with what read_until left over. The end of the connection, an error and a timeout all end
// it alike.
std::string Client::read_to_end() {
  std::string all = std::exchange(buffered_, {});
  char chunk[16384];
  for (;;) {
    const auto count = ::recv(fd_, chunk, sizeof chunk, 0);
    if (count <= 0) return all;
    all.append(chunk, static_cast<std::size_t>(count));
  }
}

// Hands over all that is buffered, which may be more than `count`; nothing is kept back for the
// next call, unlike in read_until.
std::string Client::read(std::size_t count) {
  char chunk[16384];
  while (buffered_.size() < count) {
    const auto got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
  return std::exchange(buffered_, {});
}

std::string Client::read_until(std::string_view marker) {
  char chunk[16384];
  // The whole buffer is searched after each read, so a marker split between two reads is still
  // found.
  while (!buffered_.contains(marker)) {
    const auto got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return std::exchange(buffered_, {});
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
  // With "ab\r\n\r\ncd" and the marker "\r\n\r\n", the first 6 bytes are returned and "cd" waits
  // for the next call.
  const std::size_t end = buffered_.find(marker) + marker.size();
  std::string head = buffered_.substr(0, end);
  buffered_.erase(0, end);
  return head;
}

// Takes a byte off the socket if one is there and does not look at buffered_, so it belongs after
// the answers have been read. A reset counts as closed; a timeout does not.
bool Client::closed_by_server() const {
  char byte;
  const auto got = ::recv(fd_, &byte, 1, 0);
  return got == 0 || (got < 0 && errno == ECONNRESET);
}

namespace {

// Stops at the first character that is no digit in `base`, so a chunk line "4;x=y" gives 4. Text
// without digits, or a number too large, gives 0.
std::size_t parse_number(std::string_view text, int base) {
  std::size_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, base);
  return value;
}

}  // namespace

std::vector<ParsedResponse> parse_responses(std::string_view bytes, bool head_only) {
  std::vector<ParsedResponse> responses;
  while (!bytes.empty()) {
    const std::size_t head_end = bytes.find("\r\n\r\n");
    // A head that was cut off ends the parsing, and the responses before it are still returned.
    if (head_end == std::string_view::npos) break;
    const auto lines = support::split(bytes.substr(0, head_end), "\r\n");
    bytes.remove_prefix(head_end + 4);
    ParsedResponse response;
    // "HTTP/1.1 " is 9 characters long, so the three digits of the status begin at index 9.
    response.status = static_cast<int>(parse_number(lines[0].substr(9, 3), 10));
    for (std::size_t index = 1; index < lines.size(); ++index) {
      const auto halves = support::split_once(lines[index], ": ");
      response.headers.push_back({std::string(halves->first), std::string(halves->second)});
    }
    // Must come before the look at the headers: an answer to HEAD may state a length for a body
    // that is not sent, and reading it would swallow the next response.
    const bool bodiless = head_only || response.status == 204 || response.status == 304 || response.status < 200;
    if (bodiless) {
    } else if (const auto length = response.header("content-length")) {
      // Capped at what is there, so a body cut short comes out shorter than its stated length.
      const std::size_t size = std::min(parse_number(*length, 10), bytes.size());
      response.body = bytes.substr(0, size);
      bytes.remove_prefix(size);
    } else if (response.header("transfer-encoding") == "chunked") {
      response.complete = false;
      for (;;) {
        const std::size_t line_end = bytes.find("\r\n");
        if (line_end == std::string_view::npos) break;
        const std::size_t size = parse_number(bytes.substr(0, line_end), 16);
        // A chunk is taken only when whole: "3\r\nabc\r\n" needs 1 + 2 + 3 + 2 = 8 bytes. If the
        // data stops before the chunk of size 0, `complete` stays false.
        if (bytes.size() < line_end + 2 + size + 2) break;
        response.body.append(bytes.substr(line_end + 2, size));
        bytes.remove_prefix(line_end + 2 + size + 2);
        if (size == 0) {
          response.complete = true;
          break;
        }
      }
    } else {
      // With neither framing header the body runs until the connection closes, so no response can
      // follow it.
      response.body = bytes;
      bytes = {};
    }
    responses.push_back(std::move(response));
  }
  return responses;
}

Handler LeaveWatch::handler() {
  // The handler holds `this`, so the LeaveWatch must outlive the server that runs it.
  return [this](Request request) -> runtime::Task<Response> {
    if (request.target != "/work") co_return text_response(200, "next");
    there_at_first_ = !request.client_left();
    // Set after there_at_first_, so a test that has waited for Answering reads a value already
    // stored.
    stage_ = Answering;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.client_left() && std::chrono::steady_clock::now() < deadline) {
      // Blocks the worker thread on purpose instead of suspending the coroutine, to stand for a
      // computation that never waits.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stage_ = request.client_left() ? SawLeave : GaveUp;
    co_return text_response(200, "late");
  };
}

void LeaveWatch::wait_for(Stage stage) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Stages only grow, and GaveUp is past SawLeave, so waiting for SawLeave also ends on GaveUp.
  // The wait ends silently at its deadline too; the caller has to check stage() afterwards.
  while (stage_ < stage && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

Handler test_handler() {
  using namespace std::chrono_literals;
  return [](Request request) -> runtime::Task<Response> {
    const std::string_view target = request.target;
    if (target == "/stream" || target == "/fail") {
      auto left = std::make_shared<int>(target == "/stream" ? 3 : 1);
      const bool fails = target == "/fail";
      Response response;
      // Each call gives one piece. "/stream" counts down from 3 and then ends with nullopt;
      // "/fail" starts at 1, so its second call fails after "one" has been given.
      response.body = BodyStream([left, fails, sent = 0]() mutable -> runtime::Task<BodyChunk> {
        static constexpr std::string_view kWords[] = {"one", "two", "three"};
        if (*left == 0) {
          if (fails) co_return fail("the body broke");
          co_return std::nullopt;
        }
        --*left;
        co_await runtime::sleep_for(5ms);
        co_return std::string(kWords[sent++]);
      });
      co_return response;
    }
    if (const auto status = support::strip_prefix(target, "/status/")) {
      // The status is passed on unchecked and with a body, even for 204 or 1000, to show what the
      // server makes of it.
      Response response = text_response(static_cast<std::uint16_t>(parse_number(*status, 10)), "body");
      co_return response;
    }
    if (target == "/framing") {
      Response response = text_response(200, "hello");
      // Wrong on purpose: "hello" is 5 bytes long.
      response.headers.push_back({"Content-Length", "999"});
      response.headers.push_back({"Transfer-Encoding", "chunked"});
      response.headers.push_back({"X-Mixed-Case", "kept"});
      co_return response;
    }
    if (target == "/bad-header") {
      Response response = text_response(200, "never");
      response.headers.push_back({"x-broken", "a\r\nb"});
      co_return response;
    }
    if (target == "/throw") throw std::logic_error("a handler with a bug");
    if (target == "/slow") {
      co_await runtime::sleep_for(300ms);
      co_return text_response(200, "slow");
    }
    if (target == "/upgrade") {
      Response response{.status = 101, .headers = {{"upgrade", "echo"}, {"connection", "upgrade"}}};
      response.upgrade = [](std::unique_ptr<UpgradedStream> stream) -> runtime::Task<> {
        std::string seen = "upgraded:" + stream->early_bytes;
        boost::system::error_code error;
        // Errors go into `error` and are ignored, since the client may already be gone. Closing
        // the socket afterwards lets the client's read_to_end return.
        boost::asio::write(stream->socket, boost::asio::buffer(seen), error);
        std::ignore = stream->socket.close(error);
        co_return;
      };
      co_return response;
    }
    std::string text = request.method + " " + request.target + "\n";
    for (const Header& header : request.headers) text += header.name + ": " + header.value + "\n";
    // An empty body and an absent one differ. For "HEAD /echo" with "host: t" and an empty body
    // the text is 11 + 8 + 6 = 25 bytes.
    text += request.body ? "body: " + *request.body : std::string("absent");
    co_return text_response(200, std::move(text));
  };
}

RunningServer::RunningServer(Handler handler, Limits limits) : runtime_(unwrap(runtime::Runtime::start(2))) {
  auto [stop, stopped] = runtime::oneshot();
  stop_.emplace(std::move(stop));
  // Blocks until serve has given its result, so the port is known when the constructor returns.
  serving_ = (unwrap(runtime::block_on(serve(*runtime_, {.limits = limits}, std::move(handler), std::move(stopped)))));
}

// The listener is closed while the runtime still works; only then is the runtime shut down.
RunningServer::~RunningServer() {
  stop();
  runtime_->shut_down(std::chrono::seconds(1));
}

void RunningServer::stop() {
  // An empty stop_ means the signal was already sent, so a test may call this itself before the
  // destructor does.
  if (!stop_) return;
  std::move(*stop_).send();
  stop_.reset();
  runtime::block_on(serving_.listener_closed());
}

void RunningServer::wait_finished() { runtime::block_on(serving_.finished()); }

}  // namespace tarnwhisk::net::testing
