/*
 * Checks the template functions that build GraphQL error and introspection answers. Each call is
 * rendered through `json_encode` and compared as text, so the order of keys matters as well as
 * their values. A failed call yields its message in the same string, which lets one table hold
 * both outcomes.
 */
#include "template/graphql_helpers.h"

#include "tests/unit/template/render.h"

namespace tarnwhisk::templates {
namespace {

// The body a helper builds, read back as JSON; or the message of its failure.
std::string built(std::string_view call) {
  // `fmt` prints a doubled brace as one, so four are needed for the two of a template:
  // `graphql_schema()` becomes `{{ graphql_schema() | json_encode }}`.
  const std::string text = fmt::format("{{{{ {} | json_encode }}}}", call);
  auto rendered = render_template_with_id(text, {});
  return rendered ? *rendered : message_of(text);
}

// A required argument of the wrong type is reported as if it were missing; an optional one is left
// out of the answer without an error.
TEST(GraphqlHelpers, BuildErrorAnswers) {
  struct Case {
    std::string_view call;
    std::string_view expected;
  };
  // A field is split at each dot and empty pieces are kept: `a..b` gives three segments, and an
  // empty field gives one empty segment. `field` is checked before `message`, so a call with
  // neither names `field`.
  const Case cases[] = {
      {R"(graphql_error(message="boom"))", R"({"errors":[{"message":"boom"}],"data":null})"},
      {R"(graphql_error(message="boom", code="E1", path=["user", 0]))",
       R"({"errors":[{"message":"boom","extensions":{"code":"E1"},"path":["user",0]}],"data":null})"},
      {R"(graphql_error(message="boom", code=5, path="user.name"))", R"({"errors":[{"message":"boom"}],"data":null})"},
      {"graphql_error(message=5)", "graphql_error requires 'message' argument"},
      {R"(graphql_field_error(field="user.name", message="no", code="E"))",
       R"({"errors":[{"message":"no","path":["user","name"],"extensions":{"code":"E"}}],"data":null})"},
      {R"(graphql_field_error(field="a..b", message="no"))",
       R"({"errors":[{"message":"no","path":["a","","b"]}],"data":null})"},
      {R"(graphql_field_error(field="", message="no"))", R"({"errors":[{"message":"no","path":[""]}],"data":null})"},
      {"graphql_field_error()", "graphql_field_error requires 'field' argument"},
      {R"(graphql_field_error(field="a"))", "graphql_field_error requires 'message' argument"},
  };
  for (const Case& test : cases) EXPECT_EQ(built(test.call), test.expected) << test.call;
}

TEST(GraphqlHelpers, BuildIntrospectionAnswers) {
  struct Case {
    std::string_view call;
    std::string_view expected;
  };
  // A `kind` that is not a text falls back to `OBJECT`. `fields=none` prints a null, while leaving
  // `fields` out drops the key; likewise `types` appears only when passed, even if empty. The
  // query type defaults to `Query`, and the other two stay null unless given as texts.
  const Case cases[] = {
      {R"(graphql_type(name="User"))", R"({"data":{"__type":{"name":"User","kind":"OBJECT"}}})"},
      {R"(graphql_type(name="User", kind=3, description="A user", fields=none))",
       R"({"data":{"__type":{"name":"User","kind":"OBJECT","description":"A user","fields":null}}})"},
      {R"(graphql_type(name="Role", kind="ENUM", fields=[{"name": "id"}]))",
       R"({"data":{"__type":{"name":"Role","kind":"ENUM","fields":[{"name":"id"}]}}})"},
      {"graphql_type(kind=\"OBJECT\")", "graphql_type requires 'name'"},
      {"graphql_schema()",
       R"({"data":{"__schema":{"queryType":{"name":"Query"},"mutationType":null,"subscriptionType":null}}})"},
      {R"(graphql_schema(queryType="Q", mutationType="M", subscriptionType=1, types=[]))",
       R"({"data":{"__schema":{"queryType":{"name":"Q"},"mutationType":{"name":"M"},"subscriptionType":null,)"
       R"("types":[]}}})"},
  };
  for (const Case& test : cases) EXPECT_EQ(built(test.call), test.expected) << test.call;
}

}  // namespace
}  // namespace tarnwhisk::templates
