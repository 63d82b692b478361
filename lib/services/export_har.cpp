#include "services/export_har.h"

#include <array>
#include <chrono>
#include <ctime>
#include <utility>

#include "json/writer.h"
#include "services/list.h"
#include "support/base64.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"
#include "template/bytes_marker.h"

namespace tarnwhisk::services {
namespace {

struct Reason {
  std::uint16_t status;
  std::string_view text;
};

constexpr std::array<Reason, 19> kReasons{{
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {304, "Not Modified"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {409, "Conflict"},
    {422, "Unprocessable Entity"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
}};

std::string_view reason_of(std::uint16_t status) {
  for (const Reason& reason : kReasons) {
    if (reason.status == status) return reason.text;
  }
  return "Unknown";
}

constexpr std::string_view kPlaceholderOrigin = "https://mock.invalid";

// The text that names the mock's URLs: its first exact or prefix text, "/{source}/" of a leading regular expression,
// or the placeholder for a mock that takes every URL.
std::string url_text(const types::RequestMatcher& matcher) {
  for (const types::UrlPattern& pattern : matcher.url_patterns) {
    if (const auto* exact = pattern.as<types::UrlPattern::Exact>()) return exact->text;
    if (const auto* prefix = pattern.as<types::UrlPattern::Prefix>()) return prefix->text;
  }
  if (matcher.url_patterns.empty()) return std::string(kPlaceholderOrigin) + "/mock";
  if (const auto* regex = matcher.url_patterns.front().as<types::UrlPattern::Regex>()) {
    return "/" + regex->regex.source() + "/";
  }
  return "";
}

// HAR wants an absolute URL: a path, or a pattern's text, goes behind the placeholder origin. An absolute text keeps
// its origin as written; of the rest, the characters that no URL holds are escaped.
std::string request_url(const types::RequestMatcher& matcher) {
  const std::string text = url_text(matcher);
  std::string_view rest = text;
  std::string url;
  if (const auto split = types::UrlPattern::split_absolute_url(text)) {
    const std::string_view host = split->first;
    url = text.substr(0, static_cast<std::size_t>(host.data() - text.data()) + host.size());
    rest.remove_prefix(url.size());
  } else {
    url = kPlaceholderOrigin;
    if (!text.starts_with('/')) url += '/';
  }
  support::append_percent_encoded(url, rest, " \"<>\\^`{|}[]");
  return url;
}

std::string bytes_text(std::string_view bytes) {
  if (support::is_valid_utf8(bytes)) return std::string(bytes);
  return fmt::format("<binary data: {} bytes>", bytes.size());
}

std::string body_text(const types::BodySource& body) {
  using Source = types::BodySource;
  return std::visit(
      [](const auto& source) -> std::string {
        using Kind = std::decay_t<decltype(source)>;
        if constexpr (std::is_same_v<Kind, Source::Bytes> || std::is_same_v<Kind, Source::FileBytes>) {
          return bytes_text(source.bytes ? std::string_view(*source.bytes) : std::string_view());
        } else if constexpr (std::is_same_v<Kind, Source::FilePath>) {
          return fmt::format("<file: {}>", support::to_valid_utf8(source.path));
        } else if constexpr (std::is_same_v<Kind, Source::Template>) {
          // A recorded body that is not UTF-8 is kept as marked base64, which answers those bytes as they stand.
          if (const auto encoded = support::strip_prefix(source.text, templates::kBytesMarker)) {
            if (auto bytes = support::base64_decode(*encoded)) return bytes_text(*bytes);
          }
          return fmt::format("<template: {}>", source.text);
        } else {
          return "<handler function>";
        }
      },
      body.source);
}

// A float even when whole, so that it is written 250.0.
double milliseconds(const std::optional<std::chrono::nanoseconds>& delay) {
  if (!delay) return 0.0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*delay);
  const auto nanos = *delay - seconds;
  return (static_cast<double>(seconds.count()) + static_cast<double>(nanos.count()) / 1e9) * 1000.0;
}

}  // namespace

std::string rfc3339_now() {
  const auto now = std::chrono::system_clock::now();
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const std::int64_t nanos = (since - seconds).count();
  const std::time_t whole = seconds.count();
  std::tm parts{};
  gmtime_r(&whole, &parts);
  std::string fraction;
  if (nanos % 1'000'000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:03}", nanos / 1'000'000);
  } else if (nanos % 1000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:06}", nanos / 1000);
  } else if (nanos != 0) {
    fraction = fmt::format(".{:09}", nanos);
  }
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", parts.tm_year + 1900, parts.tm_mon + 1,
                     parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, fraction);
}

json::Value har_entry(const types::MockDefinition& mock, std::string started) {
  const double delay = milliseconds(mock.response.delay);
  const std::string method =
      mock.matcher.methods.empty() ? std::string("GET") : std::string(mock.matcher.methods.front().name());
  json::Array headers;
  for (const auto& [name, value] : mock.response.headers)
    headers.push_back(json::Object{{"name", name}, {"value", value}});
  const std::string text = body_text(mock.response.body);
  return json::Object{
      {"startedDateTime", std::move(started)},
      {"time", delay},
      {"request",
       json::Object{
           {"method", method},
           {"url", request_url(mock.matcher)},
           {"httpVersion", "HTTP/1.1"},
           {"cookies", json::Array()},
           {"headers", json::Array()},
           {"queryString", json::Array()},
           {"headersSize", -1},
           {"bodySize", 0},
           {"comment", fmt::format("Mock ID: {}", mock.id)},
       }},
      {"response",
       json::Object{
           {"status", mock.response.status},
           {"statusText", reason_of(mock.response.status)},
           {"httpVersion", "HTTP/1.1"},
           {"cookies", json::Array()},
           {"headers", std::move(headers)},
           {"content", json::Object{{"size", text.size()}, {"mimeType", "application/json"}, {"text", text}}},
           {"redirectURL", ""},
           {"headersSize", -1},
           {"bodySize", 0},
           {"comment", fmt::format("Priority: {}", mock.priority)},
       }},
      {"cache", json::Object()},
      {"timings", json::Object{{"send", 0.0}, {"wait", delay}, {"receive", 0.0}}},
      {"comment", fmt::format("Mock: {} (enabled: {})", mock.id, mock.enabled)},
  };
}

runtime::Task<Result<HarExport>> export_har(std::optional<std::string> mocks_dir, std::optional<std::string> filter) {
  auto registry = co_await load_project(std::move(mocks_dir));
  if (!registry) co_return Failure(std::move(registry).error());
  json::Array entries;
  for (const engine::SharedMock& mock : registry->get_all_mocks()) {
    if (filter && !mock->id.view().contains(*filter)) continue;
    entries.push_back(har_entry(*mock, rfc3339_now()));
  }
  const std::size_t count = entries.size();
  const json::Value document = json::Object{{
      "log",
      json::Object{
          {"version", "1.2"},
          {"creator",
           json::Object{
               {"name", "tarnwhisk"}, {"version", "0.11.0"}, {"comment", "Exported from tarnwhisk mock definitions"}}},
          {"entries", std::move(entries)},
          {"comment", "Static snapshot of mock responses. Templates/dynamic features not preserved."},
      },
  }};
  co_return HarExport{.content = json::to_pretty_string(document), .mocks_exported = count};
}

}  // namespace tarnwhisk::services
