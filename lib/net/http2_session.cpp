#include "net/http2_session.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <nghttp2/nghttp2.h>

#include "net/framing.h"
#include "net/headers.h"
#include "net/socket.h"
#include "runtime/waiter.h"
#include "support/ascii.h"
#include "support/number.h"

namespace tarnwhisk::net {

namespace asio = boost::asio;

namespace {

constexpr std::size_t kReadSize = std::size_t{16} * 1024;
// A streamed body waits for the client while this much of it is unsent.
constexpr std::size_t kStreamBacklog = std::size_t{64} * 1024;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

std::string_view view_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

nghttp2_nv header_entry(std::string_view name, std::string_view value) {
  return {const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(name.data())),
          const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(value.data())), name.size(), value.size(),
          NGHTTP2_NV_FLAG_NONE};
}

void spawn_detached(const asio::any_io_executor& executor, runtime::Task<> task) {
  asio::co_spawn(executor, std::move(task), [](const std::exception_ptr&) noexcept {});
}

// What a field of a request's head takes as HTTP/1.1 carries it: the method and target in the request line, the
// authority as `host`, a later `cookie` joined to the first, any other field as a line of its own, and the other
// pseudo-headers nothing.
std::size_t carried_size(std::string_view name, std::size_t value_size, bool joined) {
  if (name == ":method") return value_size + 1;
  if (name == ":path") return value_size + std::string_view(" HTTP/1.1\r\n").size();
  if (name == ":authority") return value_size + std::string_view("host: \r\n").size();
  if (name.starts_with(':')) return 0;
  if (joined) return value_size + std::string_view("; ").size();
  return name.size() + value_size + std::string_view(": \r\n").size();
}

// An authority as it names its server: the host in lower case, and no port when it is the default one of the request's
// scheme, whatever the case of the host or whether the port is written.
std::string normal_authority(std::string_view authority, bool https) {
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    const std::string_view port = authority.substr(colon + 1);
    if (port.empty() || port == (https ? "443" : "80")) authority = authority.substr(0, colon);
  }
  return support::to_ascii_lower(authority);
}

// Leaves one `host` among `headers` (`:authority` became the first) when they all name the same authority; false when
// they do not, which makes the request malformed.
bool settle_host(Headers& headers, bool https) {
  std::optional<std::string> first;
  bool agree = true;
  std::erase_if(headers, [&](const Header& header) {
    if (header.name != "host") return false;
    if (!first) {
      first = normal_authority(header.value, https);
      return false;
    }
    agree = agree && normal_authority(header.value, https) == *first;
    return true;
  });
  return agree;
}

// The length of the body that a request's head declares, if it declares one.
std::optional<std::uint64_t> declared_length(const Headers& headers) {
  const auto length = find_header(headers, "content-length");
  return length ? support::parse_integer<std::uint64_t>(*length) : std::nullopt;
}

}  // namespace

struct Http2Session::Stream {
  Request request{.version = Version::Http2};
  // Where the first `cookie` field sits, so that later ones join it.
  std::optional<std::size_t> cookie;
  std::uint64_t body_limit = 0;
  // The head so far, counted as HTTP/1.1 would carry it from the empty line that ends it, and its request line up to
  // the version, within which a limit that falls makes the answer 414: past the limit, the rest of the head is not
  // kept.
  std::size_t head_size = std::string_view("\r\n").size();
  std::size_t line_size = 0;
  bool head = false;
  // Whether `:scheme` is "https", whose default port an authority may name.
  bool https = false;
  // Set once nghttp2 has closed the stream: nothing more is submitted for it. Read by `client_left` on any thread.
  std::atomic<bool> closed = false;
  // Set once the request is answered: whole and gone to the handler, which holds its body until it answers, or
  // refused.
  bool answering = false;

  // The response body not yet handed to nghttp2, and whether more will come. A shared body is sent from where it is,
  // so that the streams answered from one buffer hold no copies of it; a streamed body gathers its chunks in
  // `pending`.
  SharedBody shared;
  std::string pending;
  std::size_t offset = 0;
  bool complete = true;
  bool deferred = false;
  BodyStream source;
  // Set once the HEADERS of the answer have gone to the connection: a reset before then would take them back.
  bool head_sent = false;
  // Ends a body that waits for its next piece, once the client is gone.
  std::move_only_function<void()> on_client_gone;
  runtime::Waiter sent;

