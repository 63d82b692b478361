#include "config/har_loader.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "config/duration.h"
#include "config/har_sequences.h"
#include "config/request_body_discrimination.h"
#include "json/reader.h"
#include "support/ascii.h"
#include "support/base64.h"
#include "support/percent.h"
#include "support/regex.h"
#include "support/text.h"
#include "support/unicode.h"
#include "support/url.h"
#include "template/bytes_marker.h"

namespace tarnwhisk::config {
namespace {

constexpr std::array<std::string_view, 34> kStaticExtensions{
    "js",  "gz",   "br",   "mjs",  "cjs",  "css",  "map",  "png",   "jpg",      "gif",        "svg", "ico",
    "bmp", "ttf",  "otf",  "eot",  "mp3",  "mp4",  "ogg",  "wav",   "avi",      "pdf",        "zip", "tar",
    "xml", "jpeg", "webp", "avif", "woff", "webm", "json", "woff2", "manifest", "webmanifest"};

constexpr std::array<std::string_view, 6> kSensitiveHeaders{
    "cookie", "set-cookie", "authorization", "proxy-authorization", "x-auth-token", "x-csrf-token"};

constexpr std::array<std::string_view, 14> kBrowserHeaders{"origin",           "referer",
                                                           "user-agent",       "connection",
                                                           "cache-control",    "accept-language",
                                                           "accept-encoding",  "sec-ch-ua",
                                                           "sec-ch-ua-mobile", "sec-ch-ua-platform",
                                                           "sec-fetch-site",   "sec-fetch-mode",
                                                           "sec-fetch-dest",   "upgrade-insecure-requests"};

constexpr std::array<std::string_view, 11> kInfrastructureHeaders{"age",
                                                                  "via",
                                                                  "nel",
                                                                  "date",
                                                                  "server",
                                                                  "alt-svc",
                                                                  "x-cache",
                                                                  "expect-ct",
                                                                  "report-to",
                                                                  "server-timing",
                                                                  "strict-transport-security"};

constexpr std::array<std::string_view, 4> kInfrastructurePrefixes{"x-envoy-", "x-amz-", "x-cdn-", "x-forwarded-"};

// The recorded transfer, not the body: the body a mock holds is already decoded and whole.
constexpr std::array<std::string_view, 3> kTransferHeaders{"content-encoding", "content-length", "transfer-encoding"};

constexpr std::array<std::string_view, 7> kSensitiveQueryNames{"token",  "apikey",   "api_key",   "access_token",
                                                               "secret", "password", "session_id"};

bool is_static_asset(std::string_view url) {
  url = url.substr(0, url.find('?'));
  url = url.substr(0, url.find('#'));
  const std::string_view segment = url.substr(url.rfind('/') + 1);
  const std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos) return false;
  return support::is_one_of(support::to_ascii_lower(segment.substr(dot + 1)), kStaticExtensions);
}

// A value that the match section would read as a criterion ("?", "!", "~…") matches itself literally instead.
std::string literal_query_value(std::string value) {
  if (value != "?" && value != "!" && !value.starts_with('~')) return value;
  return "~^" + support::regex_escape(value) + "$";
}

// The query pieces decoded one by one; none when a piece has no "=" or does not decode to UTF-8.
std::optional<support::SortedMap<std::string>> decode_query_map(std::string_view query) {
  support::SortedMap<std::string> map;
  for (std::string_view piece : support::split(query, "&")) {
    if (piece.empty()) continue;
    const auto halves = support::split_once(piece, "=");
    if (!halves) return std::nullopt;
    std::string name = support::percent_decode(halves->first);
    std::string value = support::percent_decode(halves->second);
    if (!support::is_valid_utf8(name) || !support::is_valid_utf8(value)) return std::nullopt;
    map.insert_or_assign(std::move(name), literal_query_value(std::move(value)));
  }
  return map;
}

// The recorded body as a response: text as it stands, base64 decoded. Bytes that are not UTF-8 stay base64 behind the
// marker of a template that renders bytes, which the response generator decodes when it answers.
void set_recorded_body(StructuredResponse& response, const std::optional<HarContent>& content) {
  std::string text = content && content->text ? *content->text : std::string();
  if (content && content->encoding == "base64") {
    if (auto bytes = support::base64_decode(support::trim(text))) {
      if (support::is_valid_utf8(*bytes)) {
        response.body = *std::move(bytes);
      } else {
        response.template_text = std::string(templates::kBytesMarker).append(support::trim(text));
      }
      return;
    }
  }
  response.body = std::move(text);
}

// The bytes a body file holds.
std::string body_bytes(const StructuredResponse& response) {
  if (response.body) return *response.body;
  const std::string_view encoded = std::string_view(*response.template_text).substr(templates::kBytesMarker.size());
  return support::base64_decode(encoded).value_or(std::string(encoded));
}

}  // namespace

