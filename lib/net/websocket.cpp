#include "net/websocket.h"

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/cancellation_state.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "net/dial_watch.h"
#include "net/resolve.h"
#include "net/socket.h"
#include "net/tls.h"
#include "net/upgraded_stream.h"
#include "net/ws_close_code.h"
#include "runtime/waiter.h"
#include "support/ascii.h"
#include "support/base64.h"
#include "support/text.h"
#include "support/unicode.h"
#include "support/url.h"

namespace tarnwhisk::net {

namespace asio = boost::asio;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kReadSize = std::size_t{16} * 1024;
constexpr std::size_t kMaxCloseReason = 123;
// How long a closing end waits on a peer that does not move (takes nothing of what was sent to it, or, holding all of
// it, sends nothing) before it drops the connection.
constexpr auto kCloseWait = std::chrono::seconds(1);
// The longest a closing end waits for a peer that has taken all it was sent and talks on.
constexpr auto kTalkingMost = std::chrono::seconds(30);
// What may wait to be written to one peer. A sender that finds more than this waiting is held until the write in
// flight has taken it, so that a peer that sends and never reads stops being read instead of filling memory.
constexpr std::size_t kMaxPending = std::size_t{256} * 1024;

enum Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// The frame head for a payload of `size` bytes; with a mask key it is appended.
std::size_t encode_head(std::array<char, 14>& head, std::uint8_t opcode, std::size_t size, const char* mask) {
  head[0] = static_cast<char>(0x80 | opcode);
  const char masked = mask != nullptr ? char(0x80) : char(0);
  std::size_t length = 2;
  if (size < 126) {
    head[1] = static_cast<char>(masked | static_cast<char>(size));
  } else if (size <= 0xffff) {
    head[1] = static_cast<char>(masked | 126);
    head[2] = static_cast<char>(size >> 8);
    head[3] = static_cast<char>(size & 0xff);
    length = 4;
  } else {
    head[1] = static_cast<char>(masked | 127);
    for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<char>((std::uint64_t{size} >> (56 - 8 * i)) & 0xff);
    length = 10;
  }
  if (mask != nullptr) {
    std::memcpy(head.data() + length, mask, 4);
    length += 4;
  }
  return length;
}

void apply_mask(char* bytes, std::size_t size, const char* mask) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(bytes[i] ^ mask[i & 3]);
}

asio::ip::tcp::socket& tcp_of(asio::ip::tcp::socket& socket) { return socket; }
asio::ip::tcp::socket& tcp_of(TlsStream& stream) { return stream.next_layer(); }

// Wakes every task that waits on it at the time. Used on one executor, whose tasks check their condition before they
// wait, so that no wake is missed. A wake that finds nobody waiting costs nothing.
class Signal {
 public:
  explicit Signal(const asio::any_io_executor& executor) : timer_(executor, asio::steady_timer::time_point::max()) {}
  runtime::Task<> wait() {
    ++waiting_;
    std::ignore = co_await timer_.async_wait(kNoThrow);
    --waiting_;
  }
  void wake() {
    if (waiting_ > 0) timer_.cancel();
  }

 private:
  asio::steady_timer timer_;
  std::size_t waiting_ = 0;
};

// Over a plain socket or a TLS stream.
template <typename Stream>
class BasicWebSocket final : public WebSocket, public std::enable_shared_from_this<BasicWebSocket<Stream>> {
  using std::enable_shared_from_this<BasicWebSocket<Stream>>::shared_from_this;
  using std::enable_shared_from_this<BasicWebSocket<Stream>>::weak_from_this;

 public:
  BasicWebSocket(Stream socket, std::string early, bool server, WsLimits limits)
      : socket_(std::move(socket)),
        in_(std::move(early)),
        written_(socket_.get_executor()),
        read_done_(socket_.get_executor()),
        drop_timer_(socket_.get_executor()),
        close_timer_(socket_.get_executor()),
        abort_timer_(socket_.get_executor()),
        server_(server),
        limits_(limits) {
    boost::system::error_code ignored;
    std::ignore = tcp_of(socket_).non_blocking(true, ignored);
  }

