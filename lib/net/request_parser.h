// An incremental reader of HTTP/1.0 and 1.1 requests, one after another on a connection.
//
// Bytes go in as they arrive; a request comes out once its head and whole body have been read. Lines end in CR LF,
// and those of the head and the trailers may end in a bare LF instead. The head is bounded, and so are each chunk line
// and the trailers; a body longer than its limit is still read to its end, so that the next request can follow, but
// kept as absent. Chunked bodies are decoded and their trailers dropped. A request must name its host plainly (one Host
// line that names a host, or a target in absolute form, whose authority then takes the place of the line's value).
// What cannot begin a request is refused as soon as it arrives. One parser a connection, reused for each request; not
// thread-safe.

#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/basic_parser.hpp>

#include "net/http.h"
#include "net/line_scanner.h"

namespace tarnwhisk::net {

class RequestParser {
 public:
  explicit RequestParser(Limits limits = {});

  // Reads what it can of `bytes` and returns how many it used; the bytes not used must begin the next call. Bytes
  // after the end of a request are left for the next one: call `next` first.
  std::expected<std::size_t, ParseError> feed(std::string_view bytes);

  bool head_done() const { return stage_ != Stage::Head; }
  bool done() const { return stage_ == Stage::Done; }

  // After the head: whether the connection may carry another request, and whether the client waits for a 100
  // (Continue) before it sends the body. An HTTP/1.0 request with a transfer coding is framed in a way that such a
  // client may not mean, so its connection ends after it.
  bool keep_alive() const { return parser_->keep_alive() && !parser_->coded_http10; }
  bool expects_continue() const { return expects_continue_; }

  // After `done`: the request, moved out.
  Request take() { return std::move(parser_->request); }

  // Starts over for the next request on the connection.
  void next();

 private:
  // Beast reads the head, and only the head: the body is ours, since Beast takes no bare LF in trailers.
  class Impl : public boost::beast::http::basic_parser<true> {
   public:
    Impl();

    Request request;
    bool coded_http10 = false;

   private:
    void on_request_impl(boost::beast::http::verb verb, boost::beast::string_view method,
                         boost::beast::string_view target, int version, boost::beast::error_code& error) override;
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {}
    void on_field_impl(boost::beast::http::field field, boost::beast::string_view name, boost::beast::string_view value,
                       boost::beast::error_code& error) override;
    void on_header_impl(boost::beast::error_code& error) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>&, boost::beast::error_code&) override {}
    std::size_t on_body_impl(boost::beast::string_view, boost::beast::error_code&) override { return 0; }
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {
      return 0;
    }
    void on_finish_impl(boost::beast::error_code&) override {}

    int hosts_ = 0;
    // Where the Host line is among the headers, once there is one.
    std::size_t host_ = 0;
  };

  enum class Stage : std::uint8_t { Head, Length, ChunkLine, ChunkData, ChunkEnd, Trailers, Done };

  // Each returns how many bytes of `bytes` it used, 0 when it waits for more.
  std::expected<std::size_t, ParseError> read_head(std::string_view bytes);
  std::expected<std::size_t, ParseError> read_body(std::string_view bytes);
  // Keeps body bytes while the body stays within its limit.
  void keep(std::string_view bytes);

  Limits limits_;
  std::optional<Impl> parser_;
  LineScanner lines_;
  Stage stage_ = Stage::Head;
  // What is left of a body of known length, or of the current chunk.
  std::uint64_t remaining_ = 0;
  bool expects_continue_ = false;
  // Whether the head's first byte has come, past the empty lines that may precede it.
  bool head_begun_ = false;
  // A head whose lines end in bare LFs, rewritten with CR LF for Beast.
  std::string rewritten_;
};

}  // namespace tarnwhisk::net
