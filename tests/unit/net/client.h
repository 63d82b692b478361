// A blocking client and a running server for the tests of the HTTP servers, on 127.0.0.1.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/server.h"
#include "runtime/block_on.h"
#include "runtime/runtime.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::net::testing {

// A connected socket whose reads give up after a few seconds.
class Client {
 public:
  explicit Client(std::uint16_t port);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client();

  // False when the connection was refused.
  bool connected() const { return fd_ >= 0; }

  void send(std::string_view bytes) const;
  // Everything until the server closes, or until the reads give up.
  std::string read_to_end();
  // At least `count` bytes, unless the connection ends first.
  std::string read(std::size_t count);
  // Bytes until `marker` has been read (or the connection ends), kept in order across calls.
  std::string read_until(std::string_view marker);
  // Whether the server has closed the connection: a read gives the end and not a timeout.
  bool closed_by_server() const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string buffered_;
};

// One HTTP/1.1 response read off the wire: status, headers (names as sent), and the decoded body.
struct ParsedResponse {
  int status = 0;
  Headers headers;
  std::string body;
  // False when a chunked body ended without its last chunk.
  bool complete = true;

  std::optional<std::string_view> header(std::string_view name) const { return find_header(headers, name); }
};

// The responses in `bytes`, in order; `head_only` for the answers to HEAD.
std::vector<ParsedResponse> parse_responses(std::string_view bytes, bool head_only = false);

// Answers by target: "/echo" describes the request, ending in "body: " and the body or in "absent"; "/stream" streams
// "one", "two", "three"; "/fail" streams "one" and then fails; "/status/N" answers status N with the body "body";
// "/framing" gives its own framing headers;
// "/bad-header" a value with a line break; "/throw" throws, as a handler with a bug would; "/slow" answers "slow" after
// 300 ms; "/upgrade" switches protocols and echoes what it reads after "upgraded:".
Handler test_handler();

// A handler whose answer to "/work" works without waiting until its client leaves (ten seconds at most), as a long
// computation that asks `Request::client_left` would; every other target answers at once.
class LeaveWatch {
 public:
  enum Stage : int { Waiting, Answering, SawLeave, GaveUp };

  Handler handler();
  // Waits, ten seconds at most, for the answer to reach `stage` or a later one.
  void wait_for(Stage stage) const;
  Stage stage() const { return static_cast<Stage>(stage_.load()); }
  // Whether the client was there when the answer began.
  bool there_at_first() const { return there_at_first_; }

 private:
  std::atomic<int> stage_ = Waiting;
  std::atomic<bool> there_at_first_ = false;
};

// A server on a runtime of two workers, shut down at the end of the scope.
class RunningServer {
 public:
  explicit RunningServer(Handler handler, Limits limits = {});
  ~RunningServer();

  std::uint16_t port() const { return serving_.port; }
  // Sends the shutdown signal and waits for the listener to close.
  void stop();
  // Waits for the last connection to end.
  void wait_finished();

 private:
  std::shared_ptr<runtime::Runtime> runtime_;
  std::optional<runtime::OneshotSender<>> stop_;
  Serving serving_;
};

}  // namespace tarnwhisk::net::testing
