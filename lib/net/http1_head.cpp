#include "net/http1_head.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

#include "support/ascii.h"

namespace tarnwhisk::net {

std::string_view reason_phrase(std::uint16_t status) {
  namespace http = boost::beast::http;
  const http::status known = http::int_to_status(status);
  if (known == http::status::unknown) return {};
  const auto reason = http::obsolete_reason(known);
  return {reason.data(), reason.size()};
}

std::string_view http_date() {
  thread_local std::time_t cached_second = 0;
  thread_local char text[32];
  thread_local std::size_t size = 0;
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
  // By hand rather than formatted: this runs for every answer.
  char status[8];
  const auto status_end = std::to_chars(status, status + sizeof status, response.status).ptr;
  out.append("HTTP/1.1 ").append(status, status_end).append(" ").append(reason_phrase(response.status));
  out.append("\r\n");
  for (const Header& header : response.headers) {
    if (is_framing_header(header.name)) continue;
    const std::size_t name_at = out.size();
    out.append(header.name);
    for (std::size_t i = name_at; i < out.size(); ++i) out[i] = support::ascii_lower(out[i]);
    out.append(": ").append(header.value).append("\r\n");
  }
  out.append("date: ").append(http_date()).append("\r\n");
  if (framing.content_length) out.append("content-length: ").append(*framing.content_length).append("\r\n");
  if (encoding == BodyEncoding::Chunked) out.append("transfer-encoding: chunked\r\n");
  if (!connection.empty()) out.append("connection: ").append(connection).append("\r\n");
  out.append("\r\n");
}

}  // namespace tarnwhisk::net
