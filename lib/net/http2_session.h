// A cleartext HTTP/2 connection, begun by prior knowledge: the client's first bytes are the HTTP/2 preface.
//
// nghttp2 keeps the protocol state; this class feeds it the bytes read, writes what it produces, and runs the
// handler for each complete request as a task of its own on the connection's executor, so streams are answered
// concurrently. A body that fails resets its stream. The request bodies that the connection holds, unfinished or being
// answered, are bounded together (see body_windows.h). A head over the limit, or whose `host` names another authority
// than its `:authority`, is answered as HTTP/1.1 answers such a head, without the handler. Draining sends GOAWAY and
// ends the connection once the streams in progress are done. Lives on one executor; not thread-safe.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "net/body_windows.h"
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

  // Reads what has come, without waiting, and hands it to nghttp2; false once the connection is done. Does nothing
  // when called from within nghttp2.
  bool read_now();
  // Hands bytes read to nghttp2; false on a protocol error that ends the connection.
  bool receive(std::string_view bytes);
  // Once a request's head has come: answers it at once when it is refused, else lets its body come.
  void head_done(std::int32_t id, const std::shared_ptr<Stream>& stream, bool whole);
  // The status that answers a head in place of its handler, as HTTP/1.1 would answer it; 0 for none. Leaves one `host`
  // in the head it takes.
  std::uint16_t refusal(Stream& stream) const;
  // Once the request is whole: hands it to its handler.
  void request_done(std::int32_t id, const std::shared_ptr<Stream>& stream);
  // Counts `size` bytes more of a stream's body in what the connection holds, and stops counting its body.
  void hold(std::int32_t id, std::size_t size);
  void release(std::int32_t id);
  // Gives the streams back the window of what they sent, as what the connection holds allows.
  void give_window();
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
  std::vector<char> read_buffer_;
  BodyWindows windows_;
  // Asks the windows again once a body being finished may have stalled, and whether it is waiting to.
  boost::asio::steady_timer recheck_;
  bool rechecking_ = false;
  std::thread::id thread_;
  bool receiving_ = false;
  // Set by a read that found bytes: more may be there.
  bool may_have_more_ = false;
  bool writing_ = false;
  bool draining_ = false;
  bool closed_ = false;
};

}  // namespace tarnwhisk::net
