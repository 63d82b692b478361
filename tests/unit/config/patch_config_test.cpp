// The `patch` section: reading, writing and compiling into passthrough steps.

#include "config/patch_config.h"

#include <string>
#include <string_view>

#include "config/patch_compile.h"
#include "tests/unit/config/sections.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

using testing::Sections;

// The optional is kept in the result because an absent patch and a patch with nothing in it are
// different outcomes.
std::optional<PatchConfig> patch_of(Result<Sections> read) { return unwrap(std::move(read)).patch; }

TEST(PatchConfig, Reading) {
  for (const auto* absent : {"patch:\n", "patch: ~\n", "patch: null\n"}) {
    EXPECT_EQ(patch_of(record::read_yaml<Sections>(absent)), std::nullopt) << absent;
  }
  // Keys are case-sensitive and unknown ones are skipped, so `Headers` leaves a patch that is
  // present but empty. A blank `operations:` also reads as empty, while an explicit `~` for
  // `jsonpath` is refused below.
  EXPECT_EQ(patch_of(record::read_yaml<Sections>("patch: {Headers: {add: {a: b}}}\n")), PatchConfig{});
  EXPECT_EQ(patch_of(record::read_yaml<Sections>("patch:\n  operations:\n")), PatchConfig{});
  // JSON may give a record as an array with its fields by position. The outer array is the patch,
  // the next its operations, the innermost one operation; fields left off the end take their
  // defaults.
  EXPECT_EQ(patch_of(record::read_json<Sections>(R"({"patch": [[["remove", "/a", null, null]]]})")),
            (PatchConfig{.operations = {{"remove", "/a", std::nullopt, std::nullopt}}}));
  // A repeated path inside the map is no error: the last value wins, and null is kept as a value
  // to set.
  EXPECT_EQ(patch_of(record::read_json<Sections>(R"({"patch": {"jsonpath": {"$.a": 1, "$.a": null}}})")),
            (PatchConfig{.jsonpath = {{"$.a", json::Value()}}}));

  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Quoting makes 'null' a string and no longer an absent section. YAML also refuses the array
  // form that JSON accepts, and a repeated field name is an error, unlike a repeated path.
  const Case yaml_cases[] = {
      {"patch: 'null'\n",
       "patch: invalid type: string \"null\", expected struct ResponsePatchesConfig at line 1 column 8"},
      {"patch: [[]]\n", "patch: invalid type: sequence, expected struct ResponsePatchesConfig at line 1 column 8"},
      {"patch:\n  jsonpath: {}\n  jsonpath: {}\n", "patch: duplicate field `jsonpath` at line 2 column 3"},
      {"patch: {jsonpath: ~}\n", "patch.jsonpath: invalid type: unit value, expected a map at line 1 column 19"},
  };
  for (const Case& c : yaml_cases) EXPECT_EQ(error_of(record::read_yaml<Sections>(c.text)), c.error) << c.text;
  // The patch has four fields, so the fifth element, the 1 at column 28, is left over.
  EXPECT_EQ(error_of(record::read_json<Sections>(R"({"patch": [[], {}, [], {}, 1]})")),
            "trailing characters at line 1 column 28");
  EXPECT_EQ(error_of(record::read_json<Sections>(R"({"patch": {"operations": null}})")),
            "invalid type: null, expected a sequence at line 1 column 29");
}

TEST(PatchConfig, WritesNonEmptyKeysInDeclaredOrder) {
  const PatchConfig patch = unwrap(record::read_yaml<PatchConfig>(
      "headers: {remove: [x]}\nregex: [{pattern: a, replacement: b}]\noperations: [{op: remove, path: /a}]\n"));
  // `jsonpath` was never set and is therefore left out. With nothing set at all the record is
  // written as an empty map, not as null.
  EXPECT_EQ(record::to_value(patch), R"({"operations": [{"op": "remove", "path": "/a"}],
      "regex": [{"pattern": "a", "replacement": "b"}], "headers": {"remove": ["x"]}})"_json);
  EXPECT_EQ(record::to_value(PatchConfig{.headers = {.remove = {"x"}}}), R"({"headers": {"remove": ["x"]}})"_json);
  EXPECT_EQ(record::to_yaml(PatchConfig{}), "{}\n");
}

TEST(PatchConfig, CompilesStepsInKindOrder) {
  PatchConfig patch = unwrap(record::read_yaml<PatchConfig>(R"(
headers: {add: {X-B: '1', X-A: '{{x}}'}, remove: [b, a]}
regex: [{pattern: '', replacement: r}, {pattern: 'a+', replacement: s}]
jsonpath: {$.b: ~, $.a: 1}
operations: [{op: remove, path: /a}, {op: add, path: /b, value: 1}, {op: test, path: '', value: x}]
)"));
  const std::vector<types::ResponsePatch> steps = unwrap(parse_patches_config(std::move(patch)));
  std::vector<std::size_t> kinds;
  for (const types::ResponsePatch& step : steps) kinds.push_back(step.step.index());
  // The numbers are the variant's alternatives. The three operations share one step because they
  // apply as one JSON Patch document, while the other kinds give a step per entry: 1 + 2 + 2 + 2 +
  // 2 makes nine.
  EXPECT_EQ(kinds, (std::vector<std::size_t>{0, 1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(std::get<types::ResponsePatch::JsonPatch>(steps[0].step).operations.size(), 3U);
  // `$.b` was written first but comes second, so JSONPath entries are taken in key order. The same
  // holds for added headers, where X-A at index 6 - 1 precedes nothing written before it but
  // carries the template text unrendered.
  EXPECT_EQ(std::get<types::ResponsePatch::JsonPathSet>(steps[2].step).value, json::Value());
  EXPECT_EQ(std::get<types::ResponsePatch::RegexReplace>(steps[4].step).replacement, "s");
  EXPECT_EQ(std::get<types::ResponsePatch::AddHeader>(steps[5].step).value, "{{x}}");
  // Removed headers come from a list and keep their written order, so `b` stays ahead of `a`. The
  // regex steps do the same.
  EXPECT_EQ(std::get<types::ResponsePatch::RemoveHeader>(steps[7].step).name, "b");
  EXPECT_TRUE(unwrap(parse_patches_config(PatchConfig{})).empty());
}

TEST(PatchConfig, CompilationFailures) {
  struct Case {
    std::string_view yaml;
    std::string_view error;
  };
  // Operations are compiled before patterns, so the first case reports `merge` and not the broken
  // pattern. Column 27 counts within the operations as compact JSON, where it is the closing brace
  // of [{"op":"merge","path":"/a"}]. In the second case compilation stops at the first bad
  // pattern.
  const Case cases[] = {
      {"operations: [{op: merge, path: /a}]\nregex: [{pattern: '(', replacement: x}]\n",
       "Failed to parse JSON Patch operations: unknown variant `merge`, expected one of `add`, `remove`, `replace`, "
       "`move`, `copy`, `test` at line 1 column 27"},
      {"operations: [{op: remove, path: /a}]\nregex: [{pattern: a, replacement: x}, {pattern: '(', replacement: "
       "x}, {pattern: '[', replacement: x}]\n",
       "Invalid regex pattern '(': missing closing )"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(parse_patches_config(unwrap(record::read_yaml<PatchConfig>(c.yaml)))), c.error) << c.yaml;
  }
}

}  // namespace
}  // namespace tarnwhisk::config
