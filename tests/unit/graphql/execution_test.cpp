// Execution over resolvers of a program's own: what a resolver is given, and what its answers become.

#include "graphql/execution.h"

#include <gtest/gtest.h>

#include "graphql/parser.h"
#include "json/reader.h"
#include "json/writer.h"

namespace tarnwhisk::graphql {
namespace {

// A record that only the resolvers can read.
struct Record {
  std::string kind;
  std::string id;
};

// The items list and its elements are non-null, so one bad element reaches up to the root, while
// item may be null. Song is left undeclared although a resolver marks a record with it.
constexpr std::string_view kSchema = R"(
type Query {
  item(id: ID, tag: Color, filter: Filter, raw: Raw, limit: Int = 5): Item  items: [Item!]!  numbers: [Int!]!  blob: Raw
}
scalar Raw
type Mutation { add(id: ID!): [String!]! }
interface Item { id: ID! }
type Book implements Item { id: ID! title: String }
type Film implements Item { id: ID! }
enum Color { RED GREEN }
input Filter { name: String, color: Color, size: Int }
)";

class ExecutionTest : public ::testing::Test {
 protected:
  // The resolvers go into the model first, because Schema::make takes the model over and the
  // fixture then holds the schema as const.
  void SetUp() override {
    SchemaModel model = *model_from_document(*parse_schema(kSchema));
    for (Type& type : model.types) {
      for (Field& field : type.fields) install(type.name, field);
    }
    auto built = Schema::make(std::move(model));
    ASSERT_TRUE(built.has_value()) << built.error().text();
    schema_ = *std::move(built);
  }

  void install(const std::string& type, Field& field) {
    if (type == "Query" && field.name == "item") {
      field.resolve = [this](const ResolveContext& context) -> Result<Resolved> {
        json::Array seen;
        for (const auto& [name, value] : context.arguments) {
          // An enum and a string look the same as JSON, so the kind is recorded beside the value.
          seen.push_back(
              json::Object{{"name", name}, {"kind", static_cast<int>(value.kind)}, {"json", to_json(value)}});
        }
        arguments_ = json::Value(std::move(seen));
        return Resolved::of_object(Record{"Book", "b1"}, "Book");
      };
    } else if (type == "Query" && field.name == "items") {
      field.resolve = [](const ResolveContext&) -> Result<Resolved> {
        return Resolved::of_list({Resolved::of_object(Record{"Film", "f1"}, "Film"),
                                  Resolved::of_object(Record{"Book", "b2"}, "Book"),
                                  Resolved::of_object(Record{"Song", "s1"}, "Song")});
      };
    } else if (type == "Query" && field.name == "numbers") {
      field.resolve = [](const ResolveContext&) -> Result<Resolved> {
        json::Array numbers;
        for (int i = 0; i < 100; ++i) numbers.emplace_back(i);
        return Resolved::of_json(json::Value(std::move(numbers)));
      };
    } else if (type == "Query" && field.name == "blob") {
      field.resolve = [](const ResolveContext&) -> Result<Resolved> {
        return Resolved::of_json(json::Object{{"text", std::string(1000, 'x')}});
      };
    } else if (type == "Mutation") {
      field.resolve = [this](const ResolveContext& context) -> Result<Resolved> {
        // Each answer lists the ids added so far, which makes the order of the mutations visible
        // in the response.
        log_.push_back(context.argument("id")->text);
        json::Array so_far;
        for (const std::string& id : log_) so_far.emplace_back(id);
        return Resolved::of_json(json::Value(std::move(so_far)));
      };
    } else if (field.name == "id" || field.name == "title") {
      field.resolve = [](const ResolveContext& context) -> Result<Resolved> {
        // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
        // parent becomes a field error.
        const auto* record = std::any_cast<Record>(&context.parent);
        if (!record) return fail("not a record");
        if (context.field.name == "title") return fail("{} has no title", record->id);
        return Resolved::of_json(json::Value(record->id));
      };
    }
  }

  json::Value run(std::string_view query, std::string_view variables = "{}") {
    // The request holds a pointer into this value, so it must stay alive until execute returns.
    // The text has to be a JSON object.
    const json::Value given = *json::parse(variables);
    return to_json(execute(*schema_, {query, std::nullopt, &given.get_object(), {}, {}}));
  }

  std::shared_ptr<const Schema> schema_;
  json::Value arguments_;
  std::vector<std::string> log_;
};

TEST_F(ExecutionTest, ArgumentsComeInRequestOrderWithEnumsApartAndUnsetVariablesAbsent) {
  // Only $c has a value. The unset $name drops out of the filter object, and the unset $id drops
  // the whole id argument. The schema lists id first, but the arguments arrive as written: filter,
  // tag, raw. The default limit of 5 comes last, although the request does not name it. Variables
  // are also filled in inside raw, a scalar with no declared shape.
  const json::Value answer = run(R"(query Q($id: ID, $name: String, $c: Color) {
      item(filter: {name: $name, color: $c, size: 1}, tag: RED, raw: [{deep: $c}], id: $id) { id } })",
                                 R"({"c": "GREEN"})");
  EXPECT_EQ(json::to_string(answer), R"({"data":{"item":{"id":"b1"}}})");
  const int enum_kind = static_cast<int>(Value::Kind::Enum);
  const int object_kind = static_cast<int>(Value::Kind::Object);
  const int int_kind = static_cast<int>(Value::Kind::Int);
  EXPECT_EQ(arguments_,
            json::Value(json::Array{
                json::Object{
                    {"name", "filter"}, {"kind", object_kind}, {"json", json::Object{{"color", "GREEN"}, {"size", 1}}}},
                json::Object{{"name", "tag"}, {"kind", enum_kind}, {"json", "RED"}},
                json::Object{{"name", "raw"},
                             {"kind", static_cast<int>(Value::Kind::List)},
                             {"json", json::Array{json::Object{{"deep", "GREEN"}}}}},
                json::Object{{"name", "limit"}, {"kind", int_kind}, {"json", 5}},
            }));
}

