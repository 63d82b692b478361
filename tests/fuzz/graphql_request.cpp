// Any text runs as a request on a fixed schema over a fixed root value: it fails with request errors and no data,
// or it executes and every field error carries a path. Nothing loops or recurses without bound.

#include "graphql/execution.h"
#include "graphql/schema.h"
#include "json/reader.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

// `Filter.inner`, `User.friends` and `User.best` lead back to their own type, so the schema sets
// no depth limit: how deep a request goes is up to its text.
constexpr std::string_view kSchema = R"(
type Query {
  user(id: ID!): User
  users(first: Int, filter: Filter): [User!]!
  search(text: String): [Result]
  node(id: ID): Node
  echo(value: Json, list: [[Int!]], color: Color = RED): Json
}
type Mutation { rename(id: ID!, name: String!): User }
interface Node { id: ID! }
type User implements Node { id: ID! name: String! friends(first: Int = 2): [User] best: User! }
type Dog implements Node { id: ID! barks: Boolean }
union Result = User | Dog
enum Color { RED GREEN }
input Filter { color: Color, min: Int! = 0, inner: Filter }
scalar Json
directive @tag(name: String) repeatable on FIELD | FRAGMENT_SPREAD | INLINE_FRAGMENT | QUERY
)";

// Some values break the schema, so field errors can be reached: friend "2" has a null `name` under
// `String!`, "Cat" is not in `Result`, and the last search hit names no type.
constexpr std::string_view kRoot = R"({
  "user": {"id": "1", "name": "Ada", "friends": [{"id": "2", "name": null}, null], "best": {"id": "3"}},
  "users": [{"id": "1", "name": "Ada", "best": {"id": "1", "name": "Ada"}}],
  "search": [{"__typename": "Dog", "id": "d", "barks": true}, {"__typename": "Cat"}, {"id": "x"}],
  "node": {"__typename": "User", "id": "1", "name": "Ada"},
  "echo": {"anything": [1, 2]},
  "rename": {"id": "1", "name": "Bo"}
})";

const graphql::Schema& schema() {
  // Built on the first call and kept, so the returned reference stays good for later inputs.
  static const auto built = graphql::build_schema(kSchema);
  return **built;
}

}  // namespace

FUZZ_TARGET(input) {
  // Const and shared by all inputs: `rename` too is answered from it, so no input changes what the
  // next one reads.
  static const json::Value root = *json::parse(kRoot);
  static const json::Value variables = *json::parse(R"({"id": "1", "n": 2, "c": "GREEN", "f": {"min": 1}})");
  graphql::ExecutionRequest request{input, std::nullopt, &variables.get_object(), {}, root};
  const graphql::Response response = graphql::execute(schema(), request);
  // Null data must still count as present: in `{ users { best { best { id } } } }` the inner
  // `best` is missing under `User!`, the null climbs to the root, and the error has a path.
  if (!response.data) {
    fuzz::require(!response.errors.empty());
    for (const auto& error : response.errors) fuzz::require(error.path.empty() && !error.message.empty());
    return;
  }
  for (const auto& error : response.errors) fuzz::require(!error.path.empty());
  fuzz::require(graphql::to_json(response).is_object());
}
