// The collection file model: one collection that uses every key, read from each source and written in each format,
// and the mock record's own rules.

#include "config/collection_config.h"

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Written as the YAML writer writes it, so that writing it again gives the same text.
constexpr std::string_view kEveryKey = R"(name: every key
description: each record with all its keys
enabled: false
vars:
  region: eu
  limits:
    max: 5
mocks:
- id: full
  description: a mock with every key
  priority: 7
  enabled: false
  scope: team-a
  vars:
    b: 1
    a: '2'
  match:
    method: GET
    methods:
    - PUT
    url: /users/{id}
    urls:
    - /people/{id}
    headers:
      x-version: ~2
    query:
      page: '1'
    body:
      $.name: alice
    graphql:
      operation: GetUser
      query: q
      mutation: m
      subscription: s
      introspection: true
      variables:
        id: 1
  request:
    delay: 10ms
    timeout: 2s
    forward_to: http://upstream
    rewrite_path: /v2{{ path }}
    headers:
      add:
        x-a: '1'
      remove:
      - x-b
    query:
      add:
        q: v
      remove:
      - r
    body:
      jsonpath:
        $.a: 1
      regex:
      - pattern: a+
        replacement: b
      operations:
      - op: add
        path: /x
        value: 1
  response:
    status: 201
    headers:
      content-type: text/plain
    body: created
    template: '{{ now() }}'
    file: body.txt
    template_file: t.j2
    json:
      ok: true
  patch:
    operations:
    - op: move
      path: /b
      from: /a
    jsonpath:
      $.c: null
    regex:
    - pattern: x
      replacement: y
    headers:
      add:
        x-c: c
      remove:
      - x-d
  delay: 250ms
  once: true
  network_error: false
  sse:
    retry: 1000
    keep_alive: 15s
    repeat: 3
    close_after: false
    upstream: http://events
    events:
    - plain
    - event: tick
      id: '1'
      retry: 5
      delay: 1s
      data:
        n: 1
      data_template: '{{ n }}'
  ws:
    subprotocol: chat
    echo: false
    upstream: ws://upstream
    on_connect:
    - echo
    - delay: 1s
    - send:
        hello: true
    on_message:
    - match:
        exact: ping
        regex: ^p
        json_path: $.type
        equals: 1
        binary_base64: AA==
        binary_prefix_base64: AQ==
        any: false
      actions:
      - send_template: '{{ message }}'
      - send_binary: AA==
      - close:
          code: 1000
          reason: bye
      - forward
  serve:
    protocol: rest
    schema: api.yaml
    behaviour:
      conditional: true
      soft_delete: false
      problem_json: true
      replica_lag: 2
      idempotency: false
  when:
    machine: door
    key: '{{ params.id }}'
  states:
    closed:
      body: shut
    open:
      '200': opened
  fire:
    machine: door
    event: open
    key: k
- id: short
  priority: 0
  response:
    body: plain text
  serve: graphql
world:
  schemas:
  - api.yaml
  seed: 42
  count: 10
  scale: 1.5
  counts:
    User: 3
  persistence: world.json
  lenient: true
  cascade_delete: false
  fields:
    User.age:
      int:
        min: 18.0
        max: 65.0
    User.name: '{{ fake.name }}'
  scalars:
    Email:
      pattern: '[a-z]+@x'
    Meta:
      constant:
        b: 1
        a: null
    Tier:
      one_of:
      - gold
  viewer: User
  states:
    Order.status: lifecycle
    User.phase:
    - name: new
      weight: 1.0
machines:
  lifecycle:
    states:
    - name: pending
      weight: 2.0
      empty:
      - items
      on:
        go: shipped
        stop:
          target: cancelled
          guard: '{{ ok }}'
      after:
        5s: shipped
    - name: shipped
      weight: 1.0
    on:
      reset: pending
)";

// Takes one collection through YAML text, JSON text and an in-memory value, and compares each
// result with the first reading. A key that one reader drops or one writer leaves out shows up
// here, provided kEveryKey contains it, so a new key in the model has to be added to that text as
// well.
TEST(MockCollectionConfig, EveryKeySurvivesEachFormatAndSource) {
  const auto from_yaml = unwrap(record::read_yaml<MockCollectionConfig>(kEveryKey));
  // Comparing text also pins what the writer does with order and form: `b` stays ahead of `a`
  // under vars, the string '2' keeps its quotes while the number 1 has none, and the null under
  // `$.c` is written, not skipped.
  EXPECT_EQ(record::to_yaml(from_yaml), kEveryKey);

  const std::string json = record::to_pretty_json(from_yaml);
  const auto from_json = unwrap(record::read_json<MockCollectionConfig>(json));
  // Going back to YAML after the trip through JSON shows that key order and the difference between
  // 18.0 and a whole number such as 42 survive JSON too.
  EXPECT_EQ(record::to_yaml(from_json), kEveryKey);
  EXPECT_EQ(from_json, from_yaml);

  // This path has no text in between: the record becomes a json::Value tree and is read straight
  // from it. Its pretty JSON must then match the string made from the YAML reading.
  const auto from_value = unwrap(record::read_value<MockCollectionConfig>(record::to_value(from_yaml)));
  EXPECT_EQ(from_value, from_yaml);
  EXPECT_EQ(record::to_pretty_json(from_value), json);
}

