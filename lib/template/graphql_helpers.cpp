/*
 * Builds JSON objects in the shape of GraphQL responses from the arguments of a template call.
 * Each builder gets the arguments as one JSON object, reads its texts through `text_of`, and
 * returns either the finished answer or a plain error naming the argument it lacks. The two error
 * builders share `with_code` and `errors_answer`, so their envelopes match; the two introspection
 * builders wrap their object under `data` themselves.
 */
#include "template/graphql_helpers.h"

#include "support/text.h"
#include "template/convert.h"

namespace tarnwhisk::templates {
namespace {

using jinja::Outcome;

// An absent argument and one that is not a string both give an empty optional, so callers cannot
// tell them apart. The view points into `arguments`.
std::optional<std::string_view> text_of(const json::Object& arguments, std::string_view name) {
  return json::as_string(arguments.if_contains(name));
}

std::unexpected<jinja::Error> missing(std::string_view message) { return jinja::plain_error("{}", message); }

json::Object with_code(json::Object error, const json::Object& arguments) {
  if (const auto code = text_of(arguments, "code")) error["extensions"] = json::Object{{"code", *code}};
  return error;
}

// `data` is written as an explicit null instead of being left out: `{"errors": [{"message": "x"}],
// "data": null}`.
json::Value errors_answer(json::Object error) {
  return json::Object{{"errors", json::Array{std::move(error)}}, {"data", nullptr}};
}

Outcome<json::Value> graphql_error(const json::Object& arguments) {
  const auto message = text_of(arguments, "message");
  if (!message) return missing("graphql_error requires 'message' argument");
  json::Object error = with_code({{"message", *message}}, arguments);
  // A `path` that is an array is copied with its elements unchecked; one of another kind is
  // dropped without an error.
  if (const json::Array* path = json::as_array(arguments.if_contains("path"))) error["path"] = *path;
  return errors_answer(std::move(error));
}

Outcome<json::Value> graphql_field_error(const json::Object& arguments) {
  const auto field = text_of(arguments, "field");
  if (!field) return missing("graphql_field_error requires 'field' argument");
  const auto message = text_of(arguments, "message");
  if (!message) return missing("graphql_field_error requires 'message' argument");
  // The dotted field becomes the path: "user.address.0" gives ["user", "address", "0"], so a list
  // index stays text.
  json::Array path;
  for (const std::string_view piece : support::split(*field, ".")) path.emplace_back(piece);
  return errors_answer(with_code({{"message", *message}, {"path", std::move(path)}}, arguments));
}

Outcome<json::Value> graphql_type(const json::Object& arguments) {
  const auto name = text_of(arguments, "name");
  if (!name) return missing("graphql_type requires 'name'");
  json::Object type{{"name", *name}, {"kind", text_of(arguments, "kind").value_or("OBJECT")}};
  if (const auto description = text_of(arguments, "description")) type["description"] = *description;
  // Copied as given, whatever its kind, because its shape is left to the template.
  if (const json::Value* fields = arguments.if_contains("fields")) type["fields"] = *fields;
  return json::Object{{"data", json::Object{{"__type", std::move(type)}}}};
}

// A null here tells the client that the schema has no such root type.
json::Value named_or_null(std::optional<std::string_view> name) {
  if (!name) return nullptr;
  return json::Object{{"name", *name}};
}

Outcome<json::Value> graphql_schema(const json::Object& arguments) {
  // `queryType` falls back to "Query" and so is never null, unlike the other two.
  json::Object schema{
      {"queryType", named_or_null(text_of(arguments, "queryType").value_or("Query"))},
      {"mutationType", named_or_null(text_of(arguments, "mutationType"))},
      {"subscriptionType", named_or_null(text_of(arguments, "subscriptionType"))},
  };
  if (const json::Value* types = arguments.if_contains("types")) schema["types"] = *types;
  return json::Object{{"data", json::Object{{"__schema", std::move(schema)}}}};
}

}  // namespace

void add_graphql_helpers(jinja::Environment& environment) {
  environment.add_function("graphql_error", adapt(graphql_error));
  environment.add_function("graphql_field_error", adapt(graphql_field_error));
  environment.add_function("graphql_type", adapt(graphql_type));
  environment.add_function("graphql_schema", adapt(graphql_schema));
}

}  // namespace tarnwhisk::templates