  runtime::Task<std::optional<WsReceived>> read() override {
    auto self = shared_from_this();
    if (ended_ || close_received_ || interrupted_) co_return std::nullopt;
    reading_ = true;
    std::optional<WsReceived> received = co_await read_message();
    read_ended();
    // Once the connection is ending, its end is `finish`'s to make.
    if (!received && !interrupted_ && !ended_) {
      // Answers to the frames before a violation still go out.
      co_await write_queued();
      fail();
    }
    co_return received;
  }

  runtime::Task<bool> send_text(std::string_view text) override { return send_frame(Text, text); }
  runtime::Task<bool> send_binary(std::string_view bytes) override { return send_frame(Binary, bytes); }

  runtime::Task<bool> send_close(std::optional<std::uint16_t> code, std::string_view reason) override {
    std::string payload;
    if (code) {
      payload.push_back(static_cast<char>(*code >> 8));
      payload.push_back(static_cast<char>(*code & 0xff));
      payload.append(close_reason(reason));
    }
    co_return co_await send_frame(Close, payload);
  }

  runtime::Task<> finish() override {
    auto self = shared_from_this();
    ended_ = true;
    more_.wake();
    if (broken_ || !tcp_of(socket_).is_open()) co_return;
    // A peer that stops taking what waits for it, our Close among it, is dropped as one that does not answer the Close.
    drop_when_stalled(close_timer_, kCloseWait);
    co_await write_queued();
    if (close_sent_ && !close_received_) co_await await_peer_close();
    close_timer_.cancel();
    close_socket(tcp_of(socket_));
  }

  void interrupt_reads() override {
    end_reads([](BasicWebSocket& self) {
      self.drop_timer_.expires_after(2 * kCloseWait);
      self.drop_timer_.async_wait([weak = self.weak_from_this()](const boost::system::error_code& error) {
        if (auto open = weak.lock(); open && !error) open->fail();
      });
    });
  }

  void let_go() override {
    end_reads([](BasicWebSocket& self) { self.drop_when_stalled(self.drop_timer_, 2 * kCloseWait); });
  }

  void spawn_here(runtime::Task<> task) override {
    asio::co_spawn(socket_.get_executor(), std::move(task), asio::detached);
  }

  void abort() override {
    // On the socket's own executor, since the caller may be elsewhere.
    spawn_here(drop(shared_from_this()));
  }

  void start_reader(WsDeliver deliver) override {
    asio::co_spawn(socket_.get_executor(), reader(shared_from_this(), std::move(deliver)), asio::detached);
  }

  void read_more() override { more_.wake(); }

 private:
  static runtime::Task<> reader(std::shared_ptr<BasicWebSocket> self, WsDeliver deliver) {
    for (;;) {
      std::optional<WsReceived> received = co_await self->read();
      const bool last = !received || received->kind == WsReceived::Kind::Close;
      deliver(std::move(received));
      if (last) co_return;
      co_await self->more_.wait();
    }
  }

  // The connection is about to end: a peer that does not read, and so holds up a write or the session's Close, is
  // dropped by the timer that `arm_drop` sets, once it has had the time to take what was sent and to answer the Close.
  template <typename ArmDrop>
  void end_reads(ArmDrop arm_drop) {
    asio::post(socket_.get_executor(), [self = shared_from_this(), arm_drop] {
      arm_drop(*self);
      // Once the connection is ending, its reads wait for the peer's Close.
      if (self->ended_) return;
      self->interrupted_ = true;
      self->read_cancel_.emit(asio::cancellation_type::terminal);
    });
  }

  // Frames already sent, a batch held back among them, still go out and are taken by the peer, for as long as it
  // goes on taking them; then the connection drops.
  static runtime::Task<> drop(std::shared_ptr<BasicWebSocket> self) {
    self->drop_when_stalled(self->abort_timer_, kCloseWait);
    co_await self->write_queued();
    co_await self->linger();
    self->abort_timer_.cancel();
    self->fail();
  }

  // What this end can tell of a closing peer: what was handed to the system for it, what the system still holds
  // that it has not acknowledged, and what it sent.
  struct Progress {
    std::uint64_t handed = 0;
    std::size_t unacknowledged = 0;
    std::uint64_t heard = 0;
  };
  Progress progress() { return {handed_, unacknowledged(tcp_of(socket_).native_handle()), heard_}; }

