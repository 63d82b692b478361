#include "engine/mock_answer.h"

#include <algorithm>
#include <string>
#include <utility>

#include "net/headers.h"
#include "support/ascii.h"

namespace tarnwhisk::engine {

namespace {

// Fixed bodies from this size on are shared by the answers that send them, not copied into each.
constexpr std::size_t kSharedBody = 4096;

// Appends `name: value`, one header per non-empty line of a generated `set-cookie`. False for a header that HTTP
// does not allow.
bool append_header(net::Headers& headers, std::string_view name, std::string_view value, bool split_cookies) {
  std::string lowered = support::to_ascii_lower(name);
  if (!net::is_token(lowered)) return false;
  if (split_cookies && lowered == "set-cookie" && value.find('\n') != std::string_view::npos) {
    std::size_t start = 0;
    while (start <= value.size()) {
      const std::size_t end = std::min(value.find('\n', start), value.size());
      const std::string_view piece = value.substr(start, end - start);
      if (!piece.empty()) {
        if (!net::is_header_value(piece)) return false;
        headers.push_back({lowered, net::outgoing_header_value(piece)});
      }
      start = end + 1;
    }
    return true;
  }
  if (!net::is_header_value(value)) return false;
  headers.push_back({std::move(lowered), net::outgoing_header_value(value)});
  return true;
}

const types::SharedBytes* fixed_bytes(const types::BodySource& body) {
  if (const auto* bytes = std::get_if<types::BodySource::Bytes>(&body.source)) return &bytes->bytes;
  if (const auto* bytes = std::get_if<types::BodySource::FileBytes>(&body.source)) return &bytes->bytes;
  return nullptr;
}

}  // namespace

std::optional<net::Response> mock_answer(const types::MockDefinition& mock, types::DynamicResponse generated) {
  net::Response response;
  response.status = generated.status != 0 ? generated.status : mock.response.status;
  // A 1xx cannot end an exchange, and the server frames nothing beyond 999.
  if (response.status < 200 || response.status > 999) return std::nullopt;
  response.headers.reserve(mock.response.headers.size() + (generated.headers ? generated.headers->size() : 0) + 1);
  for (const auto& [name, value] : mock.response.headers) {
    if (!append_header(response.headers, name, value, false)) return std::nullopt;
  }
  if (generated.headers) {
    for (const auto& [name, value] : *generated.headers) {
      if (!append_header(response.headers, name, value, true)) return std::nullopt;
    }
  }
  if (!append_header(response.headers, "x-mock-id", mock.id.view(), false)) return std::nullopt;
  response.body = std::move(generated.body);
  // Every header and the status were checked here, as the server would check them again.
  response.checked = true;
  return response;
}

net::Response FixedAnswer::response() const {
  net::Response response;
  response.status = status;
  response.headers = headers;
  // A small body is copied: that costs less than a reference count that the answers of every worker would share.
  if (body->size() < kSharedBody) {
    response.body = *body;
  } else {
    response.body = body;
  }
  response.checked = true;
  return response;
}

std::shared_ptr<const FixedAnswer> fixed_answer_of(const types::MockDefinition& mock) {
  const types::SharedBytes* bytes = fixed_bytes(mock.response.body);
  if (!bytes || mock.response.delay || mock.streaming) return nullptr;
  types::SharedBytes body = *bytes ? *bytes : types::make_bytes({});
  std::optional<net::Response> answer = mock_answer(mock, {.body = body});
  if (!answer) return nullptr;
  return std::make_shared<const FixedAnswer>(
      FixedAnswer{.status = answer->status, .headers = std::move(answer->headers), .body = std::move(body)});
}

}  // namespace tarnwhisk::engine