std::string UrlMatch::into_request_line() && {
  if (!query) return std::move(path);
  return path + "?" + *query;
}

std::pair<std::string, std::optional<std::string>> split_request_line(std::string_view url) {
  url = url.substr(0, url.find('#'));
  const std::size_t question = url.find('?');
  if (question == std::string_view::npos) return {std::string(url), std::nullopt};
  return {std::string(url.substr(0, question)), std::string(url.substr(question + 1))};
}

bool is_sensitive_pair(std::string_view pair) {
  if (pair.empty()) return false;
  const std::string name = support::form_decode(pair.substr(0, pair.find('=')));
  return support::is_one_of(support::to_ascii_lower(name), kSensitiveQueryNames);
}

bool should_use_file_body(std::uint64_t size, std::optional<std::string_view> mime_type, std::uint64_t limit) {
  if (size > limit) return true;
  if (!mime_type) return false;
  const std::string mime = support::to_ascii_lower(*mime_type);
  static constexpr std::array<std::string_view, 4> kMediaPrefixes{"image/", "video/", "audio/", "font/"};
  static constexpr std::array<std::string_view, 5> kFileTypes{"application/pdf", "application/zip",
                                                              "application/octet-stream", "text/html", "text/css"};
  return support::starts_with_any(mime, kMediaPrefixes) || support::contains_any(mime, kFileTypes);
}

std::optional<GraphQLMatchConfig> graphql_matcher(const HarEntry& entry) {
  if (!entry.request.post_data || !entry.request.post_data->text) return std::nullopt;
  const auto body = json::parse(*entry.request.post_data->text);
  if (!body || !body->is_object()) return std::nullopt;
  if (!json::as_string(json::find(*body, "query"))) return std::nullopt;
  const auto operation = json::as_string(json::find(*body, "operationName"));
  if (!operation || operation->empty()) return std::nullopt;
  support::SortedMap<json::Value> variables;
  if (const json::Object* given = json::as_object(json::find(*body, "variables"))) {
    for (const auto& member : *given) {
      const json::Value& value = member.value();
      if (value.is_bool() || value.is_number() || value.is_string()) variables.insert_or_assign(member.key(), value);
    }
  }
  if (variables.empty()) return GraphQLMatchConfig{.form = std::string(*operation)};
  return GraphQLMatchConfig{
      .form = GraphQLStructuredConfig{.operation = std::string(*operation), .variables = std::move(variables)}};
}

bool HarLoader::should_skip_entry(const HarEntry& entry) const {
  const double status = entry.response.status;
  if (exclude_preflight && entry.request.method == "OPTIONS") return true;
  if (!(status >= 100 && status <= 599) || status != std::trunc(status)) return true;
  if (exclude_redirects && status >= 300 && status <= 399) return true;
  return exclude_static_assets && is_static_asset(entry.request.url);
}

bool HarLoader::should_strip_header(std::string_view name) const {
  const std::string lower = support::to_ascii_lower(name);
  if (lower.starts_with(':') || support::is_one_of(lower, kTransferHeaders)) return true;
  if (strip_sensitive_headers && support::is_one_of(lower, kSensitiveHeaders)) return true;
  if (strip_browser_headers && support::is_one_of(lower, kBrowserHeaders)) return true;
  if (!strip_infrastructure_headers) return false;
  if (support::is_one_of(lower, kInfrastructureHeaders) || support::starts_with_any(lower, kInfrastructurePrefixes)) {
    return true;
  }
  return extra_header_filter && (*extra_header_filter)(lower);
}

std::string HarLoader::filter_query_string(std::string_view query) const {
  std::vector<std::string_view> kept;
  for (std::string_view piece : support::split(query, "&")) {
    if (!is_sensitive_pair(piece)) kept.push_back(piece);
  }
  return support::join(kept, "&");
}

