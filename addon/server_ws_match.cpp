// `matchWsConnections`: which WebSocket mocks a connection to a URL would reach, and with which parameters. Probes
// the matcher with the handshake that the URL alone gives; opens nothing, counts nothing, uses up no once mock.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "addon/function.h"
#include "addon/record.h"
#include "addon/request_info.h"
#include "addon/server.h"
#include "support/ascii.h"
#include "support/url_host.h"

namespace tarnwhisk::addon {

namespace {

struct WsConnectionMatch {
  std::string mockId;
  PathParams params;
};

}  // namespace

template <>
struct RecordFields<WsConnectionMatch> {
  static constexpr std::string_view name = "WsConnectionMatch";
  static constexpr auto fields =
      std::tuple(field("mockId", &WsConnectionMatch::mockId), field("params", &WsConnectionMatch::params));
};

namespace {

// A request target as a handshake would name it: an absolute URI, a path with an optional query, or an authority.
struct Probe {
  std::optional<std::string> scheme;
  std::string host;
  std::string path;
  std::optional<std::string> query;
};

bool is_scheme(std::string_view text) {
  return !text.empty() && support::is_ascii_alpha(text.front()) && std::ranges::all_of(text, [](char c) {
    return support::is_ascii_alnum(c) || c == '+' || c == '-' || c == '.';
  });
}

bool is_plain(char c) { return support::is_ascii_alnum(c) || std::string_view("-._~!$&'()*+,;=").contains(c); }

// Plain characters, `also` and percent escapes of two hex digits.
bool is_escaped_text(std::string_view text, std::string_view also) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%') {
      if (at + 2 >= text.size() || !support::is_ascii_hex(text[at + 1]) || !support::is_ascii_hex(text[at + 2])) {
        return false;
      }
      at += 2;
    } else if (!is_plain(text[at]) && !also.contains(text[at])) {
      return false;
    }
  }
  return true;
}

// An IPv6 address, or a future form of address ("v", a hex version, ".", then text), in brackets.
bool is_ip_literal(std::string_view bracketed) {
  const std::string_view inner = bracketed.substr(1, bracketed.size() - 2);
  if (inner.starts_with('v') || inner.starts_with('V')) {
    const std::size_t dot = inner.find('.');
    return dot != std::string_view::npos && dot > 1 && dot + 1 < inner.size() &&
           std::ranges::all_of(inner.substr(1, dot - 1), support::is_ascii_hex) &&
           std::ranges::all_of(inner.substr(dot + 1), [](char c) { return is_plain(c) || c == ':'; });
  }
  return support::parse_host(bracketed).has_value();
}

// An authority as RFC 3986 writes it: user information and "@", a host, and ":" and a port, the first and last
// optional.
Result<void> check_authority(std::string_view text) {
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    if (!is_escaped_text(text.substr(0, at), ":")) return fail("invalid user information");
    text.remove_prefix(at + 1);
  }
  std::string_view host = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return fail("invalid authority");
    host = text.substr(0, close + 1);
    const std::string_view after = text.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return fail("invalid authority");
    if (!after.empty()) port = after.substr(1);
    if (!is_ip_literal(host)) return fail("invalid IPv6 address");
  } else {
    if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (!is_escaped_text(host, "")) return fail("invalid authority");
  }
  if (port) {
    std::uint32_t number = 0;
    for (const char c : *port) {
      if (!support::is_ascii_digit(c)) return fail("invalid port");
      number = number * 10 + static_cast<std::uint32_t>(c - '0');
      if (number > 65535) return fail("invalid port");
    }
  }
  return {};
}

Result<Probe> parse_probe(std::string_view url) {
  if (url.empty()) return fail("empty URL");
  if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return fail("invalid character in URL");
  }
  Probe probe;
  std::string_view rest = url;
  if (const std::size_t separator = url.find("://"); separator != std::string_view::npos && url.front() != '/') {
    const std::string_view scheme = url.substr(0, separator);
    if (!is_scheme(scheme)) return fail("invalid scheme");
    const std::string lowered = support::to_ascii_lower(scheme);
    if (lowered == "ws" || lowered == "wss") probe.scheme = lowered;
    rest = url.substr(separator + 3);
    const std::size_t end = std::min(rest.find_first_of("/?"), rest.size());
    probe.host = std::string(rest.substr(0, end));
    if (probe.host.empty()) return fail("invalid authority");
    TRY(check_authority(probe.host));
    rest.remove_prefix(end);
    if (rest.empty() || rest.front() == '?') probe.path = "/";
  } else if (url.front() != '/') {
    TRY(check_authority(url));
    probe.host = std::string(url);
    return probe;
  }
  const std::size_t question = rest.find('?');
  probe.path += std::string(rest.substr(0, question));
  if (question != std::string_view::npos) probe.query = std::string(rest.substr(question + 1));
  return probe;
}

JsResult<std::vector<WsConnectionMatch>> match_ws_connections(Server& server, const std::string& url) {
  Result<Probe> probe = parse_probe(url);
  if (!probe) return JsFail(JsFailure{fmt::format("Invalid WebSocket URL: {}", probe.error().text())});
  types::HeaderMap headers;
  headers.add("host", probe->host);
  headers.add("upgrade", "websocket");
  headers.add("connection", "Upgrade");
  std::vector<WsConnectionMatch> found;
  for (engine::MockMatch& match : server.matcher.find_ws_matches(probe->path, probe->query, headers, probe->scheme)) {
    found.push_back({match.mock->id.str(), {types::path_params(match.captures)}});
  }
  return found;
}

const Registration entry = js_method<&match_ws_connections>("matchWsConnections");

}  // namespace

}  // namespace tarnwhisk::addon