// Separates a document with no content, which gives a default collection, from one holding an
// explicit null or a list, which fails.
TEST(MockCollectionConfig, EmptyDocumentsAndTopLevelFailures) {
  // No text at all, a lone comment and a bare document marker all count as empty. Contrast the `~`
  // case below, where a written null is refused.
  for (const std::string_view text : {"", "# only a comment\n", "---\n"}) {
    const auto collection = unwrap(record::read_yaml<MockCollectionConfig>(text));
    EXPECT_EQ(collection, MockCollectionConfig{}) << text;
  }
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Failures of the top-level record itself carry no key path and no position, while a failure
  // inside a field starts with the key and ends with the place of its value. For `enabled: yes`
  // that is column 10, where `yes` starts; it is a string here, not a boolean. A second document
  // is refused even when empty, and a repeated key fails even if its first value was null.
  for (const Case& c : {
           Case{"- id: a\n", "invalid type: sequence, expected struct MockCollectionConfig"},
           Case{"~", "invalid type: unit value, expected struct MockCollectionConfig"},
           Case{"name: a\n---\n", "deserializing from YAML containing more than one document is not supported"},
           Case{"mocks: ~\n", "mocks: invalid type: unit value, expected a sequence at line 1 column 8"},
           Case{"enabled:\n", "enabled: invalid type: unit value, expected a boolean at line 1 column 9"},
           Case{"enabled: yes\n", "enabled: invalid type: string \"yes\", expected a boolean at line 1 column 10"},
           Case{"name: ~\nname: a\n", "duplicate field `name`"},
           Case{"vars: [1]\n", "vars: invalid type: sequence, expected a map at line 1 column 7"},
       }) {
    EXPECT_EQ(error_of(record::read_yaml<MockCollectionConfig>(c.text)), c.error) << c.text;
  }
  // Three lenient readings in one text: the number 123 is taken as the string "123", `Mocks` is an
  // unknown key because names are case-sensitive, so its bad content is ignored, and `mocks:` with
  // nothing after it is an empty list although `mocks: ~` fails.
  const auto odd = unwrap(record::read_yaml<MockCollectionConfig>("name: 123\nMocks: [1]\nmocks:\n"));
  EXPECT_EQ(odd.name, "123");
  EXPECT_TRUE(odd.mocks.empty());
}

