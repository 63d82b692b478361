/*
 * Reads OpenAPI documents from text and checks the operation table and the list of defects that
 * come out. The tests go from the version check through paths, parameters, responses and request
 * bodies to schema objects. The reader is lenient below the version check: entries it cannot use
 * are dropped, some with a defect that names the subject and the place, and the rest of the
 * document is still read. Operations come out sorted by path and then method, so tests that index
 * into them do not follow the order of the YAML.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "schemas/operation_table.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas {
namespace {

ParsedOpenApi read(std::string_view text) { return unwrap(parse_openapi(text)); }

// Writes each operation as method, path and id, so that one comparison covers the order as well as
// the contents.
std::vector<std::string> labels(const OperationTable& table) {
  std::vector<std::string> out;
  for (const Operation& operation : table.operations) {
    out.push_back(std::string(operation.method.name()) + " " + operation.path + " " + operation.operation_id);
  }
  return out;
}

// Shows an exact code as digits and a range as its first digit with "XX". Whatever is neither is
// the default response.
std::string status_text(const StatusKey& status) {
  if (const auto* exact = std::get_if<StatusKey::Exact>(&status.form)) return std::to_string(exact->code);
  if (const auto* range = std::get_if<StatusKey::Range>(&status.form)) return std::to_string(range->digit) + "XX";
  return "default";
}

TEST(OpenApiReader, RefusesWhatIsNoOpenApiThreeDocument) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The version has to be a string: unquoted, 3.1 is a YAML number and counts as missing. The
  // minor part is compared whole, so '3.10' is not taken for 3.1, and a leading space is not
  // trimmed. With both keys present, the Swagger version is reported first. An empty text is a
  // YAML null, and so no mapping.
  const Case cases[] = {
      {"  {}",
       "no `openapi:` version in this document; a mock collection is loaded from a plain .yaml/.json, and an "
       "OpenAPI document has to say which version it is"},
      {"[1, 2]", "an OpenAPI document is a mapping; this file holds a list"},
      {"hello", "an OpenAPI document is a mapping; this file holds a string"},
      {"", "an OpenAPI document is a mapping; this file holds a null"},
      {"openapi: 3.1",
       "no `openapi:` version in this document; a mock collection is loaded from a plain .yaml/.json, "
       "and an OpenAPI document has to say which version it is"},
      {"swagger: '2.0'\nopenapi: '3.0.0'",
       "this is a Swagger 2.0 document; tarnwhisk reads OpenAPI 3.0 and 3.1. Convert it first (`swagger2openapi`), or "
       "point `world.schemas` at the 3.x form."},
      {"openapi: '3.2.0'", "OpenAPI 3.2.0 is not a version this reads; 3.0 and 3.1 are"},
      {"openapi: '3.10'", "OpenAPI 3.10 is not a version this reads; 3.0 and 3.1 are"},
      {"openapi: '3.'", "OpenAPI 3. is not a version this reads; 3.0 and 3.1 are"},
      {"openapi: ' 3.0'", "OpenAPI  3.0 is not a version this reads; 3.0 and 3.1 are"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse_openapi(c.text)), c.message) << c.text;

  // A stream of two YAML documents is refused as unreadable, even though each would load alone,
  // and so is JSON that breaks off.
  EXPECT_TRUE(error_of(parse_openapi("openapi: '3.0'\n---\nopenapi: '3.0'\n"))
                  .starts_with("not a readable OpenAPI document: "));
  EXPECT_TRUE(error_of(parse_openapi("{\"openapi\": ")).starts_with("not a readable OpenAPI document: "));
}

TEST(OpenApiReader, ReadsVersionTitleAndServers) {
  struct Case {
    std::string_view text;
    std::uint8_t minor;
    std::string_view title;
  };
  // What follows the minor version does not matter, so "3.1.0-rc1" and "3.0.x" are accepted. An
  // unquoted 3.0.3 is no number and therefore already a string. An empty title is kept, whereas a
  // missing title or one that is a number becomes "(untitled)". The number 2 under `swagger` does
  // not trigger the Swagger refusal.
  const Case cases[] = {
      {"openapi: '3.0'", 0, "(untitled)"},
      {"openapi: 3.0.3\ninfo: {title: ''}", 0, ""},
      {"openapi: 3.1.0-rc1\ninfo: {title: Shop}", 1, "Shop"},
      {"swagger: 2\nopenapi: 3.0.x\ninfo: {title: 7}", 0, "(untitled)"},
      {R"({"openapi": "3.1", "info": {"title": "J"}})", 1, "J"},
  };
  for (const Case& c : cases) {
    const OperationTable table = read(c.text).table;
    EXPECT_EQ(table.minor_version, c.minor) << c.text;
    EXPECT_EQ(table.title, c.title) << c.text;
  }
  // Server entries that are no mapping, or whose `url` is no string, are skipped without
  // disturbing the others.
  const OperationTable table = read("openapi: '3.0'\nservers: [{url: 'https://a'}, {url: 5}, 7, {url: /v2}]").table;
  EXPECT_EQ(table.servers, (std::vector<std::string>{"https://a", "/v2"}));
}

TEST(OpenApiReader, MakesOneOperationPerMethodInPathThenMethodOrder) {
  // The first path mixes methods with keys that are none. `x-internal` and `parameters` are passed
  // over, `foo` is accepted as a method, "bad key" is reported because of its space, and `put: 5`
  // gives neither an operation nor a defect.
  const ParsedOpenApi parsed = read(R"(
openapi: '3.0'
paths:
  /pets/{petId}:
    get: {}
    x-internal: {}
    parameters: []
    foo: {}
    "bad key": {}
    Post: {operationId: addPet}
    put: 5
  /pets:
    GET: {}
    delete: {operationId: ''}
  /pets/:
    get: {}
  /:
    post: {}
)");
  // An id that is missing or empty is made from the method and the path: slashes become hyphens
  // and braces underscores, so GET on "/pets/{petId}" gives "get-pets-_petId_". Declared ids such
  // as `addPet` are kept as written.
  EXPECT_EQ(labels(parsed.table), (std::vector<std::string>{
                                      "POST / post-",
                                      "DELETE /pets delete-pets",
                                      "GET /pets get-pets",
                                      "FOO /pets/{petId} foo-pets-_petId_",
                                      "GET /pets/{petId} get-pets-_petId_",
                                      "POST /pets/{petId} addPet",
                                  }));
  ASSERT_EQ(parsed.defects.size(), 2U);
  EXPECT_EQ(parsed.defects[0].kind, DefectKind::NotAMethod);
  EXPECT_EQ(parsed.defects[0].subject, "bad key");
  EXPECT_EQ(parsed.defects[0].location, "/pets/{petId}");
  // "/pets/" leads to the same id as "/pets", so its GET is dropped as a duplicate. The location
  // keeps the trailing slash, which shows where in the document it stands.
  EXPECT_EQ(parsed.defects[1].kind, DefectKind::DuplicateOperation);
  EXPECT_EQ(parsed.defects[1].subject, "get-pets");
  EXPECT_EQ(parsed.defects[1].location, "GET /pets/");

  // Index 4 is GET on the item path and index 5 the POST beside it, in the sorted order above. The
  // flag tells an id made by the reader from one that the document declares.
  const Operation& item = parsed.table.operations[4];
  ASSERT_EQ(item.segments.size(), 2U);
  EXPECT_EQ(*item.segments[0].literal(), "pets");
  EXPECT_EQ(*item.segments[1].param(), "petId");
  EXPECT_FALSE(item.declared_id);
  EXPECT_TRUE(parsed.table.operations[5].declared_id);
}

TEST(OpenApiReader, SplitsPathsIntoSegments) {
  const OperationTable table = read(R"(
openapi: '3.0'
paths:
  //a//{b}/{}/{c/:
    get: {}
)")
                                   .table;
  const std::vector<Segment>& segments = table.operations.front().segments;
  // Empty pieces between slashes vanish, which leaves four segments. "{}" is a parameter with an
  // empty name, while "{c" has no closing brace and stays a literal.
  ASSERT_EQ(segments.size(), 4U);
  EXPECT_EQ(*segments[0].literal(), "a");
  EXPECT_EQ(*segments[1].param(), "b");
  EXPECT_EQ(*segments[2].param(), "");
  EXPECT_EQ(*segments[3].literal(), "{c");
}

TEST(OpenApiReader, KeepsOneIdUnderTwoMethodsButDropsItOnASecondPath) {
  const ParsedOpenApi parsed = read(R"(
openapi: '3.0'
paths:
  /a:
    get: {operationId: same}
    post: {operationId: same}
  /b:
    get: {operationId: same}
)");
  // Within one path an id may serve several methods. On a second path it is a duplicate, and that
  // operation is left out and reported.
  EXPECT_EQ(labels(parsed.table), (std::vector<std::string>{"GET /a same", "POST /a same"}));
  ASSERT_EQ(parsed.defects.size(), 1U);
  EXPECT_EQ(parsed.defects[0].location, "GET /b");
}

TEST(OpenApiReader, MergesPathAndOperationParameters) {
  // A parameter is identified by its name together with its location. The document repeats
  // parameters at both levels, through references, through a reference to a reference, and twice
  // within one list, and it adds a location in the wrong case and a reference to nothing.
  const OperationTable table = read(R"(
openapi: '3.0'
components:
  parameters:
    Limit: {name: limit, in: query, required: true, description: How many}
    Inner: {$ref: '#/components/parameters/Limit'}
paths:
  /items/{id}:
    parameters:
      - {name: id, in: path, description: path level}
      - {name: q, in: query}
      - {name: bad, in: Query}
    get:
      parameters:
        - {name: q, in: header}
        - {name: id, in: path, schema: {type: integer}}
        - {$ref: '#/components/parameters/Limit'}
        - {$ref: '#/components/parameters/Inner'}
        - {$ref: '#/components/parameters/Nope'}
        - {name: x, in: query}
        - {name: x, in: query, required: true}
)")
                                   .table;
  const std::vector<Parameter>& parameters = table.operations.front().parameters;
  std::vector<std::string> names;
  for (const Parameter& parameter : parameters) names.push_back(parameter.name);
  // Of nine usable entries five remain. The two forms of `q` differ in location and both stay,
  // `Limit` and `Inner` lead to the same parameter, and `bad` and `Nope` are dropped. A replaced
  // parameter keeps its first position, so `id` stays in front.
  EXPECT_EQ(names, (std::vector<std::string>{"id", "q", "q", "limit", "x"}));
  // The operation's `id` does not say it is required, but a path parameter is required in any
  // case.
  EXPECT_TRUE(parameters[0].required);
  // Replacement is whole, not field by field: the description from the path level is gone and the
  // schema from the operation level is there.
  EXPECT_FALSE(parameters[0].description.has_value());
  EXPECT_TRUE(parameters[0].schema.has_value());
  EXPECT_EQ(parameters[2].location, ParamLocation::Header);
  EXPECT_TRUE(parameters[3].required);
  EXPECT_EQ(parameters[3].description, "How many");
  // Within one list the later entry wins, so `x` is required.
  EXPECT_TRUE(parameters[4].required);
}

TEST(OpenApiReader, MergesALongPathLevelListIntoEveryMethod) {
  // Twenty methods share twenty thousand parameters through one alias, and each replaces one of them.
  std::string yaml = "openapi: '3.0'\npaths:\n  /a:\n    parameters: &shared\n      - {name: q0, in: query}\n";
  for (int i = 0; i < 20000; ++i) yaml += "      - {name: q" + std::to_string(i) + ", in: header}\n";
  for (int m = 0; m < 20; ++m) {
    // Method number m replaces the header parameter q(m * 1000), gives the query parameter `q0` a
    // description and adds a cookie `z`.
    yaml += "    m" + std::to_string(m) + ": {parameters: [{name: q" + std::to_string(m * 1000) +
            ", in: header, required: true}, {name: q0, in: query, description: own}, {name: z, in: cookie}]}\n";
  }
  const OperationTable table = read(yaml).table;
  ASSERT_EQ(table.operations.size(), 20U);
  for (const Operation& operation : table.operations) {
    SCOPED_TRACE(operation.method.name());
    // Recovers the number from the method's name: a 7 after the first letter gives 7000, which is
    // the header parameter at index 7001.
    const int replaced = std::stoi(std::string(operation.method.name().substr(1))) * 1000;
    // One query parameter, 20000 header parameters and the cookie make 20002; the two replacements
    // add nothing.
    ASSERT_EQ(operation.parameters.size(), 20002U);
    EXPECT_EQ(operation.parameters[0].description, "own");
    EXPECT_TRUE(operation.parameters[1 + replaced].required);
    EXPECT_EQ(operation.parameters[1 + replaced].name, "q" + std::to_string(replaced));
    // Exactly one required parameter per method shows that a replacement made for one method does
    // not leak into the list shared with the others.
    EXPECT_EQ(std::ranges::count_if(operation.parameters, [](const Parameter& p) { return p.required; }), 1);
    EXPECT_EQ(operation.parameters.back().name, "z");
  }
}

TEST(OpenApiReader, ReadsResponsesInStatusOrder) {
  const ParsedOpenApi parsed = read(R"(
openapi: '3.0'
components:
  responses:
    Fine:
      description: ok
      content: {text/plain: {schema: {type: string}}}
paths:
  /a:
    get:
      responses:
        default: {description: x}
        404: {description: x}
        2XX: {description: x}
        '+200': {$ref: '#/components/responses/Fine'}
        200:
          description: x
          content:
            text/html: {schema: {type: string}}
            application/problem+json: {schema: {$ref: '#/components/schemas/Pet'}}
          links:
            owner: {operationId: getOwner, parameters: {id: '$response.body#/ownerId', n: 5}}
            other: 3
        70000: {description: x}
        2xx-client: {description: x}
        5x: {description: x}
        '': {description: x}
        DEFAULT: {$ref: '#/components/responses/Missing'}
)");
  const std::vector<ResponseSpec>& responses = parsed.table.operations.front().responses;
  std::vector<std::string> statuses;
  for (const ResponseSpec& response : responses) statuses.push_back(status_text(response.status));
  // Exact codes come first in numeric order, then ranges, then the default. '+200' and 200 both
  // read as 200 and stay separate, in written order. "5x" counts as a range, while 70000,
  // "2xx-client" and the empty key are dropped.
  EXPECT_EQ(statuses, (std::vector<std::string>{"200", "200", "404", "2XX", "5XX", "default"}));
  // The first 200 is the one written as '+200', whose content comes from the referenced component.
  EXPECT_EQ(responses[0].media_type, "text/plain");
  // A JSON media type is preferred over `text/html`, although the latter is written first. With no
  // JSON type on offer, as in the response before, the other type is used.
  EXPECT_EQ(responses[1].media_type, "application/problem+json");
  ASSERT_TRUE(responses[1].schema.has_value());
  EXPECT_EQ(*responses[1].schema->name(), "Pet");
  // Both links are kept, even the one whose value is the number 3. Of the first link's parameters
  // just those with string values remain, so `n` is gone.
  ASSERT_EQ(responses[1].links.size(), 2U);
  EXPECT_EQ(responses[1].links[0].operation_id, "getOwner");
  EXPECT_EQ(responses[1].links[0].parameters,
            (std::vector<std::pair<std::string, std::string>>{{"id", "$response.body#/ownerId"}}));
  EXPECT_EQ(responses[1].links[1].name, "other");
  EXPECT_FALSE(responses[2].media_type.has_value());
  ASSERT_EQ(parsed.defects.size(), 1U);
  // The reference to nothing is the single defect. The unusable status keys are left out without a
  // report.
  EXPECT_EQ(parsed.defects[0].kind, DefectKind::MissingRef);
  EXPECT_EQ(parsed.defects[0].location, "GET /a");
}

TEST(OpenApiReader, FollowsRequestBodiesAndReportsReferencesItCannotFollow) {
  const ParsedOpenApi parsed = read(R"(
openapi: '3.0'
components:
  schemas:
    Old: {$ref: 'other.yaml#/Pet'}
  requestBodies:
    NewPet: {content: {application/json: {schema: {$ref: '#/components/schemas/Pet'}}}}
paths:
  /a:
    post: {requestBody: {$ref: '#/components/requestBodies/NewPet'}}
    put: {requestBody: {content: {application/xml: {schema: {$ref: '#/definitions/Pet'}}}}}
    patch:
      requestBody: {$ref: 'https://example.com/body'}
      parameters: [{$ref: '#/definitions/P'}]
)");
  // Operations are sorted by method, so PATCH comes first although it is written last.
  const auto& operations = parsed.table.operations;
  ASSERT_EQ(operations.size(), 3U);
  EXPECT_FALSE(operations[0].request_body.has_value());   // PATCH
  // The reference to a shared request body is followed, and the schema reference inside it is kept
  // by name. `Pet` need not be defined for that.
  EXPECT_EQ(*operations[1].request_body->name(), "Pet");  // POST
  EXPECT_FALSE(operations[2].request_body.has_value());   // PUT

  // A component that refers to another file keeps its place in the table as a node without kind or
  // properties, so a lookup of its name still finds something.
  const SchemaNode& old = *parsed.table.schemas.get("Old");
  EXPECT_FALSE(old.kind.has_value());
  EXPECT_TRUE(old.properties.empty());

  std::vector<std::string> seen;
  for (const SpecDefect& defect : parsed.defects) {
    // The kind is printed as the enumerator's number, so reordering `DefectKind` would change the
    // texts expected here.
    seen.push_back(std::to_string(static_cast<int>(defect.kind)) + " " + defect.subject + " @ " + defect.location);
  }
  // Defects follow the document, PUT before PATCH, and not the sorted operations. Within PATCH the
  // parameters are reported before the body, although the body is written first.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "0 #/definitions/Pet @ PUT /a.requestBody",
                      "1 #/definitions/P @ PATCH /a",
                      "0 https://example.com/body @ PATCH /a",
                  }));
}

TEST(OpenApiReader, ReadsAReferencedComponentsSchemaOnceForEveryPlace) {
  const ParsedOpenApi parsed = read(R"(
openapi: '3.0'
components:
  parameters:
    Filter: {name: f, in: query, schema: {properties: {a: {$ref: 'x.yaml'}, b: {type: string}}}}
  responses:
    Page: {content: {application/json: {schema: {items: {$ref: 'y.yaml'}}}}}
paths:
  /a:
    get: {parameters: [{$ref: '#/components/parameters/Filter'}], responses: {200: {$ref: '#/components/responses/Page'}}}
  /b:
    get: {parameters: [{$ref: '#/components/parameters/Filter'}], responses: {200: {$ref: '#/components/responses/Page'}}}
)");
  const auto& operations = parsed.table.operations;
  ASSERT_EQ(operations.size(), 2U);
  // Takes the node out of an inline schema. `std::get` throws if the schema is a named reference
  // instead, which fails the test.
  const auto node_of = [](const std::optional<SchemaRef>& schema) {
    return std::get<SchemaRef::Inline>(schema->form).node;
  };
  // Both operations must end up with equal nodes for the parameter they share, and below for the
  // response they share.
  EXPECT_EQ(node_of(operations[0].parameters[0].schema), node_of(operations[1].parameters[0].schema));
  // Property `a` refers to another file and is dropped, which leaves `b`.
  EXPECT_EQ(node_of(operations[0].parameters[0].schema)->properties.size(), 1U);
  EXPECT_EQ(node_of(operations[0].responses[0].schema), node_of(operations[1].responses[0].schema));

  std::vector<std::string> seen;
  for (const SpecDefect& defect : parsed.defects) seen.push_back(defect.subject + " @ " + defect.location);
  // Sharing a schema does not merge the reports: each operation lists the defects under its own
  // location. The location names the operation, the parameter or response, then the property, with
  // "[]" for the items of an array, as in "GET /b.responses.200[]".
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "x.yaml @ GET /a.f.a",
                      "y.yaml @ GET /a.responses.200[]",
                      "x.yaml @ GET /b.f.a",
                      "y.yaml @ GET /b.responses.200[]",
                  }));
}

TEST(OpenApiReader, StopsListingDefectsPastAHundredThousand) {
  std::string yaml = "openapi: '3.0'\ncomponents:\n  parameters:\n    P: {name: p, in: query, schema: {properties: {";
  // The shared parameter has a thousand properties, each referring to another file, so every use
  // of it yields a thousand defects.
  for (int i = 0; i < 1000; ++i) yaml += (i ? ", p" : "p") + std::to_string(i) + ": {$ref: 'x.yaml'}";
  yaml += "}}}\npaths:\n";
  for (int i = 0; i < 200; ++i)
    yaml += "  /o" + std::to_string(i) + ": {get: {parameters: [{$ref: '#/components/parameters/P'}]}}\n";
  const ParsedOpenApi parsed = read(yaml);
  // The 200 operations would give 200 * 1000 = 200000 defects. The cap limits the list and not the
  // reading: all operations are still there.
  EXPECT_EQ(parsed.table.operations.size(), 200U);
  ASSERT_EQ(parsed.defects.size(), 100'000U);
  // The first hundred paths, o0 to o99, fill the list exactly, so its last entry is the final
  // property of o99.
  EXPECT_EQ(parsed.defects.back().location, "GET /o99.p.p999");
}

TEST(OpenApiReader, ReadsSchemaObjects) {
  // Each schema mixes usable keywords with values of the wrong type. A holds the scalar keywords,
  // B nullability, C the nested schemas and D a type that is nothing but null.
  const OperationTable table = read(R"(
openapi: '3.1'
components:
  schemas:
    A:
      type: [string, 'null']
      enum: [a, null, 3, true, 2.5, [1, 2]]
      examples: [1, null, 2]
      example: 3
      format: uuid
      title: ''
      minimum: 1
      exclusiveMinimum: true
      exclusiveMaximum: 9
      minLength: 3
      maxLength: 3.0
      pattern: '^a'
      x-tag: {k: 1}
      X-no: 1
    B:
      type: ['null', integer]
      nullable: false
      minLength: -1
    C:
      type: [foo, number]
      required: [id, 5, missing]
      properties:
        id: {type: string}
        flag: true
        ext: {$ref: 'other.json'}
        name: {$ref: '#/components/schemas/Name', description: ignored}
      items: [{type: string}]
      oneOf: [{$ref: '#/components/schemas/X'}]
      anyOf: [{$ref: '#/components/schemas/Y'}]
      allOf: [s, {type: object}]
    D: {type: 'null', example: null}
)")
                                   .table;
  const SchemaNode& a = *table.schemas.get("A");
  // In a type list, 'null' sets the nullable flag and another entry gives the kind.
  EXPECT_EQ(a.kind, SchemaKind::String);
  EXPECT_TRUE(a.nullable);
  // Enum values are kept as text: strings as they are, other values as compact JSON. The null is
  // left out, as nullability is recorded separately.
  EXPECT_EQ(a.enum_values, (std::vector<std::string>{"a", "3", "true", "2.5", "[1,2]"}));
  // The `examples` come first and the single `example` after them, again without the null.
  EXPECT_EQ(a.examples, (std::vector<json::Value>{json::Value(1), json::Value(2), json::Value(3)}));
  EXPECT_EQ(a.format, "uuid");
  EXPECT_EQ(a.constraints.format, "uuid");
  // An empty title counts as none here, unlike the empty title of a whole document, which is kept.
  EXPECT_FALSE(a.title.has_value());
  // The boolean form of `exclusiveMinimum` leaves the minimum at 1, while the numeric
  // `exclusiveMaximum` supplies the maximum of 9.
  EXPECT_EQ(a.constraints.minimum, 1.0);
  EXPECT_EQ(a.constraints.maximum, 9.0);
  EXPECT_EQ(a.constraints.min_length, 3U);
  // A length has to be written as an integer, so 3.0 is not taken, and neither is the -1 in B.
  EXPECT_FALSE(a.constraints.max_length.has_value());
  EXPECT_EQ(a.constraints.pattern, "^a");
  // Extension keys start with a lower-case "x-"; `X-no` is passed over.
  ASSERT_EQ(a.extensions.size(), 1U);
  EXPECT_EQ(a.extensions[0].first, "x-tag");

  const SchemaNode& b = *table.schemas.get("B");
  EXPECT_EQ(b.kind, SchemaKind::Integer);
  // The 'null' in the type list decides, and `nullable: false` does not undo it.
  EXPECT_TRUE(b.nullable);
  EXPECT_FALSE(b.constraints.min_length.has_value());

  const SchemaNode& c = *table.schemas.get("C");
  // The unknown type name `foo` is skipped and the next entry gives the kind.
  EXPECT_EQ(c.kind, SchemaKind::Number);
  // `flag` is a bare boolean and `ext` refers to another file, so `id` and `name` remain. Names
  // under `required` that match no property have no effect.
  ASSERT_EQ(c.properties.size(), 2U);
  EXPECT_EQ(c.properties[0].name, "id");
  EXPECT_TRUE(c.properties[0].required);
  EXPECT_EQ(*c.properties[1].schema.name(), "Name");
  EXPECT_FALSE(c.properties[1].required);
  // `items` written as a list is not read as an item schema.
  EXPECT_FALSE(c.items.has_value());
  // `oneOf` and `anyOf` go into one list, in that order. In `allOf` the plain string is dropped
  // and the object schema stays.
  ASSERT_EQ(c.alternatives.size(), 2U);
  EXPECT_EQ(*c.alternatives[0].name(), "X");
  EXPECT_EQ(*c.alternatives[1].name(), "Y");
  ASSERT_EQ(c.all_of.size(), 1U);

  const SchemaNode& d = *table.schemas.get("D");
  // 'null' as the only type gives neither a kind nor the nullable flag, and the null example is
  // left out as in A.
  EXPECT_FALSE(d.kind.has_value());
  EXPECT_FALSE(d.nullable);
  EXPECT_TRUE(d.examples.empty());
}

TEST(OpenApiReader, ReadsYamlKeysAsWrittenAndJsonWithLeadingSpace) {
  const OperationTable yaml =
      read("openapi: '3.0'\npaths:\n  /a:\n    get:\n      responses:\n        200: {}\n").table;
  ASSERT_EQ(yaml.operations.front().responses.size(), 1U);
  // The unquoted key 200 is an integer in YAML, but the reader needs its text to recognise a
  // status.
  EXPECT_EQ(status_text(yaml.operations.front().responses[0].status), "200");

  // A newline and spaces before the opening brace must not keep the text from being read as JSON.
  const OperationTable json = read("\n  {\"openapi\": \"3.0.1\", \"paths\": {\"/a\": {\"get\": {}}}}").table;
  EXPECT_EQ(json.operations.size(), 1U);
}

}  // namespace
}  // namespace tarnwhisk::schemas
