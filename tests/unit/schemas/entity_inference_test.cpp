/*
 * Runs small OpenAPI documents through the parser and the inference, and checks which schemas
 * become entity types, what keys them and which of their fields become relations. `infer` yields
 * the graph and the skipped types; `key_text` and `relation_text` then turn a key or a relation
 * into one line, so a single comparison covers its source, evidence, carrier and confidence.
 * Relations come from three places here: the names of fields, nested paths and response links. The
 * last test calls the choice of a success response directly.
 */
#include "schemas/entity_inference.h"

#include <regex>

#include <gtest/gtest.h>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas {
namespace {

using core::world::Carrier;
using core::world::EntityType;
using core::world::KeySource;
using core::world::Relation;

// Adds the version line, so the texts in the tests start with `paths`. Their top-level keys must
// stand at the left margin to be on one level with that line.
InferredGraph infer(std::string_view yaml) {
  return to_entity_graph_with(unwrap(parse_openapi("openapi: '3.0'\n" + std::string(yaml))).table);
}

// Keeps the order of the graph, so a comparison checks the sorting of the types as well.
std::vector<std::string> type_names(const InferredGraph& inferred) {
  std::vector<std::string> names;
  for (const EntityType& type : inferred.graph.types) names.push_back(type.name);
  return names;
}

// "param:userId=id", "field:ID=ID"
std::string key_text(const EntityType& type) {
  std::string text;
  for (const auto& part : type.key) {
    if (!text.empty()) text += " ";
    if (const auto* param = std::get_if<KeySource::Param>(&part.source.form)) {
      text += "param:" + param->name;
    } else {
      // `std::get` throws for a source that is neither a parameter nor a field, so such a key
      // fails the test and is not written wrongly.
      text += "field:" + std::get<KeySource::Field>(part.source.form).name;
    }
    text += "=" + part.field;
  }
  return text;
}

std::string carrier_text(const Carrier& carrier) {
  if (const auto* key = std::get_if<Carrier::KeyField>(&carrier.form)) return "key " + key->field;
  if (const auto* linked = std::get_if<Carrier::Linked>(&carrier.form)) return "under " + linked->link;
  // Reached by a carrier of any other form, so `inline` means neither a key field nor a link.
  return "inline";
}

// "Author from Post.authorId (5) key authorId 0.6"
std::string relation_text(const EntityType& type, std::string_view field) {
  // A field that is missing and one that is no relation give different words, so a test can tell a
  // dropped field from a plain one.
  const auto* def = type.field(field);
  if (!def) return "no field";
  const Relation* relation = def->spec.relation();
  if (!relation) return "scalar";
  // `many` is the relation's own flag while `listed` comes from the form of the field's value;
  // they are read separately, so a disagreement between them would show. The confidence is written
  // in its shortest form, 0.6 or a bare 1.
  return fmt::format("{} from {} ({}) {} {}{}{}", relation->target, relation->evidence, relation->evidence_kind,
                     carrier_text(relation->carrier), relation->confidence, relation->many ? " many" : "",
                     std::holds_alternative<core::world::ValueSpec::List>(def->spec.form) ? " listed" : "");
}

// The parameter is called `userId` but the schema has just `id`, so the key has to join two
// different names.
constexpr std::string_view kUsers = R"(
paths:
  /users:
    get:
      responses:
        200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/User'}}}}}
  /users/{userId}:
    get:
      responses:
        200: {content: {application/json: {schema: {$ref: '#/components/schemas/User'}}}}
components:
  schemas:
    User:
      properties: {id: {type: string}, name: {type: string}}
)";

TEST(EntityInference, KeysATypeByItsItemPath) {
  const InferredGraph inferred = infer(kUsers);
  ASSERT_EQ(type_names(inferred), (std::vector<std::string>{"User"}));
  const EntityType& user = inferred.graph.types[0];
  EXPECT_EQ(key_text(user), "param:userId=id");
  // The origin names both the list path and the item path, as each of them returns the type.
  EXPECT_EQ(user.key_origin, "/users and /users/{userId}");
  EXPECT_EQ(user.key_origin_kind, kOperationPathsOrigin);
  EXPECT_EQ(user.source_name, "User");
  ASSERT_EQ(user.fields.size(), 2U);
  EXPECT_TRUE(inferred.skipped.empty());
}

