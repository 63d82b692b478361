// Execution of a GraphQL request on a schema: parse and validate (once for each text on a thread, as
// `prepared_request.h` keeps it), choose the operation, coerce the variables, then resolve the selected fields.
//
// Nothing resolves unless the whole request is valid; a request error gives "data": null and errors without a
// path. During execution a field error is recorded with its path and the field's place, and null climbs to the
// nearest nullable ancestor, up to "data", while sibling fields go on. Fields run one after another, so a
// mutation's root fields are serial. Keys of the response follow the request.
//
// A short request can ask for an answer without end (a relation and its way back, nested a dozen times), so one
// answer is bounded: past `max_fields` fields or about `max_bytes` bytes of JSON, execution stops and the response is
// one error that says which bound it passed, with no data. Execution also stops, with an error no one will read, once
// `abandoned` says that the client has left; it is asked every thousand fields or so.

#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "graphql/request_error.h"
#include "graphql/schema.h"
#include "json/value.h"

namespace tarnwhisk::graphql {

struct ExecutionRequest {
  std::string_view query;
  std::optional<std::string_view> operation_name;
  // The request's "variables"; none stands for an empty object.
  const json::Object* variables = nullptr;
  // Handed to every resolver as `ResolveContext::request`.
  std::any context;
  // The value that the root fields read as their parent.
  std::any root;
  // The bounds of one answer. The introspection of a public schema of 1,900 types holds 142,000 fields in 2.5 MB.
  std::size_t max_fields = 1'000'000;
  std::size_t max_bytes = std::size_t{16} * 1024 * 1024;
  // Whether the client has left; none when no one can tell.
  std::function<bool()> abandoned;
};

struct Response {
  // None when execution did not start.
  std::optional<json::Value> data;
  std::vector<RequestError> errors;
};

Response execute(const Schema& schema, const ExecutionRequest& request);

// The response as a JSON object: "data", then "errors" when there are any, each with "message", "locations"
// and "path" as they apply.
json::Value to_json(Response response);

}  // namespace tarnwhisk::graphql
