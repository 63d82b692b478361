// An incremental reader of HTTP/1.0 and 1.1 requests, one after another on a connection.
//
// Bytes go in as they arrive; a request comes out once its head and whole body have been read. The head is bounded,
// and so are each chunk line and the trailers; a body longer than its limit is still read to its end, so that the
// next request can follow, but kept as absent. Chunked bodies are decoded and their trailers dropped. One parser a
// connection, reused for each request; not thread-safe.

#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include <boost/beast/http/basic_parser.hpp>

#include "net/http.h"

namespace tarnwhisk::net {

enum class ParseError : std::uint8_t { Malformed, HeadTooLarge };

class RequestParser {
 public:
  explicit RequestParser(Limits limits = {});

  // Reads what it can of `bytes` and returns how many it used; the bytes not used must begin the next call. Bytes
  // after the end of a request are left for the next one: call `next` first.
  std::expected<std::size_t, ParseError> feed(std::string_view bytes);

  bool head_done() const { return parser_->is_header_done(); }
  bool done() const { return parser_->is_done(); }

  // After the head: whether the connection may carry another request, and whether the client waits for a 100
  // (Continue) before it sends the body.
  bool keep_alive() const { return parser_->keep_alive(); }
  bool expects_continue() const { return expects_continue_; }

  // After `done`: the request, moved out.
  Request take() { return std::move(parser_->request); }

  // Starts over for the next request on the connection.
  void next();

 private:
  class Impl : public boost::beast::http::basic_parser<true> {
   public:
    explicit Impl(const Limits& limits);

    Request request;
    std::uint64_t body_limit;

   private:
    void on_request_impl(boost::beast::http::verb verb, boost::beast::string_view method,
                         boost::beast::string_view target, int version, boost::beast::error_code& error) override;
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override {}
    void on_field_impl(boost::beast::http::field field, boost::beast::string_view name, boost::beast::string_view value,
                       boost::beast::error_code& error) override;
    void on_header_impl(boost::beast::error_code& error) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, boost::beast::error_code& error) override;
    std::size_t on_body_impl(boost::beast::string_view bytes, boost::beast::error_code& error) override;
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override {}
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view bytes,
                                   boost::beast::error_code& error) override;
    void on_finish_impl(boost::beast::error_code&) override {}
  };

  // Where the unfinished head at the start of `bytes` ends, past its blank line: 0 while it goes on.
  std::expected<std::size_t, ParseError> find_head_end(std::string_view bytes);

  Limits limits_;
  std::optional<Impl> parser_;
  bool expects_continue_ = false;
  // How much of the head has been searched for its end, while it is incomplete.
  std::size_t head_scanned_ = 0;
};

}  // namespace tarnwhisk::net