TEST(EntityInference, ChoosesKeysFromPathsAndFields) {
  struct Case {
    std::string_view path;
    std::string_view properties;
    std::string_view key;
  };
  // A parameter takes the field of its name whatever the case, as `org_id` takes `ORG_ID`; failing
  // that, the field named by what follows the type's name, as `member_ref` takes `REF`; failing
  // that, `id`, as `slug` does. The doubled `{id}` gives one key part, not two. Without a
  // parameter the key is an id field in any case of letters, but `iD` is passed over because it is
  // a list.
  const Case cases[] = {
      {"/orgs/{orgId}/members/{memberId}", "{orgId: {type: string}, memberId: {type: string}}",
       "param:orgId=orgId param:memberId=memberId"},
      {"/orgs/{org_id}/members/{member_id}", "{ORG_ID: {type: string}, id: {type: string}}",
       "param:org_id=ORG_ID param:member_id=id"},
      {"/members/{member_ref}", "{REF: {type: string}, id: {type: string}}", "param:member_ref=REF"},
      {"/a/{id}/b/{id}", "{id: {type: string}}", "param:id=id"},
      {"/me", "{ID: {type: string}}", "field:ID=ID"},
      {"/me", "{iD: {type: array}, id: {type: string}}", "field:id=id"},
      {"/widgets/{slug}", "{name: {type: string}, id: {type: string}}", "param:slug=id"},
      // A parent's field that embeds an object or a list, or holds one of a few named values, holds no key part.
      {"/repos/{owner}/{repo}/{id}", "{owner: {type: object, properties: {login: {type: string}}}, repo: {}, id: {}}",
       "param:repo=repo param:id=id"},
      {"/repos/{owner}/{id}", "{owner: {$ref: '#/components/schemas/Member'}, id: {type: integer}}", "param:id=id"},
      {"/repos/{owner}/{id}", "{owner: {type: array, items: {type: string}}, id: {type: integer}}", "param:id=id"},
      {"/packages/{kind}/{name}", "{kind: {type: string, enum: [npm, maven]}, name: {type: string}}",
       "param:name=name"},
      {"/packages/{kind}/{name}", "{kind: {oneOf: [{type: string}, {type: object}]}, name: {type: string}}",
       "param:name=name"},
      // A choice of scalars, such as a text that may be null, does.
      {"/packages/{kind}/{name}", "{kind: {anyOf: [{type: string}, {type: 'null'}]}, name: {type: string}}",
       "param:kind=kind param:name=name"},
  };
  for (const Case& c : cases) {
    // Braces are doubled for the format call; the path and the properties are put in as they are,
    // with single braces.
    const InferredGraph inferred = infer(fmt::format(R"(
paths:
  {}:
    get:
      responses:
        200: {{content: {{application/json: {{schema: {{$ref: '#/components/schemas/Member'}}}}}}}}
components:
  schemas:
    Member: {{properties: {}}}
)",
                                                     c.path, c.properties));
    // Stops the test before `types[0]` is read from an empty list; the path in the message tells
    // which row it was.
    ASSERT_EQ(inferred.graph.types.size(), 1U) << c.path;
    EXPECT_EQ(key_text(inferred.graph.types[0]), c.key) << c.path;
  }
  const InferredGraph me = infer(R"(
paths:
  /me: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/U'}}}}}}}
components: {schemas: {U: {properties: {ID: {type: string}}}}}
)");
  // With no parameter in the path there is no item path, and the origin says so after the path
  // that returns the type.
  EXPECT_EQ(me.graph.types[0].key_origin, "/me (no item path)");
}

TEST(EntityInference, SkipsATypeWhoseItemPathNamesNoField) {
  // None of the three becomes a type, but just one is reported. `Widget` has an item path, yet no
  // field for `slug` and no `id` to fall back on. `Gadget` has an `id` but is returned by a POST
  // alone. `Part` is read by a GET, but its path has no parameter and its schema no id field, so
  // nothing claims that it can be addressed.
  const InferredGraph inferred = infer(R"(
paths:
  /widgets/{slug}:
    get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/Widget'}}}}}}
  /gadgets:
    post: {responses: {201: {content: {application/json: {schema: {$ref: '#/components/schemas/Gadget'}}}}}}
  /parts:
    get: {responses: {2XX: {content: {application/json: {schema: {$ref: '#/components/schemas/Part'}}}}}}
components:
  schemas:
    Widget: {properties: {name: {type: string}, size: {type: integer}}}
    Gadget: {properties: {id: {type: string}}}
    Part: {properties: {name: {type: string}}}
)");
  EXPECT_TRUE(inferred.graph.types.empty());
  ASSERT_EQ(inferred.skipped.size(), 1U);
  EXPECT_EQ(inferred.skipped[0].name, "Widget");
  EXPECT_EQ(inferred.skipped[0].reason,
            "/widgets/{slug} addresses one by `slug`, but the schema has no field holding it");
}

