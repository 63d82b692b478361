// Any text either parses as a schema or fails with a placed syntax error. A parsed schema builds or fails with a
// message; a built one answers a full introspection request without errors, and every default value prints as a
// literal that reads back the same.

#include "graphql/execution.h"
#include "graphql/parser.h"
#include "graphql/printer.h"
#include "graphql/schema.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

constexpr std::string_view kIntrospection = R"(
{ __schema { description queryType { name } mutationType { name } subscriptionType { name }
    types { ...T } directives { name isRepeatable locations args { ...V } } } }
fragment T on __Type { kind name description specifiedByURL isOneOf
  fields(includeDeprecated: true) { name isDeprecated deprecationReason args { ...V } type { ...R } }
  interfaces { name } possibleTypes { name } enumValues(includeDeprecated: true) { name deprecationReason }
  inputFields { ...V } }
fragment V on __InputValue { name defaultValue type { ...R } }
fragment R on __Type { kind name ofType { kind name ofType { kind name ofType { kind name } } } }
)";

void check_default(const graphql::InputValue& input) {
  if (!input.default_value) return;
  const std::string printed = graphql::print_value(*input.default_value);
  const auto again = graphql::parse_value(printed);
  fuzz::require(again.has_value() && graphql::print_value(*again) == printed);
}

}  // namespace

FUZZ_TARGET(input) {
  const auto document = graphql::parse_schema(input);
  if (!document) {
    const std::string& text = document.error().text();
    fuzz::require(text.starts_with("Syntax error at line ") || text.starts_with("The schema is nested too deeply"));
    return;
  }
  auto model = graphql::model_from_document(*document);
  if (!model) return;
  const auto schema = graphql::Schema::make(*std::move(model));
  if (!schema) return;
  for (const auto& type : (*schema)->types()) {
    for (const auto& field : type.fields) {
      for (const auto& argument : field.arguments) check_default(argument);
    }
    for (const auto& field : type.input_fields) check_default(field);
  }
  if (!(*schema)->query_type()) return;
  const auto response = graphql::execute(**schema, {kIntrospection, std::nullopt, nullptr, {}, {}});
  fuzz::require(response.errors.empty() && response.data && response.data->is_object());
}