  std::string_view unsent_body() const {
    const std::string_view whole = shared ? std::string_view(*shared) : std::string_view(pending);
    return whole.substr(offset);
  }

  void client_gone() {
    if (auto gone = std::exchange(on_client_gone, nullptr)) gone();
  }
};

struct Http2Session::Callbacks {
  static Http2Session& session(void* user) { return *static_cast<Http2Session*>(user); }

  static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if (frame->hd.type != NGHTTP2_HEADERS || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
    Http2Session& self = session(user);
    auto stream = std::make_shared<Stream>();
    stream->body_limit = self.core_->limits.body;
    self.streams_.emplace(frame->hd.stream_id, std::move(stream));
    return 0;
  }

  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name_data,
                       std::size_t name_size, const std::uint8_t* value_data, std::size_t value_size, std::uint8_t,
                       void* user) {
    const auto found = session(user).streams_.find(frame->hd.stream_id);
    if (found == session(user).streams_.end() || frame->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
    Stream& stream = *found->second;
    Request& request = stream.request;
    const std::string_view name = view_of(name_data, name_size);
    const std::string_view value = view_of(value_data, value_size);
    stream.head_size += carried_size(name, value_size, name == "cookie" && stream.cookie);
    if (name == ":method" || name == ":path") stream.line_size += value_size + 1;
    if (stream.head_size > session(user).core_->limits.head) {
      request.headers.clear();
      return 0;
    }
    if (name == ":method") {
      request.method = value;
      stream.head = request.is_head();
    } else if (name == ":path") {
      request.target = value;
    } else if (name == ":authority") {
      request.headers.push_back({"host", std::string(value)});
    } else if (name == ":scheme") {
      stream.https = value == "https";
    } else if (name.starts_with(':')) {
      return 0;
    } else if (name == "cookie" && stream.cookie) {
      request.headers[*stream.cookie].value.append("; ").append(value);
    } else {
      if (name == "cookie") stream.cookie = request.headers.size();
      request.headers.push_back({std::string(name), std::string(value)});
    }
    return 0;
  }

  static int on_data_chunk(nghttp2_session* nghttp2, std::uint8_t, std::int32_t id, const std::uint8_t* data,
                           std::size_t size, void* user) {
    Http2Session& self = session(user);
    const auto found = self.streams_.find(id);
    // The connection's window is given back at once: what bounds the bodies held is the window of each stream.
    nghttp2_session_consume_connection(nghttp2, size);
    if (found == self.streams_.end()) return 0;
    Stream& stream = *found->second;
    auto& body = stream.request.body;
    if (body && body->size() + size <= stream.body_limit) {
      body->append(view_of(data, size));
      self.hold(id, size);
      return 0;
    }
    // A body past the limit, or of a refused head, is dropped as it comes, and costs nothing to take.
    std::size_t free = size;
    if (body) {
      body.reset();
      free += self.windows_.release(id);
      self.give_window();
    }
    nghttp2_session_consume_stream(nghttp2, id, free);
    return 0;
  }

  static int on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if (frame->hd.type != NGHTTP2_HEADERS && frame->hd.type != NGHTTP2_DATA) return 0;
    Http2Session& self = session(user);
    const auto found = self.streams_.find(frame->hd.stream_id);
    if (found == self.streams_.end()) return 0;
    const bool ends = (frame->hd.flags & NGHTTP2_FLAG_END_STREAM) != 0;
    if (frame->hd.type == NGHTTP2_HEADERS && frame->headers.cat == NGHTTP2_HCAT_REQUEST) {
      self.head_done(found->first, found->second, ends);
    } else if (ends) {
      self.request_done(found->first, found->second);
    }
    return 0;
  }

  static int on_frame_send(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if (frame->hd.type != NGHTTP2_HEADERS) return 0;
    const auto found = session(user).streams_.find(frame->hd.stream_id);
    if (found == session(user).streams_.end()) return 0;
    found->second->head_sent = true;
    found->second->sent.wake();
    return 0;
  }

  static int on_stream_close(nghttp2_session*, std::int32_t id, std::uint32_t, void* user) {
    Http2Session& self = session(user);
    const auto found = self.streams_.find(id);
    if (found == self.streams_.end()) return 0;
    Stream& stream = *found->second;
    stream.closed = true;
    // A body that no handler took is dropped.
    self.windows_.close(id);
    self.give_window();
    // A body pump waiting for the client to catch up gives up, and so does a body waiting for its next piece.
    stream.sent.wake();
    stream.client_gone();
    self.streams_.erase(found);
    return 0;
  }

  static ssize_t read_body(nghttp2_session*, std::int32_t, std::uint8_t* buffer, std::size_t length,
                           std::uint32_t* flags, nghttp2_data_source* source, void*) {
    Stream& stream = *static_cast<Stream*>(source->ptr);
    const std::string_view unsent = stream.unsent_body();
    const std::size_t count = std::min(length, unsent.size());
    std::copy_n(unsent.data(), count, buffer);
    stream.offset += count;
    if (count == unsent.size()) {
      stream.shared.reset();
      stream.pending.clear();
      stream.offset = 0;
      stream.sent.wake();
      if (stream.complete) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
      } else if (count == 0) {
        stream.deferred = true;
        return NGHTTP2_ERR_DEFERRED;
      }
    }
    return static_cast<ssize_t>(count);
  }
};

