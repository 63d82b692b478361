#include "net/connection.h"

#include <array>
#include <tuple>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <fmt/format.h>

#include "net/framing.h"
#include "net/http1_head.h"
#include "net/http2_session.h"
#include "net/socket.h"
#include "net/upgraded_stream.h"
#include "runtime/waiter.h"
#include "support/ascii.h"
#include "support/text.h"

namespace tarnwhisk::net {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kHttp2Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
constexpr std::size_t kReadSize = std::size_t{16} * 1024;
// Bodies up to this size are copied behind the head, so that both go out in one write.
constexpr std::size_t kCopiedBody = std::size_t{16} * 1024;
// Answers to pipelined requests gather up to this size before they are written.
constexpr std::size_t kBatch = std::size_t{64} * 1024;

// While an answer is made, what the client pipelines behind its request is read up to this size to see it leave.
constexpr std::size_t kWatchedBytes = std::size_t{1024} * 1024;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

std::string_view view_of(const boost::beast::flat_buffer& buffer) {
  return {static_cast<const char*>(buffer.data().data()), buffer.size()};
}

// What the answer to a request depends on, kept when the request goes to the handler.
struct RequestShape {
  bool head = false;
  Version version = Version::Http11;
  bool can_upgrade = false;
};

bool says_close(const Headers& headers) {
  const auto connection = find_header(headers, "connection");
  if (!connection) return false;
  for (const std::string_view item : support::split(*connection, ",")) {
    if (support::equals_ignore_case(support::trim(item), "close")) return true;
  }
  return false;
}

bool has_connection_header(const Headers& headers) {
  for (const Header& header : headers) {
    if (support::equals_ignore_case(header.name, "connection")) return true;
  }
  return false;
}

// The answer to a request that cannot be read.
std::uint16_t refusal_status(ParseError error) {
  switch (error) {
    case ParseError::HeadTooLarge: return 431;
    case ParseError::TargetTooLong: return 414;
    case ParseError::Malformed: break;
  }
  return 400;
}

// Leaves the server's roll when the connection's task ends, however it ends.
struct Membership {
  ServerCore& core;
  const Drainable* connection;
  ~Membership() { core.leave(connection); }
};

}  // namespace

// Reads from the client while a streamed body is sent, to notice when it goes away. What it reads stays buffered for
// the next request.
struct ClientWatch {
  std::move_only_function<void()> on_gone;
  bool stopping = false;
  bool done = false;
  runtime::Waiter finished;
};

// The answers that were gathered when a handler began to wait, written meanwhile.
struct WriteBehind {
  std::string bytes;
  bool failed = false;
  bool done = false;
  runtime::Waiter finished;
};

Connection::Connection(asio::ip::tcp::socket socket, std::shared_ptr<ServerCore> core)
    : socket_(std::move(socket)), core_(std::move(core)), parser_(core_->limits) {}

void Connection::drain() {
  draining_ = true;
  if (http2_) {
    http2_->drain();
  } else if (idle_ || lingering_) {
    cancel_socket(socket_);
  }
}

runtime::Task<> Connection::run(std::shared_ptr<Connection> self) {
  self->core_->join(self, self->socket_.get_executor());
  const Membership membership{*self->core_, self.get()};
  boost::system::error_code ignored;
  std::ignore = self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  std::ignore = self->socket_.non_blocking(true, ignored);
  if (co_await self->is_http2_preface()) {
    self->http2_ = std::make_shared<Http2Session>(std::move(self->socket_), view_of(self->in_), self->core_);
    if (self->draining_) self->http2_->drain();
    co_await Http2Session::run(self->http2_);
  } else {
    co_await self->serve_http1();
  }
}

runtime::Task<bool> Connection::is_http2_preface() {
  for (;;) {
    const std::string_view bytes = view_of(in_);
    const std::size_t compared = std::min(bytes.size(), kHttp2Preface.size());
    if (bytes.substr(0, compared) != kHttp2Preface.substr(0, compared)) co_return false;
    if (compared == kHttp2Preface.size()) co_return true;
    idle_ = bytes.empty();
    const bool more = co_await fill();
    idle_ = false;
    // The HTTP/1 reader then finds the end as well.
    if (!more) co_return false;
  }
}

