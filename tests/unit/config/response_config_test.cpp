// Reading and writing the response section in its three forms.

#include "config/response_config.h"

#include <string>
#include <string_view>

#include "config/response_resolution.h"
#include "tests/unit/config/sections.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

using testing::Sections;

// Checks how a `response` section is read from JSON and YAML, written back, and queried or changed
// through is_full_mock and set_body. The two helpers put a bare section under the `response` key
// of a Sections record, so those reads take the same field lookup as a whole document. Results are
// compared with a ResponseConfig built by hand in one of its forms: plain text, status shortcuts
// or a structured response. Failure tests compare complete messages, positions included, so
// rewording a message or reporting it from another place breaks them.
constexpr std::string_view kHelper = "data did not match any variant of untagged enum Helper";

// The optional is dereferenced unchecked, so the section must not be null. In the format string
// `{{` and `}}` give single braces: `"hi"` becomes `{"response": "hi"}`.
ResponseConfig from_json(std::string_view section) {
  return *unwrap(record::read_json<Sections>(fmt::format(R"({{"response": {}}})", section))).response;
}
// The section lands on the same line as its key, so callers pass scalars or flow-style mappings.
ResponseConfig from_yaml(std::string_view section) {
  return *unwrap(record::read_yaml<Sections>(fmt::format("response: {}\n", section))).response;
}

TEST(ResponseConfig, ReadsTheThreeForms) {
  EXPECT_EQ(from_json(R"("hi")"), ResponseConfig{"hi"});
  EXPECT_EQ(from_yaml("'404'"), ResponseConfig{"404"});
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(from_json(R"({"200": "OK"})"), (ResponseConfig{StatusShortcuts{{200, "OK"}}}));
  EXPECT_EQ(from_yaml("{'201': a, '404': b}"), (ResponseConfig{StatusShortcuts{{201, "a"}, {404, "b"}}}));
  // Shortcut keys are compared as parsed numbers: `+200` and `0200` are both 200, and the later
  // entry wins.
  EXPECT_EQ(from_json(R"({"+200": "a", "0200": "b"})"), (ResponseConfig{StatusShortcuts{{200, "b"}}}));
  EXPECT_EQ(from_json(R"({"200": "a", "200": "b"})"), (ResponseConfig{StatusShortcuts{{200, "b"}}}));
  // None of these keys counts as a shortcut (99 and 600 fall just outside the range), so they are
  // skipped as unknown fields and their non-string values raise no error.
  for (const auto* ignored :
       {R"({"-200": 1})", R"({"2xx": 1})", R"({"99": 1})", R"({"600": 1})", R"({})", R"({"Status": 5})"}) {
    EXPECT_EQ(from_json(ignored), ResponseConfig{}) << ignored;
  }
  // Fields that are not set do not stop a shortcut.
  EXPECT_EQ(from_json(R"({"200": "a", "headers": {}, "json": null, "status": null, "foo": 1})"),
            (ResponseConfig{StatusShortcuts{{200, "a"}}}));

  // The mapping under `body` becomes compact JSON text with its keys in written order, b before a.
  // `templateFile` fills the same field as `template_file`.
  const ResponseConfig structured = from_yaml(
      "{status: 201, headers: {'X-A': '5'}, body: {b: 1, a: [1, 2]}, template: t, file: f, templateFile: tf, json: "
      "'x'}");
  EXPECT_EQ(structured, (ResponseConfig{StructuredResponse{.status = 201,
                                                           .headers = {{"X-A", "5"}},
                                                           .body = R"({"b":1,"a":[1,2]})",
                                                           .template_text = "t",
                                                           .file = "f",
                                                           .template_file = "tf",
                                                           .json = {.value = json::Value("x")}}}));
}

TEST(ResponseConfig, FlexibleBody) {
  const auto body = [](std::string_view value) {
    return std::get<StructuredResponse>(from_json(fmt::format(R"({{"body": {}}})", value)).form).body;
  };
  // Other scalars become their JSON text, with 1.0 kept as `1.0`, while a string loses its quotes.
  EXPECT_EQ(body("42"), "42");
  EXPECT_EQ(body("true"), "true");
  EXPECT_EQ(body("1.0"), "1.0");
  EXPECT_EQ(body(R"("x")"), "x");
  // Null leaves the body unset, and so does `.nan`, which JSON cannot express. Both still read as
  // the structured form, or std::get would throw.
  EXPECT_EQ(body("null"), std::nullopt);
  EXPECT_EQ(std::get<StructuredResponse>(from_yaml("{body: .nan}").form).body, std::nullopt);
}

