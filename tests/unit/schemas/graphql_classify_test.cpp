#include "graphql/parser.h"
#include "schemas/bind/graphql/classify.h"
#include "schemas/graphql_entities.h"
#include "schemas/sdl.h"
#include "support/text.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

// Every root field of the schema below, with what it is bound to.
constexpr std::string_view kSchema = R"(
type Query {
  users(id: ID, first: Int): [User!]!
  userPage(first: Int, after: String): UserConnection!
  lazyPage: LazyConnection
  user(id: ID!): User
  byUpper(ID: ID): User
  byOwnKey(handle: String): Account
  byEntityName(USERID: ID): User
  byInput(where: UserWhere): User
  me: User
  filtered(name: String): User
  count: Int!
  pair: Pair
  pets: [Pet!]!
  pet(id: ID!): Pet
  found: [SearchHit]
  nodes(ids: [ID!]!): [Pet]!
  usersByIds(ids: [ID!], first: Int): UserConnection!
  heldByIds(ids: [ID!]): Held
  stakes(where: StakeWhere, limit: Int): [Stake!]!
}
type Mutation {
  createUser(input: UserInput!): CreateUserPayload
  addUser(first: Int, name: String): User
  createUsers(name: String): Boolean
  addToCart(id: ID): Boolean
  deleteUser(id: ID!): Boolean!
  removeUser(user: UserWhere): User
  updateUser(id: ID!, input: UserInput): User
  editUser(where: UserWhere): User
  patchUser(id: ID!, first: Int): User
  setUserName(name: String): User
  settingsReset: User
  destroy(id: ID!): User
  ping(id: ID!): User
  updatePair(id: ID!): Pair
  deleteIssue(input: DeleteIssueInput!): DeleteIssuePayload
  deleteProjectCard(input: DeleteCardInput!): DeleteCardPayload
  removeWidget(name: String): Boolean
}
type User { id: ID! name: String }
type Account { handle: ID! }
type Dog implements Pet { id: ID! }
type Cat implements Pet { id: ID! }
interface Pet { id: ID! }
union SearchHit = User | Dog
type UserConnection { edges: [UserEdge] pageInfo: PageInfo! }
type UserEdge { node: User cursor: String! }
type LazyConnection { edges: [LazyEdge] pageInfo: PageInfo! }
type LazyEdge { node: User }
type PageInfo { hasNextPage: Boolean! hasPreviousPage: Boolean! startCursor: String endCursor: String }
type CreateUserPayload { user: User clientMutationId: String }
type Pair { first: User second: User }
input UserInput { name: String }
input UserWhere { userId: ID }
type Stake { amount: Int! pool: User! }
type Held { users: [User!]! note: String }
input StakeWhere { userId: ID }
type Issue { id: ID! repo: Repo }
type Repo { id: ID! issues: [Issue!]! }
type ProjectCard { id: ID! note: String }
input DeleteIssueInput { issueId: ID! clientMutationId: String }
type DeleteIssuePayload { repo: Repo clientMutationId: String }
input DeleteCardInput { cardId: ID! }
type DeleteCardPayload { clientMutationId: String }
)";

std::string describe(const RootPlan& plan) {
  auto wrapper = [](const std::optional<std::string>& name) { return name ? *name : std::string("-"); };
  return std::visit(
      [&]<typename Form>(const Form& form) -> std::string {
        if constexpr (std::is_same_v<Form, RootPlan::Item>) {
          return fmt::format("Item {} [{}] key={}", form.entity, fmt::join(form.variants, ","), form.key_param);
        } else if constexpr (std::is_same_v<Form, RootPlan::List>) {
          return fmt::format("List {} [{}] connection={}{}", form.entity, fmt::join(form.variants, ","),
                             form.connection ? form.connection->connection + "/" + form.connection->edge + "/" +
                                                   form.connection->page_info
                                             : "-",
                             form.keys_param ? " keys=" + *form.keys_param : "");
        } else if constexpr (std::is_same_v<Form, RootPlan::Create>) {
          return fmt::format("Create {} input={} wrapper={}", form.entity, wrapper(form.request_wrapper),
                             wrapper(form.response_wrapper));
        } else if constexpr (std::is_same_v<Form, RootPlan::Write>) {
          return fmt::format("Write {} key={} input={}", form.entity, form.key_param, wrapper(form.request_wrapper));
        } else if constexpr (std::is_same_v<Form, RootPlan::Delete>) {
          return fmt::format("Delete {} key={}", form.entity, form.key_param);
        } else if constexpr (std::is_same_v<Form, RootPlan::Viewer>) {
          return fmt::format("Viewer {}", form.entity);
        } else {
          return "Declared";
        }
      },
      plan.form);
}