// Waits for the socket to be readable, then reads as `read_now` does. Bytes that are there already are better read
// with `read_now` alone: an asynchronous read would complete through the scheduler even then. After a read of
// `read_now`'s, the connection goes through the scheduler before it reads again, so that a client that never stops
// sending still leaves the thread to the other connections on it.
runtime::Task<bool> Connection::fill() {
  for (;;) {
    if (read_ended_ || (draining_ && idle_)) co_return false;
    if (read_directly_) {
      co_await asio::post(socket_.get_executor(), asio::use_awaitable);
    } else {
      const auto [error] = co_await socket_.async_wait(asio::socket_base::wait_read, kNoThrow);
      if (error) {
        read_ended_ = true;
        co_return false;
      }
    }
    read_directly_ = false;
    if (read_now()) co_return true;
  }
}

bool Connection::read_now() {
  if (read_ended_ || (draining_ && idle_) || read_directly_) return false;
  boost::system::error_code error;
  const std::size_t count = socket_.read_some(in_.prepare(kReadSize), error);
  if (error == asio::error::would_block || error == asio::error::try_again) return false;
  if (error) {
    read_ended_ = true;
    return false;
  }
  in_.commit(count);
  read_directly_ = true;
  return true;
}

runtime::Task<std::optional<Request>> Connection::read_request() {
  parser_.next();
  bool continued = false;
  while (!parser_.done()) {
    if (in_.size() > 0) {
      const auto used = parser_.feed(view_of(in_));
      if (!used) {
        co_await refuse(refusal_status(used.error()));
        co_return std::nullopt;
      }
      in_.consume(*used);
      if (parser_.done()) break;
      if (!continued && parser_.head_done() && parser_.expects_continue()) {
        out_.append("HTTP/1.1 100 Continue\r\n\r\n");
        continued = true;
      }
    }
    if (!out_.empty() && !co_await flush()) co_return std::nullopt;
    idle_ = in_.size() == 0 && !parser_.head_done();
    const bool more = read_now() || co_await fill();
    idle_ = false;
    if (!more) co_return std::nullopt;
  }
  co_return parser_.take();
}

runtime::Task<> Connection::refuse(std::uint16_t status) {
  write_http1_head(out_, Response{.status = status}, Framing{.content_length = "0"}, BodyEncoding::Length, "close");
  lingers_ = co_await flush();
}

runtime::Task<> Connection::linger() {
  boost::system::error_code ignored;
  std::ignore = socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  // A lingering connection only drops what it reads: it gives back its buffers, and what it read of a request it
  // refused, so that many cost little.
  in_ = boost::beast::flat_buffer();
  std::string().swap(out_);
  parser_.next();
  if (read_ended_ || draining_) co_return;
  lingering_ = true;
  using Clock = asio::steady_timer::clock_type;
  const auto until = Clock::now() + core_->limits.linger_most;
  auto last_read = Clock::now();
  asio::steady_timer timer(socket_.get_executor());
  // After a read, more may be there at once; the socket is waited on only once it has none.
  bool may_have_more = false;
  for (;;) {
    const auto deadline = std::min(last_read + core_->limits.linger_quiet, until);
    if (draining_ || Clock::now() >= deadline) break;
    if (may_have_more) {
      // One read at a time, so that a client that never stops sending still leaves the thread to the others on it.
      co_await asio::post(socket_.get_executor(), asio::use_awaitable);
    } else {
      timer.expires_at(deadline);
      timer.async_wait([connection = weak_from_this()](const boost::system::error_code& error) {
        auto open = connection.lock();
        if (!error && open) cancel_socket(open->socket_);
      });
      // A timer that goes off just as the socket becomes readable wakes the next wait instead: the deadline is checked
      // again after each wake.
      const auto [error] = co_await socket_.async_wait(asio::socket_base::wait_read, kNoThrow);
      timer.cancel();
      if (error && error != asio::error::operation_aborted) break;
    }
    boost::system::error_code failure;
    std::ignore = socket_.read_some(discarded_input(), failure);
    may_have_more = !failure;
    if (failure == asio::error::would_block || failure == asio::error::try_again) continue;
    // The client's end, or a failure: nothing more can reset the answer.
    if (failure) co_return;
    last_read = Clock::now();
  }
}

