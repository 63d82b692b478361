// One accepted connection: HTTP/2 when it opens with the HTTP/2 preface, else a series of HTTP/1.x requests, which
// may be pipelined. Lives on the executor of its socket and is never touched from another thread.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "net/request_parser.h"
#include "net/server_core.h"

namespace tarnwhisk::net {

class Http2Session;
struct ClientWatch;
struct WriteBehind;

class Connection final : public Drainable, public std::enable_shared_from_this<Connection> {
 public:
  Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerCore> core);

  // Serves the connection to its end.
  static runtime::Task<> run(std::shared_ptr<Connection> self);

  void drain() override;

 private:
  runtime::Task<> serve_http1();
  // Answers requests until the connection ends, or ends after an answer: then `lingers_` tells whether to linger.
  runtime::Task<> serve_requests();
  // Reads until the first bytes are or cannot be the HTTP/2 preface.
  runtime::Task<bool> is_http2_preface();
  // Waits for more bytes and reads them into the buffer; false when the connection is done.
  runtime::Task<bool> fill();
  // Reads what has already arrived, without waiting: whether it read anything. A failure or the end ends reading. It
  // reads nothing when it has read since the connection last went through the scheduler.
  bool read_now();
  // Reads one request; none when the connection is done, or it was refused.
  runtime::Task<std::optional<Request>> read_request();
  // Answers a request that cannot be read; the connection then ends.
  runtime::Task<> refuse(std::uint16_t status);
  // Closes after an answer in stages, so that the client gets all of it: the end of the stream goes out, and what
  // the client still sends is read and dropped while it goes on sending (within the bounds of `Limits`), since closing
  // with unread bytes would reset the connection and could discard the answer on its way.
  runtime::Task<> linger();
  // Answers gathered for earlier requests go out as soon as the handler of a later one waits for anything, and never
  // wait for its answer: before the handler is called, `write_behind_soon` queues `write_behind`, which runs only once
  // the connection's task is suspended and, if a handler is still running then, starts writing them.
  void write_behind_soon();
  void write_behind();
  // After the handler: waits for the write that `write_behind` started; whether it succeeded.
  runtime::Task<bool> finish_write_behind();
  // Sends a streamed body: chunked, or until the connection closes. False when it failed or could not be written.
  // With `on_client_gone`, the client is watched meanwhile, and its departure reported there.
  runtime::Task<bool> send_stream(BodyStream& stream, bool chunked, std::move_only_function<void()> on_client_gone);
  runtime::Task<bool> send_chunks(BodyStream& stream, bool chunked);
  static runtime::Task<> watch_client(std::shared_ptr<Connection> self, std::shared_ptr<ClientWatch> watch);
  // Ends a watch and waits until its read has given up.
  runtime::Task<> stop_watch(ClientWatch& watch);
  // Writes and empties what has gathered in the output buffer.
  runtime::Task<bool> flush();
  // Writes what the socket takes at once of the output buffer, and drops that from it; false when the connection
  // failed.
  bool write_now();
  // Writes all of the bytes, trying a direct write first; false when the connection failed.
  runtime::Task<bool> write(std::string_view first, std::string_view second = {}, std::string_view third = {});
  void close();

  boost::asio::ip::tcp::socket socket_;
  std::shared_ptr<ServerCore> core_;
  boost::beast::flat_buffer in_;
  // Output not yet written: the answers to pipelined requests, which go out together.
  std::string out_;
  RequestParser parser_;
  std::shared_ptr<Http2Session> http2_;
  // The request being answered, counted from 1, and 0 between answers: a handler may start watching the client only
  // for its own request. The watch is made only when one asks for it.
  std::uint64_t answering_ = 0;
  std::uint64_t requests_ = 0;
  std::shared_ptr<ClientWatch> watch_;
  // While a handler runs: whether `write_behind` is queued, and the write it started.
  bool handling_ = false;
  bool write_behind_queued_ = false;
  std::shared_ptr<WriteBehind> behind_;
  // Set when a write behind a handler failed: the connection ends after that handler.
  bool write_failed_ = false;
  // Set by a read that `read_now` made since the connection last let the other tasks of its thread go first.
  bool read_directly_ = false;
  // Waiting for a request with none of it read: a drain may end the connection there.
  bool idle_ = false;
  // Set once a read has failed or met the end: the socket is not read again, since a read after the end waits for
  // readiness that never comes.
  bool read_ended_ = false;
  bool draining_ = false;
  bool keep_alive_ = true;
  // Set when the connection ends after an answer it has written, and while it then lingers.
  bool lingers_ = false;
  bool lingering_ = false;
};

}  // namespace tarnwhisk::net
