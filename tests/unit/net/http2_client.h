// A blocking HTTP/2 client over nghttp2, for the tests of the server's HTTP/2 side.

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tests/unit/net/client.h"

struct nghttp2_session;

namespace tarnwhisk::net::testing {

struct Http2Answer {
  int status = 0;
  Headers headers;
  std::string body;
  // The error code of the stream's end: 0 for a normal end, else that of the reset.
  std::uint32_t end_code = 0;
  bool ended = false;

  std::optional<std::string_view> header(std::string_view name) const { return find_header(headers, name); }
};

class Http2Client {
 public:
  explicit Http2Client(std::uint16_t port);
  Http2Client(const Http2Client&) = delete;
  Http2Client& operator=(const Http2Client&) = delete;
  ~Http2Client();

  // Starts a request of the given method and path with `headers` after the pseudo-headers; returns the stream id.
  std::int32_t request(std::string_view method, std::string_view path, const Headers& headers = {},
                       std::optional<std::string> body = std::nullopt);

  // Sends what is ready to go.
  void flush();

  // Resets a stream as an aborted request does, and sends the reset.
  void reset(std::int32_t id);

  // Exchanges frames until every stream started has ended, the server has gone, or some seconds have passed.
  void run();

  std::map<std::int32_t, Http2Answer> answers;
  bool goaway = false;
  bool disconnected = false;

  struct Callbacks;

 private:
  Client socket_;
  nghttp2_session* session_ = nullptr;
  std::map<std::int32_t, std::string> bodies_;
};

}  // namespace tarnwhisk::net::testing
