// Any bytes, as the body of a request to a schema served from the world: a 400 with one error for what is no
// GraphQL request, else a JSON response with "data" first. Mutations write to the world as they would when served.
// The schema holds the shapes of public schemas: a root type with an interface, nodes by their ids, lists of payload
// objects, lookups whose key may be left out, connections below embedded objects, deletes through another type.
// Values written under other types than their fields read come back coerced, or as field errors.

#include "core/world/world.h"
#include "graphql/parser.h"
#include "json/reader.h"
#include "schemas/bind/graphql/schema.h"
#include "schemas/emit/live.h"
#include "schemas/graphql_entities.h"
#include "schemas/sdl.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

constexpr std::string_view kSchema = R"(
type Query implements Node {
  id: ID!
  shop: Shop!
  nodes(ids: [ID!]!): [Node]!
  stakes(where: StakeWhere, order_by: [StakeOrder!], limit: Int): [Stake!]!
  post(id: ID = null, title: String = null): Post!
  users(first: Int, after: String, last: Int, before: String, sort: String, name: String): [User!]!
  page(first: Int, after: String, orderBy: Order): UserConnection!
  user(id: ID!): User
  me: User
  hits(limit: Int, page: Int, skip: Int): [Hit!]!
  count: Int!
  blob: Blob
}
type Mutation {
  createUser(input: UserInput!): UserPayload
  updateUser(id: ID!, input: UserInput): User
  deleteUser(id: ID!): Boolean!
  removePost(post: PostRef): Post
  updateNode(id: ID!, name: String): Node
  deleteNode(id: ID!): Node
  deletePost(input: DeletePostInput!): DeletePostPayload
  removeBadge(name: String): Boolean
}
type Shop implements Node { id: ID! name: String! info: Info! }
type Info { members(first: Int, after: String): UserConnection! posts(limit: Int): [Post!]! hits: [Hit!]! }
type Stake { amount: Int! holder: User! }
input StakeWhere { userId: ID }
input StakeOrder { amount: Direction }
input DeletePostInput { postId: ID! clientMutationId: String }
type DeletePostPayload { clientMutationId: String author: User }
interface Node { id: ID! }
type User implements Node {
  id: ID! name: String! email: String posts(first: Int): PostConnection! best: Post
  age: Int score: Float flag: Boolean! meta: Json
}
type Post implements Node { id: ID! title: String! author: User! tags: [String!]! }
union Hit = User | Post
type UserConnection { edges: [UserEdge!]! nodes: [User!]! pageInfo: PageInfo! totalCount: Int! }
type UserEdge { node: User! cursor: String! }
type PostConnection { edges: [PostEdge!]! pageInfo: PageInfo! totalCount: Int! }
type PostEdge { node: Post! cursor: String! }
type PageInfo { hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }
type UserPayload { user: User clientMutationId: String }
type Blob { size: Int! parts: [Part!]! any: Node! grid: [[Float!]!]! cells: [[Part]] }
type Part { label: String! }
input UserInput { name: String email: String age: String score: String flag: Int meta: Json }
scalar Json
input PostRef { postId: ID }
input Order { field: String direction: Direction }
enum Direction { ASC DESC }
)";

const schemas::bind::graphql::GraphQLBackend& backend() {
  static const auto built = [] {
    const auto schema =
        std::make_shared<const schemas::ParsedSchema>(schemas::sdl::from_document(*graphql::parse_schema(kSchema)));
    auto world = std::make_shared<core::world::World>();
    const auto added = world->add_schema("fuzz.graphql", {core::world::Binding::GraphQl{schema}},
                                         schemas::entities::to_entity_graph(*schema));
    fuzz::require(added.has_value());
    return *schemas::bind::graphql::GraphQLBackend::build(*schema, world);
  }();
  return built;
}

}  // namespace

FUZZ_TARGET(input) {
  types::RequestContext request;
  request.body = std::string(input);
  request.headers.emplace("authorization", "Bearer fuzz");
  const types::DynamicResponse response = schemas::emit::answer_graphql(backend(), request);
  const auto body = json::parse(*response.body);
  fuzz::require(body && body->is_object());
  if (response.status == 400) {
    fuzz::require(body->get_object().size() == 1 && json::find(*body, "errors") != nullptr);
    return;
  }
  fuzz::require(response.status == 0 && body->get_object().begin()->key() == "data");
}