TEST(GraphqlClassification, BindsEachRootFieldByTypeArgumentsAndVerb) {
  const auto document = tarnwhisk::graphql::parse_schema(kSchema);
  ASSERT_TRUE(document) << document.error().text();
  const ParsedSchema schema = sdl::from_document(*document);
  const core::world::EntityGraph graph = entities::to_entity_graph(schema);
  const SchemaFacts facts = SchemaFacts::of(schema);

  const std::pair<std::string_view, std::string_view> cases[] = {
      // A list stays a list whatever else its arguments say.
      {"Query.users", "List User [] connection=-"},
      {"Query.userPage", "List User [] connection=UserConnection/UserEdge/PageInfo"},
      // No cursor on the edge: no connection, and the connection type holds no entity field of its own.
      {"Query.lazyPage", "Declared"},
      {"Query.user", "Item User [] key=id"},
      {"Query.byUpper", "Item User [] key=ID"},
      {"Query.byOwnKey", "Item Account [] key=handle"},
      {"Query.byEntityName", "Item User [] key=USERID"},
      {"Query.byInput", "Item User [] key=where"},
      {"Query.me", "Viewer User"},
      {"Query.filtered", "Declared"},
      {"Query.count", "Declared"},
      // Two entity fields: no payload target.
      {"Query.pair", "Declared"},
      {"Query.pets", "List Pet [Cat,Dog] connection=-"},
      {"Query.pet", "Item Pet [Cat,Dog] key=id"},
      {"Query.found", "List SearchHit [Dog,User] connection=-"},
      // The plural of a key names the records one by one.
      {"Query.nodes", "List Pet [Cat,Dog] connection=- keys=ids"},
      // A connection or one object holding a list answers a page, whatever its arguments name.
      {"Query.usersByIds", "List User [] connection=UserConnection/UserEdge/PageInfo"},
      {"Query.heldByIds", "List User [] connection=-"},
      // A list of objects that each hold one entity lists the entity, whatever key its filter names.
      {"Query.stakes", "List User [] connection=-"},
      {"Mutation.createUser", "Create User input=input wrapper=user"},
      // The list arguments never hold the values.
      {"Mutation.addUser", "Create User input=name wrapper=-"},
      // No entity is named Users, and "ToCart" names none either.
      {"Mutation.createUsers", "Declared"},
      {"Mutation.addToCart", "Declared"},
      {"Mutation.deleteUser", "Delete User key=id"},
      {"Mutation.removeUser", "Delete User key=user"},
      {"Mutation.updateUser", "Write User key=id input=input"},
      // A key nested in an input object is the input too.
      {"Mutation.editUser", "Write User key=where input=where"},
      {"Mutation.patchUser", "Write User key=id input=-"},
      {"Mutation.setUserName", "Declared"},
      {"Mutation.settingsReset", "Declared"},
      {"Mutation.destroy", "Delete User key=id"},
      {"Mutation.ping", "Declared"},
      // The verb alone names no entity in "Pair"'s two entity fields, and "Pair" is no entity.
      {"Mutation.updatePair", "Declared"},
      // The payload holds another type than the one the key names: the key argument's name, or the mutation's, decides.
      {"Mutation.deleteIssue", "Delete Issue key=input"},
      {"Mutation.deleteProjectCard", "Delete ProjectCard key=input"},
      {"Mutation.removeWidget", "Declared"},
  };
  for (const auto& [path, expected] : cases) {
    const auto [root, name] = *support::split_once(path, ".");
    const FieldDefinition* field = schema.type(root)->field(name);
    ASSERT_NE(field, nullptr) << path;
    EXPECT_EQ(describe(classify_root_field(*field, root == "Mutation", schema, graph, facts.objects)), expected)
        << path;
  }
}

TEST(GraphqlClassification, KeyNamesFollowTheEntitysKeyAndName) {
  const core::world::EntityGraph empty;
  EXPECT_EQ(key_names("UserProfile", empty), (KeyNames{"id", "id", "userProfileId"}));
  core::world::EntityGraph graph;
  core::world::EntityType account;
  account.name = "Account";
  account.key = {{.source = {core::world::KeySource::Field{"handle"}}, .field = "handle"}};
  graph.insert(account);
  EXPECT_EQ(key_names("Account", graph), (KeyNames{"handle", "id", "accountId"}));
  EXPECT_TRUE(is_key_name(key_names("Account", graph), "ACCOUNTID"));
  EXPECT_FALSE(is_key_name(key_names("Account", graph), "account"));
  EXPECT_EQ(shortened_key_names("PullRequestReview"), (std::vector<std::string>{"requestReviewId", "reviewId"}));
  EXPECT_TRUE(shortened_key_names("User").empty());
}

}  // namespace
}  // namespace tarnwhisk::schemas::bind::graphql