TEST(EntityInference, ReadsListsThroughEnvelopesAndOrdersTypesByBytes) {
  // `Zebra` is found through the list in `data`, with a plain number beside it. `Solo` has an `id`
  // too, but is returned just inside the components `Page` and `Both`, and does not become a type;
  // nor do those two, which have no key field.
  const InferredGraph inferred = infer(R"(
paths:
  /zebras:
    get:
      responses:
        200:
          content:
            application/json:
              schema:
                properties:
                  data: {type: array, items: {$ref: '#/components/schemas/Zebra'}}
                  total: {type: number}
  /pages: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/Page'}}}}}}}
  /apples: {get: {responses: {200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/apple'}}}}}}}}
  /Apples: {get: {responses: {200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/Apple'}}}}}}}}
  /both: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/Both'}}}}}}}
components:
  schemas:
    Page:
      properties:
        data: {type: array, items: {$ref: '#/components/schemas/Solo'}}
    Both:
      properties:
        a: {$ref: '#/components/schemas/Solo'}
        b: {$ref: '#/components/schemas/Solo'}
    Solo: {properties: {id: {type: string}}}
    Zebra: {properties: {id: {type: string}}}
    apple: {properties: {id: {type: string}}}
    Apple: {properties: {id: {type: string}}}
)");
  // In byte order upper-case letters come before lower-case ones, so `Zebra` stands before
  // `apple`. The index in the next check depends on that.
  EXPECT_EQ(type_names(inferred), (std::vector<std::string>{"Apple", "Zebra", "apple"}));
  EXPECT_EQ(inferred.graph.types[1].key_origin, "/zebras (no item path)");
}

TEST(EntityInference, NamesForeignKeys) {
  const InferredGraph inferred = infer(R"(
paths:
  /authors: {get: {responses: {200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/Author'}}}}}}}}
  /posts: {get: {responses: {200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/Post'}}}}}}}}
  /tags: {get: {responses: {200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/Tag'}}}}}}}}
components:
  schemas:
    Author: {properties: {id: {type: string}}}
    Tag: {properties: {id: {type: string}, post__id: {type: string}, post: {$ref: '#/components/schemas/Post'}, postKey: {type: string}}}
    Post:
      properties:
        id: {type: string}
        authorId: {type: string}
        tagIds: {type: array, items: {type: string}}
        _id: {type: string}
        uuid: {type: string}
        valid: {type: string}
        tag_key: {type: string, enum: [a]}
        postId: {type: string}
)");
  const EntityType& post = *inferred.graph.find("Post");
  // `authorId` is a type's name followed by a key ending, and the case of `Author` does not
  // matter. The others fall short: `tagIds` is a list, `_id` has no name before the ending, `uuid`
  // and `valid` merely end in the letters `id`, and `tag_key` holds one of a few named values.
  EXPECT_EQ(relation_text(post, "authorId"), "Author from Post.authorId (5) key authorId 0.6");
  EXPECT_EQ(relation_text(post, "tagIds"), "scalar");
  EXPECT_EQ(relation_text(post, "_id"), "scalar");
  EXPECT_EQ(relation_text(post, "uuid"), "scalar");
  EXPECT_EQ(relation_text(post, "valid"), "scalar");
  EXPECT_EQ(relation_text(post, "tag_key"), "scalar");
  // A relation may lead back to its own type: `Post` is keyed by `id`, so `postId` is free to name
  // another post.
  EXPECT_EQ(relation_text(post, "postId"), "Post from Post.postId (5) key postId 0.6");

  const EntityType& tag = *inferred.graph.find("Tag");
  // The embedded `post` finds its key in `post__id` beside it and is rated above a bare name, 0.9
  // against 0.6. `post__id` itself then stays a scalar, so the same link does not appear twice;
  // `postKey` is not used up this way and is a relation of its own.
  EXPECT_EQ(relation_text(tag, "post"), "Post from Tag.post (4) key post__id 0.9");
  EXPECT_EQ(relation_text(tag, "post__id"), "scalar");
  EXPECT_EQ(relation_text(tag, "postKey"), "Post from Tag.postKey (5) key postKey 0.6");
}

TEST(EntityInference, NeverTurnsTheKeyFieldIntoARelation) {
  const InferredGraph inferred = infer(R"(
paths:
  /users/{userId}: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/User'}}}}}}}
  /users/{userId}/posts/{postId}: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/Post'}}}}}}}
components:
  schemas:
    User: {properties: {userId: {type: string}}}
    Post: {properties: {userId: {type: string}, postId: {type: string}}}
)");
  const EntityType& post = *inferred.graph.find("Post");
  // Both fields are parts of the key, one for each parameter of the path. `userId` stays a scalar
  // even though `User` is a type, while `postId` reads as a relation to `Post` itself.
  EXPECT_EQ(key_text(post), "param:userId=userId param:postId=postId");
  EXPECT_EQ(relation_text(post, "userId"), "scalar");
  EXPECT_EQ(relation_text(post, "postId"), "Post from Post.postId (5) key postId 0.6");
}

TEST(EntityInference, NestsCollectionsUnderTheirParent) {
  // `PARAM` and `EXTRA` are placeholders that `document` fills in, so the same nested paths can be
  // tried with other parameter names and other fields in `User`.
  const std::string_view posts = R"(
  /users/{PARAM}/posts: {get: {responses: {200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/Post'}}}}}}}}
  /users/{PARAM}/profile: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/Post'}}}}}}}
  /posts: {get: {responses: {200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/Post'}}}}}}}}
components:
  schemas:
    Post: {properties: {id: {type: string}}}
    User: {properties: {id: {type: string}, EXTRA}}
)";
  // `item_param` is the parameter in the path of one user and `param` the one in the paths below
  // it. They are given separately so that a test can make them differ.
  const auto document = [&](std::string_view item_param, std::string_view param, std::string_view extra) {
    // Three braces in a row are one literal brace next to the argument's own pair, so `id` gives
    // `/users/{id}`.
    std::string text = fmt::format(
        "paths:\n  /users/{{{}}}: {{get: {{responses: {{200: {{content: {{application/json: {{schema: {{$ref: "
        "'#/components/schemas/User'}}}}}}}}}}}}}}\n",
        item_param);
    std::string rest(posts);
    // Replaces every match, so both nested paths get the name. A `$` in the new text would be read
    // as a reference to a match; the texts passed in have none.
    rest = std::regex_replace(rest, std::regex("PARAM"), std::string(param));
    rest = std::regex_replace(rest, std::regex("EXTRA"), std::string(extra));
    return text + rest;
  };

  const InferredGraph nested = infer(document("id", "id", "name: {type: string}"));
  const EntityType& user = *nested.graph.find("User");
  EXPECT_EQ(relation_text(user, "posts"), "Post from /users/{id}/posts (3) under id 0.9 many listed");
  // `User` declares no `posts`; the nested path adds the field, which is always present but may be
  // null.
  EXPECT_TRUE(user.field("posts")->required);
  EXPECT_TRUE(user.field("posts")->nullable);
  // The path returns one record and not a list, so the relation is neither `many` nor `listed`.
  EXPECT_EQ(relation_text(user, "profile"), "Post from /users/{id}/profile (3) under id 0.9");

  // The item path has `{userId}` and the nested one `{id}`, so the nested path does not continue
  // the item path as written and adds no field.
  EXPECT_EQ(relation_text(*infer(document("userId", "id", "name: {type: string}")).graph.find("User"), "posts"),
            "no field");
  // A property that the schema already has under the name of the path segment is kept, here as
  // plain text.
  EXPECT_EQ(relation_text(*infer(document("id", "id", "posts: {type: string}")).graph.find("User"), "posts"), "scalar");
}

// Types are found among all components, but nesting reads its responses among the entity types only: an envelope
// beside a component that is no entity type still leads to the one entity it holds.
TEST(EntityInference, NestsThroughEnvelopesWithComponentsThatAreNoEntities) {
  // `PostPage` holds two components, but `Meta` is returned by no operation and is no entity type,
  // which leaves `Post` as the one record type in the envelope.
  const InferredGraph inferred = infer(R"(
paths:
  /users/{id}: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/User'}}}}}}}
  /users/{id}/posts:
    get:
      responses:
        200:
          content:
            application/json:
              schema: {$ref: '#/components/schemas/PostPage'}
  /posts/{id}: {get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/Post'}}}}}}}
components:
  schemas:
    User: {properties: {id: {type: string}}}
    Post: {properties: {id: {type: string}}}
    Meta: {properties: {total: {type: integer}}}
    PostPage:
      properties:
        meta: {$ref: '#/components/schemas/Meta'}
        items: {type: array, items: {$ref: '#/components/schemas/Post'}}
)");
  EXPECT_EQ(type_names(inferred), (std::vector<std::string>{"Post", "User"}));
  // The document has no `/posts` list, so the origin is the item path alone.
  EXPECT_EQ(inferred.graph.find("Post")->key_origin, "/posts/{id}");
  EXPECT_EQ(relation_text(*inferred.graph.find("User"), "posts"),
            "Post from /users/{id}/posts (3) under id 0.9 many listed");
}

TEST(EntityInference, TurnsResponseLinksIntoRelations) {
  // Only `buyer` makes a relation; its literal parameter `x` is passed over. `none` gives a
  // reference in place of an operation id, `missing` names an operation that does not exist,
  // `deep` points two levels into the body, `self` passes on the order's own key, and `list` leads
  // to an operation that returns a list and takes no `id`.
  const InferredGraph inferred = infer(R"(
paths:
  /orders/{id}:
    get:
      responses:
        200:
          content: {application/json: {schema: {$ref: '#/components/schemas/Order'}}}
          links:
            none: {operationRef: '#/paths/x'}
            missing: {operationId: nothing}
            deep: {operationId: getCustomer, parameters: {id: '$response.body#/a/b'}}
            self: {operationId: getCustomer, parameters: {id: '$response.body#/id'}}
            buyer: {operationId: getCustomer, parameters: {x: 'literal', id: '$response.body#/customerId'}}
            list: {operationId: listCustomers, parameters: {id: '$response.body#/other'}}
  /customers/{id}:
    get:
      operationId: getCustomer
      responses:
        200: {content: {application/json: {schema: {$ref: '#/components/schemas/Customer'}}}}
  /customers:
    get:
      operationId: listCustomers
      responses:
        200: {content: {application/json: {schema: {type: array, items: {$ref: '#/components/schemas/Customer'}}}}}
components:
  schemas:
    Order: {properties: {id: {type: string}, customerId: {type: integer}, other: {type: string}, a: {type: string}}}
    Customer: {properties: {id: {type: string}}}
)");
  const EntityType& order = *inferred.graph.find("Order");
  // The link is the evidence and gives confidence 1, where the name `customerId` by itself would
  // give 0.6. That the field is an integer and the customer's key a string does not stand in the
  // way.
  EXPECT_EQ(relation_text(order, "customerId"), "Customer from /orders/{id} → buyer (6) key customerId 1");
  EXPECT_EQ(relation_text(order, "other"), "scalar");
  EXPECT_EQ(relation_text(order, "id"), "scalar");
  EXPECT_EQ(relation_text(order, "a"), "scalar");
}

TEST(EntityInference, PrefersAnExactSuccessOverARange) {
  Operation operation;
  // Makes a response with a status and nothing else, as the choice under test goes by status.
  const auto response = [](StatusKey status) { return ResponseSpec{status, std::nullopt, std::nullopt, {}}; };
  operation.responses = {response({StatusKey::Exact{204}}), response({StatusKey::Exact{201}}),
                         response({StatusKey::Exact{301}}), response({StatusKey::Range{2}}),
                         response({StatusKey::Default{}})};
  // 201 wins although 204 stands before it, so the lower exact code counts and not the first one
  // written. The result points into `operation.responses`, so the comparison is on addresses.
  EXPECT_EQ(success_response(operation), &operation.responses[1]);
  operation.responses = {response({StatusKey::Range{2}}), response({StatusKey::Range{2}})};
  // Two equal ranges can be told apart by address alone; the first one is taken.
  EXPECT_EQ(success_response(operation), &operation.responses[0]);
  operation.responses = {response({StatusKey::Default{}}), response({StatusKey::Exact{404}})};
  // `default` is not taken for a success, even when the one other response is an error, and the
  // answer is null.
  EXPECT_EQ(success_response(operation), nullptr);
}

}  // namespace
}  // namespace tarnwhisk::schemas
