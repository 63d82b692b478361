#include "net/request_parser.h"

#include <boost/beast/http/error.hpp>

#include "support/ascii.h"

namespace tarnwhisk::net {

namespace http = boost::beast::http;

namespace {

constexpr std::string_view kLastChunk = "0\r\n\r\n";

}  // namespace

RequestParser::Impl::Impl(const Limits& limits) : body_limit(limits.body) {
  header_limit(limits.head);
  // The body limit is ours: a longer body is drained, not refused.
  basic_parser::body_limit(boost::none);
  eager(true);
}

void RequestParser::Impl::on_request_impl(http::verb, boost::beast::string_view method,
                                          boost::beast::string_view target, int version,
                                          boost::beast::error_code& error) {
  if (version != 10 && version != 11) {
    error = http::error::bad_version;
    return;
  }
  request.method.assign(method.data(), method.size());
  request.target.assign(target.data(), target.size());
  request.version = version == 10 ? Version::Http10 : Version::Http11;
}

void RequestParser::Impl::on_field_impl(http::field, boost::beast::string_view name, boost::beast::string_view value,
                                        boost::beast::error_code&) {
  request.headers.push_back({support::to_ascii_lower({name.data(), name.size()}), {value.data(), value.size()}});
}

void RequestParser::Impl::on_header_impl(boost::beast::error_code& error) {
  // A request body whose length is not known (a transfer coding other than chunked last) cannot be read.
  if (!chunked() && find_header(request.headers, "transfer-encoding")) {
    error = http::error::bad_transfer_encoding;
    return;
  }
  request.can_upgrade = request.version == Version::Http11;
}

void RequestParser::Impl::on_body_init_impl(const boost::optional<std::uint64_t>& length, boost::beast::error_code&) {
  if (length && *length <= body_limit) request.body->reserve(*length);
  if (length && *length > body_limit) request.body.reset();
}

std::size_t RequestParser::Impl::on_body_impl(boost::beast::string_view bytes, boost::beast::error_code&) {
  if (request.body) {
    if (request.body->size() + bytes.size() <= body_limit) {
      request.body->append(bytes.data(), bytes.size());
    } else {
      request.body.reset();
    }
  }
  return bytes.size();
}

std::size_t RequestParser::Impl::on_chunk_body_impl(std::uint64_t, boost::beast::string_view bytes,
                                                    boost::beast::error_code& error) {
  return on_body_impl(bytes, error);
}

RequestParser::RequestParser(Limits limits) : limits_(limits) { next(); }

void RequestParser::next() {
  parser_.emplace(limits_);
  expects_continue_ = false;
  head_scanned_ = 0;
}

std::expected<std::size_t, ParseError> RequestParser::feed(std::string_view bytes) {
  const bool head_was_done = head_done();
  // Empty lines before a request are allowed, as some clients send one after a body.
  std::size_t skipped = 0;
  if (!head_was_done) {
    while (bytes.substr(skipped).starts_with("\r\n")) skipped += 2;
    if (bytes.substr(skipped) == "\r") return skipped;
    bytes.remove_prefix(skipped);
  }
  std::size_t used = 0;
  // Beast bounds the request line and the fields each on their own; the limit is for the two together.
  bool head_complete = head_was_done;
  if (!head_was_done) {
    // Beast takes no part of a head until it has all of it, so each call sees the bytes of the last one again and
    // the search resumes where that one ended: a head sent a byte at a time costs no more than one sent at once.
    const std::string_view window = bytes.substr(0, limits_.head);
    const std::size_t from = head_scanned_ < window.size() ? head_scanned_ : window.size();
    head_complete = window.find("\r\n\r\n", from < 3 ? 0 : from - 3) != std::string_view::npos;
    head_scanned_ = window.size();
    if (!head_complete && bytes.size() >= limits_.head) return std::unexpected(ParseError::HeadTooLarge);
  }
  bool restarted = false;
  // Beast stops after the head even when eager, so a second pass carries on into the body.
  while (used < bytes.size() && !done()) {
    // Beast reads the last chunk again from its start each time and asserts that at least five bytes are there,
    // which the shortest last chunk takes; with fewer, no chunked body can end yet.
    if (head_done() && parser_->chunked() && bytes.size() - used < kLastChunk.size()) break;
    boost::beast::error_code error;
    const std::size_t step = parser_->put(boost::asio::const_buffer(bytes.data() + used, bytes.size() - used), error);
    used += step;
    if (error == http::error::need_more) {
      // Beast resumes its search for the end of the head a little after where the last one stopped, and can step
      // over an end that was already there when it waited for more of the request line; a fresh start sees it.
      if (head_done() || !head_complete) break;
      // Beast waits for eight bytes of version even where the head has ended.
      if (restarted) return std::unexpected(ParseError::Malformed);
      restarted = true;
      parser_.emplace(limits_);
      continue;
    }
    if (error == http::error::header_limit) return std::unexpected(ParseError::HeadTooLarge);
    if (error) return std::unexpected(ParseError::Malformed);
    if (step == 0) break;
  }
  // A chunk line or a trailer section that outgrows the head limit would otherwise be buffered without end.
  if (head_done() && !done() && bytes.size() - used >= limits_.head) return std::unexpected(ParseError::Malformed);
  if (!head_was_done && head_done()) {
    const auto expect = find_header(parser_->request.headers, "expect");
    expects_continue_ = parser_->request.version == Version::Http11 && !done() && expect &&
                        support::equals_ignore_case(*expect, "100-continue");
  }
  return skipped + used;
}

}  // namespace tarnwhisk::net