runtime::Task<> Connection::serve_http1() {
  co_await serve_requests();
  // The last request and its answer are gone by now, so a lingering connection holds neither.
  if (lingers_) co_await linger();
  close();
}

runtime::Task<> Connection::serve_requests() {
  for (;;) {
    std::optional<Request> request = co_await read_request();
    if (!request) co_return;
    keep_alive_ = parser_.keep_alive();
    const RequestShape shape{request->is_head(), request->version, request->can_upgrade};
    answering_ = ++requests_;
    request->watch_client = [self = weak_from_this(), serial = answering_](std::move_only_function<void()> gone) {
      auto open = self.lock();
      if (!open || open->answering_ != serial || open->watch_) return;
      open->watch_ = std::make_shared<ClientWatch>();
      open->watch_->on_gone = std::move(gone);
      asio::co_spawn(open->socket_.get_executor(), watch_client(open, open->watch_), asio::detached);
    };
    request->client_left = [descriptor = socket_.native_handle()] { return peer_has_left(descriptor); };
    // Should the handler wait, the answers gathered so far go out meanwhile.
    if (!out_.empty()) write_behind_soon();
    handling_ = true;
    Response response;
    try {
      response = co_await core_->handler(std::move(*request));
    } catch (...) {
      response = Response{.status = 500};
    }
    handling_ = false;
    if (behind_ && !co_await finish_write_behind()) write_failed_ = true;
    answering_ = 0;
    if (watch_) {
      co_await stop_watch(*watch_);
      watch_.reset();
    }
    if (write_failed_) co_return;
    make_sendable(response, shape.can_upgrade);
    if (says_close(response.headers)) keep_alive_ = false;

    const Framing framing = frame(response, shape.head);
    auto* stream = std::get_if<BodyStream>(&response.body);
    BodyEncoding encoding = BodyEncoding::None;
    if (framing.has_body) {
      encoding = !stream                            ? BodyEncoding::Length
                 : shape.version == Version::Http11 ? BodyEncoding::Chunked
                                                    : BodyEncoding::UntilClose;
    }
    if (encoding == BodyEncoding::UntilClose) keep_alive_ = false;
    const bool upgrading = response.status == 101;
    const bool closing = !upgrading && (!keep_alive_ || draining_);
    std::string_view connection;
    if (!has_connection_header(response.headers)) {
      if (closing) {
        connection = "close";
      } else if (shape.version == Version::Http10) {
        connection = "keep-alive";
      }
    }

    write_http1_head(out_, response, framing, encoding, connection);
    bool sent = false;
    if (encoding == BodyEncoding::Length) {
      const std::string_view body = *whole_body(response);
      if (body.size() > kCopiedBody) {
        sent = co_await write(out_, body);
        out_.clear();
      } else {
        out_.append(body);
        // Answers to pipelined requests go out together, once no further request is waiting whole, or when the
        // handler of the next one waits.
        const bool more_waiting = in_.size() > 0 && !closing && !upgrading;
        sent = more_waiting && out_.size() < kBatch ? true : write_now() && (out_.empty() || co_await flush());
      }
    } else {
      sent = co_await flush();
      // A HEAD answer has no body, whatever the handler made.
      if (sent && stream && framing.has_body) {
        sent = co_await send_stream(*stream, encoding == BodyEncoding::Chunked, std::move(response.on_client_gone));
      }
    }

    if (upgrading && sent) {
      core_->leave(this);
      auto upgraded = std::make_unique<UpgradedStream>(std::move(socket_), std::string(view_of(in_)));
      co_await response.upgrade(std::move(upgraded));
      co_return;
    }
    if (!sent) co_return;
    if (closing) {
      lingers_ = true;
      co_return;
    }
    // The client can hardly have sent its next request yet: reading at once would mostly find nothing and cost a
    // system call. The handlers already queued on this thread, and the reactor's poll among them, go first.
    if (in_.size() == 0) {
      co_await asio::post(socket_.get_executor(), asio::use_awaitable);
      read_directly_ = false;
    }
  }
}

void Connection::write_behind_soon() {
  if (write_behind_queued_) return;
  write_behind_queued_ = true;
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->write_behind(); });
}

runtime::Task<bool> Connection::finish_write_behind() {
  if (!behind_->done) co_await behind_->finished.wait();
  const bool sent = !behind_->failed;
  behind_.reset();
  co_return sent;
}