  // Whether the peer moved since `seen`: it took some of what was sent to it, or, holding all of it, still talks, as
  // a peer does that has yet to read what it was sent and come to our Close (for half a minute after `since` at most).
  bool moved(const Progress& seen, asio::steady_timer::time_point since) {
    const Progress now = progress();
    if (now.handed != seen.handed || now.unacknowledged != seen.unacknowledged) return true;
    return now.unacknowledged == 0 && now.heard != seen.heard &&
           asio::steady_timer::clock_type::now() < since + kTalkingMost;
  }

  // Arms `timer` to drop the connection once `moment` passes in which the peer did not move: a peer that reads,
  // however slowly, keeps it.
  void drop_when_stalled(asio::steady_timer& timer, asio::steady_timer::duration moment,
                         asio::steady_timer::time_point since = asio::steady_timer::clock_type::now()) {
    timer.expires_after(moment);
    timer.async_wait(
        [weak = weak_from_this(), &timer, moment, since, seen = progress()](const boost::system::error_code& error) {
          const auto open = weak.lock();
          if (!open || error || open->broken_ || !tcp_of(open->socket_).is_open()) return;
          if (open->moved(seen, since)) {
            open->drop_when_stalled(timer, moment, since);
          } else {
            open->fail();
          }
        });
  }

  // Closed with input unread, the socket would be reset, and the peer lose what it had not read yet of what was sent
  // to it: so the end of the stream follows what was sent, and what the peer sends is read and dropped until it ends
  // its side too, or the timer that watches the closing gives up on it. A peer that reads only while it can write
  // reads on meanwhile.
  runtime::Task<> linger() {
    auto& tcp = tcp_of(socket_);
    ended_ = true;
    more_.wake();
    boost::system::error_code ignored;
    std::ignore = tcp.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    while (!broken_ && tcp.is_open()) {
      if (reading_) {
        co_await read_done_.wait();
        continue;
      }
      boost::system::error_code failure;
      const std::size_t read = tcp.read_some(discarded_input(), failure);
      if (!failure) {
        heard_ += read;
        // One read at a time, so that a peer that never stops sending leaves the thread to the others on it.
        co_await asio::post(socket_.get_executor(), asio::use_awaitable);
        continue;
      }
      // Else the peer has ended its side.
      if (failure != asio::error::would_block && failure != asio::error::try_again) co_return;
      std::ignore = co_await tcp.async_wait(asio::socket_base::wait_read, kNoThrow);
    }
  }

  void fail() {
    ended_ = true;
    broken_ = true;
    more_.wake();
    close_socket(tcp_of(socket_));
  }

  std::size_t buffered() const { return in_.size() - position_; }

  // Reads until `count` bytes are buffered; false when the connection ends first.
  runtime::Task<bool> fill(std::size_t count) {
    if (position_ > 0 && (position_ == in_.size() || position_ >= kReadSize)) {
      in_.erase(0, position_);
      position_ = 0;
    }
    while (buffered() < count) {
      // An interrupted read leaves the buffer as it was, so that a closing end that reads on parses what it holds.
      if (!tcp_of(socket_).is_open() || interrupted_) co_return false;
      const std::size_t old_size = in_.size();
      const std::size_t chunk = std::max(kReadSize, count - buffered());
      in_.resize(old_size + chunk);
      const auto [error, read] = co_await socket_.async_read_some(
          asio::buffer(in_.data() + old_size, chunk), asio::bind_cancellation_slot(read_cancel_.slot(), kNoThrow));
      in_.resize(old_size + (error ? 0 : read));
      if (error) co_return false;
      heard_ += read;
    }
    co_return true;
  }

  std::uint8_t byte_at(std::size_t offset) const { return static_cast<std::uint8_t>(in_[position_ + offset]); }

  // One read at a time: a closing end that finds a reader's read in flight waits for it.
  void read_ended() {
    reading_ = false;
    read_done_.wake();
  }

