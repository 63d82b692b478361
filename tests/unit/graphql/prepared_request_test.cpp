// Prepared requests: a text is parsed and validated once per schema on a thread, and what a request gets from the
// cache is what it would get without it.

#include "graphql/prepared_request.h"

#include <gtest/gtest.h>

#include "graphql/execution.h"
#include "graphql/parser.h"
#include "graphql/validation.h"
#include "json/reader.h"
#include "json/writer.h"

namespace tarnwhisk::graphql {
namespace {

std::shared_ptr<const Schema> schema_of(std::string_view sdl) {
  auto built = build_schema(sdl);
  // What is streamed after the macro is evaluated just on failure, so error() is not asked of a
  // schema that was built.
  EXPECT_TRUE(built.has_value()) << built.error().text();
  return *std::move(built);
}

std::string messages(const std::vector<RequestError>& errors) {
  std::string joined;
  for (const RequestError& error : errors) {
    joined += error.message;
    for (const Location& location : error.locations) joined += fmt::format(" {}:{}", location.line, location.column);
    joined += "\n";
  }
  return joined;
}

// The root fields read their values from the root object: {"a": 1, "b": "x"}.
std::string run(const Schema& schema, std::string_view query, std::optional<std::string_view> operation = std::nullopt,
                std::string_view variables = "{}") {
  // The request holds a pointer into this value, so it must be a named local that outlives
  // execute(). The text must be valid JSON with an object at the top.
  const json::Value given = *json::parse(variables);
  ExecutionRequest request{.query = query, .operation_name = operation, .variables = &given.get_object()};
  request.root = json::Value(json::Object{{"a", 1}, {"b", "x"}});
  return json::to_string(to_json(execute(schema, request)));
}

TEST(PreparedRequestTest, ATextIsPreparedOncePerSchemaWithTheErrorsValidationGives) {
  const auto schema = schema_of("type Query { a: Int b: String }");
  const auto valid = prepare(*schema, "{ a }");
  EXPECT_TRUE(valid->errors.empty());
  // Shared pointers compare by address, so equality means the same prepared object came back, not
  // merely an equal one.
  EXPECT_EQ(prepare(*schema, "{ a }"), valid);

  constexpr std::string_view kInvalid = "{ a c d }";
  const auto invalid = prepare(*schema, kInvalid);
  EXPECT_EQ(prepare(*schema, kInvalid), invalid);
  // The prepared errors must equal those of a direct parse and validation, positions included.
  EXPECT_EQ(messages(invalid->errors), messages(validate(*schema, *parse_request(kInvalid))));
  EXPECT_NE(messages(invalid->errors).find("\"c\""), std::string::npos);
  // Errors follow the order of the fields in the text. The quotes in the searched names keep stray
  // letters of the message from matching.
  EXPECT_LT(messages(invalid->errors).find("\"c\""), messages(invalid->errors).find("\"d\""));

  // This text fails in the parser, so the single error is the reader's own and no validation
  // errors join it.
  const auto broken = prepare(*schema, "{ a");
  ASSERT_EQ(broken->errors.size(), 1u);
  EXPECT_EQ(broken->errors.front().message, read_request("{ a").error().message);
  // Both rounds ask for a text already prepared above, and the answer must not change with
  // repetition. The text has three characters, so its end is column 4.
  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(
        run(*schema, "{ a"),
        R"({"data":null,"errors":[{"message":"Syntax error at line 1, column 4: expected a name, found the end of the document","locations":[{"line":1,"column":4}]}]})");
  }
}

// A mock reloaded with another schema must not be answered from what was checked against the old one, even when
// the new schema is built where the old one stood.
TEST(PreparedRequestTest, ASchemaBuiltAnewNeverSeesTheEntriesOfAnother) {
  constexpr std::string_view kQuery = "{ a b }";
  auto before = schema_of("type Query { a: Int b: String }");
  EXPECT_EQ(run(*before, kQuery), R"({"data":{"a":1,"b":"x"}})");
  // The id has to be read before the reset gives up the schema.
  const std::uint64_t old_id = before->id();
  // Releasing the old schema before building the next lets the allocator reuse its address.
  // Entries told apart by address alone could then answer for the wrong schema; the id is what
  // differs.
  before.reset();
  const auto after = schema_of("type Query { a: Int }");
  EXPECT_NE(after->id(), old_id);
  EXPECT_EQ(
      run(*after, kQuery),
      R"({"data":null,"errors":[{"message":"Cannot query field \"b\" on type \"Query\"","locations":[{"line":1,"column":5}]}]})");
  // A third schema with the first one's fields accepts the query again, so the error found for the
  // second does not stick to the text.
  EXPECT_TRUE(prepare(*schema_of("type Query { a: Int b: String }"), kQuery)->errors.empty());
}