Http2Session::Http2Session(asio::ip::tcp::socket socket, std::string_view early_bytes, std::shared_ptr<ServerCore> core)
    : socket_(std::move(socket)),
      core_(std::move(core)),
      early_bytes_(early_bytes),
      windows_(core_->limits.body),
      recheck_(socket_.get_executor()) {
  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_session_callbacks_new(&callbacks);
  nghttp2_session_callbacks_set_on_begin_headers_callback(callbacks, Callbacks::on_begin_headers);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, Callbacks::on_header);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, Callbacks::on_data_chunk);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, Callbacks::on_frame_recv);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, Callbacks::on_stream_close);
  nghttp2_session_callbacks_set_on_frame_send_callback(callbacks, Callbacks::on_frame_send);
  nghttp2_option* options = nullptr;
  nghttp2_option_new(&options);
  // The window is given back as bodies are let in, so that what one connection holds stays bounded.
  nghttp2_option_set_no_auto_window_update(options, 1);
  nghttp2_session_server_new2(&session_, callbacks, this, options);
  nghttp2_option_del(options);
  nghttp2_session_callbacks_del(callbacks);
  const nghttp2_settings_entry settings[] = {{NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, 256},
                                             {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, core_->limits.head}};
  nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
}

Http2Session::~Http2Session() { nghttp2_session_del(session_); }

runtime::Task<> Http2Session::run(std::shared_ptr<Http2Session> self) {
  self->thread_ = std::this_thread::get_id();
  if (!self->receive(std::exchange(self->early_bytes_, {}))) co_return;
  self->read_buffer_.resize(kReadSize);
  while (!self->closed_) {
    // The socket tells of its readiness once for each arrival, so it is waited on only once a read has found it empty.
    // Until then the session reads again after the other tasks of its thread.
    if (self->may_have_more_) {
      co_await asio::post(self->socket_.get_executor(), asio::use_awaitable);
    } else if (const auto [error] = co_await self->socket_.async_wait(asio::socket_base::wait_read, kNoThrow); error) {
      break;
    }
    if (!self->read_now()) break;
  }
  // Streams still being answered find the session closed and send nothing.
  self->close();
}

bool Http2Session::read_now() {
  if (closed_) return false;
  if (receiving_ || read_buffer_.empty()) return true;
  boost::system::error_code error;
  const std::size_t count = socket_.read_some(asio::buffer(read_buffer_), error);
  may_have_more_ = !error;
  if (error == asio::error::would_block || error == asio::error::try_again) return true;
  if (error || !receive({read_buffer_.data(), count})) {
    close();
    return false;
  }
  return true;
}

bool Http2Session::receive(std::string_view bytes) {
  receiving_ = true;
  const auto used =
      nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  receiving_ = false;
  flush();
  return used >= 0 && !closed_;
}

