#include "schemas/emit/live.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "core/world/viewer.h"
#include "graphql/contains.h"
#include "graphql/execution.h"
#include "graphql/prepared_request.h"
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

// A request is brief when it is short and each field it selects, however deep, resolves to one value found without a
// search: no field of a list type or of a cursor connection, which pages a list too, no argument but the ID of a
// record, and no write that may run long (a delete that may cascade). Its execution costs less than handing it to
// another thread, so it runs on the worker; anything else may run long and goes to the compute pool.
class BriefCheck {
 public:
  BriefCheck(const bind::graphql::GraphQLBackend& backend, const graphql::RequestDocument& document)
      : schema_(*backend.schema), long_writes_(backend.long_writes), document_(document) {}

  bool selections(const graphql::Type& parent, const graphql::SelectionSet& selections) {
    for (const graphql::Selection& selection : selections) {
      if (++visited_ > kMostFields) return false;
      if (const auto* field = std::get_if<graphql::FieldNode>(&selection.node)) {
        if (!this->field(parent, *field)) return false;
      } else if (const auto* spread = std::get_if<graphql::FragmentSpread>(&selection.node)) {
        const auto fragment = std::ranges::find(document_.fragments, spread->name, &graphql::FragmentDefinition::name);
        if (fragment == document_.fragments.end() || !within(parent, fragment->type_condition, fragment->selections)) {
          return false;
        }
      } else {
        const auto& inline_fragment = std::get<graphql::InlineFragment>(selection.node);
        if (!within(parent, inline_fragment.type_condition, inline_fragment.selections)) return false;
      }
    }
    return true;
  }

 private:
  static constexpr std::size_t kMostFields = 64;

  static bool holds_list(const graphql::TypeRef& type) {
    return graphql::contains(type.wrappers, graphql::TypeRef::Wrapper::List);
  }

  // A connection is known by its `pageInfo`, as the world binds it: even its count or page info alone is worked out
  // over the whole list.
  static bool is_connection(const graphql::Type& type) { return type.field("pageInfo") != nullptr; }

  bool field(const graphql::Type& parent, const graphql::FieldNode& node) {
    if (node.name == "__typename") return true;
    if (&parent == schema_.mutation_type() && long_writes_.contains(node.name)) return false;
    const graphql::Field* definition = schema_.field(parent, node.name);
    if (!definition || holds_list(definition->type)) return false;
    for (const graphql::Argument& argument : node.arguments) {
      const graphql::InputValue* declared = definition->argument(argument.name);
      if (!declared || declared->type.name != "ID" || holds_list(declared->type)) return false;
    }
    if (node.selections.empty()) return true;
    const graphql::Type* type = schema_.type(definition->type.name);
    return type && !is_connection(*type) && selections(*type, node.selections);
  }

  bool within(const graphql::Type& parent, const std::optional<std::string>& condition,
              const graphql::SelectionSet& selections) {
    const graphql::Type* type = condition ? schema_.type(*condition) : &parent;
    return type && this->selections(*type, selections);
  }

  const graphql::Schema& schema_;
  const support::StringSet& long_writes_;
  const graphql::RequestDocument& document_;
  std::size_t visited_ = 0;
};

// Only a text this short is prepared on the worker to find out.
constexpr std::size_t kLongestBriefText = 1024;
// A longer body takes long to read, whatever it asks for (megabytes of variables), so it is not read on the worker.
constexpr std::size_t kLongestBriefBody = 4 * kLongestBriefText;

bool is_brief(const bind::graphql::GraphQLBackend& backend, std::string_view query,
              std::optional<std::string_view> operation_name) {
  if (query.size() > kLongestBriefText) return false;
  const graphql::Schema& schema = *backend.schema;
  const std::shared_ptr<const graphql::PreparedRequest> prepared = graphql::prepare(schema, query);
  const auto& operations = prepared->document.operations;
  if (!prepared->errors.empty() || operations.empty()) return false;
  const auto operation = operation_name
                             ? std::ranges::find(operations, operation_name, &graphql::OperationDefinition::name)
                             : operations.begin();
  if (operation == operations.end() || (!operation_name && operations.size() > 1)) return false;
  const graphql::Type* root =
      operation->type == graphql::OperationType::Mutation ? schema.mutation_type() : schema.query_type();
  return root && BriefCheck(backend, prepared->document).selections(*root, operation->selections);
}

std::string_view body_text(const types::RequestContext& request) {
  if (request.body) return *request.body;
  if (request.raw_body && *request.raw_body) return **request.raw_body;
  return {};
}

// The answer to a request whose body reads as `parsed`.
DynamicResponse answer_parsed(const bind::graphql::GraphQLBackend& backend, const types::RequestContext& request,
                              const Result<json::Value>& parsed) {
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

// Whether the request may write: it names a mutation that it may run. A write is made once its request has come
// whole, whether or not its client is still there to read the answer.
bool may_write(const graphql::Schema& schema, const Result<json::Value>& parsed) {
  const json::Object* body = parsed ? parsed->if_object() : nullptr;
  const auto query = body ? json::as_string(body->if_contains("query")) : std::nullopt;
  if (!query) return false;
  const auto name = json::as_string(body->if_contains("operationName"));
  return std::ranges::any_of(
      graphql::prepare(schema, *query)->document.operations, [&](const graphql::OperationDefinition& operation) {
        return operation.type == graphql::OperationType::Mutation && (!name || operation.name == *name);
      });
}

// Made on the compute pool; a read whose client has left by its turn is never made.
Result<DynamicResponse> answer_beside(const bind::graphql::GraphQLBackend& backend,
                                      const types::RequestContext& request, const Result<json::Value>& parsed) {
  if (request.client_left && request.client_left() && !may_write(*backend.schema, parsed)) {
    return fail("the client has left");
  }
  return answer_parsed(backend, request, parsed);
}

runtime::Task<Result<DynamicResponse>> answer(std::shared_ptr<const bind::graphql::GraphQLBackend> backend,
                                              types::RequestContext request) {
  if (const std::string_view text = body_text(request); text.size() <= kLongestBriefBody) {
    Result<json::Value> parsed = json::parse(text);
    if (parsed && parsed->is_object()) {
      const json::Object& body = parsed->get_object();
      const auto query = json::as_string(body.if_contains("query"));
      if (query && is_brief(*backend, *query, json::as_string(body.if_contains("operationName")))) {
        co_return answer_parsed(*backend, request, parsed);
      }
    }
    co_return co_await runtime::run_compute(
        [backend = std::move(backend), request = std::move(request), parsed = std::move(parsed)] {
          return answer_beside(*backend, request, parsed);
        });
  }
  co_return co_await runtime::run_compute([backend = std::move(backend), request = std::move(request)] {
    return answer_beside(*backend, request, json::parse(body_text(request)));
  });
}

}  // namespace

DynamicResponse answer_graphql(const bind::graphql::GraphQLBackend& backend, const types::RequestContext& request) {
  return answer_parsed(backend, request, json::parse(body_text(request)));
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
