// `matchWsConnections`: which WebSocket mocks a connection to a URL would reach, and with which parameters. Probes
// the matcher with the handshake that the URL alone gives; opens nothing, counts nothing, uses up no once mock.

#include <algorithm>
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
#include "support/url.h"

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

Result<Probe> parse_probe(std::string_view url) {
  if (url.empty()) return fail("empty URL");
  if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return fail("invalid character in URL");
  }
  Probe probe;
  std::string_view rest = url;
  if (const std::size_t separator = url.find("://"); separator != std::string_view::npos && url.front() != '/') {
    const std::string_view scheme = url.substr(0, separator);
    if (!support::is_url_scheme(scheme)) return fail("invalid scheme");
    const std::string lowered = support::to_ascii_lower(scheme);
    if (lowered == "ws" || lowered == "wss") probe.scheme = lowered;
    rest = url.substr(separator + 3);
    const std::size_t end = std::min(rest.find_first_of("/?"), rest.size());
    probe.host = std::string(rest.substr(0, end));
    if (probe.host.empty()) return fail("invalid authority");
    TRY(support::check_authority(probe.host));
    rest.remove_prefix(end);
    if (rest.empty() || rest.front() == '?') probe.path = "/";
  } else if (url.front() != '/') {
    TRY(support::check_authority(url));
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