  runtime::Task<std::optional<WsReceived>> read_message() {
    for (;;) {
      if (!co_await fill(2)) co_return std::nullopt;
      const std::uint8_t first = byte_at(0);
      const std::uint8_t second = byte_at(1);
      const bool fin = (first & 0x80) != 0;
      const auto opcode = static_cast<std::uint8_t>(first & 0x0f);
      const bool masked = (second & 0x80) != 0;
      if ((first & 0x70) != 0 || masked != server_) co_return std::nullopt;
      std::size_t head = 2;
      std::uint64_t size = second & 0x7f;
      if (size >= 126) {
        const std::size_t extra = size == 126 ? 2 : 8;
        if (!co_await fill(2 + extra)) co_return std::nullopt;
        size = 0;
        for (std::size_t i = 0; i < extra; ++i) size = (size << 8) | byte_at(2 + i);
        head += extra;
      }
      const bool control = (opcode & 0x08) != 0;
      if (control ? (!fin || size > 125 || opcode > Pong) : opcode > Binary) co_return std::nullopt;
      if (size > limits_.frame) co_return std::nullopt;
      if (!control && (opcode == Continuation) != (message_opcode_ != 0)) co_return std::nullopt;
      if (!control && message_.size() + size > limits_.message) co_return std::nullopt;
      if (masked) head += 4;
      if (!co_await fill(head + size)) co_return std::nullopt;
      char* payload = in_.data() + position_ + head;
      if (masked) apply_mask(payload, size, in_.data() + position_ + head - 4);
      const std::string_view bytes(payload, size);
      position_ += head + size;

      if (control) {
        if (opcode == Ping) {
          co_await send_frame(Pong, bytes);
          continue;
        }
        if (opcode == Pong) continue;
        co_return co_await take_close(bytes);
      }
      if (opcode != Continuation) message_opcode_ = opcode;
      message_.append(bytes);
      if (!fin) continue;
      WsReceived received{.kind = message_opcode_ == Text ? WsReceived::Kind::Text : WsReceived::Kind::Binary,
                          .payload = std::move(message_)};
      message_.clear();
      message_opcode_ = 0;
      if (received.kind == WsReceived::Kind::Text && !support::is_valid_utf8(received.payload)) {
        co_return std::nullopt;
      }
      co_return received;
    }
  }

