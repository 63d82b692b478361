// The edit records that the `patch` and `request` sections share.

#include "config/edit_records.h"

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// A holder, so that failures carry the places a section gives them.
struct Edits {
  std::vector<JsonPatchConfig> operations;
  std::vector<RegexReplaceConfig> regex;
  HeaderPatchesConfig headers;
  QueryPatchesConfig query;
  // EXPECT_EQ on whole records needs this; it compares member by member, so the element types must
  // have equality too.
  bool operator==(const Edits&) const = default;
};

}  // namespace
}  // namespace tarnwhisk::config

// A specialisation has to stand in a namespace that encloses the template, which config is not for
// record, so both namespaces are closed above and reopened below. It must also come before the
// first read or write of Edits.
template <>
struct tarnwhisk::record::Describe<tarnwhisk::config::Edits> {
  using R = config::Edits;
  static constexpr std::string_view name = "Edits";
  // Each name is both the key in the text and the start of the path in YAML messages. With
  // skip_empty a field holding nothing is left out when written.
  static constexpr auto fields = std::tuple{
      field("operations", &R::operations).skip_empty(),
      field("regex", &R::regex).skip_empty(),
      field("headers", &R::headers).skip_empty(),
      field("query", &R::query).skip_empty(),
  };
};

namespace tarnwhisk::config {
namespace {

struct Case {
  std::string_view text;
  std::string_view error;
};

// Reads one set of edits from YAML, then takes it through JSON text and an in-memory value, and
// last tries the array form that JSON allows.
TEST(EditRecords, ReadsFromEverySource) {
  // Scalars meant as strings keep their written form: 5, true and 1.50 become "5", "true" and
  // "1.50", with no rounding to 1.5. A bare null leaves the optional value and from absent, while
  // the quoted 'null' is a real string. For a repeated header the last value wins, so X-A is 6,
  // but x-a is a separate key, and its `~` is kept as text. An empty `query:` gives the default
  // record.
  const Edits yaml = unwrap(record::read_yaml<Edits>(R"(
operations:
- {op: 5, path: true, value: ~, from: null}
- {op: copy, path: /b, from: /a, value: 'null'}
regex: [{pattern: 1.50, replacement: ''}]
headers: {add: {X-A: 5, X-A: 6, x-a: ~}, remove: [a, a]}
query:
)"));
  const Edits expected{
      .operations = {{"5", "true", std::nullopt, std::nullopt}, {"copy", "/b", json::Value("null"), "/a"}},
      .regex = {{"1.50", ""}},
      .headers = {.add = {{"X-A", "6"}, {"x-a", "~"}}, .remove = {"a", "a"}},
  };
  EXPECT_EQ(yaml, expected);
  EXPECT_EQ(unwrap(record::read_json<Edits>(record::to_pretty_json(yaml))), yaml);
  EXPECT_EQ(unwrap(record::read_value<Edits>(record::to_value(yaml))), yaml);

  // A patch in array form lists op, path, value and from. Headers and query list add and then
  // remove; remove may be left off, but add needs an empty object to reach the second slot.
  const Edits arrays = unwrap(record::read_json<Edits>(
      R"({"operations": [["remove", "/a", null, null]], "regex": [["p", "r"]], "headers": [{"a": "b"}], "query": [{}, ["q"]]})"));
  EXPECT_EQ(arrays.operations, (std::vector<JsonPatchConfig>{{"remove", "/a", std::nullopt, std::nullopt}}));
  EXPECT_EQ(arrays.headers, (HeaderPatchesConfig{.add = {{"a", "b"}}}));
  EXPECT_EQ(arrays.query, (QueryPatchesConfig{.remove = {"q"}}));
}

TEST(EditRecords, ReadingFailures) {
  // Paths name the list index and the field where one is at fault. A missing or duplicate key is
  // placed at the start of its record, column 14 for the patches written on one line. When both op
  // and path are absent, op is the one reported. The array form is refused in YAML, and a written
  // null is refused where an empty value would pass.
  const Case yaml_cases[] = {
      {"operations:\n-\n", "operations[0]: missing field `op` at line 2 column 2"},
      {"operations: [{path: /a}]\n", "operations[0]: missing field `op` at line 1 column 14"},
      {"operations: [{op: add}]\n", "operations[0]: missing field `path` at line 1 column 14"},
      {"operations: [{op: ~, op: add}]\n", "operations[0]: duplicate field `op` at line 1 column 14"},
      {"operations: [[add, /a]]\n",
       "operations[0]: invalid type: sequence, expected struct JsonPatchConfig at line 1 column 14"},
      {"operations: ~\n", "operations: invalid type: unit value, expected a sequence at line 1 column 13"},
      {"operations: [{op: [a], path: /}]\n",
       "operations[0].op: invalid type: sequence, expected a string at line 1 column 19"},
      {"headers: ~\n", "headers: invalid type: unit value, expected struct HeaderPatchesConfig at line 1 column 10"},
      {"query: null\n", "query: invalid type: unit value, expected struct QueryPatchesConfig at line 1 column 8"},
      {"headers: {add: ~}\n", "headers.add: invalid type: unit value, expected a map at line 1 column 16"},
      {"headers: {remove: a}\n", "headers.remove: invalid type: string \"a\", expected a sequence at line 1 column 19"},
      {"headers: {add: {}, add: {}}\n", "headers: duplicate field `add` at line 1 column 10"},
      {"regex: [{pattern: a}]\n", "regex[0]: missing field `replacement` at line 1 column 9"},
  };
  for (const Case& c : yaml_cases) EXPECT_EQ(error_of(record::read_yaml<Edits>(c.text)), c.error) << c.text;

  // A patch array needs all four slots, with null for an unused one, although value and from are
  // optional in object form; three elements fail at the closing bracket, column 32. An extra
  // element fails at its own position.
  const Case json_cases[] = {
      {R"({"operations": [["add", "/a", 1]]})",
       "invalid length 3, expected struct JsonPatchConfig with 4 elements at line 1 column 32"},
      {R"({"operations": [["add", "/a", 1, null, 5]]})", "trailing characters at line 1 column 40"},
      {R"({"operations": [{"op": null, "path": "/"}]})", "invalid type: null, expected a string at line 1 column 27"},
      {R"({"operations": ["add"]})",
       "invalid type: string \"add\", expected struct JsonPatchConfig at line 1 column 21"},
      {R"({"regex": [["a", "b", "c"]]})", "trailing characters at line 1 column 23"},
      {R"({"headers": {"add": {"a": 5}}})", "invalid type: integer `5`, expected a string at line 1 column 27"},
      {R"({"headers": [{}, [], 1]})", "trailing characters at line 1 column 22"},
  };
  for (const Case& c : json_cases) EXPECT_EQ(error_of(record::read_json<Edits>(c.text)), c.error) << c.text;

  // The same five-element patch as above, now read from memory: there is no text to point into, so
  // the message gives the length and no position.
  EXPECT_EQ(error_of(record::read_value<Edits>(R"({"operations": [["add", "/a", 1, null, 5]]})"_json)),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(error_of(record::read_value<Edits>(R"({"headers": {"remove": [true]}})"_json)),
            "invalid type: boolean `true`, expected a string");
}

// Absent optionals and empty sections are not written, but a required field is, even when empty:
// the path "" stays in the output.
TEST(EditRecords, WritesOnlyWhatIsGiven) {
  const Edits edits{.operations = {{"remove", "", std::nullopt, std::nullopt}},
                    .headers = {.remove = {"x"}},
                    .query = {.add = {{"a", "1"}}}};
  EXPECT_EQ(
      record::to_value(edits),
      R"({"operations": [{"op": "remove", "path": ""}], "headers": {"remove": ["x"]}, "query": {"add": {"a": "1"}}})"_json);
  // The string 012 is written in quotes, since bare digits could be taken for a number.
  EXPECT_EQ(record::to_yaml(Edits{.query = {.add = {{"n", "012"}}}}), "query:\n  add:\n    n: '012'\n");
}

// Reading accepts any text as op or path; the rules of JSON Patch are applied by
// compile_json_patch. This test covers the bytes written from the records, the compiled result,
// and the errors compiling gives.
TEST(JsonPatch, WritesCompactBytesAndReadsThemBack) {
  const std::vector<JsonPatchConfig> operations{
      {"replace", "/status", json::Value("ok"), std::nullopt},
      {"move", "/b", std::nullopt, "/a"},
      {"add", "/x/é", R"({"k": [1, 2.5, "</"]})"_json, "/ignored"},
  };
  // Keys follow the order op, path, value, from, without spaces, and neither é nor the slash in
  // "</" is escaped. The surplus from of the add is still written here; compiling drops it, as the
  // check on document[2] shows.
  EXPECT_EQ(JsonPatchConfig::to_json_bytes(operations),
            R"([{"op":"replace","path":"/status","value":"ok"},{"op":"move","path":"/b","from":"/a"},)"
            R"({"op":"add","path":"/x/é","value":{"k":[1,2.5,"</"]},"from":"/ignored"}])");
  const auto document = unwrap(compile_json_patch(operations));
  ASSERT_EQ(document.size(), 3U);
  EXPECT_EQ(document[1].from, "/a");
  EXPECT_FALSE(document[2].from);
  EXPECT_EQ(document[2].value, R"({"k": [1, 2.5, "</"]})"_json);

  // The columns count in the compact bytes made from the records, not in the text shown in each
  // row. In the null case the value was read as absent and so never written: the bytes are
  // [{"op":"add","path":"/b"}], whose closing brace is column 25. Pointer errors are likewise
  // placed at the end of the operation.
  const Case failures[] = {
      {R"([{"op": "Add", "path": "/a", "value": 1}])",
       "Failed to parse JSON Patch operations: unknown variant `Add`, expected one of `add`, `remove`, `replace`, "
       "`move`, `copy`, `test` at line 1 column 35"},
      {R"([{"op": "remove", "path": "/a"}, {"op": "add", "path": "/b"}])",
       "Failed to parse JSON Patch operations: missing field `value` at line 1 column 53"},
      {R"([{"op": "add", "path": "/b", "value": null}])",
       "Failed to parse JSON Patch operations: missing field `value` at line 1 column 25"},
      {R"([{"op": "copy", "path": "/b"}])",
       "Failed to parse JSON Patch operations: missing field `from` at line 1 column 26"},
      {R"([{"op": "remove", "path": "data.name"}])",
       "Failed to parse JSON Patch operations: invalid JSON pointer `data.name`: it must be empty or start with "
       "\"/\", with \"~\" only before \"0\" or \"1\" at line 1 column 35"},
      {R"([{"op": "move", "path": "/a", "from": "/~2"}])",
       "Failed to parse JSON Patch operations: invalid JSON pointer `/~2`: it must be empty or start with \"/\", "
       "with \"~\" only before \"0\" or \"1\" at line 1 column 39"},
  };
  // Reading has to succeed first, so unwrap guards that each failure comes from compiling and not
  // from the record reader.
  for (const Case& c : failures) {
    const auto read = unwrap(record::read_json<std::vector<JsonPatchConfig>>(c.text));
    EXPECT_EQ(error_of(compile_json_patch(read)), c.error) << c.text;
  }
  // A value on a remove is surplus, not an error; what fails is the lack of a member that the
  // operation needs.
  EXPECT_TRUE(compile_json_patch({{"remove", "/a", json::Value(1), std::nullopt}}));
}

}  // namespace
}  // namespace tarnwhisk::config