void Http2Session::head_done(std::int32_t id, const std::shared_ptr<Stream>& stream, bool whole) {
  if (const std::uint16_t status = refusal(*stream)) {
    // Answered at once; what comes of the body is dropped.
    stream->answering = true;
    stream->request.body.reset();
    Response refused{.status = status};
    submit(id, *stream, refused);
    return;
  }
  if (whole) {
    request_done(id, stream);
  } else {
    windows_.open(id, declared_length(stream->request.headers));
  }
}

std::uint16_t Http2Session::refusal(Stream& stream) const {
  const std::uint32_t limit = core_->limits.head;
  if (stream.head_size > limit) return stream.line_size > limit ? 414 : 431;
  return settle_host(stream.request.headers, stream.https) ? 0 : 400;
}

void Http2Session::request_done(std::int32_t id, const std::shared_ptr<Stream>& stream) {
  if (std::exchange(stream->answering, true)) return;
  windows_.finish(id);
  give_window();
  // Posted, since a task begins on the spot, and nghttp2 must not be entered again from its own callback.
  asio::post(socket_.get_executor(), [self = shared_from_this(), id, stream] {
    spawn_detached(self->socket_.get_executor(), answer(self, id, stream));
  });
}

void Http2Session::hold(std::int32_t id, std::size_t size) {
  windows_.hold(id, size, BodyWindows::Clock::now());
  give_window();
}

void Http2Session::release(std::int32_t id) {
  windows_.release(id);
  give_window();
}

void Http2Session::give_window() {
  for (const BodyWindows::Grant& grant : windows_.due(BodyWindows::Clock::now())) {
    nghttp2_session_consume_stream(session_, grant.stream, grant.size);
  }
  // The others may wait on a body that no longer sends, while nothing else comes.
  const auto recheck = windows_.recheck();
  if (!recheck || rechecking_ || closed_) return;
  rechecking_ = true;
  recheck_.expires_at(*recheck);
  recheck_.async_wait([weak = weak_from_this()](const boost::system::error_code& error) {
    const auto self = weak.lock();
    if (!self) return;
    self->rechecking_ = false;
    if (error || self->closed_) return;
    self->give_window();
    self->flush();
  });
}

void Http2Session::flush() {
  if (writing_ || closed_) return;
  writing_ = true;
  spawn_detached(socket_.get_executor(), write_pending(shared_from_this()));
}

runtime::Task<> Http2Session::write_pending(std::shared_ptr<Http2Session> self) {
  for (;;) {
    self->out_.clear();
    const std::uint8_t* data = nullptr;
    // Gathers what is ready into one write; nghttp2 keeps each piece only until the next call.
    while (self->out_.size() < kReadSize) {
      const auto size = nghttp2_session_mem_send(self->session_, &data);
      if (size <= 0) break;
      self->out_.append(view_of(data, static_cast<std::size_t>(size)));
    }
    if (self->out_.empty() || self->closed_) break;
    const auto [error, count] = co_await asio::async_write(self->socket_, asio::buffer(self->out_), kNoThrow);
    if (error) {
      self->close();
      break;
    }
  }
  self->writing_ = false;
  self->end_if_done();
}

void Http2Session::end_if_done() {
  if (!closed_ && !nghttp2_session_want_read(session_) && !nghttp2_session_want_write(session_)) close();
}

void Http2Session::drain() {
  if (draining_ || closed_) return;
  draining_ = true;
  nghttp2_submit_goaway(session_, NGHTTP2_FLAG_NONE, nghttp2_session_get_last_proc_stream_id(session_),
                        NGHTTP2_NO_ERROR, nullptr, 0);
  flush();
}

void Http2Session::close() {
  if (closed_) return;
  closed_ = true;
  close_socket(socket_);
  recheck_.cancel();
  for (auto& [id, stream] : streams_) {
    stream->closed = true;
    stream->client_gone();
  }
}

