/*
 * Sends an HTTP/1.1 GET over plain TCP or TLS and hands back the answer as a stream whose body is
 * pulled piece by piece. `dial` checks the URL and headers, connects, and passes the socket to
 * `send_get`, which writes the request and lets `read_head` parse the answer's head and settle how
 * the body is framed. After that, `next` gives body pieces according to that framing. Head and
 * body parsing share one buffer, so calls to `next` must not overlap.
 */
#include "net/http_client.h"

#include <array>
#include <charconv>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "net/dial_watch.h"
#include "net/headers.h"
#include "net/resolve.h"
#include "net/socket.h"
#include "net/tls.h"
#include "support/ascii.h"
#include "support/text.h"
#include "support/url.h"

namespace tarnwhisk::net {

namespace asio = boost::asio;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
// Bounds a chunk's size line as well as the answer's head. It is compared before each read, so the
// buffer can pass it by up to one read.
constexpr std::size_t kMaxHead = std::size_t{64} * 1024;
constexpr std::size_t kReadSize = std::size_t{16} * 1024;

asio::ip::tcp::socket& tcp_of(asio::ip::tcp::socket& socket) { return socket; }
asio::ip::tcp::socket& tcp_of(TlsStream& stream) { return stream.next_layer(); }

// Over a plain socket or a TLS stream.
template <typename Stream>
class BasicHttpStream final : public HttpStream, public std::enable_shared_from_this<BasicHttpStream<Stream>> {
  using std::enable_shared_from_this<BasicHttpStream<Stream>>::shared_from_this;

 public:
  explicit BasicHttpStream(Stream socket) : socket_(std::move(socket)) {}

  runtime::Task<Result<void>> read_head() {
    // An interim answer (100 Continue, 103 Early Hints) comes before the real one.
    do {
      std::size_t end = std::string::npos;
      while ((end = buffer_.find("\r\n\r\n")) == std::string::npos) {
        if (buffer_.size() > kMaxHead) co_return fail("answer head too long");
        if (!co_await fill()) co_return fail("connection closed before the answer");
      }
      const std::vector<std::string_view> lines = support::split(std::string_view(buffer_).substr(0, end), "\r\n");
      const std::string_view status_line = lines.front();
      // "HTTP/1.1 200" is exactly 12 characters, so the check keeps the three taken at offset 9
      // within the line.
      if (!status_line.starts_with("HTTP/1.") || status_line.size() < 12) co_return fail("malformed status line");
      const std::string_view code = status_line.substr(9, 3);
      if (std::from_chars(code.data(), code.data() + 3, status).ec != std::errc()) co_return fail("malformed status");
      // Drops the headers of an interim answer, so that only those of the final one remain.
      headers.clear();
      for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto halves = support::split_once(lines[i], ":");
        if (!halves) co_return fail("malformed header");
        headers.push_back(
            {support::to_ascii_lower(support::trim(halves->first)), std::string(support::trim(halves->second))});
      }
      // The views in `lines` point into `buffer_`, so the head is erased only once its headers are
      // copied. What follows the blank line stays as the start of the body, or as the next head
      // after an interim answer.
      buffer_.erase(0, end + 4);
    } while (status >= 100 && status < 200 && status != 101);
    // Chunked framing wins over a content-length when both are present. With neither, `framing_`
    // keeps its default and the body runs until the connection closes.
    const auto encoding = find_header(headers, "transfer-encoding");
    if (encoding && support::equals_ignore_case(support::trim(*encoding), "chunked")) {
      framing_ = Framing::Chunked;
    } else if (const auto length = find_header(headers, "content-length")) {
      framing_ = Framing::Length;
      const std::string_view digits = support::trim(*length);
      if (std::from_chars(digits.data(), digits.data() + digits.size(), remaining_).ec != std::errc()) {
        co_return fail("malformed content-length");
      }
    }
    // These answers carry no body whatever their headers declare. A 304 may name the length of a
    // body it does not send, and `by_length` would wait for it.
    if (status == 204 || status == 304 || (status >= 100 && status < 200)) {
      framing_ = Framing::Length;
      remaining_ = 0;
    }
    co_return Result<void>();
  }