  // A peer's Close: read, checked and answered with the same code, as the protocol asks.
  runtime::Task<std::optional<WsReceived>> take_close(std::string_view bytes) {
    WsReceived received{.kind = WsReceived::Kind::Close};
    if (bytes.size() == 1) co_return std::nullopt;
    if (bytes.size() >= 2) {
      const auto code =
          static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes[0]) << 8) | static_cast<std::uint8_t>(bytes[1]));
      if (!is_valid_close_code(code) || !support::is_valid_utf8(bytes.substr(2))) co_return std::nullopt;
      received.code = code;
      received.payload = std::string(bytes.substr(2));
    }
    close_received_ = true;
    if (!close_sent_) {
      std::string echo;
      if (received.code) echo.assign(bytes.substr(0, 2));
      co_await send_frame(Close, echo);
    }
    co_return received;
  }

  runtime::Task<bool> send_frame(std::uint8_t opcode, std::string_view payload) {
    auto self = shared_from_this();
    if (close_sent_ || broken_) co_return false;
    if (opcode == Close) close_sent_ = true;
    std::array<char, 14> head{};
    std::string masked_copy;
    const char* mask = nullptr;
    std::array<char, 4> key{};
    if (!server_) {
      std::ignore = RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), 4);
      mask = key.data();
      masked_copy.assign(payload);
      apply_mask(masked_copy.data(), masked_copy.size(), mask);
      payload = masked_copy;
    }
    const std::size_t head_size = encode_head(head, opcode, payload.size(), mask);
    const std::string_view head_view(head.data(), head_size);
    if (writing_ || corked_) {
      pending_.append(head_view);
      pending_.append(payload);
      // A Close is the last frame: its sender goes on to the closing, which drops a peer that takes none of it.
      if (pending_.size() <= kMaxPending || opcode == Close) co_return true;
      co_return co_await hold_back();
    }
    if (buffered() > 0) {
      // More of the peer's frames are here already, and their answers are likely to follow before the next read
      // waits: they go out in one write, once the connection's tasks next wait.
      pending_.append(head_view);
      pending_.append(payload);
      corked_ = true;
      asio::post(socket_.get_executor(), [self = shared_from_this()] {
        self->spawn_here(
            [](std::shared_ptr<BasicWebSocket> corked) -> runtime::Task<> { co_await corked->uncork(); }(self));
      });
      co_return true;
    }
    co_return co_await write_through(head_view, payload);
  }

  // Holds the sender while too much waits for the peer: the frames queued so far go out first, in one batch or
  // behind the write in flight. False when the connection failed.
  runtime::Task<bool> hold_back() {
    while (pending_.size() > kMaxPending && !broken_) {
      if (writing_) {
        co_await written_.wait();
      } else if (corked_) {
        co_await uncork();
      } else {
        break;
      }
    }
    co_return !broken_;
  }

  // Writes `head` and `payload`, then what queued behind them meanwhile.
  runtime::Task<bool> write_through(std::string_view head, std::string_view payload) {
    writing_ = true;
    bool written = head.empty() || co_await write_all(head, payload);
    while (written && !pending_.empty()) {
      const std::string batch = std::exchange(pending_, std::string());
      // The senders held back may fill the next batch while this one is written.
      written_.wake();
      written = co_await write_all(batch, {});
    }
    writing_ = false;
    if (!written) broken_ = true;
    written_.wake();
    co_return written;
  }

  // Writes the frames held back for a batch, if no write has taken them yet.
  runtime::Task<> uncork() {
    if (!corked_ || broken_) co_return;
    corked_ = false;
    std::ignore = co_await write_through({}, {});
  }

  // Writes every frame queued so far, also those behind a write that another task has in flight, before the
  // socket closes.
  runtime::Task<> write_queued() {
    co_await uncork();
    while (writing_ && !broken_) co_await written_.wait();
  }

  runtime::Task<bool> write_all(std::string_view first, std::string_view second) {
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(first), asio::buffer(second)};
    boost::beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(buffers);
    if constexpr (std::is_same_v<Stream, asio::ip::tcp::socket>) {
      boost::system::error_code error;
      const std::size_t written = socket_.write_some(buffers, error);
      if (error && error != asio::error::would_block && error != asio::error::try_again) co_return false;
      handed_ += written;
      if (written == first.size() + second.size()) co_return true;
      rest.consume(written);
    }
    // A piece at a time, so that the watch on a closing end sees a slow peer take a large frame.
    while (asio::buffer_size(rest) > 0) {
      const auto [failed, count] = co_await socket_.async_write_some(rest, kNoThrow);
      if (failed) co_return false;
      handed_ += count;
      rest.consume(count);
    }
    co_return true;
  }

  // After our Close, the peer answers with its own: the handshake is done once it is read, and the connection ends
  // then, without waiting for the peer to close its side. Messages before it are dropped. A peer that does not move
  // for a moment is dropped by the watch that `finish` sets.
  runtime::Task<> await_peer_close() {
    // Reads are this task's now, also after a removal interrupted them.
    interrupted_ = false;
    while (!close_received_ && !broken_) {
      if (reading_) {
        co_await read_done_.wait();
        continue;
      }
      reading_ = true;
      const std::optional<WsReceived> dropped = co_await read_message();
      read_ended();
      if (!dropped) break;
    }
  }

  Stream socket_;
  std::string in_;
  std::size_t position_ = 0;
  std::string message_;
  std::uint8_t message_opcode_ = 0;
  std::string pending_;
  runtime::Waiter more_;
  // Woken when a write ends, and when a batch is taken from `pending_`.
  Signal written_;
  Signal read_done_;
  // Armed once reads are interrupted: ends a connection whose peer holds up its end.
  asio::steady_timer drop_timer_;
  // Armed while a closing end hands the peer what waits for it and waits for the peer's Close.
  asio::steady_timer close_timer_;
  // Armed while a connection dropped without a Close hands the peer what was sent to it.
  asio::steady_timer abort_timer_;
  // Bytes handed to the system so far, and read from it.
  std::uint64_t handed_ = 0;
  std::uint64_t heard_ = 0;
  asio::cancellation_signal read_cancel_;
  const bool server_;
  const WsLimits limits_;
  bool writing_ = false;
  bool reading_ = false;
  // Frames wait in `pending_` for a write that is posted but not begun.
  bool corked_ = false;
  bool close_sent_ = false;
  bool close_received_ = false;
  bool broken_ = false;
  bool ended_ = false;
  bool interrupted_ = false;
};

// A handshake answer longer than this is refused.
constexpr std::size_t kMaxAnswerHead = std::size_t{16} * 1024;

