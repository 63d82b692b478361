/*
 * Builds REST backends from small OpenAPI documents and checks how operations are bound and how
 * records are shaped into JSON. `bound_over` parses a document, registers its entity types in a
 * new world and builds the backend over that world. The tests then find an operation by its id and
 * read its plan, status, envelope and filters, or have it expand a record from the world's store.
 * The documents are joined from pieces of text, so each piece has to keep the indentation of the
 * one before it.
 */
#include <memory>
#include <string>

#include "core/world/world.h"
#include "json/writer.h"
#include "schemas/bind/rest/backend.h"
#include "schemas/entity_inference.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::bind::rest {
namespace {

// Goes right after the paths in the joined document and ends inside `schemas`, so further schemas
// can follow it when they are indented like `User`.
constexpr std::string_view kUser = R"(
components:
  schemas:
    User:
      type: object
      properties:
        id: { type: string }
        name: { type: string }
        age: { type: integer }
)";

// The operations of `paths` bound over a world that holds the document's entity types.
RestBackend bound_over(std::string_view paths, std::string_view more_schemas = "") {
  // Doubled braces in the format text come out as single ones. The pieces put in through `{}` are
  // not read as format text, so the braces in them are written once.
  const std::string text =
      fmt::format("openapi: 3.0.3\ninfo: {{title: t, version: '1'}}\npaths:\n{}{}{}", paths, kUser, more_schemas);
  // Held by a shared pointer because the world's binding takes it too; the entity graph, the
  // binding and the backend thus all come from one table.
  auto table = std::make_shared<const OperationTable>(unwrap(parse_openapi(text)).table);
  auto world = std::make_shared<core::world::World>();
  unwrap(world->add_schema("api.yaml", {core::world::Binding::Rest{table}}, to_entity_graph_with(*table).graph));
  return RestBackend::build_with(*table, world, {});
}

// The reference leads into an operation that the backend holds, so callers keep the backend in a
// local variable for as long as they use it. An unknown id throws, which ends the test with the id
// in the message.
const BoundOperation& operation(const RestBackend& backend, std::string_view id) {
  for (const SharedOperation& bound : backend.operations) {
    if (bound->operation_id == id) return *bound;
  }
  throw std::runtime_error(fmt::format("no operation {}", id));
}

// Each operation stands for one choice in binding: a list in an envelope, writes with several
// success statuses, a media type other than JSON, methods that get no plan against the world, a
// path without a parameter, and an operation that declares no success at all.
constexpr std::string_view kUsers = R"(
  /users:
    get:
      operationId: list
      parameters: [{ name: age, in: query }, { name: limit, in: query }]
      responses:
        '200':
          description: x
          content:
            application/json:
              schema:
                type: object
                properties:
                  data: { type: array, items: { $ref: '#/components/schemas/User' } }
                  Total: { type: integer }
                  PAGE_SIZE: { type: integer }
                  cursor: { type: string }
    post:
      operationId: create
      requestBody: { content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } }
      responses:
        '201': { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } }
        '200': { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } }
    put:
      operationId: putAll
      responses: { '200': { description: x } }
  /users/{id}:
    get:
      operationId: read
      responses:
        '200': { description: x, content: { text/plain: { schema: { $ref: '#/components/schemas/User' } } } }
    put:
      operationId: write
      requestBody: { content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } }
      responses:
        2XX: { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } }
        '204': { description: x }
    post:
      operationId: postItem
      responses: { '200': { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } } }
    delete:
      operationId: remove
      responses: { 2XX: { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } } }
    head:
      operationId: peek
      responses: { '200': { description: x } }
  /me:
    get:
      operationId: me
      responses: { '200': { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } } }
  /health:
    get:
      operationId: health
      responses: { '404': { description: x }, default: { description: x } }
)";