runtime::Task<> Http2Session::answer(std::shared_ptr<Http2Session> self, std::int32_t id,
                                     std::shared_ptr<Stream> stream) {
  // An answer that waits on something slow hears of its client's departure when the stream closes.
  stream->request.watch_client = [weak = std::weak_ptr<Stream>(stream)](std::move_only_function<void()> gone) {
    const auto open = weak.lock();
    if (!open) return;
    if (open->closed) {
      gone();
    } else {
      open->on_client_gone = std::move(gone);
    }
  };
  // An answer that works long without waiting keeps the session from reading frames: asked on the session's thread,
  // this reads what has come, so that a reset of the stream shows as well as the end of the connection. Another thread
  // never takes hold of the session, which must end on its own thread.
  stream->request.client_left = [weak = std::weak_ptr<Http2Session>(self), thread = self->thread_,
                                 descriptor = self->socket_.native_handle(), stream = std::weak_ptr<Stream>(stream)] {
    const auto open = stream.lock();
    if (!open) return true;
    if (const auto session = thread == std::this_thread::get_id() ? weak.lock() : nullptr) {
      // All that has come, so that the session's own wait hears of what comes next.
      while (!session->receiving_ && session->read_now() && session->may_have_more_) {
      }
    }
    return open->closed || peer_has_left(descriptor);
  };
  Response response;
  try {
    response = co_await self->core_->handler(std::move(stream->request));
  } catch (...) {
    response = Response{.status = 500};
  }
  // The window the body gave back goes out with the answer, or alone when there is none to send.
  self->release(id);
  if (self->closed_ || stream->closed) {
    self->flush();
    co_return;
  }
  self->submit(id, *stream, response);
  self->flush();
  if (stream->source) co_await pump(self, id, stream);
}

void Http2Session::submit(std::int32_t id, Stream& stream, Response& response) {
  make_sendable(response, false);
  const Framing framing = frame(response, stream.head);
  const std::string status = std::to_string(response.status);
  std::vector<std::string> names;
  names.reserve(response.headers.size());
  std::vector<nghttp2_nv> entries;
  entries.reserve(response.headers.size() + 3);
  entries.push_back(header_entry(":status", status));
  bool dated = false;
  for (const Header& header : response.headers) {
    names.push_back(support::to_ascii_lower(header.name));
    const std::string& name = names.back();
    if (is_framing_header(name) || is_connection_header(name) || (dated && name == "date")) continue;
    dated = dated || name == "date";
    entries.push_back(header_entry(name, header.value));
  }
  if (!dated) entries.push_back(header_entry("date", http_date()));
  if (framing.content_length) entries.push_back(header_entry("content-length", *framing.content_length));

  nghttp2_data_provider provider{};
  provider.source.ptr = &stream;
  provider.read_callback = Callbacks::read_body;
  if (framing.has_body) {
    if (auto* bytes = std::get_if<std::string>(&response.body)) {
      stream.pending = std::move(*bytes);
    } else if (auto* shared = std::get_if<SharedBody>(&response.body)) {
      stream.shared = std::move(*shared);
    } else {
      stream.source = std::move(std::get<BodyStream>(response.body));
      stream.on_client_gone = std::move(response.on_client_gone);
      stream.complete = false;
    }
  }
  nghttp2_submit_response(session_, id, entries.data(), entries.size(), framing.has_body ? &provider : nullptr);
}

runtime::Task<> Http2Session::pump(std::shared_ptr<Http2Session> self, std::int32_t id,
                                   std::shared_ptr<Stream> stream) {
  const auto gone = [&] { return stream->closed || self->closed_; };
  const auto send_pending = [&] {
    if (stream->deferred) {
      stream->deferred = false;
      nghttp2_session_resume_data(self->session_, id);
    }
    self->flush();
  };
  while (!stream->complete) {
    while (stream->pending.size() > kStreamBacklog && !gone()) co_await stream->sent.wait();
    if (gone()) co_return;
    BodyChunk chunk = co_await stream->source();
    if (gone()) co_return;
    if (!chunk) {
      // The head and what came before the failure go out first; then the reset tells the client the body is broken.
      send_pending();
      while ((!stream->head_sent || !stream->pending.empty()) && !gone()) co_await stream->sent.wait();
      if (gone()) co_return;
      nghttp2_submit_rst_stream(self->session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_INTERNAL_ERROR);
      self->flush();
      co_return;
    }
    if (*chunk) {
      stream->pending.append(**chunk);
    } else {
      stream->complete = true;
    }
    send_pending();
  }
}

}  // namespace tarnwhisk::net
