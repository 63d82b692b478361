#include "net/http1_head.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>

#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

#include "support/ascii.h"

namespace tarnwhisk::net {

using namespace std::string_view_literals;

std::string_view reason_phrase(std::uint16_t status) {
  namespace http = boost::beast::http;
  const http::status known = http::int_to_status(status);
  if (known == http::status::unknown) return {};
  const auto reason = http::obsolete_reason(known);
  return {reason.data(), reason.size()};
}

std::string_view http_date() {
  // One thread-local object, looked up once a call.
  struct CachedDate {
    std::time_t second = 0;
    char text[32];
    std::size_t size = 0;
  };
  thread_local CachedDate cached;
  auto& [cached_second, text, size] = cached;
  const std::time_t now = std::time(nullptr);
  if (now != cached_second) {
    cached_second = now;
    std::tm parts{};
    gmtime_r(&now, &parts);
    // By hand: strftime would follow the process locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    size = fmt::format_to_n(text, sizeof text, "{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDays[parts.tm_wday],
                            parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                            parts.tm_sec)
               .size;
  }
  return {text, size};
}

void write_http1_head(std::string& out, const Response& response, const Framing& framing, BodyEncoding encoding,
                      std::string_view connection) {
  char status_digits[8];
  const std::string_view status(
      status_digits, std::to_chars(status_digits, status_digits + sizeof status_digits, response.status).ptr);
  const std::string_view reason = reason_phrase(response.status);
  const std::string_view date = http_date();
  const std::string_view chunked = encoding == BodyEncoding::Chunked ? "transfer-encoding: chunked\r\n" : "";

  std::size_t size = "HTTP/1.1 "sv.size() + status.size() + 1 + reason.size() + 2;
  for (const Header& header : response.headers) {
    if (!is_framing_header(header.name)) size += header.name.size() + 2 + header.value.size() + 2;
  }
  size += "date: "sv.size() + date.size() + 2;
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
      if (is_framing_header(header.name)) continue;
      at = std::ranges::transform(header.name, at, support::ascii_lower).out;
      put(": ");
      put(header.value);
      put("\r\n");
    }
    put("date: ");
    put(date);
    put("\r\n");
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