std::optional<UrlMatch> HarLoader::url_match(std::string_view url) const {
  UrlMatch match;
  auto parsed = support::Url::parse(url);
  if (parsed && parsed->host) {
    if (domain_filter && !domain_filter->is_allowed(*parsed->host)) return std::nullopt;
    if (normalize_urls) {
      match.path = std::move(parsed->path);
      match.query = std::move(parsed->query);
    } else {
      std::tie(match.path, match.query) = split_request_line(url);
    }
  } else {
    std::tie(match.path, match.query) = split_request_line(url);
  }
  if (!match.query) return match;

  const std::string query = *std::move(match.query);
  match.query.reset();
  const bool sensitive = strip_sensitive_query && std::ranges::any_of(support::split(query, "&"), is_sensitive_pair);
  const std::string filtered = sensitive ? filter_query_string(query) : query;
  if (filtered == query) {
    if (!query.empty()) match.query = query;
    return match;
  }
  if (auto map = decode_query_map(filtered)) {
    match.query_map = *std::move(map);
  } else if (!filtered.empty()) {
    match.query = filtered;
  }
  return match;
}

Result<std::vector<MockConfig>> HarLoader::convert_har_to_mocks(const HarDocument& document) const {
  if (document.version_1_3) return fail("Unsupported HAR version");
  if (output_dir) {
    if (auto made = support::create_directories(*output_dir / "bodies"); !made) {
      return fail("{}: {}", "Failed to create bodies directory", made.error().text());
    }
  }
  std::vector<MockConfig> mocks;
  std::vector<std::optional<std::string>> request_bodies;
  for (std::size_t index = 0; index < document.log.entries.size(); ++index) {
    const HarEntry& entry = document.log.entries[index];
    if (should_skip_entry(entry)) continue;
    std::string id = fmt::format("har-entry-{}", index + 1);
    if (entry.request.url.starts_with("ws://") || entry.request.url.starts_with("wss://")) continue;
    std::optional<UrlMatch> url = url_match(entry.request.url);
    if (!url) continue;

    MockConfig mock;
    mock.priority = url->query || !url->query_map.empty() ? 200 : 100;
    MatchConfig match{.methods = {entry.request.method}, .query = std::move(url->query_map)};
    match.urls.push_back("exact:" + std::move(*url).into_request_line());
    match.graphql = graphql_matcher(entry);

    StructuredResponse response{.status = static_cast<std::uint16_t>(entry.response.status)};
    for (const HarHeader& header : entry.response.headers.value_or(std::vector<HarHeader>{})) {
      if (!header.name || should_strip_header(*header.name)) continue;
      response.headers.insert_or_assign(*header.name, header.value.value_or(""));
    }
    set_recorded_body(response, entry.response.content);
    if (output_dir) {
      const std::string bytes = body_bytes(response);
      const auto& content = entry.response.content;
      const std::optional<std::string_view> mime =
          content && content->mime_type ? std::optional<std::string_view>(*content->mime_type) : std::nullopt;
      if (should_use_file_body(bytes.size(), mime, max_inline_body)) {
        std::string name = fmt::format("bodies/{}.body", id);
        const support::Path full = *output_dir / name;
        if (auto written = support::write_file(full, bytes); !written) {
          return fail("{}: {}", fmt::format("Failed to write body file: {}", full.native()), written.error().text());
        }
        response.body.reset();
        response.template_text.reset();
        response.file = std::move(name);
      }
    }
    if (const std::uint64_t delay = delay_milliseconds(entry.time.value_or(0.0)); keep_timing && delay != 0) {
      mock.delay = fmt::format("{}ms", delay);
    }
    mock.id = types::SharedText(std::move(id));
    mock.match = std::move(match);
    mock.response = ResponseConfig{.form = std::move(response)};
    mocks.push_back(std::move(mock));
    request_bodies.push_back(entry.request.post_data ? entry.request.post_data->text : std::nullopt);
  }
  discriminate_by_request_body(mocks, request_bodies);
  if (sequence_repeated) sequence_repeated_requests(mocks);
  return mocks;
}

Result<std::vector<MockConfig>> HarLoader::load_from_file(const support::Path& path) const {
  const std::string text = TRY(support::read_text_file(path));
  const HarDocument document = TRY(parse_har(text));
  std::vector<MockConfig> mocks = TRY(convert_har_to_mocks(document));
  std::vector<MockConfig> sockets = TRY(convert_websocket_entries(text));
  std::ranges::move(sockets, std::back_inserter(mocks));
  return mocks;
}

}  // namespace tarnwhisk::config
