// A cleartext HTTP/2 connection, begun by prior knowledge: the client's first bytes are the HTTP/2 preface.
//
// nghttp2 keeps the protocol state; this class feeds it the bytes read, writes what it produces, and runs the
// handler for each complete request as a task of its own on the connection's executor, so streams are answered
// concurrently. A body that fails resets its stream. Draining sends GOAWAY and ends the connection once the streams
// in progress are done. Lives on one executor; not thread-safe.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/asio/ip/tcp.hpp>

#include "net/server_core.h"

struct nghttp2_session;

namespace tarnwhisk::net {

class Http2Session : public std::enable_shared_from_this<Http2Session> {
 public:
  // `early_bytes` are those read before the session began, the preface among them.
  Http2Session(boost::asio::ip::tcp::socket socket, std::string_view early_bytes, std::shared_ptr<ServerCore> core);
  Http2Session(const Http2Session&) = delete;
  Http2Session& operator=(const Http2Session&) = delete;
  ~Http2Session();

  static runtime::Task<> run(std::shared_ptr<Http2Session> self);

  void drain();

  struct Stream;

 private:
  struct Callbacks;

  // Hands bytes read to nghttp2; false on a protocol error that ends the connection.
  bool receive(std::string_view bytes);
  // Writes what nghttp2 has to send, unless a write is under way already (that one picks it up).
  void flush();
  static runtime::Task<> write_pending(std::shared_ptr<Http2Session> self);
  static runtime::Task<> answer(std::shared_ptr<Http2Session> self, std::int32_t id, std::shared_ptr<Stream> stream);
  static runtime::Task<> pump(std::shared_ptr<Http2Session> self, std::int32_t id, std::shared_ptr<Stream> stream);
  void submit(std::int32_t id, Stream& stream, Response& response);
  void end_if_done();
  void close();

  boost::asio::ip::tcp::socket socket_;
  std::shared_ptr<ServerCore> core_;
  std::string early_bytes_;
  nghttp2_session* session_ = nullptr;
  std::unordered_map<std::int32_t, std::shared_ptr<Stream>> streams_;
  std::string out_;
  bool writing_ = false;
  bool draining_ = false;
  bool closed_ = false;
};

}  // namespace tarnwhisk::net