void Connection::write_behind() {
  write_behind_queued_ = false;
  if (!handling_ || out_.empty() || behind_ || write_failed_) return;
  if (!write_now()) {
    write_failed_ = true;
    out_.clear();
    return;
  }
  if (out_.empty()) return;
  behind_ = std::make_shared<WriteBehind>();
  behind_->bytes.swap(out_);
  asio::co_spawn(
      socket_.get_executor(),
      [](std::shared_ptr<Connection> self, std::shared_ptr<WriteBehind> behind) -> runtime::Task<> {
        const auto [error, count] = co_await asio::async_write(self->socket_, asio::buffer(behind->bytes), kNoThrow);
        behind->failed = static_cast<bool>(error);
        behind->done = true;
        behind->finished.wake();
      }(shared_from_this(), behind_),
      asio::detached);
}

runtime::Task<bool> Connection::flush() {
  if (out_.empty()) co_return true;
  const bool sent = co_await write(out_);
  out_.clear();
  co_return sent;
}

bool Connection::write_now() {
  boost::system::error_code error;
  const std::size_t written = socket_.write_some(asio::buffer(out_), error);
  if (error && error != asio::error::would_block && error != asio::error::try_again) return false;
  out_.erase(0, written);
  return true;
}

runtime::Task<bool> Connection::send_stream(BodyStream& stream, bool chunked,
                                            std::move_only_function<void()> on_client_gone) {
  if (!on_client_gone) co_return co_await send_chunks(stream, chunked);
  auto watch = std::make_shared<ClientWatch>();
  watch->on_gone = std::move(on_client_gone);
  asio::co_spawn(socket_.get_executor(), watch_client(shared_from_this(), watch), asio::detached);
  const bool sent = co_await send_chunks(stream, chunked);
  co_await stop_watch(*watch);
  co_return sent;
}

runtime::Task<> Connection::stop_watch(ClientWatch& watch) {
  watch.stopping = true;
  if (watch.done) co_return;
  cancel_socket(socket_);
  co_await watch.finished.wait();
}

runtime::Task<> Connection::watch_client(std::shared_ptr<Connection> self, std::shared_ptr<ClientWatch> watch) {
  while (!watch->stopping && self->in_.size() < kWatchedBytes) {
    const auto [error, count] = co_await self->socket_.async_read_some(self->in_.prepare(kReadSize), kNoThrow);
    if (!error) self->in_.commit(count);
    if (watch->stopping) break;
    if (error) {
      watch->on_gone();
      break;
    }
  }
  watch->done = true;
  watch->finished.wake();
}

runtime::Task<bool> Connection::send_chunks(BodyStream& stream, bool chunked) {
  for (;;) {
    BodyChunk chunk = co_await stream();
    // A body that fails ends the connection with the body unfinished, so the client sees the failure.
    if (!chunk) co_return false;
    if (!*chunk) co_return chunked&& co_await write("0\r\n\r\n");
    const std::string& bytes = **chunk;
    if (bytes.empty()) continue;
    if (!chunked) {
      if (!co_await write(bytes)) co_return false;
      continue;
    }
    out_.clear();
    fmt::format_to(std::back_inserter(out_), "{:x}\r\n", bytes.size());
    const bool written = co_await write(out_, bytes, "\r\n");
    out_.clear();
    if (!written) co_return false;
  }
}

runtime::Task<bool> Connection::write(std::string_view first, std::string_view second, std::string_view third) {
  const std::array<asio::const_buffer, 3> buffers{asio::buffer(first), asio::buffer(second), asio::buffer(third)};
  const std::size_t total = first.size() + second.size() + third.size();
  // Most answers fit the socket's buffer at once, which saves a trip through the reactor.
  boost::system::error_code error;
  const std::size_t written = socket_.write_some(buffers, error);
  if (error && error != asio::error::would_block && error != asio::error::try_again) co_return false;
  if (written == total) co_return true;
  boost::beast::buffers_suffix<std::array<asio::const_buffer, 3>> rest(buffers);
  rest.consume(written);
  const auto [failed, count] = co_await asio::async_write(socket_, rest, kNoThrow);
  co_return !failed;
}

void Connection::close() { close_socket(socket_); }

}  // namespace tarnwhisk::net
