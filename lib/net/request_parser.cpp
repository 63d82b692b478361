#include "net/request_parser.h"

#include <algorithm>

#include <boost/beast/http/error.hpp>

#include "net/headers.h"
#include "support/ascii.h"

namespace tarnwhisk::net {

namespace http = boost::beast::http;

namespace {

constexpr std::string_view kLastChunk = "0\r\n\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";
// Enough of a method to tell another protocol from HTTP.
constexpr std::size_t kMethodChecked = 16;

// Whether `rest`, all there is of a chunked body so far past its last whole chunk, may be the start of its last chunk,
// after the line break that ends the chunk before it.
bool may_begin_last_chunk(std::string_view rest) {
  const std::size_t size_at = rest.find_first_not_of("\r\n");
  return size_at == std::string_view::npos || rest[size_at] == '0';
}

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
  // Trailers are read past, not taken for headers.
  if (is_header_done()) return;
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
  std::size_t skipped = 0;
  std::size_t used = 0;
  if (!head_done()) {
    // Empty lines before a request are allowed, as some clients send one after a body.
    if (head_scanned_ == 0) {
      while (bytes.substr(skipped).starts_with("\r\n")) skipped += 2;
      bytes.remove_prefix(skipped);
      if (bytes.empty() || bytes == "\r") return skipped;
    }
    const auto head = find_head_end(bytes);
    if (!head) return std::unexpected(head.error());
    if (*head == 0) return skipped;
    // The whole head in one call: Beast then never keeps a part of it, nor a search offset into it.
    boost::beast::error_code error;
    used = parser_->put(boost::asio::const_buffer(bytes.data(), *head), error);
    if (error == http::error::header_limit) return std::unexpected(ParseError::HeadTooLarge);
    // Beast waits for more where a head that has ended is cut short (eight bytes of version, for one).
    if (error || !head_done()) return std::unexpected(ParseError::Malformed);
    const auto expect = find_header(parser_->request.headers, "expect");
    expects_continue_ = parser_->request.version == Version::Http11 && !done() && expect &&
                        support::equals_ignore_case(*expect, "100-continue");
  }
  while (used < bytes.size() && !done()) {
    std::string_view rest = bytes.substr(used);
    if (parser_->chunked()) {
      // Beast reads the last chunk again from its start each time and asserts that at least five bytes are there,
      // which the shortest last chunk takes: what may begin the last chunk waits until it has them.
      if (rest.size() < kLastChunk.size() && may_begin_last_chunk(rest)) break;
      // A chunk line or a trailer section is read only within the head limit, however its bytes arrive.
      rest = rest.substr(0, std::max<std::size_t>(limits_.head, kLastChunk.size() + 1) - 1);
    }
    boost::beast::error_code error;
    const std::size_t step = parser_->put(boost::asio::const_buffer(rest.data(), rest.size()), error);
    used += step;
    if (error && error != http::error::need_more) return std::unexpected(ParseError::Malformed);
    // After a step, the limit above counts again from where Beast now waits, as it does when the bytes come later.
    if (step == 0) break;
  }
  // A chunk line or a trailer section that outgrows the head limit would otherwise be buffered without end.
  if (!done() && bytes.size() - used >= limits_.head) return std::unexpected(ParseError::Malformed);
  return skipped + used;
}

std::expected<std::size_t, ParseError> RequestParser::find_head_end(std::string_view bytes) {
  const std::string_view window = bytes.substr(0, limits_.head);
  // A client that speaks something else than HTTP is told so at once, not once it has sent a head's worth.
  const std::string_view method = window.substr(0, std::min(window.find(' '), kMethodChecked));
  if (!method.empty() && !is_token(method)) return std::unexpected(ParseError::Malformed);
  // Each call sees the bytes of the last one again, so the search resumes where that one ended: a head sent a byte
  // at a time costs no more than one sent at once.
  const std::size_t from = std::min(head_scanned_, window.size());
  const std::size_t end = window.find(kHeadEnd, from < kHeadEnd.size() ? 0 : from - (kHeadEnd.size() - 1));
  head_scanned_ = window.size();
  if (end != std::string_view::npos) return end + kHeadEnd.size();
  if (bytes.size() >= limits_.head) return std::unexpected(ParseError::HeadTooLarge);
  return 0;
}

}  // namespace tarnwhisk::net
