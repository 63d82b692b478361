/*
 * Small helpers over the message types, most of them returning views that borrow from their
 * argument and are valid only while it lives unchanged.
 */
#include "net/http.h"

#include "net/upgraded_stream.h"
#include "support/url.h"

namespace tarnwhisk::net {

std::optional<std::string_view> find_header(const Headers& headers, std::string_view name) {
  for (const Header& header : headers) {
    // Compares exactly, so a name stored or asked for with capitals is not found.
    if (header.name == name) return header.value;
  }
  return std::nullopt;
}

std::optional<std::string_view> absolute_form_authority(std::string_view target) {
  // The origin form, which nearly every request has, is told at once.
  if (target.starts_with('/')) return std::nullopt;
  const std::size_t separator = target.find("://");
  if (separator == std::string_view::npos || !support::is_url_scheme(target.substr(0, separator))) return std::nullopt;
  const std::string_view rest = target.substr(separator + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

std::optional<std::string_view> whole_body(const Response& response) {
  if (const auto* bytes = std::get_if<std::string>(&response.body)) return *bytes;
  if (const auto* shared = std::get_if<SharedBody>(&response.body)) {
    // A null pointer yields an empty view rather than `nullopt`, which would mark the body as
    // streamed.
    return *shared ? std::string_view(**shared) : std::string_view();
  }
  return std::nullopt;
}

Response text_response(std::uint16_t status, std::string text) {
  Response response;
  response.status = status;
  response.headers.push_back({"content-type", "text/plain; charset=utf-8"});
  response.body = std::move(text);
  return response;
}

}  // namespace tarnwhisk::net

void std::default_delete<tarnwhisk::net::UpgradedStream>::operator()(
    tarnwhisk::net::UpgradedStream* stream) const noexcept {
  delete stream;
}
