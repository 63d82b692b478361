#include "schemas/emit/live.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "core/world/viewer.h"
#include "graphql/execution.h"
#include "json/reader.h"
#include "json/writer.h"
#include "runtime/compute.h"
#include "support/ascii.h"

namespace tarnwhisk::schemas::emit {
namespace {

using types::DynamicResponse;

DynamicResponse refusal(std::string_view message) {
  json::Object body;
  body["errors"] = json::Array{json::Object{{"message", message}}};
  return {.status = 400, .body = types::make_bytes(json::to_string(body))};
}

// The credential headers as the viewer reads them; the context keeps one value a header.
std::optional<core::world::viewer::Credential> credential_of(const types::RequestContext& request) {
  types::HeaderMap headers;
  for (const std::string_view name : {"authorization", "x-api-key", "api-key", "cookie"}) {
    if (const std::string* value = support::lookup(request.headers, name)) headers.add(name, *value);
  }
  return core::world::viewer::Credential::read(headers);
}

// A short request can ask for an answer that takes a second or more to make, up to its bound: it is made on the
// compute pool, so that the other connections of this worker are answered meanwhile.
runtime::Task<Result<DynamicResponse>> answer(std::shared_ptr<const bind::graphql::GraphQLBackend> backend,
                                              types::RequestContext request) {
  co_return co_await runtime::run_compute(
      [backend = std::move(backend), request = std::move(request)] { return answer_graphql(*backend, request); });
}

}  // namespace

DynamicResponse answer_graphql(const bind::graphql::GraphQLBackend& backend, const types::RequestContext& request) {
  std::string_view bytes;
  if (request.body) {
    bytes = *request.body;
  } else if (request.raw_body && *request.raw_body) {
    bytes = **request.raw_body;
  }
  auto parsed = json::parse(bytes);
  if (!parsed) return refusal(fmt::format("GraphQL request is not valid JSON: {}", parsed.error().text()));
  const json::Object* body = parsed->if_object();
  if (!body) return refusal("GraphQL request must be a JSON object");
  const json::Value* query = body->if_contains("query");
  if (!query || !query->is_string()) return refusal("GraphQL request is missing `query`");
  const json::Value* variables = body->if_contains("variables");
  if (variables && !variables->is_null() && !variables->is_object()) {
    return refusal("GraphQL `variables` must be an object");
  }
  graphql::ExecutionRequest execution{
      .query = query->get_string(),
      .operation_name = json::as_string(body->if_contains("operationName")),
      .variables = variables ? variables->if_object() : nullptr,
      .context = credential_of(request),
      .abandoned = request.client_left,
  };
  return {.body = types::make_bytes(json::to_string(graphql::to_json(graphql::execute(*backend.schema, execution))))};
}

void bind_graphql(types::MockDefinition& definition, std::shared_ptr<const bind::graphql::GraphQLBackend> backend) {
  if (definition.matcher.methods.empty()) definition.matcher.methods.push_back(types::Method::post());
  // Every GraphQL request, and what no other mock answers of the rest: the handler refuses that with a 400 that says
  // why.
  if (!definition.matcher.graphql) definition.matcher.graphql = types::GraphQLMatcher{.any = true, .endpoint = true};
  types::ResponseGenerator& old = definition.response;
  auto handler = std::make_shared<const std::function<runtime::Task<Result<DynamicResponse>>(types::RequestContext)>>(
      [backend = std::move(backend)](types::RequestContext request) { return answer(backend, std::move(request)); });
  types::ResponseGenerator generator =
      types::ResponseGenerator::create(200, {types::BodySource::Handler{.handler = std::move(handler),
                                                                        .needs_headers = true,
                                                                        .needs_body = true,
                                                                        .origin = types::HandlerOrigin::Schema}});
  generator.headers = std::move(old.headers);
  const bool typed = std::ranges::any_of(
      generator.headers, [](const auto& header) { return support::equals_ignore_case(header.first, "content-type"); });
  if (!typed) generator.headers.emplace("content-type", "application/json");
  generator.delay = old.delay;
  old = std::move(generator);
}

}  // namespace tarnwhisk::schemas::emit