TEST(RestBinding, PlansStatusesAndCoverage) {
  const RestBackend backend = bound_over(kUsers);
  // `plan` is the position of the alternative held by `plan.form`, so a change in the order of
  // that variant changes these numbers.
  struct Case {
    std::string_view id;
    std::size_t plan;
    std::uint16_t status;
  };
  // `create` answers 200 although 201 stands first in the document, and `write` answers 204
  // because an exact code goes before the range 2XX. `remove` has just the range and `health` no
  // success response, and both come out as 200.
  const Case cases[] = {
      {"list", 1, 200},     {"create", 2, 200}, {"putAll", 6, 200}, {"read", 0, 200}, {"write", 3, 204},
      {"postItem", 6, 200}, {"remove", 4, 200}, {"peek", 6, 200},   {"me", 5, 200},   {"health", 6, 200},
  };
  for (const Case& expected : cases) {
    const BoundOperation& bound = operation(backend, expected.id);
    EXPECT_EQ(bound.plan.form.index(), expected.plan) << expected.id;
    EXPECT_EQ(bound.status, expected.status) << expected.id;
  }
  // The media type is the declared one, here `text/plain`; `health` declares no content and gets
  // JSON.
  EXPECT_EQ(operation(backend, "read").content_type, "text/plain");
  EXPECT_EQ(operation(backend, "health").content_type, "application/json");
  EXPECT_EQ(std::get<RootPlan::Item>(operation(backend, "read").plan.form).key_param, "id");
  // Without a viewer type in the world the viewer read is answered from its declaration.
  EXPECT_THAT(backend.coverage->declared, testing::ElementsAre("health", "me", "putAll", "peek", "postItem"));
  // With the five declared operations above, these make up the ten in the document.
  EXPECT_EQ(backend.coverage->served.size(), 5U);
}

TEST(RestBinding, EnvelopeFiltersAndDeclaredMembers) {
  const RestBackend backend = bound_over(kUsers);
  const BoundOperation& list = operation(backend, "list");
  std::vector<std::pair<std::string, EnvelopeSlot::Role>> roles;
  for (const auto& [name, slot] : list.envelope) roles.emplace_back(name, slot.role);
  using enum EnvelopeSlot::Role;
  // `Total` and `PAGE_SIZE` get their roles whatever their case and keep their spelling. The order
  // is checked too and is that of the schema.
  EXPECT_THAT(roles, testing::ElementsAre(testing::Pair("data", Items), testing::Pair("Total", Total),
                                          testing::Pair("PAGE_SIZE", Limit), testing::Pair("cursor", Other)));
  // The operation declares `age` and `limit` as query parameters. `limit` is no property of
  // `User`, and `id` and `name` are not declared as parameters, so `age` alone is left, with the
  // integer kind from its schema.
  ASSERT_EQ(list.filterable.size(), 1U);
  EXPECT_EQ(list.filterable.front().first, "age");
  EXPECT_TRUE(list.filterable.front().second.is_integer());
  ASSERT_TRUE(list.declared_fields);
  EXPECT_TRUE(list.declared_fields->contains("name"));
  EXPECT_EQ(list.pagination.sort.back(), "orderBy");
}

// A field that holds a related record's key filters with the kind of that key (an integer for Team); a relation whose
// key another field holds (`reviewer`, kept in `userId`) does not filter itself.
TEST(RestBinding, KeyHoldingRelationsFilterWithTheTargetKeyKind) {
  // This list declares no query parameters, so its filters come from the schema of `Post`. The
  // second text is placed under `schemas`, next to `User`.
  const RestBackend backend = bound_over(R"(
  /posts:
    get:
      operationId: posts
      responses:
        '200': { description: x, content: { application/json: { schema: { type: array, items: { $ref: '#/components/schemas/Post' } } } } }
)",
                                         R"(
    Team:
      type: object
      properties: { id: { type: integer }, name: { type: string } }
    Post:
      type: object
      properties:
        id: { type: string }
        title: { type: string }
        userId: { type: string }
        teamId: { type: integer }
        reviewer: { $ref: '#/components/schemas/User' }
)");
  std::vector<std::pair<std::string, bool>> kinds;
  for (const auto& [name, kind] : operation(backend, "posts").filterable) kinds.emplace_back(name, kind.is_integer());
  // Further filters may be present, such as one for `id`; the flag in each pair says whether the
  // kind is an integer.
  EXPECT_THAT(kinds, testing::IsSupersetOf({testing::Pair("title", false), testing::Pair("userId", false),
                                            testing::Pair("teamId", true)}));
  EXPECT_THAT(kinds, testing::Not(testing::Contains(testing::Key("reviewer"))));
}

