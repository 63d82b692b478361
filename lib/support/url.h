// Absolute URLs, read and normalised as the WHATWG URL Standard tells, and so as browsers and Node do; and the
// stricter reading of an authority as RFC 3986 writes it, for text that must stand as it is written.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::support {

// Every part is in its percent-encoded form.
struct Url {
  std::string scheme;  // Lower case, without the colon.
  std::string username;
  std::string password;
  std::optional<std::string> host;    // IPv6 in brackets. Never absent for http, https, ws and wss.
  std::optional<std::uint16_t> port;  // Absent when it is the scheme's default.
  std::string path;
  std::optional<std::string> query;     // Without the "?".
  std::optional<std::string> fragment;  // Without the "#".

  // Fails with a short reason: "relative URL without a base", "empty host", "invalid port number" and the like.
  static Result<Url> parse(std::string_view text);

  std::optional<std::uint16_t> port_or_default() const;

  // The host, and ":" and the port when there is one: the value of a Host header.
  std::string authority() const;

  // The path, and "?" and the query when there is one: the target of a request.
  std::string target() const;

  std::string to_string() const;
};

// Whether `text` is a scheme: a letter, then letters, digits, "+", "-" and ".".
bool is_url_scheme(std::string_view text);

// Checks `text` as the authority of a URI as RFC 3986 writes it, and as a request names its host: user information
// and "@", a host or an address in brackets, and ":" and a port of at most 65535, the first and last optional. Unlike
// `Url::parse` it reads the text as it stands: nothing is decoded, mapped or cut, and an IPv6 address takes no zone
// id. Fails with "invalid user information", "invalid authority", "invalid IPv6 address" or "invalid port".
Result<> check_authority(std::string_view text);

}  // namespace tarnwhisk::support
