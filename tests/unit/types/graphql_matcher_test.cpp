/*
 * Checks how GraphQL criteria are applied to a JSON request body. The matcher takes the operation
 * name from its own member or else from the query document, and the operation type only from the
 * document. Variables are found by dotted path and compared with their kind. The last test calls
 * the two document readers directly, because they treat the text after the keyword differently.
 */
#include "types/graphql_matcher.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::types {
namespace {

// The null pointer says that no parsed body is at hand, so the matcher has to parse the text.
bool matches(const GraphQLMatcher& matcher, std::string_view body) { return matcher.matches(body, nullptr); }

TEST(GraphQLMatcher, AnyNeedsQueryOrOperationName) {
  const GraphQLMatcher any{.any = true};
  // The member only has to exist; a null value is enough.
  EXPECT_TRUE(matches(any, R"({"operationName":null})"));
  EXPECT_FALSE(matches(any, R"({"variables":{}})"));
  EXPECT_FALSE(matches(any, "[]"));
  EXPECT_FALSE(any.matches(std::nullopt, nullptr));
}

TEST(GraphQLMatcher, OperationNamePrefersTheOperationNameMember) {
  const GraphQLMatcher named{.operation_name = "GetUser"};
  EXPECT_TRUE(matches(named, R"({"query":"query GetUser { u }"})"));
  // A name given in operationName outweighs the one in the document, and only null lets the
  // document's name count again.
  EXPECT_FALSE(matches(named, R"({"query":"query GetUser { u }","operationName":"Other"})"));
  EXPECT_TRUE(matches(named, R"({"query":"query GetUser { u }","operationName":null})"));
  const GraphQLMatcher pattern{.operation_name_regex = unwrap(support::Regex::compile("^Get"))};
  EXPECT_TRUE(matches(pattern, R"({"operationName":"GetUser"})"));
  EXPECT_FALSE(matches(pattern, R"({"operationName":"SetUser"})"));
}

TEST(GraphQLMatcher, OperationTypeIsReadFromTheDocument) {
  const GraphQLMatcher mutation{.operation_type = GraphQLOperationType::Mutation};
  EXPECT_TRUE(matches(mutation, R"({"query":"mutation{ a }"})"));
  EXPECT_TRUE(matches(mutation, R"({"query":"  mutation AddUser { a }  "})"));
  EXPECT_TRUE(matches(mutation, R"({"query":"mutation\nAddUser { a }"})"));
  // Without a document the type is unknown, so a matcher that asks for one refuses the request.
  EXPECT_FALSE(matches(mutation, R"({"operationName":"AddUser"})"));
  const GraphQLMatcher query{.operation_type = GraphQLOperationType::Query};
  // A document that opens with a brace is the short form of a query.
  EXPECT_TRUE(matches(query, R"({"query":"{ a }"})"));
  EXPECT_FALSE(matches(query, R"({"query":"subscription S { a }"})"));
}

TEST(GraphQLMatcher, IntrospectionKinds) {
  // The second document asks for __type and __typename together. The Type kind wants the first
  // alone and refuses the mixture, which only Any accepts.
  const std::string type = R"({"query":"{ __type(name: \"U\") { name } }"})";
  const std::string both = R"({"query":"{ __type(name: \"U\") { name } __typename }"})";
  EXPECT_TRUE(matches({.introspection = IntrospectionKind::Type}, type));
  EXPECT_FALSE(matches({.introspection = IntrospectionKind::Type}, both));
  EXPECT_TRUE(matches({.introspection = IntrospectionKind::Any}, both));
  EXPECT_FALSE(matches({.introspection = IntrospectionKind::Schema}, both));
}

TEST(GraphQLMatcher, VariablesByDottedPath) {
  GraphQLMatcher matcher;
  // Each dot steps into a nested object, so this looks for variables, then input, user and id.
  matcher.variables.emplace("input.user.id", 7);
  EXPECT_TRUE(matches(matcher, R"({"variables":{"input":{"user":{"id":7}}}})"));
  EXPECT_FALSE(matches(matcher, R"({"variables":{"input":{"user":{"id":"7"}}}})"));
  EXPECT_FALSE(matches(matcher, R"({"variables":{"input":{"user":{"id":7.0}}}})"));
  // Variables sent as a string of JSON are not decoded, so the path finds nothing in them.
  EXPECT_FALSE(matches(matcher, R"({"variables":"{\"input\":{}}"})"));
  EXPECT_FALSE(matches(matcher, R"({"query":"{ a }"})"));

  // A matcher without criteria accepts any body that parses, even null, but the body must still be
  // JSON.
  const GraphQLMatcher nothing;
  EXPECT_TRUE(matches(nothing, "null"));
  EXPECT_FALSE(matches(nothing, "not json"));
}

TEST(GraphQLDocument, ReadsNameAndType) {
  EXPECT_EQ(operation_name_from_query("query GetUser($id: ID!) { u }"), "GetUser");
  EXPECT_EQ(operation_name_from_query("mutation\n  CreateUser { a }"), "CreateUser");
  // The name reader does not need a gap after the keyword, so it takes "Foo" from "queryFoo". The
  // type reader below gives no answer for the same text.
  EXPECT_EQ(operation_name_from_query("queryFoo { a }"), "Foo");
  // Letters beyond ASCII, digits and underscores are all part of a name.
  EXPECT_EQ(operation_name_from_query("query \xC3\xA9t\xC3\xA9_2 { a }"), "\xC3\xA9t\xC3\xA9_2");
  // The keyword must open the document: a comment line before it hides the name.
  for (const std::string_view anonymous : {"query { a }", "{ a }", "fragment F on U { a }", "# c\nquery Q { a }"}) {
    EXPECT_FALSE(operation_name_from_query(anonymous)) << anonymous;
  }

  struct Case {
    std::string_view document;
    std::optional<GraphQLOperationType> type;
  };
  // The keyword counts only in lower case and only when white space, "(" or "{" follows. That is
  // why "query_x" and a bare "query" have no type.
  const Case cases[] = {
      {"query ($id: ID!) { a }", GraphQLOperationType::Query},
      {"query($id: ID!) { a }", GraphQLOperationType::Query},
      {"query\t{ a }", GraphQLOperationType::Query},
      {"mutation\nAdd { a }", GraphQLOperationType::Mutation},
      {"subscription{ a }", GraphQLOperationType::Subscription},
      {"{ a }", GraphQLOperationType::Query},
      {"queryFoo { a }", std::nullopt},
      {"query_x { a }", std::nullopt},
      {"Query { a }", std::nullopt},
      {"query", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_operation_type(c.document), c.type) << c.document;
}

}  // namespace
}  // namespace tarnwhisk::types