// Records carry their related records, and those their one related record each; below that, link stubs.
TEST(RestShaping, EmbedsRelatedRecordsWithStubsBelow) {
  // The paths and schemas link the two types both ways: `/users/{id}/posts` nests posts under a
  // user, while `userId` and `reviewer` lead from a post to a user. `review` holds relations
  // inside a nested object, where other rules apply.
  const RestBackend backend = bound_over(R"(
  /users/{id}:
    get:
      operationId: read
      responses: { '200': { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/User' } } } } }
  /users/{id}/posts:
    get:
      operationId: posts
      responses:
        '200':
          description: x
          content: { application/json: { schema: { type: array, items: { $ref: '#/components/schemas/Post' } } } }
  /posts/{postId}:
    get:
      operationId: post
      responses: { '200': { description: x, content: { application/json: { schema: { $ref: '#/components/schemas/Post' } } } } }
)",
                                         R"(
    Post:
      type: object
      required: [review]
      properties:
        id: { type: string }
        userId: { type: string }
        title: { type: string }
        reviewer: { $ref: '#/components/schemas/User' }
        related: { type: array, items: { $ref: '#/components/schemas/Post' } }
        review:
          type: object
          required: [by, seen]
          properties:
            by: { $ref: '#/components/schemas/User' }
            seen: { type: array, items: { $ref: '#/components/schemas/User' } }
            also: { $ref: '#/components/schemas/User' }
)");
  const BoundOperation& post = operation(backend, "post");
  const auto store = post.world->store();
  // The test puts no record in. The store has to come with at least one `Post` and with the `User`
  // it points to, and `front()` and the dereferences rely on that.
  const core::world::Record record = *store->get("Post", store->keys("Post").front());
  // `reviewer` has no key field named after it; its key is kept in `userId`, so this is the user
  // it has to lead to.
  const std::string owner(*json::as_string(record.fields.at("userId")));
  const core::world::Record user = *store->get("User", core::world::EntityKey{{owner}});

  // At depth 0 a to-one relation is the related record itself, shaped one level down: a relation that the record
  // does not write is left out there.
  const json::Value top = post.expand_with(*store, "Post", record, 0);
  json::Value expected_user(user.fields);
  // A shaped user has no `posts`, so an entry for it in the stored fields must go before the two
  // are compared. Erasing a key that is not there does nothing.
  expected_user.as_object().erase("posts");
  EXPECT_EQ(*json::find(top, "reviewer"), expected_user);
  EXPECT_EQ(*json::find(top, "related"), json::Array());

  // One level down a to-one relation is still the related record and to-many relations are empty; two levels down
  // to-one relations are stubs of their key.
  const json::Value below = post.expand_with(*store, "Post", record, 1);
  EXPECT_EQ(*json::find(below, "reviewer"), expected_user);
  EXPECT_EQ(*json::find(below, "related"), json::Array());
  // The key is the one member of a stub, and the comparison below is on the whole value, so an
  // extra member would fail it.
  json::Object stub;
  stub["id"] = owner;
  // `find` returns a pointer into the expanded value, here a temporary that lives until the end of
  // this statement, so the result is used within it.
  EXPECT_EQ(*json::find(post.expand_with(*store, "Post", record, 2), "reviewer"), json::Value(stub));

  // `User` does not declare `posts` in its schema; the relation comes from the nested path. It is
  // therefore left out even at depth 0.
  EXPECT_FALSE(json::find(post.expand_with(*store, "User", user, 0), "posts"));

  // No link fills a relation inside a nested object: a required one holds a record of its type, the same at every
  // read; one that is not required stays out.
  const json::Value& review = *json::find(top, "review");
  // Points into `top`, as `review` does, so `top` must outlive both.
  const json::Value* by = json::find(review, "by");
  ASSERT_TRUE(by && by->is_object()) << json::to_string(review);
  // The id has to be the key of a user in the store, so the record filled in is an existing one
  // and not made up for the answer.
  EXPECT_TRUE(store->get("User", core::world::EntityKey{{std::string(*json::as_string(*json::find(*by, "id")))}}));
  EXPECT_EQ(*json::find(review, "seen"), json::Array());
  EXPECT_FALSE(json::find(review, "also"));
  EXPECT_EQ(post.expand_with(*store, "Post", record, 0), top);
}

}  // namespace
}  // namespace tarnwhisk::schemas::bind::rest