TEST(PreparedRequestTest, OperationNamesAndVariablesStayPerRequest) {
  const auto schema = schema_of("type Query { a: Int b: String }");
  // Two operations in one text, where just A declares a variable. B must therefore run with no
  // variables at all.
  constexpr std::string_view kTwo = "query A($on: Boolean!) { a @include(if: $on) b } query B { b }";
  // The rows share one text and one schema, so whatever differs between the answers comes from the
  // operation name and the variables. With on false, the directive drops a and leaves b.
  const struct {
    std::optional<std::string_view> operation;
    std::string_view variables;
    std::string_view answer;
  } cases[] = {
      {"A", R"({"on": true})", R"({"data":{"a":1,"b":"x"}})"},
      {"A", R"({"on": false})", R"({"data":{"b":"x"}})"},
      {"A", "{}",
       R"({"data":null,"errors":[{"message":"Variable \"$on\" of required type \"Boolean!\" was not provided","locations":[{"line":1,"column":9}]}]})"},
      {"B", "{}", R"({"data":{"b":"x"}})"},
      {"C", "{}", R"({"data":null,"errors":[{"message":"Unknown operation named \"C\""}]})"},
      {std::nullopt, "{}",
       R"({"data":null,"errors":[{"message":"Must provide an operation name when the request holds several operations"}]})"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(run(*schema, kTwo, each.operation, each.variables), each.answer)
        << each.operation.value_or("(none)") << " " << each.variables;
  }
}

TEST(PreparedRequestTest, ATextPastTheLimitIsPreparedEachTime) {
  const auto schema = schema_of("type Query { a: Int b: String }");
  // The padding alone takes the text past the limit: its length is kLongestPreparedText + 6, while
  // the document still holds just two fields.
  const std::string query = "{ a" + std::string(kLongestPreparedText, ' ') + "b }";
  const auto first = prepare(*schema, query);
  EXPECT_TRUE(first->errors.empty());
  // The first result is still held here, so a new object cannot take its address and look like the
  // same one.
  EXPECT_NE(prepare(*schema, query), first);
  EXPECT_EQ(run(*schema, query), R"({"data":{"a":1,"b":"x"}})");
}

// Long texts of many short fields make documents far larger than their texts: a thread keeps only a few of them.
TEST(PreparedRequestTest, LongTextsAreKeptWithinTheBytesOfAThread) {
  const auto schema = schema_of("type Query { a: Int b: String }");
  std::vector<std::string> texts;
  // Holding the results keeps dropped entries alive, so the address comparisons below cannot be
  // fooled by reused memory.
  std::vector<std::shared_ptr<const PreparedRequest>> prepared;
  // Runs until the texts together exceed kPreparedTextBytes, counting each at its least length,
  // kLongestPreparedText - 16.
  for (std::size_t i = 0; texts.size() * (kLongestPreparedText - 16) <= kPreparedTextBytes; ++i) {
    // The numbered alias makes the texts distinct. Filling adds two characters at a time and the
    // closing adds two more, so a text stays below the limit for a single text.
    std::string text = fmt::format("{{ n{}: a", i);
    while (text.size() < kLongestPreparedText - 16) text += " a";
    texts.push_back(text + " }");
    prepared.push_back(prepare(*schema, texts.back()));
  }
  // The newest entry is checked first, because preparing the oldest text again adds an entry and
  // may push others out.
  EXPECT_EQ(prepare(*schema, texts.back()), prepared.back());
  EXPECT_NE(prepare(*schema, texts.front()), prepared.front());
}

}  // namespace
}  // namespace tarnwhisk::graphql
