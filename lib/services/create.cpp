#include "services/create.h"

#include <algorithm>

#include "json/reader.h"
#include "json/writer.h"
#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"
#include "yaml/writer.h"

namespace tarnwhisk::services {
namespace {

constexpr std::string_view kDefaultBody = R"({"message": "Mock response"})";

constexpr std::string_view kListTemplate = R"({
  "data": [
    {% for i in range(end=5) %}
    {
      "id": "{{ fake_uuid() }}",
      "name": "{{ fake_name() }}",
      "email": "{{ fake_email() }}",
      "createdAt": "{{ fake_timestamp() }}"
    }{% if not loop.last %},{% endif %}
    {% endfor %}
  ],
  "total": 5
})";

constexpr std::string_view kCreatedTemplate = R"({
  "id": "{{ fake_uuid() }}",
  "createdAt": "{{ now() }}",
  "message": "Created successfully"
})";

constexpr std::string_view kRecordTemplate = R"({
  "id": "{{ fake_uuid() }}",
  "name": "{{ fake_name() }}",
  "email": "{{ fake_email() }}",
  "createdAt": "{{ fake_timestamp() }}"
})";

constexpr std::string_view kWsSection = R"({"on_connect": [{"send": "welcome"}],
 "on_message": [{"match": {"exact": "ping"}, "actions": [{"send": "pong"}]},
                {"match": {"any": true}, "actions": ["echo"]}]})";

constexpr std::string_view kSseSection = R"({"retry": 3000,
 "events": [{"data": "hello"},
            {"delay": "1s", "event": "tick", "id": "1", "data": {"count": 1}},
            {"delay": "1s", "event": "done", "data": "bye"}]})";

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), support::ascii_lower);
  return lower;
}

bool is_list_url(std::string_view url) {
  return (url.ends_with('s') && !url.contains("/:")) || url.contains("/list") || url.contains("/search");
}

std::string_view body_text(const CreateInput& input) {
  if (input.body) return *input.body;
  if (!input.template_body) return kDefaultBody;
  const std::string method = ascii_lower(input.method);
  if (is_list_url(input.url) && method == "get") return kListTemplate;
  if (method == "post") return kCreatedTemplate;
  return kRecordTemplate;
}

json::Value section(std::string_view text) { return json::parse(text).value(); }

}  // namespace

Result<MockKind> mock_kind_from(std::string_view text) {
  const std::string lower = ascii_lower(text);
  if (lower == "http") return MockKind::Http;
  if (lower == "ws" || lower == "websocket") return MockKind::Ws;
  if (lower == "sse") return MockKind::Sse;
  return fail("Unknown mock kind '{}': expected http, ws, or sse", lower);
}

std::string derived_mock_id(const CreateInput& input) {
  const std::string prefix = input.kind == MockKind::Http ? support::to_lower(input.method)
                             : input.kind == MockKind::Ws ? "ws"
                                                          : "sse";
  std::string path(support::trim_start(input.url, "/"));
  path = support::replace_all(support::replace_all(path, "/", "-"), ":", "");
  return fmt::format("{}-{}", prefix, support::to_lower(path));
}

Result<CreateResult> create(const CreateInput& input) {
  // The status is what the file will say, and a file with another would not load.
  if (input.kind == MockKind::Http && (input.status < 100 || input.status > 999)) {
    return fail("Invalid status code {}: invalid status code", input.status);
  }
  CreateResult result{.mock_id = input.id.value_or(derived_mock_id(input))};
  json::Object mock;
  mock["id"] = result.mock_id;
  mock["priority"] = input.priority;
  mock["enabled"] = true;
  json::Object match;
  match["method"] = input.kind == MockKind::Http ? support::to_upper(input.method) : std::string("GET");
  match["url"] = input.url;
  mock["match"] = std::move(match);
  switch (input.kind) {
    case MockKind::Http: {
      json::Object response;
      response["status"] = input.status;
      response["headers"] = json::Object{{"content-type", "application/json"}};
      response[input.template_body ? "template" : "body"] = body_text(input);
      mock["response"] = std::move(response);
      break;
    }
    case MockKind::Ws: mock["ws"] = section(kWsSection); break;
    case MockKind::Sse: mock["sse"] = section(kSseSection); break;
  }
  json::Object document;
  document["mocks"] = json::Array{json::Value(std::move(mock))};
  document["name"] = input.collection.value_or(result.mock_id);
  document["enabled"] = true;
  const json::Value value(std::move(document));
  result.content = input.format == "json" ? json::to_pretty_string(value) : yaml::to_yaml(value);
  return result;
}

}  // namespace tarnwhisk::services
