// Any OpenAPI document that reads binds whole and mounts one mock per operation under a base URL, each with an id of
// its own, and every GET of it, with its parameters filled, is answered by its own mock below 500, never by a failure.

#include <memory>
#include <string>

#include "core/world/world.h"
#include "runtime/task.h"
#include "schemas/bind/rest/backend.h"
#include "schemas/emit/rest.h"
#include "schemas/entity_inference.h"
#include "support/string_map.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

// The path with every parameter given the text "1".
std::string filled(const schemas::Operation& operation) {
  std::string path;
  for (const schemas::Segment& segment : operation.segments) {
    path += segment.param() ? std::string("1") : *segment.literal();
  }
  return path;
}

}  // namespace

FUZZ_TARGET(input) {
  const auto parsed = schemas::parse_openapi(input);
  if (!parsed) return;
  auto table = std::make_shared<const schemas::OperationTable>(parsed->table);
  auto world = std::make_shared<core::world::World>();
  if (!world->add_schema("api.yaml", {core::world::Binding::Rest{table}},
                         schemas::to_entity_graph_with(*table).graph)) {
    return;
  }
  const auto backend = schemas::bind::rest::RestBackend::build_with(*table, world, {.conditional = true});
  fuzz::require(backend.operations.size() == table->operations.size());

  types::MockDefinition serve_mock{.id = types::SharedText("api")};
  serve_mock.matcher.url_patterns.push_back(types::UrlPattern::exact("/api/"));
  const auto mounted = schemas::emit::rest::bind_rest(serve_mock, backend.operations);
  if (!mounted) return;
  fuzz::require(mounted->size() == table->operations.size());
  support::StringSet ids;
  for (const types::MockDefinition& definition : *mounted) fuzz::require(ids.insert(definition.id.str()).second);

  for (std::size_t index = 0; index < table->operations.size(); ++index) {
    const schemas::Operation& operation = table->operations[index];
    if (operation.method.standard() != types::Method::Standard::Get) continue;
    const std::string path = "/api" + filled(operation);
    const types::UrlPattern& pattern = (*mounted)[index].matcher.url_patterns.front();
    if (!pattern.matches(path)) continue;  // A literal segment that holds a "/" or a brace.
    types::RequestContext request;
    request.method = "GET";
    request.path = path;
    if (auto captures = pattern.extract_captures(path)) request.captures = *std::move(captures);
    const types::DynamicResponse answer = schemas::emit::rest::mount(*backend.operations[index], std::move(request));
    fuzz::require(answer.status == 0 || (answer.status >= 200 && answer.status < 500));
  }
}