  runtime::Task<BodyChunk> next() override {
    // The helpers run on a plain `this`, so this reference keeps the stream alive while one of
    // them is suspended in a read.
    auto self = shared_from_this();
    switch (framing_) {
      case Framing::Close: co_return co_await until_close();
      case Framing::Length: co_return co_await by_length();
      case Framing::Chunked: co_return co_await chunked();
    }
    co_return std::optional<std::string>();
  }

  // The close is posted to the socket's executor, so it doesn't touch the socket from the caller's
  // thread. A read under way there then ends with an error.
  void abort() override {
    asio::post(socket_.get_executor(), [self = shared_from_this()] { close_socket(tcp_of(self->socket_)); });
  }

 private:
  enum class Framing : std::uint8_t { Close, Length, Chunked };

  runtime::Task<bool> fill() {
    if (!tcp_of(socket_).is_open()) co_return false;
    std::array<char, kReadSize> chunk;
    const auto [error, count] = co_await socket_.async_read_some(asio::buffer(chunk), kNoThrow);
    if (error) {
      // Tells a broken connection from an ended one for `until_close`, where the end of the
      // connection is also the end of the body. A TLS peer that closes without its closing alert
      // counts as ended.
      failed_ = error != asio::error::eof && error != asio::ssl::error::stream_truncated;
      co_return false;
    }
    buffer_.append(chunk.data(), count);
    co_return true;
  }

  BodyChunk take(std::size_t count) {
    std::string piece = buffer_.substr(0, count);
    buffer_.erase(0, count);
    return std::optional<std::string>(std::move(piece));
  }

  static BodyChunk broken() { return Failure(TarnwhiskError::msg("the answer's body broke off")); }

  runtime::Task<BodyChunk> until_close() {
    if (buffer_.empty() && !co_await fill()) {
      if (failed_) co_return broken();
      co_return std::optional<std::string>();
    }
    co_return take(buffer_.size());
  }

  runtime::Task<BodyChunk> by_length() {
    if (remaining_ == 0) co_return std::optional<std::string>();
    // Bytes already buffered go out before the socket is read again. With 10 bytes remaining and 4
    // buffered, this call gives 4 and leaves 6 for later calls; a connection that ends in between
    // is a failure.
    if (buffer_.empty() && !co_await fill()) co_return broken();
    const std::size_t count = std::min<std::uint64_t>(remaining_, buffer_.size());
    remaining_ -= count;
    co_return take(count);
  }

  // Each call returns at most one piece, and a chunk may span several. For
  // "5\r\nhello\r\n0\r\n\r\n", the first size line sets `chunk_left_` to 5 and "hello" is
  // returned; the next call skips the line break after it, reads size 0 and reports the end.
  runtime::Task<BodyChunk> chunked() {
    for (;;) {
      if (chunk_left_ > 0) {
        if (buffer_.empty() && !co_await fill()) co_return broken();
        const std::size_t count = std::min<std::uint64_t>(chunk_left_, buffer_.size());
        chunk_left_ -= count;
        co_return take(count);
      }
      // The line break that ends a chunk's data, then the next size line.
      std::size_t line_end = std::string::npos;
      // After a chunk's data the search starts at 2, past the line break that closes the data;
      // otherwise that break would be taken for an empty size line.
      while ((line_end = buffer_.find("\r\n", after_data_ ? 2 : 0)) == std::string::npos ||
             (after_data_ && !buffer_.starts_with("\r\n"))) {
        if (after_data_ && buffer_.size() >= 2 && !buffer_.starts_with("\r\n")) co_return broken();
        if (buffer_.size() > kMaxHead) co_return broken();
        if (!co_await fill()) co_return broken();
      }
      const std::size_t start = after_data_ ? 2 : 0;
      const std::string_view line = std::string_view(buffer_).substr(start, line_end - start);
      // An extension after ';' is ignored, so "1a;x=1" gives 26. An empty size, trailing
      // characters or a value beyond 64 bits breaks the body.
      const std::string_view digits = line.substr(0, line.find(';'));
      std::uint64_t size = 0;
      const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
      if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size()) co_return broken();
      buffer_.erase(0, line_end + 2);
      after_data_ = true;
      if (size == 0) {
        // Turns the finished stream into an empty body of known length, so later calls to `next`
        // report the end again without reading.
        framing_ = Framing::Length;
        remaining_ = 0;
        co_return std::optional<std::string>();
      }
      chunk_left_ = size;
    }
  }

  Stream socket_;
  std::string buffer_;
  Framing framing_ = Framing::Close;
  std::uint64_t remaining_ = 0;
  std::uint64_t chunk_left_ = 0;
  // Set from the first size line on, since each later size line follows a chunk's data.
  bool after_data_ = false;
  bool failed_ = false;
};

