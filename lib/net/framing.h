// What the server makes of a handler's response before it goes out, the same over HTTP/1.1 and HTTP/2.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http.h"

namespace tarnwhisk::net {

// The handler's headers that the server replaces with its own framing.
bool is_framing_header(std::string_view name);

// Replaces a response that cannot be sent as it stands with a bare 500: a status outside 200 to 999 (101 only with
// an upgrade that the connection allows), or a header name or value that HTTP does not allow. A `checked` response
// is taken as it is.
void make_sendable(Response& response, bool upgrade_allowed);

struct Framing {
  // False for HEAD requests and for 1xx, 204 and 304 answers.
  bool has_body = true;
  // The content-length to send, if any: the body's size, or for HEAD and 304 what the handler gave.
  std::optional<std::string> content_length;
};

Framing frame(const Response& response, bool head_request);

// The value of a `date` header for now, cached for the second on each thread: for the answers that carry no date of
// their own.
std::string_view http_date();

}  // namespace tarnwhisk::net
