/*
 * Turns a handler's response into something that can go on the wire. Since `make_sendable` may
 * swap status, headers and body at once, a `Framing` computed before it would no longer match the
 * response. `http_date` stands apart and shares only a per-thread cache between its calls.
 */
#include "net/framing.h"

#include <ctime>
#include <string>

#include <fmt/format.h>

#include "net/headers.h"
#include "support/ascii.h"

namespace tarnwhisk::net {

bool is_framing_header(std::string_view name) {
  return support::equals_ignore_case(name, "content-length") || support::equals_ignore_case(name, "transfer-encoding");
}

void make_sendable(Response& response, bool upgrade_allowed) {
  if (response.checked) return;
  const bool upgrade = response.status == 101 && response.upgrade && upgrade_allowed;
  const bool status_ok = upgrade || (response.status >= 200 && response.status <= 999);
  if (status_ok && are_valid_headers(response.headers)) return;
  // The assignment drops the old body, upgrade handler and `on_client_gone` along with the
  // headers, so nothing of the refused response is left.
  response = Response{.status = 500};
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
    // `size` is the untruncated length, so `text` must have room for the whole date: "Sun, 06 Nov
    // 1994 08:49:37 GMT" takes 29 of the 32 bytes.
    size = fmt::format_to_n(text, sizeof text, "{}, {:02} {} {} {:02}:{:02}:{:02} GMT", kDays[parts.tm_wday],
                            parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min,
                            parts.tm_sec)
               .size;
  }
  // The view points into this thread's buffer, which a call in a later second overwrites, so copy
  // it before the task can suspend.
  return {text, size};
}

Framing frame(const Response& response, bool head_request) {
  const std::uint16_t status = response.status;
  if (status < 200 || status == 204) return {.has_body = false};
  const std::optional<std::string_view> bytes = whole_body(response);
  if (head_request || status == 304) {
    Framing framing{.has_body = false};
    for (const Header& header : response.headers) {
      if (support::equals_ignore_case(header.name, "content-length")) {
        framing.content_length = header.value;
        return framing;
      }
    }
    // HEAD announces what GET would send: a body of "hello" gives "5", a streamed one no length. A
    // 304 gets no computed length, as its usually empty body would announce "0" for a resource
    // that is not empty.
    if (status != 304 && bytes) framing.content_length = std::to_string(bytes->size());
    return framing;
  }
  if (bytes) return {.content_length = std::to_string(bytes->size())};
  return {};
}

}  // namespace tarnwhisk::net
