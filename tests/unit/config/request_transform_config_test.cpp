// The `request` section: reading, writing and compiling into request transforms.

#include "config/request_transform_config.h"

#include <string>
#include <string_view>

#include "config/request_transform_compile.h"
#include "tests/unit/config/sections.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

using testing::Sections;

// Pairs an input with the complete message it must produce, position included, so a change in
// wording or in the reported column fails the test.
struct Case {
  std::string_view text;
  std::string_view error;
};

TEST(RequestTransformConfig, Reading) {
  const auto yaml = [](std::string_view text) { return unwrap(record::read_yaml<Sections>(text)).request; };
  for (const auto* absent : {"request:\n", "request: ~\n", "request: Null\n"}) EXPECT_EQ(yaml(absent), std::nullopt);
  EXPECT_EQ(yaml("request: {}\n"), RequestTransformConfig{});
  // `Delay` and `forward-to` match no field name and are skipped, and blank sections read as empty
  // ones. The result is a present, empty section, not an absent one.
  EXPECT_EQ(yaml("request:\n  Delay: 1s\n  forward-to: x\n  headers:\n  body:\n"), RequestTransformConfig{});
  // YAML gives unquoted numbers to text fields as text, so 250 becomes "250"; JSON refuses the
  // integer below. An empty timeout is kept as a set value.
  EXPECT_EQ(yaml("request: {delay: 250, forwardTo: 8080, rewritePath: '/{{p}}', timeout: ''}\n"),
            (RequestTransformConfig{.delay = "250", .timeout = "", .forward_to = "8080", .rewrite_path = "/{{p}}"}));
  // Position decides the field in the array form: `delay` comes first in the request, and
  // `jsonpath` first in its body.
  EXPECT_EQ(unwrap(record::read_json<Sections>(R"({"request": ["1s"]})")).request,
            (RequestTransformConfig{.delay = "1s"}));
  EXPECT_EQ(unwrap(record::read_json<Sections>(R"({"request": {"body": [{"$.a": 1}]}})")).request,
            (RequestTransformConfig{.body = {.jsonpath = {{"$.a", json::Value(1)}}}}));

  // Both spellings of a field count as one, so using the two together is a duplicate. A null first
  // value does not hide the repetition of `delay`. An explicit `~` for headers or body is refused,
  // although a blank one is accepted.
  const Case yaml_cases[] = {
      {"request: 'null'\n",
       "request: invalid type: string \"null\", expected struct RequestTransformConfig at line 1 column 10"},
      {"request: [1s]\n",
       "request: invalid type: sequence, expected struct RequestTransformConfig at line 1 column 10"},
      {"request:\n  forward_to: a\n  forwardTo: b\n", "request: duplicate field `forward_to` at line 2 column 3"},
      {"request:\n  rewritePath: a\n  rewrite_path: b\n", "request: duplicate field `rewrite_path` at line 2 column 3"},
      {"request:\n  delay: ~\n  delay: 1s\n", "request: duplicate field `delay` at line 2 column 3"},
      {"request: {headers: ~}\n",
       "request.headers: invalid type: unit value, expected struct HeaderPatchesConfig at line 1 column 20"},
      {"request: {body: ~}\n",
       "request.body: invalid type: unit value, expected struct BodyPatchesConfig at line 1 column 17"},
      {"request: {body: [{}]}\n",
       "request.body: invalid type: sequence, expected struct BodyPatchesConfig at line 1 column 17"},
      {"request: {body: {operations: null}}\n",
       "request.body.operations: invalid type: unit value, expected a sequence at line 1 column 30"},
  };
  for (const Case& c : yaml_cases) EXPECT_EQ(error_of(record::read_yaml<Sections>(c.text)), c.error) << c.text;
  // The request has seven fields, four optional texts and three records, so the eighth element at
  // column 50 is left over. The body has three, hence the complaint about its fourth element.
  const Case json_cases[] = {
      {R"({"request": [null, null, null, null, {}, {}, {}, null]})", "trailing characters at line 1 column 50"},
      {R"({"request": {"delay": 250}})", "invalid type: integer `250`, expected a string at line 1 column 25"},
      {R"({"request": {"body": null}})", "invalid type: null, expected struct BodyPatchesConfig at line 1 column 25"},
      {R"({"request": {"body": {"regex": [], "regex": []}}})", "duplicate field `regex` at line 1 column 42"},
      {R"({"request": {"body": [{}, [], [], 1]}})", "trailing characters at line 1 column 35"},
  };
  for (const Case& c : json_cases) EXPECT_EQ(error_of(record::read_json<Sections>(c.text)), c.error) << c.text;
  // A value already in memory has no source text, so the message carries no position.
  EXPECT_EQ(error_of(record::read_value<RequestTransformConfig>(R"({"forward_to": "a", "forwardTo": "b"})"_json)),
            "duplicate field `forward_to`");
}

