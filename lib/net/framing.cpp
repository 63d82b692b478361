#include "net/framing.h"

#include <string>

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
  response = Response{.status = 500};
}

Framing frame(const Response& response, bool head_request) {
  const std::uint16_t status = response.status;
  if (status < 200 || status == 204) return {.has_body = false};
  const auto* bytes = std::get_if<std::string>(&response.body);
  if (head_request || status == 304) {
    Framing framing{.has_body = false};
    for (const Header& header : response.headers) {
      if (support::equals_ignore_case(header.name, "content-length")) {
        framing.content_length = header.value;
        return framing;
      }
    }
    if (status != 304 && bytes) framing.content_length = std::to_string(bytes->size());
    return framing;
  }
  if (bytes) return {.content_length = std::to_string(bytes->size())};
  return {};
}

}  // namespace tarnwhisk::net