TEST_F(ExecutionTest, MarksChooseTheConcreteTypeAndAMarkOutsideIsAFieldError) {
  // The title field is nullable, so its error alone would leave a null title. The Song record is
  // what empties the answer: the element, the list and the items field are all non-null, so the
  // null climbs to data and takes the item field with it. The film passes, since the Book fragment
  // does not apply to it.
  const json::Value answer =
      run("{ items { __typename id ... on Book { title } } item { ... on Film { id } __typename } }");
  EXPECT_EQ(
      json::to_string(answer),
      R"({"data":null,"errors":[{"message":"b2 has no title","locations":[{"line":1,"column":39}],"path":["items",1,"title"]},)"
      R"({"message":"Runtime object type \"Song\" is not a possible type for \"Item\"","locations":[{"line":1,"column":3}],"path":["items",2]}]})");
  EXPECT_EQ(json::to_string(run("{ item { ... on Film { id } __typename } }")),
            R"({"data":{"item":{"__typename":"Book"}}})");
}

TEST_F(ExecutionTest, MutationRootFieldsRunOneAfterAnother) {
  const json::Value answer = run(R"(mutation { a: add(id: "1") b: add(id: "2") c: add(id: "3") })");
  EXPECT_EQ(json::to_string(answer), R"({"data":{"a":["1"],"b":["1","2"],"c":["1","2","3"]}})");
}

// Aliases can multiply the fields of a small request: past a bound the response is refused, not built, and the work
// stops once the client has left.
TEST_F(ExecutionTest, AResponseBeyondItsBoundsIsRefused) {
  const json::Value given = json::Object{};
  // The query has four fields: a, b and an id under each. That is one above this bound and just
  // within the next.
  ExecutionRequest request{
      .query = "{ a: item { id } b: item { id } }", .variables = &given.get_object(), .max_fields = 3};
  // Captures request by reference, so each later change to its bounds takes effect at the next
  // call.
  const auto answer = [&] { return json::to_string(to_json(execute(*schema_, request))); };
  EXPECT_EQ(answer(), R"({"data":null,"errors":[{"message":"The response is too large: it would hold more than 3 )"
                      R"(fields; ask for fewer"}]})");
  request.max_fields = 4;
  EXPECT_EQ(answer(), R"({"data":{"a":{"id":"b1"},"b":{"id":"b1"}}})");
  // `"a":{"id":"b1"}` is about 17 bytes, so the second item starts beyond a bound of 16.
  request.max_bytes = 17;
  EXPECT_EQ(answer(), R"({"data":{"a":{"id":"b1"},"b":{"id":"b1"}}})");
  request.max_bytes = 16;
  EXPECT_EQ(answer(), R"({"data":null,"errors":[{"message":"The response is too large: it would pass 16 bytes; )"
                      R"(ask for fewer fields or records"}]})");

  std::string many = "{";
  for (int i = 0; i < 2000; ++i) many += fmt::format(" i{}: item {{ id }}", i);
  many += " }";
  int asked = 0;
  // The first question is answered no and the second yes. That shows the execution asks again
  // while it works, and the final count of 2 shows that it stops at the first yes. Assigning a new
  // request also puts both bounds back to their defaults.
  request = {.query = many, .variables = &given.get_object(), .abandoned = [&] { return ++asked == 2; }};
  EXPECT_EQ(answer(), R"({"data":null,"errors":[{"message":"The client left before the response was made"}]})");
  EXPECT_EQ(asked, 2);
}

// A value counts the bytes it is written with: small numbers as their few digits, and an object that a scalar of the
// schema's own holds with all its members.
TEST_F(ExecutionTest, TheByteBoundCountsValuesAsTheyAreWritten) {
  const json::Value given = json::Object{};
  ExecutionRequest request{.query = "{ a: numbers b: numbers }", .variables = &given.get_object()};
  const auto refused = [&](std::size_t bound) {
    request.max_bytes = bound;
    return execute(*schema_, request).errors.size() == 1;
  };
  // `"a":[0,1,…,99],` is 296 bytes, and the count takes a comma after the last number too.
  EXPECT_FALSE(refused(297));
  // The 296 bytes are 4 for the key and colon, 2 brackets, 10 + 180 digits, 99 commas between the
  // numbers and 1 after the list. The extra comma makes 297, so at 296 the second field is
  // refused.
  EXPECT_TRUE(refused(296));
  request.query = "{ a: blob b: blob }";
  EXPECT_TRUE(refused(1000));
  // One blob with its key is 4 + 9 + 1000 + 2 = 1015 bytes, so the second may still start under
  // 1020 but not under 1000.
  EXPECT_FALSE(refused(1020));
}

TEST_F(ExecutionTest, NoResolverRunsForAnInvalidRequest) {
  // The first field is valid, and only the second repeats an argument. The empty log shows that
  // the whole request is checked before the first mutation runs, so no half of it takes effect.
  const json::Value answer = run(R"(mutation { a: add(id: "1") b: add(id: 1, id: 2) })");
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(json::find(answer, "data")->is_null());
}

}  // namespace
}  // namespace tarnwhisk::graphql
