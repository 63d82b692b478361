#include "net/http1_head.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <boost/beast/http/status.hpp>

#include "support/ascii.h"

namespace tarnwhisk::net {

using namespace std::string_view_literals;

namespace {

bool is_date_header(std::string_view name) { return name.size() == 4 && support::equals_ignore_case(name, "date"); }

// The handler's first `date` header, if it gave one: sent in place of the server's, and the only one sent.
const Header* first_date(const Headers& headers) {
  const auto found = std::ranges::find_if(headers, [](const Header& header) { return is_date_header(header.name); });
  return found == headers.end() ? nullptr : &*found;
}

}  // namespace

std::string_view reason_phrase(std::uint16_t status) {
  namespace http = boost::beast::http;
  const http::status known = http::int_to_status(status);
  if (known == http::status::unknown) return {};
  const auto reason = http::obsolete_reason(known);
  return {reason.data(), reason.size()};
}

void write_http1_head(std::string& out, const Response& response, const Framing& framing, BodyEncoding encoding,
                      std::string_view connection) {
  char status_digits[8];
  const std::string_view status(
      status_digits, std::to_chars(status_digits, status_digits + sizeof status_digits, response.status).ptr);
  const std::string_view reason = reason_phrase(response.status);
  const Header* const own_date = first_date(response.headers);
  const std::string_view date = own_date ? std::string_view() : http_date();
  const auto sent = [own_date](const Header& header) {
    return !is_framing_header(header.name) && (!is_date_header(header.name) || &header == own_date);
  };
  const std::string_view chunked = encoding == BodyEncoding::Chunked ? "transfer-encoding: chunked\r\n" : "";

  std::size_t size = "HTTP/1.1 "sv.size() + status.size() + 1 + reason.size() + 2;
  for (const Header& header : response.headers) {
    if (sent(header)) size += header.name.size() + 2 + header.value.size() + 2;
  }
  if (!own_date) size += "date: "sv.size() + date.size() + 2;
  if (framing.content_length) size += "content-length: "sv.size() + framing.content_length->size() + 2;
  size += chunked.size();
  if (!connection.empty()) size += "connection: "sv.size() + connection.size() + 2;
  size += 2;

  // Written into a string grown once: this runs for every answer, and a checked append for each piece costs more
  // than the copying.
  const std::size_t start = out.size();
  out.resize_and_overwrite(start + size, [&](char* data, std::size_t) {
    char* at = data + start;
    // memcpy, which the compiler would otherwise turn into a loop of single bytes for such short pieces; an empty
    // piece (an unknown status's reason, an empty value) may have no data at all, which memcpy must not be given.
    const auto put = [&at](std::string_view piece) {
      if (piece.empty()) return;
      std::memcpy(at, piece.data(), piece.size());
      at += piece.size();
    };
    put("HTTP/1.1 ");
    put(status);
    put(" ");
    put(reason);
    put("\r\n");
    for (const Header& header : response.headers) {
      if (!sent(header)) continue;
      at = std::ranges::transform(header.name, at, support::ascii_lower).out;
      put(": ");
      put(header.value);
      put("\r\n");
    }
    if (!own_date) {
      put("date: ");
      put(date);
      put("\r\n");
    }
    if (framing.content_length) {
      put("content-length: ");
      put(*framing.content_length);
      put("\r\n");
    }
    put(chunked);
    if (!connection.empty()) {
      put("connection: ");
      put(connection);
      put("\r\n");
    }
    put("\r\n");
    return start + size;
  });
}

}  // namespace tarnwhisk::net
