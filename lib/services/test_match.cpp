#include "services/test_match.h"

#include "engine/mock_loading.h"
#include "engine/mock_matcher.h"
#include "engine/response_generation.h"
#include "net/headers.h"
#include "services/list.h"
#include "support/ascii.h"
#include "support/base64.h"
#include "support/unicode.h"
#include "types/http.h"

namespace tarnwhisk::services {
namespace {

Result<types::HeaderMap> request_headers(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::pair<std::string, std::string_view>> kept;
  for (const auto& [name, value] : pairs) {
    std::string lower = TRY(types::parse_header_name(name));
    if (!net::is_header_value(value)) return fail("failed to parse header value");
    const auto same = std::ranges::find(kept, lower, &std::pair<std::string, std::string_view>::first);
    if (same != kept.end()) {
      same->second = value;
    } else {
      kept.emplace_back(std::move(lower), value);
    }
  }
  types::HeaderMap headers;
  for (const auto& [name, value] : kept) headers.add(name, value);
  return headers;
}

runtime::Task<Result<engine::MockRegistry>> load(const TestMatchInput& input) {
  if (!input.mock_file) co_return co_await load_project(input.mocks_dir);
  engine::MockRegistry registry;
  auto loaded = co_await engine::load_collection_file(registry, support::Path(*input.mock_file));
  if (!loaded) co_return Failure(std::move(loaded).error());
  co_return registry;
}

json::Value captures_of(const types::Captures& captures) {
  json::Object object;
  for (const auto& [name, text] : captures) object[name] = text;
  return object;
}

json::Value rendered(const types::MockDefinition& mock, const types::DynamicResponse& answer) {
  json::Object headers;
  for (const auto& [name, value] : mock.response.headers) headers[name] = value;
  if (answer.headers) {
    // A generated header replaces a configured one whatever the case of its name, as the server sends it.
    for (const auto& [name, value] : *answer.headers) {
      for (auto at = headers.begin(); at != headers.end();) {
        at = support::equals_ignore_case(at->key(), name) ? headers.erase(at) : std::next(at);
      }
      headers[name] = value;
    }
  }
  const std::string_view bytes = answer.body ? std::string_view(*answer.body) : std::string_view();
  constexpr std::string_view kBinary = "<binary>";
  const std::string_view body = support::is_valid_utf8(bytes) ? bytes : kBinary;
  json::Object response{
      {"status", answer.status != 0 ? answer.status : mock.response.status},
      {"headers", std::move(headers)},
      {"body", body},
  };
  // A body that reads "<binary>" carries its bytes too, so the marker never stands for itself.
  if (body == kBinary) response["body_base64"] = support::base64_encode(bytes);
  return response;
}

}  // namespace

runtime::Task<Result<json::Value>> test_match(TestMatchInput input) {
  const auto method = types::Method::parse(input.method);
  if (!method) co_return Failure(method.error());
  const auto headers = request_headers(input.headers);
  if (!headers) co_return Failure(headers.error());
  auto registry = co_await load(input);
  if (!registry) co_return Failure(std::move(registry).error());

  const engine::MockMatcher matcher(*registry);
  const std::optional<std::string_view> query =
      input.query ? std::optional<std::string_view>(*input.query) : std::nullopt;
  const std::optional<std::string_view> body = input.body ? std::optional<std::string_view>(*input.body) : std::nullopt;
  const auto match = matcher.find_match_excluding(
      {.method = *method, .path = input.path, .query = query, .headers = *headers, .body = body});
  if (!match) {
    co_return json::Object{
        {"matched", false}, {"mock_id", nullptr}, {"priority", nullptr}, {"captures", json::Object()}};
  }
  json::Object result{
      {"matched", true},
      {"mock_id", match->mock->id.view()},
      {"priority", match->mock->priority},
      {"captures", captures_of(match->captures)},
  };
  if (input.render) {
    const types::MockDefinition& mock = *match->mock;
    const json::Object* vars = mock.vars ? &*mock.vars : nullptr;
    auto answer = co_await engine::generate_dynamic(mock.response, match->captures, method->name(), input.path, query,
                                                    *headers, body, vars);
    if (!answer) co_return Failure(std::move(answer).error());
    result["response"] = rendered(mock, *answer);
  }
  co_return json::Value(std::move(result));
}

}  // namespace tarnwhisk::services