// Covers one mock's keys as YAML gives them: `return` as a second spelling of `response`, the
// defaults for absent keys, anchors, and the message for each refused form.
TEST(MockConfig, KeysDefaultsAndMessages) {
  const auto collection = unwrap(record::read_yaml<MockCollectionConfig>(R"(
mocks:
- id: 42
  delay: 250
  return: {status: 204}
  states: {open: a, closed: b}
  vars: {b: 1, a: 2, b: 3}
  ID: ignored
- id:
- &m {id: again}
- *m
)"));
  const MockConfig& first = collection.mocks.at(0);
  EXPECT_EQ(first.id, "42");
  EXPECT_EQ(first.delay, "250");
  EXPECT_EQ(first.priority, 100u);
  EXPECT_TRUE(first.enabled);
  EXPECT_FALSE(first.once);
  EXPECT_TRUE(first.response);
  // The states come out sorted by name, not in file order: `open` is written first, yet `closed`
  // is at the front.
  EXPECT_EQ(first.states->begin()->first, "closed");
  // Inside the free-form vars a repeated key is no error and the last value wins, so b is 3. A
  // repeated field of the record itself does fail, as the first case below shows.
  EXPECT_EQ(json::Value(*first.vars), R"({"b": 3, "a": 2})"_json);
  // An `id:` with no value still counts as given and reads as an empty string; leaving the key out
  // is what raises the missing-field error.
  EXPECT_EQ(collection.mocks.at(1).id, "");
  EXPECT_EQ(collection.mocks.at(3), collection.mocks.at(2));
  // Whichever spelling was read, the writer uses `response`.
  EXPECT_EQ(record::to_value(first).as_object().at("response"), R"({"status": 204})"_json);

  struct Case {
    std::string_view mock;
    std::string_view error;
  };
  for (const Case& c : {
           Case{"{id: a, response: x, return: y}", "mocks[0]: duplicate field `response` at line 2 column 3"},
           Case{"{ID: a}", "mocks[0]: missing field `id` at line 2 column 3"},
           Case{"{priority: x}", "mocks[0].priority: invalid type: string \"x\", expected u32 at line 2 column 14"},
           Case{"{id: a, priority: 4294967296}",
                "mocks[0].priority: invalid value: integer `4294967296`, expected u32 at line 2 column 21"},
           Case{"{id: a, priority: -1}",
                "mocks[0].priority: invalid type: integer `-1`, expected u32 at line 2 column 21"},
           Case{"{id: a, once: ~}", "mocks[0].once: invalid type: unit value, expected a boolean at line 2 column 17"},
           Case{"{id: a, serve: 5}",
                "mocks[0]: data did not match any variant of untagged enum ServeConfig at line 2 column 3"},
           Case{"{id: a, match: {GET: 5}}",
                "mocks[0]: Method shortcut value must be a string URL pattern, got: Number(5) at line 2 column 3"},
           Case{"[a]", "mocks[0]: invalid type: sequence, expected struct MockConfig at line 2 column 3"},
           Case{"", "mocks[0]: missing field `id` at line 2 column 2"},
       }) {
    EXPECT_EQ(error_of(record::read_yaml<MockCollectionConfig>(fmt::format("mocks:\n- {}\n", c.mock))), c.error)
        << c.mock;
  }
}

// JSON may give a record as an array, with its fields in declared order. This test pins that form,
// the treatment of null, and how messages differ between JSON text and an in-memory value.
TEST(MockConfig, JsonArrayFormsAndValues) {
  // The slots are name, description, enabled, vars and mocks, then id, description and priority
  // within the mock. Arrays may stop early, and the fields after the last slot take their
  // defaults. Adding or moving a field in the model shifts these slots.
  const auto collection =
      unwrap(record::read_json<MockCollectionConfig>(R"(["n", null, true, null, [["a", null, 5]]])"));
  EXPECT_EQ(collection.name, "n");
  EXPECT_EQ(collection.mocks.at(0).priority, 5u);
  // JSON calls -1 an invalid value where YAML calls it an invalid type, and its column 37 is the
  // last digit of the number, not the first character as in YAML.
  EXPECT_EQ(error_of(record::read_json<MockCollectionConfig>(R"({"mocks": [{"id": "a", "priority": -1}]})")),
            "invalid value: integer `-1`, expected u32 at line 1 column 37");
  // The nineteen fields, then one more.
  const std::string_view long_array =
      R"(["a", null, 1, true, null, null, null, null, null, null, null, false, null, null, null, null, null, null, null, 1])";
  EXPECT_EQ(error_of(record::read_value<MockConfig>(unwrap(json::parse(long_array)))),
            "invalid length 20, expected fewer elements in array");
  // Null is refused for a plain boolean even though that field has a default, while an optional
  // field such as response reads null as absent.
  EXPECT_EQ(error_of(record::read_value<MockConfig>(R"({"id": "a", "enabled": null})"_json)),
            "invalid type: null, expected a boolean");
  EXPECT_FALSE(unwrap(record::read_value<MockConfig>(R"({"id": "a", "response": null})"_json)).response);

  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // JSON text failures have a position but no key path. The column is where the reader stood when
  // it noticed: a missing `id` at the closing brace, column 26, and a duplicate at the end of the
  // second key, column 48, before its value is read. In the machine case a state has five slots,
  // so the sixth element, at column 57, is trailing text; an in-memory array reports its length
  // instead.
  for (const Case& c : {
           Case{R"({"mocks": [[]]})",
                "invalid length 0, expected struct MockConfig with 19 elements at line 1 column 13"},
           Case{R"({"mocks": [{"priority": 1}]})", "missing field `id` at line 1 column 26"},
           Case{R"({"mocks": [{"id": "a", "return": "x", "response": "y"}]})",
                "duplicate field `response` at line 1 column 48"},
           Case{R"({"mocks": [{"id": 7}]})", "invalid type: integer `7`, expected a string at line 1 column 19"},
           Case{R"({"world": {"states": {"a": 1}}})",
                "data did not match any variant of untagged enum StatesConfig at line 1 column 29"},
           Case{R"({"machines": {"m": {"states": [["s", 1, [], null, null, 1]]}}})",
                "trailing characters at line 1 column 57"},
           Case{"", "EOF while parsing a value at line 1 column 0"},
           Case{R"({"name": "a"} x)", "trailing characters at line 1 column 15"},
       }) {
    EXPECT_EQ(error_of(record::read_json<MockCollectionConfig>(c.text)), c.error) << c.text;
  }
}

}  // namespace
}  // namespace tarnwhisk::config