// Whether the 101 answer accepts our key and picks neither a subprotocol nor an extension.
bool accepts_handshake(std::string_view head, std::string_view key) {
  const std::vector<std::string_view> lines = support::split(head, "\r\n");
  if (lines.empty() || !lines[0].starts_with("HTTP/1.1 101")) return false;
  bool upgrade = false;
  bool accepted = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto halves = support::split_once(lines[i], ":");
    if (!halves) continue;
    const std::string name = support::to_ascii_lower(support::trim(halves->first));
    const std::string_view value = support::trim(halves->second);
    if (name == "upgrade") upgrade = support::equals_ignore_case(value, "websocket");
    if (name == "sec-websocket-accept") accepted = value == websocket_accept(key);
    if (name == "sec-websocket-protocol" || name == "sec-websocket-extensions") return false;
  }
  return upgrade && accepted;
}

// The client handshake over `stream`; the answer's bytes past its head belong to the WebSocket.
template <typename Stream>
runtime::Task<Result<std::shared_ptr<WebSocket>>> client_handshake(Stream stream, const support::Url& url) {
  std::array<unsigned char, 16> nonce{};
  std::ignore = RAND_bytes(nonce.data(), static_cast<int>(nonce.size()));
  const std::string key = support::base64_encode(std::string_view(reinterpret_cast<const char*>(nonce.data()), 16));
  const std::string request = "GET " + url.target() + " HTTP/1.1\r\nHost: " + url.authority() +
                              "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                              "Sec-WebSocket-Key: " +
                              key + "\r\n\r\n";
  const auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(request), kNoThrow);
  if (write_error) co_return Failure(system_error(write_error));
  std::string answer;
  std::size_t end = std::string::npos;
  while ((end = answer.find("\r\n\r\n")) == std::string::npos) {
    if (answer.size() > kMaxAnswerHead) co_return fail("WebSocket handshake answer too long");
    std::array<char, 4096> chunk;
    const auto [error, count] = co_await stream.async_read_some(asio::buffer(chunk), kNoThrow);
    if (error) co_return Failure(system_error(error));
    answer.append(chunk.data(), count);
  }
  if (!accepts_handshake(std::string_view(answer).substr(0, end), key)) co_return fail("WebSocket handshake refused");
  co_return std::shared_ptr<WebSocket>(
      std::make_shared<BasicWebSocket<Stream>>(std::move(stream), answer.substr(end + 4), false, WsLimits{}));
}

// A stopped dial fails at its next step rather than throwing there.
runtime::Task<Result<std::shared_ptr<WebSocket>>> dial(std::string url) {
  co_await asio::this_coro::throw_if_cancelled(false);
  Result<support::Url> parsed = support::Url::parse(url);
  if (!parsed) co_return Failure(std::move(parsed).error());
  const bool secure = parsed->scheme == "wss";
  if (!secure && parsed->scheme != "ws") co_return fail("unsupported WebSocket scheme `{}`", parsed->scheme);
  std::string host = parsed->host.value_or(std::string());
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  auto socket = co_await connect_tcp(host, parsed->port_or_default().value_or(secure ? 443 : 80));
  if (!socket) co_return Failure(std::move(socket).error());
  if (co_await dial_stopped()) co_return fail("the dial was given up");
  if (!secure) co_return co_await client_handshake(*std::move(socket), *parsed);
  Result<TlsStream> tls = co_await tls_connect(*std::move(socket), host);
  if (!tls) co_return Failure(std::move(tls).error());
  co_return co_await client_handshake(*std::move(tls), *parsed);
}

}  // namespace

runtime::Task<Result<std::shared_ptr<WebSocket>>> WebSocket::connect(std::string url, DialStop stop) {
  co_return co_await watched_dial(std::move(stop), dial(std::move(url)));
}

std::shared_ptr<WebSocket> WebSocket::accept(std::unique_ptr<UpgradedStream> upgraded, WsLimits limits) {
  return std::make_shared<BasicWebSocket<asio::ip::tcp::socket>>(std::move(upgraded->socket),
                                                                 std::move(upgraded->early_bytes), true, limits);
}

std::string websocket_accept(std::string_view key) {
  constexpr std::string_view guid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string input(key);
  input.append(guid);
  std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest.data());
  return support::base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string_view close_reason(std::string_view reason) {
  return support::cut_at_char_boundary(reason, kMaxCloseReason);
}

}  // namespace tarnwhisk::net