TEST(ResponseConfig, Failures) {
  struct Case {
    std::string_view json;
    std::string_view error;
  };
  // The general message covers wrong shapes, duplicate fields and values outside a field's type,
  // such as 65536, one more than 16 bits hold. Only a non-string shortcut value, or shortcuts
  // mixed with a structured field that is set, gets a message of its own.
  const Case cases[] = {
      {R"(404)", kHelper},
      {R"(true)", kHelper},
      {R"(["a"])", kHelper},
      {R"({"template_file": "a", "templateFile": "b"})", kHelper},
      {R"({"body": "a", "body": "b"})", kHelper},
      {R"({"status": 65536})", kHelper},
      {R"({"status": -1})", kHelper},
      {R"({"status": 200.0})", kHelper},
      {R"({"status": "200"})", kHelper},
      {R"({"headers": null})", kHelper},
      {R"({"headers": {"a": 5}})", kHelper},
      {R"({"200": 5})", "Status shortcut value must be a string, got: Number(5)"},
      {R"({"200": null})", "Status shortcut value must be a string, got: Null"},
      {R"({"200": {"a": 1}})", R"(Status shortcut value must be a string, got: Object {"a": Number(1)})"},
      {R"({"200": [true]})", "Status shortcut value must be a string, got: Array [Bool(true)]"},
      {R"({"200": "a", "status": 201})",
       "Cannot mix status shortcuts (e.g., response.200) with structured fields (e.g., response.status)"},
      {R"({"200": "a", "headers": {"a": "b"}})",
       "Cannot mix status shortcuts (e.g., response.200) with structured fields (e.g., response.status)"},
  };
  // The duplicate `body` takes precedence over the bad shortcut value before it, so the general
  // message is reported.
  EXPECT_EQ(error_of(record::read_json<Sections>(R"({"response": {"200": 5, "body": "a", "body": "b"}})")),
            fmt::format("{} at line 1 column 50", kHelper));
  // The 14 is the 13 characters of `{"response": ` plus the closing brace: for `404` the column is
  // 14 + 3 = 17.
  for (const Case& c : cases) {
    // Placed where the reader stands once the section is read whole.
    EXPECT_EQ(error_of(record::read_json<Sections>(fmt::format(R"({{"response": {}}})", c.json))),
              fmt::format("{} at line 1 column {}", c.error, 14 + c.json.size()))
        << c.json;
    // A parsed value carries no positions, so the same failure comes without the `at line` suffix.
    const json::Value value = unwrap(json::parse(c.json));
    if (c.json.find(R"("a", "body")") != std::string_view::npos) continue;  // A value cannot repeat a key.
    EXPECT_EQ(error_of(record::read_value<ResponseConfig>(value)), c.error) << c.json;
  }
}

// Unquoted scalars keep their YAML type here: 404 is a number, not text, and 200 or 1 as a key is
// not a string key, so these sections fail where quoted ones would read.
TEST(ResponseConfig, YamlScalarsAreResolvedInsideTheSection) {
  // A failure of the section is placed at the mapping that holds it, here a state map.
  EXPECT_EQ(error_of(record::read_yaml<Sections>("response: 404\n")), kHelper);
  EXPECT_EQ(error_of(record::read_yaml<Sections>("x: 1\nstates:\n  a:\n    200: OK\n")),
            fmt::format("states: {} at line 3 column 3", kHelper));
  EXPECT_EQ(error_of(record::read_yaml<Sections>("states: {a: {headers: {a: 5}}}\n")),
            fmt::format("states: {} at line 1 column 9", kHelper));
  EXPECT_EQ(error_of(record::read_yaml<Sections>("states: {a: {json: {1: x}}}\n")),
            fmt::format("states: {} at line 1 column 9", kHelper));
  EXPECT_EQ(std::get<StructuredResponse>(from_yaml("{headers: {a: '5'}}").form).headers.at("a"), "5");
  EXPECT_EQ(std::get<StructuredResponse>(from_yaml("{body: 42}").form).body, "42");

  // A null section leaves the optional empty instead of failing, under the `return` alias too.
  for (const auto* absent : {"response:\n", "response: ~\n", "response: null\n", "return: NULL\n"}) {
    EXPECT_EQ(unwrap(record::read_yaml<Sections>(absent)).response, std::nullopt) << absent;
  }
  EXPECT_EQ(from_yaml("'null'"), ResponseConfig{"null"});
  EXPECT_EQ(from_yaml("'null'"), ResponseConfig{"null"});
  // Both spellings fill one field, so using them together is a duplicate, reported under the
  // primary name.
  EXPECT_EQ(error_of(record::read_yaml<Sections>("response: a\nreturn: b\n")), "duplicate field `response`");
}