TEST(RequestTransformConfig, EffectiveAndWriting) {
  EXPECT_FALSE(RequestTransformConfig{}.is_effective());
  EXPECT_FALSE((RequestTransformConfig{.headers = {}, .body = {}}.is_effective()));
  // An empty timeout makes the section effective because being set is what counts. Compilation
  // therefore reaches the text and rejects it, instead of dropping the section unnoticed.
  EXPECT_TRUE((RequestTransformConfig{.timeout = ""}.is_effective()));
  EXPECT_TRUE((RequestTransformConfig{.body = {.regex = {{"a", "b"}}}}.is_effective()));

  const auto read = unwrap(record::read_yaml<RequestTransformConfig>(
      "forwardTo: http://up\ntimeout: 1s\nbody: {operations: [{op: remove, path: /a}], regex: [{pattern: a, "
      "replacement: b}]}\n"));
  // The alias `forwardTo` is accepted when reading, but the field is written as `forward_to`.
  // Reading the written text back must give an equal record.
  EXPECT_EQ(record::to_value(read), R"({"timeout": "1s", "forward_to": "http://up", "body": {
      "regex": [{"pattern": "a", "replacement": "b"}], "operations": [{"op": "remove", "path": "/a"}]}})"_json);
  EXPECT_EQ(unwrap(record::read_yaml<RequestTransformConfig>(record::to_yaml(read))), read);
}

TEST(RequestTransformConfig, Compiles) {
  // A section without effect compiles to no transforms at all, and this is a success, not an
  // error.
  EXPECT_EQ(unwrap(build_request_transforms(RequestTransformConfig{.headers = {}})), std::nullopt);

  auto config = unwrap(record::read_yaml<RequestTransformConfig>(R"(
body:
  regex: [{pattern: x, replacement: y}]
  operations: [{op: remove, path: /a}]
  jsonpath: {$.a: 1}
query: {remove: [q], add: {p: '1'}}
headers: {remove: [h], add: {H: v}}
delay: 1500ms
timeout: 9223372036854775us
rewrite_path: /x
)"));
  const types::ResolvedRequestTransforms transforms = *unwrap(build_request_transforms(std::move(config)));
  std::vector<std::size_t> kinds;
  for (const types::RequestPatch& edit : transforms.patches) kinds.push_back(edit.step.index());
  // The sections are written out of order on purpose to show that the kind decides the sequence.
  // Each of the seven edits appears once, so the indexes run from 0 to 6; the delay, timeout and
  // path go into their own fields and add no patch.
  EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(transforms.delay, std::chrono::milliseconds(1500));
  // This is the largest whole number of microseconds whose count in nanoseconds still fits a
  // signed 64-bit integer: times 1000 it is 9223372036854775000, just below 9223372036854775807.
  EXPECT_EQ(transforms.timeout, std::chrono::microseconds(9223372036854775));
  EXPECT_EQ(transforms.rewrite_path, "/x");
  EXPECT_FALSE(transforms.forward_to);

  // The last two cases each hold two errors and fix the order: the delay is parsed before the
  // timeout, and the patches are compiled before either duration. Column 25 in the operations
  // error is the closing brace of [{"op":"add","path":"/a"}], the operations as compact JSON.
  const Case failures[] = {
      {"delay: 250\n", "Invalid duration format: 250. Expected format: '100ms', '1s', '500us'"},
      {"timeout: ''\n", "Invalid duration format: . Expected format: '100ms', '1s', '500us'"},
      {"body: {operations: [{op: add, path: /a}]}\n",
       "Failed to parse JSON Patch operations: missing field `value` at line 1 column 25"},
      {"body: {regex: [{pattern: '(', replacement: ''}]}\n", "Invalid regex pattern '(': missing closing )"},
      {"delay: 250\ntimeout: 1\n", "Invalid duration format: 250. Expected format: '100ms', '1s', '500us'"},
      {"delay: 250\nbody: {regex: [{pattern: '(', replacement: ''}]}\n",
       "Invalid regex pattern '(': missing closing )"},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(error_of(build_request_transforms(unwrap(record::read_yaml<RequestTransformConfig>(c.text)))), c.error)
        << c.text;
  }
}

}  // namespace
}  // namespace tarnwhisk::config