template <typename Stream>
runtime::Task<Result<std::shared_ptr<HttpStream>>> send_get(Stream stream, const support::Url& url,
                                                            const Headers& headers) {
  // Headers are written exactly as given, so `dial` checks them beforehand.
  std::string request = "GET " + url.target() + " HTTP/1.1\r\nhost: " + url.authority() + "\r\n";
  for (const Header& header : headers) request += header.name + ": " + header.value + "\r\n";
  request += "\r\n";
  const auto [error, written] = co_await asio::async_write(stream, asio::buffer(request), kNoThrow);
  if (error) co_return Failure(system_error(error));
  auto answer = std::make_shared<BasicHttpStream<Stream>>(std::move(stream));
  if (Result<void> head = co_await answer->read_head(); !head) co_return Failure(std::move(head).error());
  co_return std::shared_ptr<HttpStream>(std::move(answer));
}

// Watched by a `DialStop`, so it begins by asking not to be thrown out of.
runtime::Task<Result<std::shared_ptr<HttpStream>>> dial(std::string url, Headers headers) {
  // With throwing turned off, a cancelled dial goes on to see its operations fail and returns a
  // `Failure`.
  co_await asio::this_coro::throw_if_cancelled(false);
  Result<support::Url> parsed = support::Url::parse(url);
  if (!parsed) co_return Failure(std::move(parsed).error());
  const bool secure = parsed->scheme == "https";
  if (!secure && parsed->scheme != "http") co_return fail("unsupported scheme `{}`", parsed->scheme);
  for (const Header& header : headers) {
    if (!is_token(header.name) || !is_header_value(header.value)) co_return fail("invalid header `{}`", header.name);
  }
  std::string host = parsed->host.value_or(std::string());
  // An IPv6 literal is bracketed in a URL but not for connecting: "[::1]" becomes "::1".
  if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
  auto socket = co_await connect_tcp(host, parsed->port_or_default().value_or(secure ? 443 : 80));
  if (!socket) co_return Failure(std::move(socket).error());
  // A stop that came during the connect ends the dial here, before a TLS handshake or request
  // begins.
  if (co_await dial_stopped()) co_return fail("the dial was given up");
  if (!secure) co_return co_await send_get(*std::move(socket), *parsed, headers);
  Result<TlsStream> tls = co_await tls_connect(*std::move(socket), host);
  if (!tls) co_return Failure(std::move(tls).error());
  co_return co_await send_get(*std::move(tls), *parsed, headers);
}

}  // namespace

// Completes once the final head is parsed, with the body left to `next`. The status is not judged:
// a 404 or a redirect is returned as a stream like a 200.
runtime::Task<Result<std::shared_ptr<HttpStream>>> http_get_stream(std::string url, Headers headers, DialStop stop) {
  co_return co_await watched_dial(std::move(stop), dial(std::move(url), std::move(headers)));
}

}  // namespace tarnwhisk::net
