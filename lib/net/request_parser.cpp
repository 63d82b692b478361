#include "net/request_parser.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <boost/beast/http/error.hpp>

#include "net/headers.h"
#include "support/ascii.h"

namespace tarnwhisk::net {

namespace http = boost::beast::http;

namespace {

// The empty lines that some clients send after a body, before the next request.
std::size_t leading_empty_lines(std::string_view bytes) {
  std::size_t size = 0;
  for (;;) {
    if (bytes.substr(size).starts_with("\r\n")) {
      size += 2;
    } else if (bytes.substr(size).starts_with('\n')) {
      size += 1;
    } else {
      return size;
    }
  }
}

// `head` with a CR before each bare LF, written into `out`.
std::string_view with_crlf(std::string_view head, std::size_t bare_line_feeds, std::string& out) {
  out.clear();
  out.reserve(head.size() + bare_line_feeds);
  for (std::size_t at = 0; at < head.size(); ++at) {
    if (head[at] == '\n' && (at == 0 || head[at - 1] != '\r')) out.push_back('\r');
    out.push_back(head[at]);
  }
  return out;
}

// The size that a chunk line, already scanned, begins with; none when it is too large to count.
std::optional<std::uint64_t> chunk_size(std::string_view line) {
  std::uint64_t size = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
  if (error != std::errc()) return std::nullopt;
  return size;
}

}  // namespace

RequestParser::Impl::Impl() {
  // The head is bounded before it gets here, and a head whose lines have been given CRs may be a little longer.
  header_limit(std::numeric_limits<std::uint32_t>::max());
  // The body limit is ours: a longer body is drained, not refused.
  body_limit(boost::none);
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

void RequestParser::Impl::on_field_impl(http::field field, boost::beast::string_view name,
                                        boost::beast::string_view value, boost::beast::error_code&) {
  if (field == http::field::host) {
    ++hosts_;
    host_ = request.headers.size();
  }
  request.headers.push_back({support::to_ascii_lower({name.data(), name.size()}), {value.data(), value.size()}});
}

void RequestParser::Impl::on_header_impl(boost::beast::error_code& error) {
  const bool coded = find_header(request.headers, "transfer-encoding").has_value();
  // A request body whose length is not known (a transfer coding other than chunked last) cannot be read.
  if (!chunked() && coded) {
    error = http::error::bad_transfer_encoding;
    return;
  }
  // Which host a request is for must be plain: one Host line, and in HTTP/1.1 always one, that names a host.
  if (hosts_ > 1 || (hosts_ == 0 && request.version == Version::Http11) ||
      (hosts_ == 1 && !is_host_value(request.headers[host_].value))) {
    error = http::error::bad_value;
    return;
  }
  // A target in absolute form names the host itself, and the Host line gives way to it (RFC 9112, 3.2.2), for
  // matching and for what mocks see alike.
  if (const auto authority = absolute_form_authority(request.target)) {
    if (authority->empty() || !is_host_value(*authority)) {
      error = http::error::bad_target;
      return;
    }
    if (hosts_ == 1) {
      request.headers[host_].value.assign(*authority);
    } else {
      request.headers.push_back({"host", std::string(*authority)});
    }
  }
  coded_http10 = coded && request.version == Version::Http10;
  request.can_upgrade = request.version == Version::Http11;
}

RequestParser::RequestParser(Limits limits) : limits_(limits) { next(); }

void RequestParser::next() {
  parser_.emplace();
  lines_.start(LineScanner::Section::Head);
  stage_ = Stage::Head;
  remaining_ = 0;
  expects_continue_ = false;
  head_begun_ = false;
}

std::expected<std::size_t, ParseError> RequestParser::feed(std::string_view bytes) {
  std::size_t used = 0;
  if (stage_ == Stage::Head) {
    const auto head = read_head(bytes);
    if (!head) return head;
    used = *head;
  }
  while (used < bytes.size() && stage_ != Stage::Head && stage_ != Stage::Done) {
    const auto step = read_body(bytes.substr(used));
    if (!step) return step;
    if (*step == 0) break;
    used += *step;
  }
  return used;
}

std::expected<std::size_t, ParseError> RequestParser::read_head(std::string_view bytes) {
  std::size_t skipped = 0;
  if (!head_begun_) {
    skipped = leading_empty_lines(bytes);
    bytes.remove_prefix(skipped);
    if (bytes.empty() || bytes == "\r") return skipped;
    head_begun_ = true;
  }
  const auto end = lines_.scan(bytes, limits_.head);
  if (!end) return end;
  if (*end == 0) return skipped;
  std::string_view head = bytes.substr(0, *end);
  if (lines_.bare_line_feeds() > 0) head = with_crlf(head, lines_.bare_line_feeds(), rewritten_);
  boost::beast::error_code error;
  const std::size_t taken = parser_->put(boost::asio::const_buffer(head.data(), head.size()), error);
  if (error || !parser_->is_header_done() || taken != head.size()) return std::unexpected(ParseError::Malformed);

  Request& request = parser_->request;
  const auto length = parser_->content_length();
  if (parser_->chunked()) {
    stage_ = Stage::ChunkLine;
    lines_.start(LineScanner::Section::ChunkLine);
  } else if (length && *length > 0) {
    stage_ = Stage::Length;
    remaining_ = *length;
    if (*length <= limits_.body) {
      request.body->reserve(*length);
    } else {
      request.body.reset();
    }
  } else {
    stage_ = Stage::Done;
  }
  const auto expect = find_header(request.headers, "expect");
  expects_continue_ =
      request.version == Version::Http11 && !done() && expect && support::equals_ignore_case(*expect, "100-continue");
  return skipped + *end;
}

std::expected<std::size_t, ParseError> RequestParser::read_body(std::string_view bytes) {
  switch (stage_) {
    case Stage::Length:
    case Stage::ChunkData: {
      const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, bytes.size()));
      keep(bytes.substr(0, count));
      remaining_ -= count;
      if (remaining_ == 0) stage_ = stage_ == Stage::Length ? Stage::Done : Stage::ChunkEnd;
      return count;
    }
    case Stage::ChunkLine: {
      const auto end = lines_.scan(bytes, limits_.head);
      if (!end || *end == 0) return end;
      const auto size = chunk_size(bytes);
      if (!size) return std::unexpected(ParseError::Malformed);
      remaining_ = *size;
      stage_ = *size > 0 ? Stage::ChunkData : Stage::Trailers;
      if (*size == 0) lines_.start(LineScanner::Section::Trailers);
      return *end;
    }
    case Stage::ChunkEnd: {
      // The CR LF after a chunk's data, which a bare LF may not stand for, as in a chunk line.
      if (!bytes.starts_with("\r\n")) {
        if (bytes == "\r") return 0;
        return std::unexpected(ParseError::Malformed);
      }
      stage_ = Stage::ChunkLine;
      lines_.start(LineScanner::Section::ChunkLine);
      return 2;
    }
    case Stage::Trailers: {
      const auto end = lines_.scan(bytes, limits_.head);
      if (end && *end > 0) stage_ = Stage::Done;
      return end;
    }
    case Stage::Head:
    case Stage::Done: break;
  }
  return 0;
}

void RequestParser::keep(std::string_view bytes) {
  auto& body = parser_->request.body;
  if (!body) return;
  if (body->size() + bytes.size() <= limits_.body) {
    body->append(bytes);
  } else {
    body.reset();
  }
}

}  // namespace tarnwhisk::net