TEST(ResponseConfig, States) {
  // State names are taken as text: `on` and `off` do not turn into booleans, and an unquoted 200
  // is accepted as a name. Iteration follows sorted order, not the written one.
  const Sections sections =
      unwrap(record::read_yaml<Sections>("states:\n  on: text\n  off: {status: 204}\n  200: x\n"));
  ASSERT_TRUE(sections.states);
  std::vector<std::string> names;
  for (const auto& [name, state] : *sections.states) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"200", "off", "on"}));
  // The map's values are not optional, so a null state is an error, unlike a null `response`.
  EXPECT_EQ(error_of(record::read_json<Sections>(R"({"states": {"a": null}})")),
            fmt::format("{} at line 1 column 22", kHelper));
  EXPECT_EQ(error_of(record::read_json<Sections>(R"({"states": []})")),
            "invalid type: sequence, expected a map at line 1 column 12");
}

TEST(ResponseConfig, WritesEveryFormAsAMap) {
  struct Case {
    ResponseConfig config;
    std::string_view json;
    std::string_view yaml;
  };
  const Case cases[] = {
      {ResponseConfig{"ok"}, R"({"body": "ok"})", "body: ok\n"},
      {ResponseConfig{StatusShortcuts{{404, "gone"}}}, R"({"404": "gone"})", "'404': gone\n"},
      {ResponseConfig{}, "{}", "{}\n"},
      {ResponseConfig{StructuredResponse{
           .status = 201, .headers = {{"a", "b"}}, .body = "x", .json = {.value = R"({"k": [1]})"_json}}},
       R"({"status": 201, "headers": {"a": "b"}, "body": "x", "json": {"k": [1]}})",
       "status: 201\nheaders:\n  a: b\nbody: x\njson:\n  k:\n  - 1\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(record::to_value(c.config), unwrap(json::parse(c.json)));
    EXPECT_EQ(record::to_yaml(c.config), c.yaml);
    // Resolved responses are compared because `ok` is written as a `body` and comes back
    // structured, which is not equal to the plain-text form.
    EXPECT_EQ(unwrap(record::read_yaml<ResponseConfig>(record::to_yaml(c.config))).into_resolved_response(),
              ResponseConfig(c.config).into_resolved_response());
  }
}

TEST(ResponseConfig, FullMockAndSetBody) {
  EXPECT_TRUE(ResponseConfig{"a"}.is_full_mock());
  EXPECT_TRUE(ResponseConfig{StatusShortcuts{}}.is_full_mock());
  EXPECT_FALSE((ResponseConfig{StructuredResponse{.status = 204, .headers = {{"a", "b"}}}}.is_full_mock()));
  // An empty JSON object still counts as a body; a status and headers alone do not.
  EXPECT_TRUE(ResponseConfig{StructuredResponse{.json = {.value = json::Value(json::Object{})}}}.is_full_mock());

  // With several shortcuts only the entry for 200 takes the new text. A lone entry takes it
  // whatever its code, and an empty set stays empty.
  ResponseConfig shortcuts{StatusShortcuts{{201, "a"}, {200, "b"}}};
  shortcuts.set_body("new");
  EXPECT_EQ(shortcuts, (ResponseConfig{StatusShortcuts{{201, "a"}, {200, "new"}}}));
  ResponseConfig only{StatusShortcuts{{201, "a"}}};
  only.set_body("new");
  EXPECT_EQ(only, (ResponseConfig{StatusShortcuts{{201, "new"}}}));
  ResponseConfig empty{StatusShortcuts{}};
  empty.set_body("new");
  EXPECT_EQ(empty, ResponseConfig{StatusShortcuts{}});
  // A structured response gets the body added while its `json` stays in place.
  ResponseConfig json{StructuredResponse{.json = {.value = json::Value(1)}}};
  json.set_body("new");
  EXPECT_EQ(json, (ResponseConfig{StructuredResponse{.body = "new", .json = {.value = json::Value(1)}}}));
}

}  // namespace
}  // namespace tarnwhisk::config
